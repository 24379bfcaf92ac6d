// The graph store: states, per-state linked lists of transitions, one word
// array of six-word records.
#include "thesaurus/lei/tei_fso.h"

#include <initializer_list>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/props.h"

namespace {

enum : uint32_t { W_SOURCE = 0, W_PREV = 1, W_NEXT = 2, W_TARGET = 3, W_LABEL0 = 4, W_LABEL1 = 5 };

uint32_t word(const tei_fso *s, uint32_t i) {
  return static_cast<uint32_t>(get_at_dl_tab(s->trans, i));
}
void set_word(tei_fso *s, uint32_t i, uint32_t v) {
  s->trans->cells[i] = static_cast<int32_t>(v);
}
// A record start inside the used part.
bool is_record(const tei_fso *s, uint32_t index) {
  return s != nullptr && index < s->used_words && index % TEI_FSO_RECORD_WORDS == 0 &&
         index + TEI_FSO_RECORD_WORDS <= s->used_words;
}
void set_link(dl_tab *t, uint32_t state, uint32_t v) { t->cells[state] = static_cast<int32_t>(v); }

}  // namespace

tei_fso *init_tei_fso() {
  auto *s = static_cast<tei_fso *>(kx_alloc0(sizeof(tei_fso)));
  if (s == nullptr) return nullptr;
  s->nb_bands = TEI_FSO_BANDS;
  s->record_size = TEI_FSO_RECORD_WORDS;
  s->alph = static_cast<ALPH_O **>(kx_alloc0(sizeof(ALPH_O *) * TEI_FSO_ALPH_ROOM));
  s->prop = init_props(TEI_FSO_BANDS);
  s->state_type = init_dl_tab(16);
  s->first_trans = init_dl_tab(16);
  s->last_trans = init_dl_tab(16);
  s->trans = init_dl_tab(TEI_FSO_INITIAL_WORDS);
  if (s->alph == nullptr || s->prop == nullptr || s->state_type == nullptr ||
      s->first_trans == nullptr || s->last_trans == nullptr || s->trans == nullptr) {
    s->ref_count = 1;
    s->owner_tag = 0;
    rm_tei_fso(s, 0);
    return nullptr;
  }
  return s;
}

void rm_tei_fso(tei_fso *store, int32_t owner) {
  if (store == nullptr || store->owner_tag != owner) return;
  if (store->ref_count > 1) {
    --store->ref_count;
    return;
  }
  if (store->alph != nullptr) {
    // Band 0 is the item graph's own alphabet; only band 1 is the store's.
    rm_alph_o(store->alph[1], owner);
    kx_free(store->alph);
  }
  free_dl_tab(store->state_type);
  free_dl_tab(store->first_trans);
  free_dl_tab(store->last_trans);
  free_dl_tab(store->trans);
  free_props(store->prop);
  kx_free(store);
}

int32_t clear_tei_fso(tei_fso *store) {
  store->nb_states = 0;
  store->nb_transitions = 0;
  store->used_words = 0;
  return 0;
}

uint32_t add_state_tei_fso(tei_fso *store) {
  uint32_t n = store->nb_states;
  // The tables only grow: once they hold the state, three plain stores.
  if (n < store->state_type->size && n < store->first_trans->size && n < store->last_trans->size) {
    store->state_type->cells[n] = 0;
    store->first_trans->cells[n] = static_cast<int32_t>(TEI_FSO_NONE);
    store->last_trans->cells[n] = static_cast<int32_t>(TEI_FSO_NONE);
    store->nb_states = n + 1;
    return store->nb_states;
  }
  if (set_at_dl_tab(store->state_type, n, 0) == nullptr ||
      set_at_dl_tab(store->first_trans, n, static_cast<int32_t>(TEI_FSO_NONE)) == nullptr ||
      set_at_dl_tab(store->last_trans, n, static_cast<int32_t>(TEI_FSO_NONE)) == nullptr)
    return n;  // no memory (reported by the table)
  store->nb_states = n + 1;
  return store->nb_states;
}

