// Compression of an AT_L13 acceptor into AT_DIR_13.
#include <vector>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/dir_table.h"
#include "fst/props.h"

namespace {

int32_t g_trace = 0;

AT_DIR_13 *compress(const AT_L13 *aut, dl_tab *state_map, bool wide,
                    const std::vector<uint32_t> *renumber) {
  std::vector<dir_source_state> states(aut->nb_states);
  bool used[256] = {};
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    states[s].final = aut->state[s].type != 0;
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next) {
      uint8_t c = static_cast<uint8_t>(cel_g_13(cell_at_l13_of(aut, n)->value));
      states[s].letters.push_back(c);
      used[c] = true;
    }
  }
  uint8_t empty_mark = 0, final_mark = 0;
  if (!dir_pick_marks(used, &empty_mark, &final_mark)) {
    pup_exeption(KX_LEVEL_ERROR, "The input automaton should have at least one unused ASCII character\n");
    return nullptr;
  }
  uint32_t largest = 0;
  std::vector<uint32_t> bases = dir_place(states, final_mark, true, g_trace != 0, &largest);
  // The narrow table keeps 16 bits of a cell: a final value outside
  // 0..65535 takes the wide one whatever the caller asked, never cut.
  for (uint32_t s = 0; s < aut->nb_states && !wide; ++s)
    wide = aut->state[s].type < 0 || aut->state[s].type > 0xFFFF;
  dir_cells cells;
  if (!dir_alloc_cells(&cells, largest + 256, empty_mark, wide)) return nullptr;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    const uint32_t b = bases[s];
    if (states[s].final) {
      cells.check[b + final_mark] = final_mark;
      dir_set_value(&cells, b + final_mark, static_cast<uint32_t>(aut->state[s].type));
    }
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next) {
      uint32_t v = cell_at_l13_of(aut, n)->value;
      uint8_t c = static_cast<uint8_t>(cel_g_13(v));
      cells.check[b + c] = c;
      dir_set_value(&cells, b + c, bases[cel_d_13(v)]);
    }
  }
  AT_DIR_13 *dir = init_at_dir_13();
  if (dir == nullptr) {
    dir_free_cells(&cells);
    return nullptr;
  }
  cp_props(dir->prop, aut->prop);
  dir->nb_states = aut->nb_states;
  dir->nb_trans = aut->nb_trans;
  dir->empty_mark = empty_mark;
  dir->final_mark = final_mark;
  dir->check = cells.check;
  dir->wide = cells.wide;
  dir->narrow = cells.narrow;
  dir->length = cells.length;
  dir->built = 1;
  dir_fill_state_map(state_map, bases, renumber);
  return dir;
}

}  // namespace

void set_trace_atl13_to_at_dir_13(int32_t flag) { g_trace = flag; }

AT_DIR_13 *at_l13_to_at_dir_13(AT_L13 *source, dl_tab *state_map, int32_t wide) {
  if (PUP_FAILED(source != NULL)) return nullptr;
  return dir_compress_useful(source, at_l13_to_fsobject,
                             [state_map, wide](const AT_L13 *aut, const std::vector<uint32_t> *renumber) {
                               return compress(aut, state_map, wide != 0, renumber);
                             });
}

FSOBJECT *at_l13_fso_to_at_dir_13_fso(FSOBJECT *fso) {
  if (fso == nullptr || fso->type != FSO_TYPE_AT_L13) return nullptr;
  AT_DIR_13 *dir = at_l13_to_at_dir_13(static_cast<AT_L13 *>(fso->fso_object), nullptr, 0);
  if (dir == nullptr) return nullptr;
  FSOBJECT *wrapped = at_dir_13_to_fsobject(dir);
  if (wrapped == nullptr) rm_at_dir_13(dir, 0);
  return wrapped;
}
