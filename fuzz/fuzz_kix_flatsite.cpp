// Outside bytes as a flat-site dump, read document by document with the
// update scheduler's markers; the first byte's low bit sets the switch that
// keeps tag lines, the second bit gives the url a suffix.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "kix/flatsite.h"
#include "quiet_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size == 0) return 0;
  set_preserve_flatsite_tags(data[0] & 1);
  const char *url_suffix = (data[0] & 2) != 0 ? "</url>" : "";
  FILE *stream = tmpfile();
  if (stream == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, stream);
  rewind(stream);
  d_string *url = init_d_string(8), *text = init_d_string(8), *type = init_d_string(8);
  for (int docs = 0; docs < 100000; ++docs)
    if (get_next_doc_flatsite(url, text, type, stream, "FLATSITE_START", "FLATSITE_END",
                              "DB_DOC_URL=", url_suffix, "DB_DOC_TYPE=", "", "txt") == 0)
      break;
  free_d_string(url);
  free_d_string(text);
  free_d_string(type);
  fclose(stream);
  set_preserve_flatsite_tags(0);
  return 0;
}
