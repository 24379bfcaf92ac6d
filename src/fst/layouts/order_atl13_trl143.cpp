// The numbering transducer of an acyclic byte acceptor.
#include <vector>

#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/props.h"

namespace {

// Words accepted from each state, by repeated passes from the last state
// down; each pass settles the states whose destinations are all settled.
std::vector<uint32_t> cardinalities(const AT_L13 *a) {
  constexpr uint32_t kUnsettled = 0xFFFFFFFFu;
  std::vector<uint32_t> card(a->nb_states, kUnsettled);
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t s = a->nb_states; s-- > 0;) {
      if (card[s] != kUnsettled) continue;
      uint32_t sum = a->state[s].type != 0 ? 1 : 0;
      bool settled = true;
      for (uint32_t n = a->state[s].first; n != 0 && settled;) {
        const cell_at_l13 *c = cell_at_l13_of(a, n);
        uint32_t d = cel_d_13(c->value);
        if (card[d] == kUnsettled) settled = false; else sum += card[d];
        n = c->next;
      }
      if (settled) {
        card[s] = sum;
        changed = true;
      }
    }
  }
  return card;
}

}  // namespace

int32_t order_atl13_trl143(TR_L143 *tr, const AT_L13 *a) {
  if (a->prop->acyclic != PROP_TRUE) {
    pup_exeption(KX_LEVEL_WARNING, "The input automaton should be acyclic.\n");
    return 0;
  }
  std::vector<uint32_t> card = cardinalities(a);
  clear_tr_l143(tr);
  cp_props_graph(tr->prop, a->prop);
  tr->prop->output_space = 1;
  tr->prop->functional = PROP_TRUE;
  tr->prop->ambiguous_trans = PROP_FALSE;
  tr->prop->subsequential[0] = PROP_TRUE;
  if (!adjust_to_size_trl143(tr, a->nb_states + 1)) return 0;
  for (uint32_t s = 0; s < a->nb_states; ++s) {
    if (add_state_tr_l143(tr) == 0) return 0;
    tr->state[s].type = a->state[s].type;
    uint32_t sum = a->state[s].type != 0 ? 1 : 0;
    for (uint32_t n = a->state[s].first; n != 0;) {
      const cell_at_l13 *c = cell_at_l13_of(a, n);
      if (add_tr_trl143_ordered(tr, s, cel_g_13(c->value), sum, cel_d_13(c->value)) == nullptr) return 0;
      sum += card[cel_d_13(c->value)];
      n = c->next;
    }
  }
  tr->output_type = TR_L143_OUT_INT;
  return 1;
}
