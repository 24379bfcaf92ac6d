// The states of the builder by id and the shift, reduce and goto lists
// recorded for each.
#include "foundation/tables.h"
#include "grammar/ty/ty_lri_builder.h"
#include "grammar/ty/ty_lri_builder_internal.h"

namespace {

void append_pair(std::vector<std::vector<int32_t>> &lists, int32_t state, int32_t a, int32_t b) {
  if (state < 0) return;
  if (lists.size() <= static_cast<size_t>(state)) lists.resize(state + 1);
  lists[state].push_back(a);
  lists[state].push_back(b);
}

int32_t pairs_of(const int32_t **pairs, const std::vector<std::vector<int32_t>> &lists,
                 int32_t state) {
  static const int32_t none[1] = {0};
  if (state < 0 || static_cast<size_t>(state) >= lists.size()) {
    *pairs = none;
    return 0;
  }
  *pairs = lists[state].data();
  return static_cast<int32_t>(lists[state].size() / 2);
}

}  // namespace

ty_lri_builder_state *get_state_from_id_ty_lri_builder(ty_lri_builder *b, int32_t id) {
  if (id < 0 || id >= b->nb_states) return nullptr;
  return static_cast<ty_lri_builder_state *>(get_at_dp_tab(b->states, id));
}

void add_shift_action_ty_lri_builder(ty_lri_builder *b, int32_t state, int32_t terminal,
                                     int32_t target) {
  append_pair(b->lists->shifts, state, terminal, target);
}

void add_reduce_ty_lri_builder(ty_lri_builder *b, int32_t state, int32_t lookahead, int32_t rule) {
  append_pair(b->lists->reduces, state, lookahead, rule);
}

void add_goto_ty_lri_builder(ty_lri_builder *b, int32_t state, int32_t symbol, int32_t target) {
  append_pair(b->lists->gotos, state, symbol, target);
}

int32_t get_shifts_ty_lri_builder(const int32_t **pairs, ty_lri_builder *b, int32_t state) {
  return pairs_of(pairs, b->lists->shifts, state);
}

int32_t get_gotos_ty_lri_builder(const int32_t **pairs, ty_lri_builder *b, int32_t state) {
  return pairs_of(pairs, b->lists->gotos, state);
}

int32_t get_reduces_ty_lri_builder(const int32_t **pairs, ty_lri_builder *b, int32_t state) {
  return pairs_of(pairs, b->lists->reduces, state);
}

ty_lri_builder_state *get_new_state_ty_lri_builder(ty_lri_builder *b) {
  return get_state_ty_lri_builder_state_engine(b->pool);
}

uint64_t hash_items_ty_lri_builder(const ty_lri_builder_state *s) {
  uint64_t h = 1469598103934665603ull;
  const int32_t *c = s->items->cells;
  for (int32_t k = 0; k < 3 * s->nb_items; ++k) {
    h ^= static_cast<uint32_t>(c[k]);
    h *= 1099511628211ull;
  }
  return h;
}

// States are looked up by a hash of their sorted items; equal states have
// equal hashes, and the first equal state by id is the one found, as a scan
// in id order would find it.
int32_t add_state_ty_lri_builder(ty_lri_builder *b, ty_lri_builder_state *s) {
  uint64_t h = hash_items_ty_lri_builder(s);
  int32_t found = -1;
  auto range = b->scratch->by_hash.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    auto *other = static_cast<ty_lri_builder_state *>(b->states->cells[it->second]);
    if (equal_ty_lri_builder_state(other, s) && (found < 0 || it->second < found))
      found = it->second;
  }
  if (found >= 0) {
    release_state_ty_lri_builder_state_engine(b->pool, s);
    return found;
  }
  int32_t id = b->nb_states++;
  set_at_dp_tab(b->states, id, s);
  set_at_dl_tab(b->accept_flags, id, 0);
  b->scratch->by_hash.emplace(h, id);
  return id;
}

void clear_states_ty_lri_builder(ty_lri_builder *) {}
