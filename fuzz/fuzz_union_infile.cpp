// Outside bytes as a file of objects united into one: union_infile_fso and
// join_start_infile_fso over the same stream. A refused object ends the
// reading with the result so far; whatever comes back is checked, written
// out and released.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/union_fso.h"
#include "fst_fuzz_support.h"

namespace {

FSOBJECT *start_object() {
  AT_L13 *aut = init_at_l13(4);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "ab", 5);
  return at_l13_to_fsobject(aut);
}

template <class Fold>
void run(const uint8_t *data, size_t size, Fold fold) {
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return;
  FSOBJECT *start = start_object();
  if (start != nullptr) {
    FSOBJECT *result = fold(start, stream);
    assert_struct_fsobject(result);
    FILE *sink = fopen("/dev/null", "wb");
    if (sink != nullptr) {
      result->write(result, sink);
      p_fclose(sink);
    }
    if (result != start) rm_fsobject(result);
    rm_fsobject(start);
  }
  p_fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  run(data, size, union_infile_fso);
  run(data, size, join_start_infile_fso);
  return 0;
}
