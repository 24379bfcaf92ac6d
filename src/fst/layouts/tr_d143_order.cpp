// The numbering TR_D143 of an acyclic deterministic acceptor, built through
// the generic slots of the source.
#include <vector>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_d143_fill.h"
#include "fst/props.h"
#include "fst/topo_sort_fso.h"

namespace {

// Each state's transitions as (letter, destination), in the order the
// source enumerates them; false when a label is not a byte.
bool collect(FSOBJECT *fso, std::vector<std::vector<std::pair<uint32_t, uint32_t>>> *arcs) {
  arcs->assign(fso->nb_states, {});
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return false;
  bool bytes = true;
  for (uint32_t s = 0; s < fso->nb_states && bytes; ++s)
    for (void *p = fso->firstTransX(fso, cursor, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      uint32_t letter = fso->labelX(fso, p, 0);
      if (letter > 255) {
        bytes = false;
        break;
      }
      (*arcs)[s].emplace_back(letter, fso->arrStateX(fso, p));
    }
  fso->freeTransX(fso, cursor);
  return bytes;
}

}  // namespace

TR_D143 *order_fso_tr_d143(FSOBJECT *source, dl_tab *state_map, int32_t wide) {
  if (PUP_FAILED(source != NULL)) return nullptr;
  const uint32_t n = source->nb_states;
  if (n > 0 && !is_acyclic_fso(source)) {
    pup_exeption(KX_LEVEL_ERROR, "The input FSOBJECT should be acyclic.\n");
    return nullptr;
  }
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> arcs;
  if (!collect(source, &arcs)) {
    pup_exeption(KX_LEVEL_ERROR, "The input FSOBJECT must have byte labels.\n");
    return nullptr;
  }
  std::vector<dir_source_state> states(n);
  bool used[256] = {};
  for (uint32_t s = 0; s < n; ++s) {
    states[s].final = source->stateType(source, s) != 0;
    for (auto [letter, d] : arcs[s]) {
      if (d >= n) {
        pup_exeption(KX_LEVEL_ERROR, "The input FSOBJECT has a transition to a missing state.\n");
        return nullptr;
      }
      states[s].letters.push_back(static_cast<uint8_t>(letter));
      used[letter] = true;
    }
  }
  uint8_t empty_mark = 0, final_mark = 0;
  if (!dir_pick_marks(used, &empty_mark, &final_mark)) {
    pup_exeption(KX_LEVEL_ERROR, "The input FSOBJECT must have at least one unused ASCII character.\n");
    return nullptr;
  }
  dl_tab *card = init_dl_tab(n > 0 ? n : 1);
  if (card == nullptr) return nullptr;
  if (n > 0) state_card_fso(card, source);
  uint32_t largest = 0;
  std::vector<uint32_t> bases = dir_place(states, final_mark, false, false, &largest);
  tr_d143_fill fill;
  if (!fill.start(largest + 256, empty_mark, final_mark, wide != 0)) {
    free_dl_tab(card);
    return nullptr;
  }
  for (uint32_t s = 0; s < n; ++s) {
    uint32_t count = 0;
    if (states[s].final) {
      fill.final(bases[s], static_cast<uint32_t>(source->stateType(source, s)));
      count = 1;
    }
    for (auto [letter, d] : arcs[s]) {
      fill.transition(bases[s], static_cast<uint8_t>(letter), bases[d], count);
      count += static_cast<uint32_t>(get_at_dl_tab(card, d));
    }
  }
  free_dl_tab(card);
  props *prop = init_props(2);
  if (prop != nullptr) {
    cp_props_graph(prop, source->props(source));
    prop->output_space = 1;
    prop->functional = PROP_TRUE;
    prop->ambiguous_trans = PROP_FALSE;
    prop->subsequential[0] = PROP_TRUE;
  }
  TR_D143 *tr = fill.finish(prop, n, source->nb_transitions);
  if (tr != nullptr) dir_fill_state_map(state_map, bases);
  return tr;
}
