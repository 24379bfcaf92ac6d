// Outside bytes into the compound speller's and the thread speller's
// readers, straight and behind a file header. The first byte picks the
// reader; a reader gives its message and none, never a crash or a leak.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fuzz_scratch.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller/thread_speller.h"

namespace {

void ignore_report(int32_t, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quiet = [] {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    return true;
  }();
  (void)quiet;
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
