// The rows of a lexer state kept in the editable layout: its transitions as
// one dense row per state, walked like the direct-access tables. For the
// direct-access layout, the tables' fields and the first step of every byte;
// for the lexer, the bytes that are whole tokens.
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_internal.h"
#include "grammar/tlex/tlex_span.h"

namespace {

// 1 KiB a state: an acceptor beyond this stays on the generic cursor.
constexpr uint32_t kMostStates = 16384;
// 2 KiB a lexer state.
constexpr uint32_t kMostLeafStates = 1024;

template <class Value>
void fill_first(uint32_t *first, const AT_DIR_13 *dir, const Value *values) {
  for (uint32_t c = 0; c < 256; ++c) {
    first[c] = TLEX_NO_ROW;
    first[256 + c] = 0;
    if (c == 0 || c == dir->empty_mark || c == dir->final_mark || dir->check[c] != c) continue;
    const auto base = static_cast<uint32_t>(values[c]);
    if (dir->check[base + dir->final_mark] == dir->final_mark)
      first[256 + c] = static_cast<uint32_t>(values[base + dir->final_mark]);
    // A target without transitions ends every walk there: one-byte tokens
    // (operators, blanks) need no look at the byte after them.
    bool leaf = true;
    for (uint32_t d = 1; d < 256 && leaf; ++d)
      leaf = d == dir->empty_mark || d == dir->final_mark || dir->check[base + d] != d;
    first[c] = leaf ? TLEX_LEAF : base;
  }
}

// An empty table (no cells) accepts nothing and keeps the generic path.
bool lay_out_first(tlex_state *state) {
  const auto *dir = static_cast<const AT_DIR_13 *>(state->fso->fso_object);
  if (dir == nullptr || dir->check == nullptr || dir->length < 256 ||
      (dir->wide == nullptr && dir->narrow == nullptr))
    return true;
  auto *first = static_cast<uint32_t *>(kx_alloc(512 * sizeof(uint32_t)));
  if (first == nullptr) return false;
  if (dir->wide != nullptr)
    fill_first(first, dir, dir->wide);
  else
    fill_first(first, dir, dir->narrow);
  kx_free(state->first);
  state->first = first;
  state->dir_check = dir->check;
  state->dir_wide = dir->wide;
  state->dir_narrow = dir->wide != nullptr ? nullptr : dir->narrow;
  state->dir_empty = dir->empty_mark;
  state->dir_final = dir->final_mark;
  return true;
}

}  // namespace

bool lay_out_rows_tlex_state(tlex_state *state) {
  if (state == nullptr || state->fso == nullptr) return true;
  if (state->fso->type == FSO_TYPE_AT_DIR_13) return lay_out_first(state);
  if (state->fso->type != FSO_TYPE_AT_L13) return true;
  const auto *aut = static_cast<const AT_L13 *>(state->fso->fso_object);
  const uint32_t n = aut->nb_states;
  if (n == 0 || n > kMostStates) return true;
  auto *rows = static_cast<uint32_t *>(kx_alloc(uint64_t{n} * 257 * sizeof(uint32_t)));
  if (rows == nullptr) return false;
  for (uint64_t i = 0; i < uint64_t{n} * 256; ++i) rows[i] = TLEX_NO_ROW;
  for (uint32_t s = 0; s < n; ++s) {
    rows[uint64_t{n} * 256 + s] = static_cast<uint32_t>(aut->state[s].type);
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      const uint32_t value = cell_at_l13_of(aut, c)->value;
      const uint32_t to = cel_d_13(value);
      // The first cell of a letter wins, as the generic cursor finds it.
      uint32_t &cell = rows[uint64_t{s} * 256 + cel_g_13(value)];
      if (cell == TLEX_NO_ROW && to < n) cell = to;
    }
  }
  kx_free(state->rows);
  state->rows = rows;
  return true;
}

void lay_out_leaves_tlex(tlex *lexer) {
  if (lexer == nullptr) return;
  kx_free(lexer->leaves);
  lexer->leaves = nullptr;
  const uint32_t n = lexer->nb_states;
  if (n == 0 || n > kMostLeafStates || lexer->states == nullptr) return;
  bool any = false;
  for (uint32_t s = 0; s < n && !any; ++s)
    any = lexer->states[s] != nullptr && lexer->states[s]->first != nullptr;
  if (!any) return;
  auto *leaves = static_cast<uint64_t *>(kx_alloc0(uint64_t{n} * 256 * sizeof(uint64_t)));
  if (leaves == nullptr) return;
  for (uint32_t s = 0; s < n; ++s) {
    const tlex_state *state = lexer->states[s];
    if (state == nullptr || state->first == nullptr) continue;
    for (uint32_t c = 1; c < 256; ++c) {
      const uint32_t action = state->first[256 + c];
      if (state->first[c] != TLEX_LEAF || action == 0 || action >= lexer->nb_actions) continue;
      const int32_t next = lexer->action_next[action], type = lexer->action_type[action];
      if (!leaf_fits_tlex(action, next, type)) continue;
      leaves[uint64_t{s} * 256 + c] = pack_leaf_tlex(action, static_cast<uint32_t>(next),
                                                     static_cast<uint32_t>(type),
                                                     type == lexer->ignore_label);
    }
  }
  lexer->leaves = leaves;
}
