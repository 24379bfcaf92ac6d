// Outside bytes as a stream of tagger wrappers: read_htagger is called until
// it gives none, so that a cookie reference after an announced object (or a
// reference to nothing) is exercised; each object read is released once,
// which the reference counts must bear. A classic tagger that was accepted
// also tags a short text, so that its parts run as read. Reports go to a
// hook that records and returns, so every rejection path runs to its end.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  FILE *f = tmpfile();
  if (f == nullptr) return 0;
  if (size > 0 && fwrite(data, 1, size, f) != size) {
    fclose(f);
    return 0;
  }
  rewind(f);
  std::vector<htagger *> read;
  for (int i = 0; i < 8; ++i) {
    htagger *h = read_htagger(f);
    if (h == nullptr) break;
    read.push_back(h);
  }
  // Released after the stream, as a caller holding them would.
  p_fclose(f);
  for (htagger *h : read) {
    if (h->hntagger != nullptr) continue;
    htagger_engine *engine = init_htagger_engine();
    htagger_result *result = init_htagger_result(h);
    if (engine != nullptr && result != nullptr)
      tag_string_htagger(result, "The new dogs walked 1999 .", nullptr, h, engine, nullptr, nullptr);
    rm_htagger_result(result, 0);
    rm_htagger_engine(engine, 0);
  }
  for (htagger *h : read) rm_htagger(h, 0);
  return 0;
}
