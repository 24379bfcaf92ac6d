// Outside bytes into the pattern-set reader read_fpat (all versions, nested
// sub-sets) and, after the first byte, the pattern-information reader.
// Whatever they accept matches a text and is written out.
#include <cstdint>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "tokenize_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  FILE *sink = fopen("/dev/null", "wb");
  if (data[0] & 1) {
    if (fpat_info *info = read_fpat_info(stream)) {
      d_string *text = init_d_string(10);
      for (int32_t n = -1; n < 8; ++n) {
        get_info_fpat_info(text, n, info);
        get_num_info_fpat_info(n, info);
      }
      free_d_string(text);
      if (sink) write_fpat_info(sink, info);
      rm_fpat_info(info, info->owner);
    }
  } else if (fpat *f = read_fpat(stream)) {
    tokenize_fuzz::match(f, "ushers and hers. a \xe2\x80\x94 b");
    if (sink) write_fpat(sink, f);
    rm_fpat(f, f->owner);
  }
  if (sink) fclose(sink);
  p_fclose(stream);
  return 0;
}
