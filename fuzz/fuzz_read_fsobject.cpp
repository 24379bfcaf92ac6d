// Outside bytes into the generic automaton reader read_fsobject: a layout
// code and that layout's body (the acceptors AT_L13 and AT_L44 among them,
// with seeds of both).
// Reports go to a hook that returns, so every rejection path runs to its
// end; whatever the reader accepts is walked, checked, written out and
// released.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/fso_checks.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/prune_fso.h"
#include "fst_fuzz_support.h"

namespace {

void exercise(FSOBJECT *fso) {
  if (fso->resetXFSO != nullptr) return;  // lazy objects: no state count to walk (fuzz_read_lazy)
  uint32_t state = 0, arrival = 0;
  assert_struct_fsobject(fso);
  arr_state_exists_fso(fso, &state, &arrival);
  is_det_fso(fso, &state);
  is_tree_fso(fso);
  dl_tab *table = init_dl_tab(4);
  state_card_fso(table, fso);
  prune_fso_buff(nullptr, fso, table, 2);
  free_dl_tab(table);
  FILE *sink = fopen("/dev/null", "wb");
  if (sink != nullptr) {
    fso->write(fso, sink);
    write_fsif_fso(sink, fso);
    p_fclose(sink);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  if (FSOBJECT *fso = read_fsobject(stream)) {
    exercise(fso);
    rm_fsobject(fso);
  }
  p_fclose(stream);
  return 0;
}
