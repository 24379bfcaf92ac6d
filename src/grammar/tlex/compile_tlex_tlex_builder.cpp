// Compiling a builder into a lexer. The builder's acceptors stay as they
// are (a state still taking text rules must stay a tree of paths), so each
// is minimised on a copy.
#include <algorithm>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_copy.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"
#include "grammar/tlex/tlex_internal.h"

namespace {

// The direct-access layout marks its empty and final cells with two byte
// values no transition uses.
bool has_two_free_bytes(const AT_L13 *aut) {
  bool used[256] = {};
  uint32_t count = 0;
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      uint32_t letter = cel_g_13(cell_at_l13_of(aut, c)->value);
      if (!used[letter]) {
        used[letter] = true;
        ++count;
      }
    }
  return count <= 254;
}

// The minimal acceptor of a builder state, in the direct-access layout
// when it leaves two byte values free (else as the minimal AT_L13 itself,
// which the lexer walks through the generic cursor).
FSOBJECT *compile_state(const AT_L13 *source, bool wide) {
  AT_L13 *copy = duplicate_at_l13(source);
  if (copy == nullptr) return nullptr;
  gmnm_atl13(copy, 1, nullptr, nullptr);
  if (!has_two_free_bytes(copy)) {
    FSOBJECT *fso = at_l13_to_fsobject(copy);
    if (fso == nullptr) free_at_l13(copy);
    return fso;
  }
  AT_DIR_13 *dir = at_l13_to_at_dir_13(copy, nullptr, wide ? 1 : 0);
  free_at_l13(copy);
  if (dir == nullptr) return nullptr;
  FSOBJECT *fso = at_dir_13_to_fsobject(dir);
  if (fso == nullptr) rm_at_dir_13(dir, dir->owner_tag);
  return fso;
}

int32_t *copy_cells(const dl_tab *table, uint32_t n) {
  auto *cells = static_cast<int32_t *>(kx_alloc0(uint64_t{n} * sizeof(int32_t) + 1));
  if (cells != nullptr)
    for (uint32_t i = 0; i < n; ++i) cells[i] = get_at_dl_tab(table, i);
  return cells;
}

// The lexer states: the builder's, then an empty one (after a warning) for
// each state a rule moves to that the builder never created, so that every
// next state of the lexer exists.
bool compile_states(tlex *lexer, const tlex_builder *builder) {
  uint32_t count = builder->nb_states;
  for (uint32_t a = 1; a <= builder->actions->nb_seqs; ++a)
    count = std::max(count, static_cast<uint32_t>(get_at_dl_tab(builder->action_next, a)) + 1);
  lexer->states = static_cast<tlex_state **>(kx_alloc0(uint64_t{count} * sizeof(tlex_state *) + 1));
  if (lexer->states == nullptr) return false;
  lexer->nb_states = count;
  // Narrow tables hold 16-bit final values.
  const bool wide = builder->actions->nb_seqs >= 65535;
  AT_L13 *empty = nullptr;
  bool ok = true;
  for (uint32_t i = 0; ok && i < count; ++i) {
    tlex_state *state = init_tlex_state();
    if (state == nullptr) {
      ok = false;
      break;
    }
    lexer->states[i] = state;
    const AT_L13 *source = nullptr;
    if (i < builder->nb_states) {
      source = static_cast<tlex_builder_state *>(get_at_dp_tab(builder->states, i))->aut;
    } else {
      PUP_THROW_EXCEPTION(KX_LEVEL_WARNING, init_sprintf_d_string("Unknown lexer state (%u)\n", i));
      if (empty == nullptr && (empty = init_at_l13(1)) != nullptr) add_state_atl13(empty);
      source = empty;
    }
    ok = source != nullptr && (state->fso = compile_state(source, wide)) != nullptr &&
         lay_out_rows_tlex_state(state);
  }
  free_at_l13(empty);
  return ok;
}

bool compile_outputs(tlex *lexer, const tlex_builder *builder) {
  const uint32_t n = builder->nb_outputs;
  lexer->output_offsets = static_cast<int32_t *>(kx_alloc0(uint64_t{n} * sizeof(int32_t) + 1));
  if (lexer->output_offsets == nullptr) return false;
  lexer->nb_outputs = n;
  uint64_t size = 0;
  for (uint32_t id = 0; id < n; ++id)
    size += std::strlen(get_at_d_strings(nullptr, builder->outputs, id)) + 1;
  lexer->pool = static_cast<char *>(kx_alloc0(size + 1));
  if (lexer->pool == nullptr) return false;
  lexer->pool_size = static_cast<uint32_t>(size);
  uint32_t offset = 0;
  for (uint32_t id = 0; id < n; ++id) {
    const char *text = get_at_d_strings(nullptr, builder->outputs, id);
    const auto length = static_cast<uint32_t>(std::strlen(text));
    lexer->output_offsets[id] = static_cast<int32_t>(offset);
    std::memcpy(lexer->pool + offset, text, length + 1);
    offset += length + 1;
  }
  return true;
}

bool compile_actions(tlex *lexer, const tlex_builder *builder) {
  const uint32_t n = builder->actions->nb_seqs + 1;
  lexer->action_next = copy_cells(builder->action_next, n);
  lexer->action_type = copy_cells(builder->action_type, n);
  lexer->action_output = copy_cells(builder->action_output, n);
  if (lexer->action_next == nullptr || lexer->action_type == nullptr ||
      lexer->action_output == nullptr)
    return false;
  lexer->nb_actions = n;
  return true;
}

bool compile_symbol_ids(tlex *lexer, const tlex_builder *builder) {
  if (builder->symbol_ids_given == 0) return true;
  const uint32_t n = builder->alph->nbStrings(builder->alph);
  lexer->symbol_ids = copy_cells(builder->symbol_ids, n);
  if (lexer->symbol_ids == nullptr) return false;
  lexer->nb_symbol_ids = n;
  return true;
}

}  // namespace

tlex *compile_tlex_tlex_builder(tlex_builder *builder) {
  if (PUP_FAILED(builder != NULL)) return nullptr;
  tlex *lexer = init_tlex();
  if (lexer == nullptr) return nullptr;
  lexer->alph = builder->alph;
  add_count_alph_o(lexer->alph);
  lexer->text_label = builder->text_label;
  lexer->ignore_label = builder->ignore_label;
  if (!compile_states(lexer, builder) || !compile_symbol_ids(lexer, builder) ||
      !compile_outputs(lexer, builder) || !compile_actions(lexer, builder)) {
    rm_tlex(lexer, lexer->owner_tag);
    return nullptr;
  }
  lay_out_leaves_tlex(lexer);
  return lexer;
}
