// Outside bytes into the generic automaton reader read_fsobject: a layout
// code and that layout's body (the byte acceptor AT_L13 among them).
// Reports go to a hook that returns, so every rejection path runs to its
// end; whatever the reader accepts is walked, checked, written out and
// released.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_checks.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/prune.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
  }
};

void exercise(FSOBJECT *fso) {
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
  static Setup setup;
  FILE *stream = tmpfile();
  if (stream == nullptr) return 0;
  if (size > 0 && fwrite(data, 1, size, stream) != size) {
    fclose(stream);
    return 0;
  }
  rewind(stream);
  if (FSOBJECT *fso = read_fsobject(stream)) {
    exercise(fso);
    rm_fsobject(fso);
  }
  p_fclose(stream);
  return 0;
}
