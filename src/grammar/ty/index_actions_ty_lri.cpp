// A flat copy of the action table's first actions, so that the parse run
// finds an action with one array read instead of a cursor walk.
#include <cstring>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_stack_internal.h"

namespace {

constexpr uint64_t kMostCells = 4194304;

}  // namespace

int32_t index_actions_ty_lri(ty_lri *t) {
  kx_free(t->first_actions);
  t->first_actions = nullptr;
  t->index_states = t->index_symbols = t->index_shift = 0;
  t->index_heads = nullptr;
  kx_free(t->index_rules);
  t->index_rules = nullptr;
  if (t->nb_rules > 0 && t->rule_lengths != nullptr && t->rule_heads != nullptr &&
      t->no_callback != nullptr) {
    const auto n = static_cast<uint32_t>(t->nb_rules);
    auto *rules = static_cast<ty_rule_step *>(kx_alloc(n * sizeof(ty_rule_step)));
    if (rules == nullptr) return 0;
    // A head outside the symbols or a length no stack could hold (tables
    // read from a damaged file) leaves its rule to the run's checked path:
    // length -1.
    for (uint32_t r = 0; r < n; ++r) {
      const int32_t head = t->rule_heads[r], length = t->rule_lengths[r];
      const bool sound = head >= 0 && head < t->nb_symbols && length >= 0 && length < (1 << 29);
      rules[r] = {sound ? length : -1, head, t->no_callback[r] != 0, 0};
    }
    t->index_rules = rules;
  }
  FSOBJECT *a = t->actions;
  if (a == nullptr || t->nb_symbols <= 0) return 0;
  uint64_t states = a->nb_states, symbols = static_cast<uint32_t>(t->nb_symbols);
  // At least one column past the symbols, all without actions: the run
  // reads an unknown lookahead there instead of testing every look-up.
  uint32_t shift = 0;
  while ((uint64_t{1} << shift) <= symbols) ++shift;
  const uint64_t stride = uint64_t{1} << shift;
  if (states == 0 || states * stride > kMostCells) return 0;
  // The cells, then in the same block the reduce cells' heads.
  auto *cells = static_cast<uint64_t *>(
      kx_alloc(states * stride * (sizeof(uint64_t) + sizeof(uint32_t))));
  if (cells == nullptr) return 0;
  auto *heads = reinterpret_cast<uint32_t *>(cells + states * stride);
  for (uint64_t k = 0; k < states * stride; ++k) {
    cells[k] = TY_FLAT_NONE;
    heads[k] = 0;
  }
  void *cursor = a->getTransX(a);
  uint32_t labels[2];
  for (uint32_t s = 0; s < states; ++s)
    for (void *c = a->firstTransX(a, cursor, s); c != nullptr; c = a->nextTransX(a, cursor)) {
      a->labelsX(a, labels, c);
      if (labels[0] >= symbols) continue;
      const uint64_t at = (uint64_t{s} << shift) + labels[0];
      // Transitions come ordered by labels: the first one seen is the one
      // a lookahead takes.
      if (!is_none_flat_ty(cells[at])) continue;
      cells[at] = static_cast<uint64_t>(labels[1]) << 32 | a->arrStateX(a, c);
      const uint64_t rule = uint64_t{labels[1]} - TY_ACTION_REDUCE_BASE;
      if (labels[1] >= TY_ACTION_REDUCE_BASE && t->index_rules != nullptr &&
          rule < static_cast<uint64_t>(t->nb_rules))
        heads[at] = static_cast<uint32_t>(t->index_rules[rule].head);
    }
  a->freeTransX(a, cursor);
  t->first_actions = cells;
  t->index_heads = heads;
  t->index_states = static_cast<uint32_t>(states);
  t->index_symbols = static_cast<uint32_t>(symbols);
  t->index_shift = shift;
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
