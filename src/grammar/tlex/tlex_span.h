// The token search of next_span_tlex as an inline walk over a cursor held in
// the caller's locals, for a caller that reads many tokens in a loop (the LR
// parse run): no call, and no stores into a token record that would make the
// caller's own tables be read again after every token.
#pragma once

#include <cstdint>

#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_internal.h"

// The cursor of a walk: where the next search starts and the lexer state,
// with the span of the last match (kept when it was an ignored one).
struct tlex_span_cursor {
  const char *position;
  int32_t offset;
  int32_t state;
  int32_t end;     // offset of the last match's last byte
  int32_t length;  // its length; both 0 once a search has found nothing
  // The record of lexer state `looked_up` (-1: none yet): the state mostly
  // stays the same from one token to the next.
  const tlex_state *record;
  const uint64_t *leaves;  // its row of tlex::leaves, or null
  int32_t looked_up;
};

// The lexer's fields a walk reads, fetched once by the caller.
struct tlex_span_tables {
  const tlex *lexer;
  tlex_state *const *states;
  uint32_t nb_states;
  uint32_t nb_actions;
  const int32_t *action_next;
  const int32_t *action_type;
  int32_t ignore_label;
  const uint64_t *leaves;
};

inline tlex_span_tables span_tables_tlex(const tlex *lexer) {
  return {lexer,              lexer->states,      lexer->nb_states,    lexer->nb_actions,
          lexer->action_next, lexer->action_type, lexer->ignore_label, lexer->leaves};
}

// An entry of tlex::leaves: bit 63 set, bit 62 when the token is ignored,
// the action in bits 0-19, the next lexer state in bits 20-39 and the type
// label in bits 40-61. A byte whose values do not fit has no entry.
constexpr uint64_t TLEX_LEAF_ENTRY = uint64_t{1} << 63;
constexpr uint64_t TLEX_LEAF_IGNORED = uint64_t{1} << 62;
inline bool leaf_fits_tlex(int64_t action, int64_t next, int64_t type) {
  return action > 0 && action < (1 << 20) && next >= 0 && next < (1 << 20) && type >= 0 &&
         type < (1 << 22);
}
inline uint64_t pack_leaf_tlex(uint32_t action, uint32_t next, uint32_t type, bool ignored) {
  return TLEX_LEAF_ENTRY | (ignored ? TLEX_LEAF_IGNORED : 0) | action | uint64_t{next} << 20 |
         uint64_t{type} << 40;
}

// The longest match at the cursor of a state in neither the direct-access
// first-step form: its action (0: none) and length.
struct tlex_match {
  uint32_t length;
  int32_t action;
};
tlex_match walk_state_tlex(const tlex *lexer, const tlex_state *state, const char *text);

namespace tlex_span_detail {

inline bool is_action(uint32_t nb_actions, uint32_t value) {
  return value != 0 && value < nb_actions;
}

// The direct-access tables as cached in the state: the first byte's step
// read from the state's own table, then one check byte and one value a byte.
template <class Value>
inline tlex_match walk_first(uint32_t nb_actions, const tlex_state *state, const Value *values,
                             const unsigned char *text) {
  const unsigned char c0 = text[0];
  uint32_t base = state->first[c0];
  if (base == TLEX_NO_ROW) return {0, 0};
  tlex_match best{0, 0};
  if (const uint32_t v = state->first[256 + c0]; is_action(nb_actions, v))
    best = {1, static_cast<int32_t>(v)};
  if (base == TLEX_LEAF) return best;
  const uint8_t *check = state->dir_check;
  const uint8_t empty_mark = state->dir_empty, final_mark = state->dir_final;
  for (uint32_t n = 1;; ++n) {
    const unsigned char c = text[n];
    const uint32_t cell = base + c;
    if (c == 0 || check[cell] != c || c == empty_mark || c == final_mark) break;
    base = static_cast<uint32_t>(values[cell]);
    if (check[base + final_mark] == final_mark) {
      auto value = static_cast<uint32_t>(values[base + final_mark]);
      if (is_action(nb_actions, value)) best = {n + 1, static_cast<int32_t>(value)};
    }
  }
  return best;
}

inline tlex_match walk(const tlex_span_tables &l, const tlex_state *state, const char *text) {
  if (state->first != nullptr) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    if (state->dir_wide != nullptr) return walk_first(l.nb_actions, state, state->dir_wide, bytes);
    return walk_first(l.nb_actions, state, state->dir_narrow, bytes);
  }
  return walk_state_tlex(l.lexer, state, text);
}

}  // namespace tlex_span_detail

// The next token that is not ignored: its action (> 0) and type label, the
// cursor moved past it; 0 when none is found, the cursor left where the
// search stopped (end and length 0 when nothing matched there).
inline int32_t next_span_inline_tlex(const tlex_span_tables &l, tlex_span_cursor &c,
                                    int32_t &type) {
  const char *position = c.position;
  int32_t offset = c.offset, s = c.state, end = c.end, length = c.length;
  int32_t matched = 0;
  const tlex_state *state = c.record;
  const uint64_t *leaves = c.leaves;
  int32_t looked_up = c.looked_up;
  for (;;) {
    if (s != looked_up) {
      if (static_cast<uint32_t>(s) >= l.nb_states) break;
      state = l.states[s];
      if (state == nullptr || (state->first == nullptr && state->fso == nullptr)) break;
      leaves = l.leaves != nullptr ? l.leaves + uint64_t{static_cast<uint32_t>(s)} * 256 : nullptr;
      looked_up = s;
    }
    // A byte that is a whole token: its action, next state and type in one
    // read, without the walk.
    if (leaves != nullptr) {
      if (const uint64_t e = leaves[static_cast<unsigned char>(*position)]; e != 0) {
        length = 1;
        end = offset;
        ++position;
        ++offset;
        s = static_cast<int32_t>(e >> 20 & 0xFFFFF);
        if ((e & TLEX_LEAF_IGNORED) != 0) continue;
        type = static_cast<int32_t>(e >> 40 & 0x3FFFFF);
        matched = static_cast<int32_t>(e & 0xFFFFF);
        break;
      }
    }
    tlex_match m = tlex_span_detail::walk(l, state, position);
    if (m.length == 0) {
      end = length = 0;  // nothing of an ignored match before it is kept
      break;
    }
    length = static_cast<int32_t>(m.length);
    end = offset + length - 1;
    position += m.length;
    offset += length;
    s = l.action_next[m.action];
    const int32_t t = l.action_type[m.action];
    if (t == l.ignore_label) continue;
    type = t;
    matched = m.action;
    break;
  }
  c = {position, offset, s, end, length, state, leaves, looked_up};
  return matched;
}
