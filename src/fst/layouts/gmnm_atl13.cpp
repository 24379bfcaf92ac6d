#include <cstring>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/fso_checks.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_l13_wrap.h"
#include "fst/props.h"

// The classes come from the generic refinement (the same equivalence: equal
// type, equal letters in list order, destinations in equal classes), so one
// piece of code decides equivalence for every layout.
void gmnm_atl13(AT_L13 *aut, int32_t mode, plmr *region, plmr *list_region) {
  if (aut->nb_states > 0) {
    uint32_t classes = 0;
    std::vector<uint32_t> cls;
    {
      at_l13_wrapper wrapper(aut);
      if (wrapper.get() == nullptr) return;
      cls = fst_min::state_classes(wrapper.get(), &classes);
    }
    const uint32_t n = aut->nb_states;
    std::vector<uint32_t> lowest(classes, FSO_ABSENT);
    for (uint32_t s = 0; s < n; ++s)
      if (lowest[cls[s]] == FSO_ABSENT) lowest[cls[s]] = s;
    if (mode == 1) {
      auto *table = static_cast<state_at_l13 *>(kx_alloc(uint64_t{aut->size} * sizeof(state_at_l13)));
      if (table == nullptr) return;
      uint32_t cells = 0;
      for (uint32_t k = 0; k < classes; ++k) {
        const state_at_l13 &old = aut->state[lowest[k]];
        table[k] = {old.type, 0};
        uint32_t *link = &table[k].first;
        for (uint32_t c = old.first; c != 0;) {
          uint32_t value = cell_at_l13_of(aut, c)->value;
          uint32_t fresh = new_cell_at_l13(aut, set_cel_d_13(value, cls[cel_d_13(value)]));
          if (fresh == 0) {  // reported by new_cell_at_l13; the old table stands
            kx_free(table);
            return;
          }
          *link = fresh;
          link = &cell_at_l13_of(aut, fresh)->next;
          *link = 0;
          ++cells;
          c = cell_at_l13_of(aut, c)->next;
        }
      }
      kx_free(aut->state);
      aut->state = table;
      aut->nb_states = classes;
      aut->nb_trans = cells;
      forget_hint_at_l13(aut);
    } else {
      // Every state, the last included.
      uint32_t cells = 0;
      for (uint32_t s = 0; s < n; ++s)
        for (uint32_t c = aut->state[s].first; c != 0;) {
          cell_at_l13 *cell = cell_at_l13_of(aut, c);
          uint32_t d = cel_d_13(cell->value);
          if (d != 0 && d < n) cell->value = set_cel_d_13(cell->value, lowest[cls[d]]);
          c = cell->next;
          ++cells;
        }
      aut->nb_trans = cells;
      aut->prop->accessible = PROP_UNKNOWN;
    }
  }
  aut->prop->minimal = PROP_TRUE;
  aut->prop->tree = PROP_UNKNOWN;
  if (region != nullptr) clear_plmr(region);
  if (list_region != nullptr) clear_plmr(list_region);
}
