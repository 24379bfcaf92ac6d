// The parse stack: states and symbols, the token copies of shifted
// terminals and the values of reduced non-terminals. Token copies are
// recycled: a clear moves them to the free list, and a push takes from it.
#include <initializer_list>

#include <cstdint>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/ty/ty_engine.h"
#include "grammar/ty/ty_stack_internal.h"

namespace {

// The pointer stack grows by a fixed step; a parse may hold a token copy
// for each of millions of tokens, so the lists double instead.
void push_doubling(pstack *list, void *pointer) {
  if (list->depth >= list->values->size) adjust_size_dp_tab(list->values, 2 * list->values->size + 100);
  push_pstack(list, pointer);
}

// A free token copy (a new one when none is free), listed as in use.
tlex_token *take_copy(ty_stack *s) {
  tlex_token *copy = eopstack(s->free_tokens) ? init_tlex_token()
                                              : static_cast<tlex_token *>(pop_pstack(s->free_tokens));
  if (copy != nullptr) push_doubling(s->in_use, copy);
  return copy;
}

// Token cells of spans hold the span's index, tagged by the low bit (never
// set in a token copy's address).
bool is_ref(const void *cell) { return (reinterpret_cast<uintptr_t>(cell) & 1) != 0; }

// The token copy of a span's cell, made on first need.
tlex_token *copy_of(ty_stack *s, const void *cell) {
  ty_token_ref &r = s->refs[reinterpret_cast<uintptr_t>(cell) >> 1];
  if (r.copy != 0) return static_cast<tlex_token *>(s->in_use->values->cells[r.copy - 1]);
  tlex_token *copy = take_copy(s);
  if (copy == nullptr) return nullptr;
  const tlex *lexer = s->lexer;
  int32_t type = lexer->action_type[r.action];
  copy->type_label = type;
  copy->symbol_id = type >= 0 && static_cast<uint32_t>(type) < lexer->nb_symbol_ids
                        ? lexer->symbol_ids[type]
                        : 0;
  copy->start = r.start;
  copy->end = r.start + r.length - 1;
  copy->length = r.length;
  memcpy_d_string(copy->match, s->text + r.start, static_cast<uint32_t>(r.length));
  if (const char *output = action_output_tlex(lexer, r.action))
    strcpy_d_string(copy->output, output);
  else
    clear_d_string(copy->output);
  r.copy = static_cast<int32_t>(s->in_use->depth);
  return copy;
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
  kx_free(s->refs);
  kx_free(s);
}

void clear_ty_stack(ty_stack *s) {
  s->size = 0;
  s->nb_refs = 0;
  while (!eopstack(s->in_use)) push_doubling(s->free_tokens, pop_pstack(s->in_use));
}

void push_ty_stack(ty_stack *s, int32_t id, tlex_token *token, void *value) {
  tlex_token *copy = nullptr;
  if (token != nullptr) {
    copy = take_copy(s);
    if (copy != nullptr) cp_tlex_token(copy, token);
    value = nullptr;
  }
  put_entry_ty_stack(s, id, copy, value);
}

void start_ty_stack(ty_stack *s, const char *text, const tlex *lexer) {
  clear_ty_stack(s);
  s->text = text;
  s->lexer = lexer;
}

void grow_entry_ty_stack(ty_stack *s, int32_t id, void *token_cell, void *value) {
  auto at = static_cast<uint32_t>(s->size);
  set_at_dl_tab(s->ids, at, id);
  set_at_dp_tab(s->tokens, at, token_cell);
  set_at_dp_tab(s->values, at, value);
  ++s->size;
}

bool grow_refs_ty_stack(ty_stack *s) {
  int32_t capacity = 2 * s->refs_capacity + 256;
  auto *grown = static_cast<ty_token_ref *>(
      kx_realloc(s->refs, static_cast<uint64_t>(capacity) * sizeof(ty_token_ref)));
  if (grown == nullptr) return false;
  s->refs = grown;
  s->refs_capacity = capacity;
  return true;
}

int32_t pop_n_ty_stack(dp_tab *out, int32_t n, ty_stack *s) {
  if (n < 0 || 2 * n >= s->size) return 0;
  int32_t first = s->size - 2 * n;  // the deepest of the n symbol entries
  for (int32_t k = 0; k < n; ++k) {
    auto at = static_cast<uint32_t>(first + 2 * k);
    void *token = s->tokens->cells[at];
    if (is_ref(token)) token = copy_of(s, token);
    set_at_dp_tab(out, static_cast<uint32_t>(k), token != nullptr ? token : s->values->cells[at]);
  }
  s->size -= 2 * n;
  return 1;
}

int32_t top_ty_stack(ty_stack *s) {
  if (s->size == 0) return TY_ABSENT;
  return s->ids->cells[s->size - 1];
}
