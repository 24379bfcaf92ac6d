// Outside bytes into the transducer reader read_tr_l143. Whatever it
// accepts is checked, pruned, written out and released.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fst/layouts/tr_l143.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  if (TR_L143 *tr = read_tr_l143(stream)) {
    are_trans_ordered_tr_l143(tr);
    unused_char(tr, 0);
    unused_char(tr, 1);
    prune_tr_l143(tr);
    FILE *sink = fopen("/dev/null", "wb");
    if (sink != nullptr) {
      write_tr_l143(sink, tr);
      p_fclose(sink);
    }
    free_tr_l143(tr);
  }
  p_fclose(stream);
  return 0;
}
