#include <vector>

#include "foundation/slp.h"
#include "fst/fso_walk.h"
#include "fst/labels.h"
#include "fst/product_tests_fso.h"
#include "fst/props.h"
#include "fst/union_fso.h"

void minus_fso(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, uint32_t band_i, uint32_t band_j) {
  unify_alph_o_for_fso(b, a->getAlph(a, 0), 0);
  result->clear(result);
  if (a->nb_states == 0) return;
  slp *pairs = init_slp(10000);
  if (pairs == nullptr) return;
  in_add_slp(pairs, 0, b->nb_states > 0 ? 0 : FSO_ABSENT);
  if (result->addState(result) == 0) {
    free_slp(pairs);
    return;
  }
  fso_cursor ca(a), cb(b);
  auto target = [&](uint32_t ta, uint32_t tb) {
    uint32_t before = pairs->nb_pairs;
    uint32_t id = in_add_slp(pairs, ta, tb);
    if (id != FSO_ABSENT && pairs->nb_pairs > before) result->addState(result);
    return id;
  };
  for (uint32_t k = 0; k < pairs->nb_pairs; ++k) {
    uint32_t sa = 0, sb = 0;
    get_pair_slp(&sa, &sb, k, pairs);
    int32_t type = a->stateType(a, sa);
    if (type != 0 && (sb == FSO_ABSENT || b->stateType(b, sb) == 0))
      result->setStateType(result, k, type);
    auto tb = sb == FSO_ABSENT ? std::vector<fso_transition>{} : fso_transitions_of(b, cb, sb);
    for (const fso_transition &x : fso_transitions_of(a, ca, sa)) {
      bool matched = false;
      for (const fso_transition &y : tb)
        if (y.labels[band_j] == x.labels[band_i]) {
          matched = true;
          uint32_t id = target(x.to, y.to);
          if (id != FSO_ABSENT) result->addTrans(result, k, x.labels.data(), id);
        }
      if (!matched) {
        uint32_t id = target(x.to, FSO_ABSENT);
        if (id != FSO_ABSENT) result->addTrans(result, k, x.labels.data(), id);
      }
    }
  }
  free_slp(pairs);
}
