// Outside bytes into the compound speller's and the thread speller's
// readers, straight and behind a file header. The first byte picks the
// reader; a reader gives its message and none, never a crash or a leak.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fuzz_scratch.h"
#include "quiet_reports.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller/thread_speller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size == 0) return 0;
  const uint8_t which = data[0] % 4;
  if (which >= 2) {
    if (!fuzz_scratch::write(data + 1, size - 1)) return 0;
    if (which == 2)
      rm_cspeller(load_cspeller(fuzz_scratch::path().c_str()), 0);
    else
      rm_thread_speller(load_thread_speller(fuzz_scratch::path().c_str(), 0), 0);
    fuzz_scratch::remove();
    return 0;
  }
  FILE *f = fuzz_scratch::stream(data + 1, size - 1);
  if (f == nullptr) return 0;
  if (which == 0)
    rm_cspeller(read_cspeller(f), 0);
  else
    rm_thread_speller(read_thread_speller(f), 0);
  p_fclose(f);
  return 0;
}
