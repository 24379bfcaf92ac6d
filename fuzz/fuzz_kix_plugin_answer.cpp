// Outside bytes as what a document preprocessor plug-in sends back (answers
// read until one breaks or the bytes end) and, with the first byte odd, as
// the commands a plug-in program reads; its answers go to a scratch stream.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "kix/doc_plugin.h"
#include "quiet_reports.h"

namespace {

int32_t upper(const char *, const d_string *content, d_string *out, void *) {
  memcpy_d_string(out, content->buffer, content->length);
  for (uint64_t i = 0; i < out->length; ++i)
    if (out->buffer[i] >= 'a' && out->buffer[i] <= 'z') out->buffer[i] -= 32;
  return content->length % 3 == 0 ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size == 0) return 0;
  FILE *in = tmpfile();
  if (in == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, in);
  rewind(in);
  if ((data[0] & 1) == 0) {
    d_string *out = init_d_string(8);
    int32_t broken = 0;
    for (int answers = 0; answers < 100000 && broken == 0; ++answers)
      read_answer_kix_doc_preprocessor_plugin(in, out, &broken);
    free_d_string(out);
  } else {
    FILE *out = tmpfile();
    if (out != nullptr) {
      run_kix_doc_preprocessor_plugin_streams(upper, nullptr, in, out);
      fclose(out);
    }
  }
  fclose(in);
  return 0;
}
