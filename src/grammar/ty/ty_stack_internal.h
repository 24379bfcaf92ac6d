// The parse run's side of the parse stack: shifted terminals kept as spans
// (a token copy made only when a callback is handed one) and raw entries for
// values passed through without a callback.
#pragma once

#include <cstdint>

#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"

// Writes an entry at position size (token cell and value as given); size + 1.
// Inline: the parse run writes four entries a token.
void grow_entry_ty_stack(ty_stack *stack, int32_t id, void *token_cell, void *value);
inline void put_entry_ty_stack(ty_stack *s, int32_t id, void *token_cell, void *value) {
  auto at = static_cast<uint32_t>(s->size);
  if (at < s->ids->size && at < s->tokens->size && at < s->values->size) {
    s->ids->cells[at] = id;
    s->tokens->cells[at] = token_cell;
    s->values->cells[at] = value;
    ++s->size;
  } else {
    grow_entry_ty_stack(s, id, token_cell, value);
  }
}

// Writes a state entry: only its id, as nothing reads a state entry's token
// or value cells.
inline void put_state_ty_stack(ty_stack *s, int32_t id) {
  auto at = static_cast<uint32_t>(s->size);
  if (at < s->ids->size) {
    s->ids->cells[at] = id;
    ++s->size;
  } else {
    grow_entry_ty_stack(s, id, nullptr, nullptr);
  }
}

// A flat cell without an action: a goto (which no lookahead takes) to no
// state, so that a run reads the code of any cell without a test.
constexpr uint64_t TY_FLAT_NONE = uint64_t{TY_ACTION_GOTO} << 32 | 0xFFFFFFFFu;
inline bool is_none_flat_ty(uint64_t cell) { return static_cast<uint32_t>(cell) == 0xFFFFFFFFu; }

// The flat first-action lookup (tables with a flat index): 1 and the action
// and target, 0 when the state has no action on the symbol; -1 when the
// tables have no flat index.
inline int32_t flat_action_ty_lri(uint32_t *code, uint32_t *target, const ty_lri *t,
                                  uint32_t state, uint32_t symbol) {
  if (t->first_actions == nullptr) return -1;
  if (state >= t->index_states || symbol >= t->index_symbols) return 0;
  uint64_t cell = t->first_actions[(static_cast<uint64_t>(state) << t->index_shift) + symbol];
  if (is_none_flat_ty(cell)) return 0;
  *code = static_cast<uint32_t>(cell >> 32);
  *target = static_cast<uint32_t>(cell);
  return 1;
}

// Starts a parse over `text` with `lexer`: the stack cleared, the refs
// emptied.
void start_ty_stack(ty_stack *stack, const char *text, const tlex *lexer);
// Pushes a shifted terminal kept as a span, with the action that matched it.
// Room for one more ref; false when it cannot be made.
bool grow_refs_ty_stack(ty_stack *stack);
// Token cells of spans hold the span's index, tagged by the low bit (never
// set in a token copy's address).
inline void *tagged_ref_ty_stack(int32_t index) {
  return reinterpret_cast<void *>((static_cast<uintptr_t>(index) << 1) | 1);
}
// The entries the stack's three tables hold without growing.
inline uint32_t room_ty_stack(const ty_stack *s) {
  uint32_t room = s->ids->size;
  if (s->tokens->size < room) room = s->tokens->size;
  if (s->values->size < room) room = s->values->size;
  return room;
}
inline void push_ref_ty_stack(ty_stack *s, int32_t id, const tlex_token *token, int32_t action) {
  if (s->nb_refs == s->refs_capacity && !grow_refs_ty_stack(s)) {
    put_entry_ty_stack(s, id, nullptr, nullptr);
    return;
  }
  int32_t index = s->nb_refs++;
  s->refs[index] = {action, token->start, token->length, 0};
  put_entry_ty_stack(s, id, tagged_ref_ty_stack(index), nullptr);
}
// Pushes an entry holding the raw cell another entry held (a tagged span or
// a token copy) or, when the cell is null, the value.
inline void push_raw_ty_stack(ty_stack *s, int32_t id, void *token_cell, void *value) {
  put_entry_ty_stack(s, id, token_cell, token_cell != nullptr ? nullptr : value);
}
// The id of the top entry of a non-empty stack.
inline int32_t top_id_ty_stack(const ty_stack *s) { return s->ids->cells[s->size - 1]; }
// The first non-null raw content of the n topmost symbol entries (token
// cell before value), the 2n entries removed; null when there is none.
// False, nothing changed, when 2n is at least the size.
// Inline: most reduces of a grammar without callbacks come here.
// The first non-null raw content of the symbol entries from `from` up to
// `to` (token cell before value), null in both when there is none.
inline void first_pass_through_ty_stack(void *const *tokens, void *const *values, int32_t from,
                                        int32_t to, void **token_cell, void **value) {
  *token_cell = *value = nullptr;
  for (int32_t at = from; at < to; at += 2) {
    if (tokens[at] != nullptr) {
      *token_cell = tokens[at];
      return;
    }
    if (values[at] != nullptr) {
      *value = values[at];
      return;
    }
  }
}
inline bool pop_pass_through_ty_stack(ty_stack *s, int32_t n, void **token_cell, void **value) {
  if (n < 0 || 2 * n >= s->size) return false;
  first_pass_through_ty_stack(s->tokens->cells, s->values->cells, s->size - 2 * n, s->size,
                              token_cell, value);
  s->size -= 2 * n;
  return true;
}
