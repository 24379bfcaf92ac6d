// The start-state join: B's start state merged into A's state 0.
#include <vector>

#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/union_fso.h"

void join_start_fso_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b) {
  uint32_t dim = a->spaceDim(a);
  std::vector<uint32_t> labels(dim);
  // A state 0 even for an A without states, so that B's start has a place.
  uint32_t n = a->nb_states == 0 ? 1 : a->nb_states;
  while (result->nb_states < n)
    if (result->addState(result) == 0) return;
  auto copy = [&](FSOBJECT *x, uint32_t from, uint32_t to, auto target) {
    fso_cursor cursor(x);
    cursor.each(from, [&](void *c) {
      x->labelsX(x, labels.data(), c);
      result->addTrans(result, to, labels.data(), target(x->arrStateX(x, c)));
      return false;
    });
  };
  for (uint32_t s = 0; s < a->nb_states; ++s) {
    int32_t t = a->stateType(a, s);
    if (t != 0) result->setStateType(result, s, t);
    copy(a, s, s, [](uint32_t to) { return to; });
  }
  if (b->nb_states == 0) return;
  auto moved = [&](uint32_t t) { return t == 0 ? 0 : n - 1 + t; };
  while (result->nb_states < n - 1 + b->nb_states)
    if (result->addState(result) == 0) return;
  for (uint32_t s = 0; s < b->nb_states; ++s) {
    int32_t t = b->stateType(b, s);
    if (t != 0) result->setStateType(result, moved(s), t);
    copy(b, s, moved(s), moved);
  }
}