namespace {

// States [from, to) without a type or transitions, their tables' room made.
inline void new_states(tei_fso *store, uint32_t from, uint32_t to) {
  int32_t *type = store->state_type->cells, *first = store->first_trans->cells, *last = store->last_trans->cells;
  for (uint32_t i = from; i < to; ++i) {
    type[i] = 0;
    first[i] = static_cast<int32_t>(TEI_FSO_NONE);
    last[i] = static_cast<int32_t>(TEI_FSO_NONE);
    // A sentence adds a handful of states, fewer than a vector loop's
    // set-up and overlap tests cost: this empty barrier keeps the loop
    // plain.
    asm volatile("" ::: "memory");
  }
  store->nb_states = to;
}

// add_states_tei_fso when a table must grow first: out of line, so that
// the common call needs no room for it.
[[gnu::noinline]] uint32_t add_states_growing(tei_fso *store, uint32_t count) {
  const uint32_t n = store->nb_states;
  const uint32_t end = n + count;
  for (dl_tab *t : {store->state_type, store->first_trans, store->last_trans})
    if (end > t->size && dl_tab_adapt_size(t, end) == 0) {
      // No room at once (reported by the table): one at a time, as far as
      // they go.
      for (uint32_t k = 0; k < count; ++k)
        if (add_state_tei_fso(store) == n + k) break;
      return store->nb_states;
    }
  new_states(store, n, end);
  return end;
}

}  // namespace

uint32_t add_states_tei_fso(tei_fso *store, uint32_t count) {
  const uint32_t n = store->nb_states;
  if (count > UINT32_MAX - n) return n;
  const uint32_t end = n + count;
  if (end > store->state_type->size || end > store->first_trans->size || end > store->last_trans->size)
    return add_states_growing(store, count);
  new_states(store, n, end);
  return end;
}

uint32_t add_trans_tei_fso(tei_fso *store, uint32_t from, const uint32_t *labels, uint32_t to) {
  if (from >= store->nb_states || to >= store->nb_states) return TEI_FSO_NONE;
  uint32_t t = store->used_words;
  // The table is asked to grow only when the record would not fit.
  if (t > UINT32_MAX - 8 || (t + 8 > store->trans->size && dl_tab_adapt_size(store->trans, t + 8) == 0))
    return TEI_FSO_NONE;
  store->used_words = t + TEI_FSO_RECORD_WORDS;
  const auto last = static_cast<uint32_t>(store->last_trans->cells[from]);
  int32_t *r = store->trans->cells + t;
  r[W_SOURCE] = static_cast<int32_t>(from);
  r[W_PREV] = static_cast<int32_t>(last);
  r[W_NEXT] = static_cast<int32_t>(TEI_FSO_NONE);
  r[W_TARGET] = static_cast<int32_t>(to);
  r[W_LABEL0] = static_cast<int32_t>(labels[0]);
  r[W_LABEL1] = static_cast<int32_t>(labels[1]);
  if (last == TEI_FSO_NONE)
    set_link(store->first_trans, from, t);
  else
    set_word(store, last + W_NEXT, t);
  set_link(store->last_trans, from, t);
  ++store->nb_transitions;
  return t;
}

int32_t delete_trans_tei_fso(tei_fso *store, uint32_t index, uint32_t *source) {
  if (!is_record(store, index)) return 0;
  uint32_t s = word(store, index + W_SOURCE);
  // A deleted record keeps no source, so a second delete is refused here
  // instead of relinking its neighbours a second time.
  if (s >= store->nb_states) return 0;
  uint32_t p = word(store, index + W_PREV);
  uint32_t n = word(store, index + W_NEXT);
  if (p == TEI_FSO_NONE)
    set_link(store->first_trans, s, n);
  else
    set_word(store, p + W_NEXT, n);
  if (n == TEI_FSO_NONE)
    set_link(store->last_trans, s, p);
  else
    set_word(store, n + W_PREV, p);
  set_word(store, index + W_SOURCE, TEI_FSO_NONE);
  set_word(store, index + W_PREV, TEI_FSO_NONE);
  set_word(store, index + W_NEXT, TEI_FSO_NONE);
  --store->nb_transitions;
  if (source != nullptr) *source = s;
  return 1;
}

