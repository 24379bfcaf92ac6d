// LR states under construction and the pool that recycles them.
#include "grammar/ty/ty_lri_builder.h"

#include "foundation/hooks.h"
#include "foundation/tables.h"

ty_lri_builder_state *init_ty_lri_builder_state() {
  auto *s = static_cast<ty_lri_builder_state *>(kx_alloc0(sizeof(ty_lri_builder_state)));
  if (s == nullptr) return nullptr;
  s->items = init_dl_tab(3000);  // room for 1000 items
  return s;
}

void clear_ty_lri_builder_state(ty_lri_builder_state *s) { s->nb_items = 0; }

void rm_ty_lri_builder_state(ty_lri_builder_state *s, int32_t owner) {
  if (s == nullptr || owner != s->owner_tag) return;
  if (s->ref_count > 1) {
    --s->ref_count;
    return;
  }
  free_dl_tab(s->items);
  kx_free(s);
}

int32_t add_elt_ty_lri_builder_state(ty_lri_builder_state *s, int32_t rule, int32_t dot,
                                     int32_t lookahead) {
  const int32_t *c = s->items->cells;
  for (int32_t k = 0; k < s->nb_items; ++k, c += 3)
    if (c[0] == rule && c[1] == dot && c[2] == lookahead) return 0;
  uint32_t at = 3 * static_cast<uint32_t>(s->nb_items);
  set_at_dl_tab(s->items, at + 2, lookahead);
  s->items->cells[at] = rule;
  s->items->cells[at + 1] = dot;
  ++s->nb_items;
  return 1;
}

int32_t equal_ty_lri_builder_state(const ty_lri_builder_state *a, const ty_lri_builder_state *b) {
  if (a->nb_items != b->nb_items) return 0;
  const int32_t *x = a->items->cells, *y = b->items->cells;
  for (int32_t k = 0; k < 3 * a->nb_items; ++k)
    if (x[k] != y[k]) return 0;
  return 1;
}

int compar_lri_state(const void *a, const void *b) {
  const auto *x = static_cast<const uint32_t *>(a), *y = static_cast<const uint32_t *>(b);
  for (int k = 0; k < 3; ++k)
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  return 0;
}

// ---------------------------------------------------------------- the pool

ty_lri_builder_state_engine *init_ty_lri_builder_state_engine() {
  auto *p = static_cast<ty_lri_builder_state_engine *>(
      kx_alloc0(sizeof(ty_lri_builder_state_engine)));
  if (p == nullptr) return nullptr;
  p->states = init_dp_tab(20);
  p->in_use = init_dl_tab(20);
  return p;
}

void rm_ty_lri_builder_state_engine(ty_lri_builder_state_engine *p, int32_t owner) {
  if (p == nullptr || owner != p->owner_tag) return;
  if (p->ref_count > 1) {
    --p->ref_count;
    return;
  }
  for (int32_t k = 0; k < p->nb_states; ++k) {
    auto *s = static_cast<ty_lri_builder_state *>(get_at_dp_tab(p->states, k));
    if (s != nullptr && s->owner_tag == owner) rm_ty_lri_builder_state(s, owner);
  }
  free_dp_tab(p->states);
  free_dl_tab(p->in_use);
  kx_free(p);
}

ty_lri_builder_state *get_state_ty_lri_builder_state_engine(ty_lri_builder_state_engine *p) {
  for (int32_t k = 0; k < p->nb_states; ++k)
    if (p->in_use->cells[k] == 0) {
      p->in_use->cells[k] = 1;
      auto *s = static_cast<ty_lri_builder_state *>(p->states->cells[k]);
      s->nb_items = 0;
      return s;
    }
  ty_lri_builder_state *s = init_ty_lri_builder_state();
  if (s == nullptr) return nullptr;
  set_at_dp_tab(p->states, p->nb_states, s);
  set_at_dl_tab(p->in_use, p->nb_states, 1);
  ++p->nb_states;
  return s;
}

void release_state_ty_lri_builder_state_engine(ty_lri_builder_state_engine *p,
                                               ty_lri_builder_state *s) {
  for (int32_t k = 0; k < p->nb_states; ++k)
    if (p->states->cells[k] == s) {
      p->in_use->cells[k] = 0;
      return;
    }
}

void release_all_ty_lri_builder_state_engine(ty_lri_builder_state_engine *) {}
