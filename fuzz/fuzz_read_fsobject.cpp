// Outside bytes into the generic automaton reader read_fsobject: a layout
// code and that layout's body (the acceptors AT_L13 and AT_L44 among them,
// with seeds of both, the multi-band MUL_L4 and the string object STR_FSO;
// the lazy determinisation, with seeds over both expansions).
// Reports go to a hook that returns, so every rejection path runs to its
// end; whatever the reader accepts is walked, checked, written out and
// released.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/fso_checks.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/prune_fso.h"
#include "fst_fuzz_support.h"

namespace {

// A lazy object has no state count: it is walked from state 0 over the
// states it hands out (a bounded number), then reset and written.
void exercise_lazy(FSOBJECT *fso) {
  d_string *text = init_d_string(16);
  void *c = fso->getTransX(fso);
  uint32_t known = 1;
  for (uint32_t s = 0; s < known && s < 256; ++s) {
    fso->stateType(fso, s);
    if (fso->stateLabel != nullptr) fso->stateLabel(fso, text, s);
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p))
      if (uint32_t to = fso->arrStateX(fso, p); to >= known) known = to + 1;
  }
  fso->freeTransX(fso, c);
  free_d_string(text);
  if (fso->resetXFSO != nullptr) fso->resetXFSO(fso);
  FILE *sink = fopen("/dev/null", "wb");
  if (sink != nullptr) {
    fso->write(fso, sink);
    p_fclose(sink);
  }
}

void exercise(FSOBJECT *fso) {
  // Lazy objects have no state count to walk over (fuzz_read_lazy goes further).
  if (fso->resetXFSO != nullptr || fso->nb_states == FSO_ABSENT) return exercise_lazy(fso);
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
