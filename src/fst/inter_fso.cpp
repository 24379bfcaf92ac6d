#include <cstdio>
#include <vector>

#include "foundation/slp.h"
#include "fst/fso_walk.h"
#include "fst/labels.h"
#include "fst/product_tests_fso.h"
#include "fst/props.h"

int32_t inter_fso(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, uint32_t ca, uint32_t oa,
                  uint32_t cb, uint32_t ob) {
  if (result->addState == nullptr || result->addTrans == nullptr || result->setStateType == nullptr) {
    // Reported and answered: the caller decides, the process goes on.
    fprintf(stderr, "error inter_fso 0, the result object doesn't have\n");
    fprintf(stderr, "all the required functions\n");
    return 0;
  }
  if (a->nb_states == 0 || b->nb_states == 0) return 0;
  uint32_t epsilon = a->epsilon != nullptr ? a->epsilon(a) : FSO_ABSENT;
  uint32_t interog = a->interog != nullptr ? a->interog(a) : FSO_ABSENT;
  const props *pb = b->props(b);
  uint32_t b_epsilon = ob < pb->dim ? pb->epsilon[ob] : FSO_ABSENT;
  if (b_epsilon == FSO_ABSENT) b_epsilon = epsilon;
  slp *pairs = init_slp(10000);
  if (pairs == nullptr) return 0;
  in_add_slp(pairs, 0, 0);
  fso_cursor cura(a), curb(b);
  int32_t answer = 0;
  // States are made as pairs are numbered, so that every arrival exists.
  auto add = [&](uint32_t k, const uint32_t *labels, uint32_t ta, uint32_t tb) {
    uint32_t id = in_add_slp(pairs, ta, tb);
    if (id == FSO_ABSENT) return;
    while (result->nb_states <= id)
      if (result->addState(result) == 0) return;
    result->addTrans(result, k, labels, id);
  };
  for (uint32_t k = 0; k < pairs->nb_pairs; ++k) {
    while (result->nb_states <= k)
      if (result->addState(result) == 0) break;
    if (result->nb_states <= k) break;
    uint32_t sa = 0, sb = 0;
    get_pair_slp(&sa, &sb, k, pairs);
    int32_t ta = a->stateType(a, sa);
    if (ta != 0 && b->stateType(b, sb) != 0) {
      result->setStateType(result, k, ta);
      answer = 1;
    }
    auto tb = fso_transitions_of(b, curb, sb);
    for (const fso_transition &x : fso_transitions_of(a, cura, sa)) {
      uint32_t l = x.labels[ca];
      if (l == epsilon && epsilon != FSO_ABSENT) {
        uint32_t labels[2] = {x.labels[oa], b_epsilon};
        add(k, labels, x.to, sb);
        continue;
      }
      if (l == interog && interog != FSO_ABSENT) continue;
      for (const fso_transition &y : tb)
        if (y.labels[cb] == l) {
          uint32_t labels[2] = {x.labels[oa], y.labels[ob]};
          add(k, labels, x.to, y.to);
        }
    }
  }
  free_slp(pairs);
  return answer;
}

FSOBJECT *inter_fso_default(FSOBJECT *a, FSOBJECT *b, uint32_t ca, uint32_t oa, uint32_t cb,
                            uint32_t ob) {
  if (a->init_new_fso == nullptr) return nullptr;
  FSOBJECT *result = a->init_new_fso(a);
  if (result == nullptr) return nullptr;
  inter_fso(result, a, b, ca, oa, cb, ob);
  return result;
}
