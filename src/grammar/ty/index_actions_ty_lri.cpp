// A flat copy of the action table's first actions, so that the parse run
// finds an action with one array read instead of a cursor walk.
#include <cstring>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_stack_internal.h"

namespace {

constexpr uint64_t kNone = ~0ull;
constexpr uint64_t kMostCells = 4194304;

}  // namespace

int32_t index_actions_ty_lri(ty_lri *t) {
  kx_free(t->first_actions);
  t->first_actions = nullptr;
  t->index_states = t->index_symbols = 0;
  FSOBJECT *a = t->actions;
  if (a == nullptr || t->nb_symbols <= 0) return 0;
  uint64_t states = a->nb_states, symbols = static_cast<uint32_t>(t->nb_symbols);
  if (states == 0 || states * symbols > kMostCells) return 0;
  auto *cells = static_cast<uint64_t *>(kx_alloc(states * symbols * sizeof(uint64_t)));
  if (cells == nullptr) return 0;
  memset(cells, 0xFF, states * symbols * sizeof(uint64_t));
  void *cursor = a->getTransX(a);
  uint32_t labels[2];
  for (uint32_t s = 0; s < states; ++s)
    for (void *c = a->firstTransX(a, cursor, s); c != nullptr; c = a->nextTransX(a, cursor)) {
      a->labelsX(a, labels, c);
      if (labels[0] >= symbols) continue;
      uint64_t &cell = cells[s * symbols + labels[0]];
      // Transitions come ordered by labels: the first one seen is the one
      // a lookahead takes.
      if (cell == kNone) cell = static_cast<uint64_t>(labels[1]) << 32 | a->arrStateX(a, c);
    }
  a->freeTransX(a, cursor);
  t->first_actions = cells;
  t->index_states = static_cast<uint32_t>(states);
  t->index_symbols = static_cast<uint32_t>(symbols);
  return 1;
}

int32_t first_action_ty_lri(uint32_t *code, uint32_t *target, ty_lri *t, void *cursor,
                            uint32_t state, uint32_t symbol) {
  if (int32_t found = flat_action_ty_lri(code, target, t, state, symbol); found >= 0) return found;
  FSOBJECT *a = t->actions;
  void *c = a->firstTransLetX(a, cursor, state, symbol, 0);
  if (c == nullptr) return 0;
  *code = a->labelX(a, c, 1);
  *target = a->arrStateX(a, c);
  return 1;
}
