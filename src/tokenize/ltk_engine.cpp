#include "tokenize/ltk_engine.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/pools.h"
#include "foundation/tables.h"
#include "fst/fso_engine.h"
#include "fst/layouts/at_lt44.h"
#include "tokenize/sent_info.h"

sent_info_engine *init_sent_info_engine() {
  auto *pool = static_cast<sent_info_engine *>(kx_alloc0(sizeof(sent_info_engine)));
  pool->records = init_dp_tab(20);
  pool->busy = init_d_string(20);
  pool->keys = init_dp_tab(20);
  return pool;
}

void rm_sent_info_engine(sent_info_engine *pool, int32_t owner) {
  if (!pool) return;
  if (pool->ref_count > 1) {
    if (pool->owner == owner) pool->ref_count--;
    return;
  }
  for (uint32_t i = 0; i < pool->count; ++i)
    rm_sent_info(static_cast<sent_info *>(pool->records->cells[i]),
                 static_cast<tokenizer_o *>(pool->keys->cells[i]), 0);
  free_dp_tab(pool->records);
  free_d_string(pool->busy);
  free_dp_tab(pool->keys);
  kx_free(pool);
}

sent_info *get_sent_info_sent_info_engine(sent_info_engine *pool, tokenizer_o *tk) {
  for (uint32_t i = 0; i < pool->count; ++i) {
    if (pool->busy->buffer[i] == 0 && pool->keys->cells[i] == tk) {
      pool->busy->buffer[i] = 1;
      auto *si = static_cast<sent_info *>(pool->records->cells[i]);
      clear_sent_info(si);
      return si;
    }
  }
  sent_info *si = init_sent_info();
  if (si->owner == pool->owner) si->ref_count++;
  set_at_dp_tab(pool->records, pool->count, si);
  set_at_dp_tab(pool->keys, pool->count, tk);
  set_at_d_string(pool->busy, pool->count, 1);
  pool->count++;
  return si;
}

uint32_t release_sent_info_sent_info_engine(sent_info_engine *pool, const sent_info *si) {
  for (uint32_t i = 0; i < pool->count; ++i) {
    if (pool->records->cells[i] == si && pool->busy->buffer[i] == 1) {
      pool->busy->buffer[i] = 0;
      return i;
    }
  }
  return pool->count;
}

ltk_engine *init_ltk_engine() {
  auto *bundle = static_cast<ltk_engine *>(kx_alloc0(sizeof(ltk_engine)));
  bundle->automata = init_fso_engine();
  bundle->acceptors = init_at_lt44_engine();
  bundle->strings = init_ds_engine();
  bundle->int_tables = init_dl_engine();
  bundle->regions = init_plmr_engine();
  bundle->long_sets = init_lset_engine();
  bundle->pair_sets = init_slp_engine();
  bundle->long_hashes = init_hash_long_engine();
  bundle->long_stacks = init_lstack_engine();
  bundle->sentences = init_sent_info_engine();
  return bundle;
}

void rm_ltk_engine(ltk_engine *bundle, int32_t owner) {
  if (!bundle) return;
  if (bundle->ref_count > 1) {
    if (bundle->owner == owner) bundle->ref_count--;
    return;
  }
  rm_fso_engine(bundle->automata, 0);
  rm_at_lt44_engine(bundle->acceptors, 0);
  rm_ds_engine(bundle->strings, 0);
  rm_dl_engine(bundle->int_tables, 0);
  rm_plmr_engine(bundle->regions, 0);
  rm_lset_engine(bundle->long_sets, 0);
  rm_slp_engine(bundle->pair_sets, 0);
  rm_hash_long_engine(bundle->long_hashes, 0);
  rm_lstack_engine(bundle->long_stacks, 0);
  rm_sent_info_engine(bundle->sentences, owner);
  kx_free(bundle);
}

FSOBJECT *get_fso_ltk_engine(ltk_engine *b, uint32_t n, ALPH_O *const *alphabets) {
  return get_fso_fso_engine(b->automata, n, alphabets);
}
uint32_t release_fso_ltk_engine(ltk_engine *b, FSOBJECT *fso) {
  return release_fso_fso_engine(b->automata, fso);
}
AT_LT44 *get_at_lt44_ltk_engine(ltk_engine *b, ALPH_O *alph) {
  return get_at_lt44_at_lt44_engine(b->acceptors, alph);
}
uint32_t release_at_lt44_ltk_engine(ltk_engine *b, const AT_LT44 *aut) {
  return release_at_lt44_at_lt44_engine(b->acceptors, aut);
}
d_string *get_ds_ltk_engine(ltk_engine *b) { return get_ds_ds_engine(b->strings); }
uint32_t release_ds_ltk_engine(ltk_engine *b, const d_string *s) {
  return release_ds_ds_engine(b->strings, s);
}
dl_tab *get_dl_ltk_engine(ltk_engine *b) { return get_dl_dl_engine(b->int_tables); }
uint32_t release_dl_ltk_engine(ltk_engine *b, const dl_tab *t) {
  return release_dl_dl_engine(b->int_tables, t);
}
plmr *get_plmr_ltk_engine(ltk_engine *b) { return get_plmr_plmr_engine(b->regions); }
uint32_t release_plmr_ltk_engine(ltk_engine *b, const plmr *r) {
  return release_plmr_plmr_engine(b->regions, r);
}
lset *get_lset_ltk_engine(ltk_engine *b) { return get_lset_lset_engine(b->long_sets); }
uint32_t release_lset_ltk_engine(ltk_engine *b, const lset *s) {
  return release_lset_lset_engine(b->long_sets, s);
}
slp *get_slp_ltk_engine(ltk_engine *b) { return get_slp_slp_engine(b->pair_sets); }
uint32_t release_slp_ltk_engine(ltk_engine *b, const slp *s) {
  return release_slp_slp_engine(b->pair_sets, s);
}
hash_long *get_hash_long_ltk_engine(ltk_engine *b) {
  return get_hl_hash_long_engine(b->long_hashes);
}
uint32_t release_hash_long_ltk_engine(ltk_engine *b, const hash_long *h) {
  return release_hl_hash_long_engine(b->long_hashes, h);
}
lstack *get_lstack_ltk_engine(ltk_engine *b) { return get_lstack_lstack_engine(b->long_stacks); }
uint32_t release_lstack_ltk_engine(ltk_engine *b, const lstack *s) {
  return release_lstack_lstack_engine(b->long_stacks, s);
}
sent_info *get_sent_info_ltk_engine(ltk_engine *b, tokenizer_o *tk) {
  return get_sent_info_sent_info_engine(b->sentences, tk);
}
uint32_t release_sent_info_ltk_engine(ltk_engine *b, const sent_info *si) {
  return release_sent_info_sent_info_engine(b->sentences, si);
}
