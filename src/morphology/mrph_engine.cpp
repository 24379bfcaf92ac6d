#include "morphology/mrph_engine.h"

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/pools.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/fso_engine.h"
#include "fst/layouts/at_lt44.h"
#include "tokenize/ltk_engine.h"

namespace {
constexpr int32_t EXTENDABLE_HASH_ALPH = 2873843;
}

mrph_engine *init_mrph_engine() {
  auto *e = static_cast<mrph_engine *>(kx_alloc0(sizeof(mrph_engine)));
  if (e == nullptr) return nullptr;
  e->ds_pool = init_ds_engine();
  e->dl_pool = init_dl_engine();
  e->fso_pool = init_fso_engine();
  e->at_lt44_pool = init_at_lt44_engine();
  e->sent_info_pool = init_sent_info_engine();
  e->dp_pool = init_dp_engine();
  e->lset_pool = init_lset_engine();
  e->alph_cp_busy = init_d_string(100);
  e->alph_cp_sources = init_dp_tab(100);
  e->alph_cp = init_dp_tab(100);
  e->dt_pool = init_dt_engine(0, 0, 0, nullptr);
  return e;
}

void rm_mrph_engine(mrph_engine *e, int32_t tag) {
  if (e == nullptr || e->owner != tag) return;
  if (e->ref_count >= 2) {
    --e->ref_count;
    return;
  }
  rm_ds_engine(e->ds_pool, tag);
  rm_dl_engine(e->dl_pool, tag);
  rm_fso_engine(e->fso_pool, tag);
  rm_at_lt44_engine(e->at_lt44_pool, tag);
  rm_sent_info_engine(e->sent_info_pool, tag);
  rm_dp_engine(e->dp_pool, tag);
  rm_lset_engine(e->lset_pool, tag);
  for (int32_t i = 0; i < e->nb_alph_cp; ++i) {
    auto *copy = static_cast<ALPH_O *>(get_at_dp_tab(e->alph_cp, static_cast<uint32_t>(i)));
    if (copy != nullptr) rm_alph_o(copy, copy->owner_tag);
  }
  free_d_string(e->alph_cp_busy);
  free_dp_tab(e->alph_cp_sources);
  free_dp_tab(e->alph_cp);
  rm_dt_engine(e->dt_pool, tag);
  kx_free(e->heap);
  kx_free(e);
}

d_string *get_ds_mrph_engine(mrph_engine *e) { return get_ds_ds_engine(e->ds_pool); }
void release_ds_mrph_engine(mrph_engine *e, d_string *s) { release_ds_ds_engine(e->ds_pool, s); }
dl_tab *get_dl_mrph_engine(mrph_engine *e) { return get_dl_dl_engine(e->dl_pool); }
void release_dl_mrph_engine(mrph_engine *e, dl_tab *t) { release_dl_dl_engine(e->dl_pool, t); }
dp_tab *get_dp_mrph_engine(mrph_engine *e) { return get_dp_dp_engine(e->dp_pool); }
void release_dp_mrph_engine(mrph_engine *e, dp_tab *t) { release_dp_dp_engine(e->dp_pool, t); }
AT_LT44 *get_at_lt44_mrph_engine(mrph_engine *e, ALPH_O *alph) {
  return get_at_lt44_at_lt44_engine(e->at_lt44_pool, alph);
}
void release_at_lt44_mrph_engine(mrph_engine *e, AT_LT44 *aut) {
  release_at_lt44_at_lt44_engine(e->at_lt44_pool, aut);
}
sent_info *get_sent_info_mrph_engine(mrph_engine *e, tokenizer_o *owner) {
  return get_sent_info_sent_info_engine(e->sent_info_pool, owner);
}
void release_sent_info_mrph_engine(mrph_engine *e, sent_info *si) {
  release_sent_info_sent_info_engine(e->sent_info_pool, si);
}
FSOBJECT *get_fso_mrph_engine(mrph_engine *e, uint32_t bands, ALPH_O *const *alphabets) {
  return get_fso_fso_engine(e->fso_pool, bands, alphabets);
}
void release_fso_mrph_engine(mrph_engine *e, FSOBJECT *fso) { release_fso_fso_engine(e->fso_pool, fso); }
lset *get_lset_mrph_engine(mrph_engine *e) { return get_lset_lset_engine(e->lset_pool); }
void release_lset_mrph_engine(mrph_engine *e, lset *set) { release_lset_lset_engine(e->lset_pool, set); }

namespace {

// A copy's busy byte, written in place as set_at_d_string would write it
// (a caller hands copies out and back once per text).
void mark_alph_cp(mrph_engine *e, uint32_t i, char busy) {
  d_string *b = e->alph_cp_busy;
  if (b->growable == 0 || i >= b->capacity) {
    set_at_d_string(b, i, busy);
    return;
  }
  b->buffer[i] = busy;
  if (i > b->length) b->length = i;
}

}  // namespace

ALPH_O *get_alph_cp_mrph_engine(mrph_engine *e, ALPH_O *alph) {
  const char *busy = e->alph_cp_busy->buffer;
  const uint32_t n = static_cast<uint32_t>(e->nb_alph_cp);
  for (uint32_t u = 0; u < n; ++u) {
    if (busy[u] != 0 || get_at_dp_tab(e->alph_cp_sources, u) != alph) continue;
    auto *copy = static_cast<ALPH_O *>(get_at_dp_tab(e->alph_cp, u));
    mark_alph_cp(e, u, 1);
    if (copy->kind == EXTENDABLE_HASH_ALPH) reset_alph_alph(static_cast<hash_alph *>(copy->inner));
    return copy;
  }
  ALPH_O *copy = create_extandable_alph_o(alph);
  if (copy == nullptr) return nullptr;
  add_count_alph_o(copy);
  set_at_dp_tab(e->alph_cp_sources, n, alph);
  set_at_dp_tab(e->alph_cp, n, copy);
  mark_alph_cp(e, n, 1);
  e->nb_alph_cp = static_cast<int32_t>(n + 1);
  return copy;
}

void release_alph_cp_mrph_engine(mrph_engine *e, ALPH_O *copy) {
  const uint32_t n = static_cast<uint32_t>(e->nb_alph_cp);
  for (uint32_t u = 0; u < n; ++u)
    if (get_at_dp_tab(e->alph_cp, u) == copy) {
      mark_alph_cp(e, u, 0);
      return;
    }
}
