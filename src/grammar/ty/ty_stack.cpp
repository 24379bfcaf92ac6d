// The parse stack: states and symbols, the token copies of shifted
// terminals and the values of reduced non-terminals. Token copies are
// recycled: a clear moves them to the free list, and a push takes from it.
#include <initializer_list>

#include "foundation/hooks.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/ty/ty_engine.h"

namespace {

// The pointer stack grows by a fixed step; a parse may hold a token copy
// for each of millions of tokens, so the lists double instead.
void push_doubling(pstack *list, void *pointer) {
  if (list->depth >= list->values->size) adjust_size_dp_tab(list->values, 2 * list->values->size + 100);
  push_pstack(list, pointer);
}

}  // namespace

ty_stack *init_ty_stack() {
  auto *s = static_cast<ty_stack *>(kx_alloc0(sizeof(ty_stack)));
  if (s == nullptr) return nullptr;
  s->ids = init_dl_tab(100);
  s->tokens = init_dp_tab(100);
  s->values = init_dp_tab(100);
  s->in_use = init_pstack(100);
  s->free_tokens = init_pstack(100);
  return s;
}

void rm_ty_stack(ty_stack *s, int32_t owner) {
  if (s == nullptr || owner != s->owner_tag) return;
  if (s->ref_count > 1) {
    --s->ref_count;
    return;
  }
  for (pstack *list : {s->in_use, s->free_tokens})
    while (!eopstack(list)) rm_tlex_token(static_cast<tlex_token *>(pop_pstack(list)), owner);
  free_dl_tab(s->ids);
  free_dp_tab(s->tokens);
  free_dp_tab(s->values);
  free_pstack(s->in_use);
  free_pstack(s->free_tokens);
  kx_free(s);
}

void clear_ty_stack(ty_stack *s) {
  s->size = 0;
  while (!eopstack(s->in_use)) push_doubling(s->free_tokens, pop_pstack(s->in_use));
}

void push_ty_stack(ty_stack *s, int32_t id, tlex_token *token, void *value) {
  auto at = static_cast<uint32_t>(s->size);
  tlex_token *copy = nullptr;
  if (token != nullptr) {
    copy = eopstack(s->free_tokens) ? init_tlex_token()
                                    : static_cast<tlex_token *>(pop_pstack(s->free_tokens));
    if (copy != nullptr) {
      push_doubling(s->in_use, copy);
      cp_tlex_token(copy, token);
    }
    value = nullptr;
  }
  if (at < s->ids->size && at < s->tokens->size && at < s->values->size) {
    s->ids->cells[at] = id;
    s->tokens->cells[at] = copy;
    s->values->cells[at] = value;
  } else {
    set_at_dl_tab(s->ids, at, id);
    set_at_dp_tab(s->tokens, at, copy);
    set_at_dp_tab(s->values, at, value);
  }
  ++s->size;
}

int32_t pop_n_ty_stack(dp_tab *out, int32_t n, ty_stack *s) {
  if (n < 0 || 2 * n >= s->size) return 0;
  int32_t first = s->size - 2 * n;  // the deepest of the n symbol entries
  for (int32_t k = 0; k < n; ++k) {
    auto at = static_cast<uint32_t>(first + 2 * k);
    void *token = s->tokens->cells[at];
    set_at_dp_tab(out, static_cast<uint32_t>(k), token != nullptr ? token : s->values->cells[at]);
  }
  s->size -= 2 * n;
  return 1;
}

int32_t top_ty_stack(ty_stack *s) {
  if (s->size == 0) return TY_ABSENT;
  return s->ids->cells[s->size - 1];
}
