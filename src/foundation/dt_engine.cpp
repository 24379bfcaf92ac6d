#include "foundation/dt_engine.h"

#include "foundation/hooks.h"

dt_engine *init_dt_engine(...) {
  auto *b = static_cast<dt_engine *>(kx_alloc0(sizeof(dt_engine)));
  if (b == nullptr) return nullptr;
  b->ds_pool = init_ds_engine();
  b->us_pool = init_us_engine();
  b->dds_pool = init_dds_engine();
  b->dl_pool = init_dl_engine();
  b->dl2_pool = init_dl2_engine();
  b->plmr_pool = init_plmr_engine();
  b->lset_pool = init_lset_engine();
  b->hash_long_pool = init_hash_long_engine();
  b->hash_string_pool = init_hash_string_engine();
  b->lstack_pool = init_lstack_engine();
  b->pstack_pool = init_pstack_engine();
  b->strstack_pool = init_strstack_engine();
  b->functions = init_f_engine();
  b->df_pool = init_df_engine();
  b->slp_pool = init_slp_engine();
  if (!b->ds_pool || !b->us_pool || !b->dds_pool || !b->dl_pool || !b->dl2_pool || !b->plmr_pool || !b->lset_pool || !b->hash_long_pool || !b->hash_string_pool || !b->lstack_pool || !b->pstack_pool || !b->strstack_pool || !b->functions || !b->df_pool || !b->slp_pool) {
    rm_dt_engine(b, 0);
    return nullptr;
  }
  return b;
}

void rm_dt_engine(dt_engine *b, int32_t tag) {
  if (b == nullptr) return;
  if (b->ref_count >= 2) {
    if (tag == b->owner) --b->ref_count;
    return;
  }
  rm_ds_engine(b->ds_pool, 0);
  rm_us_engine(b->us_pool, 0);
  rm_dds_engine(b->dds_pool, 0);
  rm_dl_engine(b->dl_pool, 0);
  rm_dl2_engine(b->dl2_pool, 0);
  rm_plmr_engine(b->plmr_pool, 0);
  rm_lset_engine(b->lset_pool, 0);
  rm_hash_long_engine(b->hash_long_pool, 0);
  rm_hash_string_engine(b->hash_string_pool, 0);
  rm_lstack_engine(b->lstack_pool, 0);
  rm_pstack_engine(b->pstack_pool, 0);
  rm_strstack_engine(b->strstack_pool, 0);
  rm_df_engine(b->df_pool, 0);
  rm_f_engine(b->functions, 0);
  rm_slp_engine(b->slp_pool, 0);
  kx_free(b);
}

d_string *get_ds_dt_engine(dt_engine *b) {
  return b != nullptr ? get_ds_ds_engine(b->ds_pool) : nullptr;
}
uint32_t release_ds_dt_engine(dt_engine *b, const d_string *instance) {
  return b != nullptr ? release_ds_ds_engine(b->ds_pool, instance) : 0;
}

d_ustring *get_us_dt_engine(dt_engine *b) {
  return b != nullptr ? get_us_us_engine(b->us_pool) : nullptr;
}
uint32_t release_us_dt_engine(dt_engine *b, const d_ustring *instance) {
  return b != nullptr ? release_us_us_engine(b->us_pool, instance) : 0;
}

d_strings *get_dds_dt_engine(dt_engine *b) {
  return b != nullptr ? get_dds_dds_engine(b->dds_pool) : nullptr;
}
uint32_t release_dds_dt_engine(dt_engine *b, const d_strings *instance) {
  return b != nullptr ? release_dds_dds_engine(b->dds_pool, instance) : 0;
}

dl2_tab *get_dl2_dt_engine(dt_engine *b) {
  return b != nullptr ? get_dl2_dl2_engine(b->dl2_pool) : nullptr;
}
uint32_t release_dl2_dt_engine(dt_engine *b, const dl2_tab *instance) {
  return b != nullptr ? release_dl2_dl2_engine(b->dl2_pool, instance) : 0;
}

plmr *get_plmr_dt_engine(dt_engine *b) {
  return b != nullptr ? get_plmr_plmr_engine(b->plmr_pool) : nullptr;
}
uint32_t release_plmr_dt_engine(dt_engine *b, const plmr *instance) {
  return b != nullptr ? release_plmr_plmr_engine(b->plmr_pool, instance) : 0;
}

lset *get_lset_dt_engine(dt_engine *b) {
  return b != nullptr ? get_lset_lset_engine(b->lset_pool) : nullptr;
}
uint32_t release_lset_dt_engine(dt_engine *b, const lset *instance) {
  return b != nullptr ? release_lset_lset_engine(b->lset_pool, instance) : 0;
}

hash_long *get_hash_long_dt_engine(dt_engine *b) {
  return b != nullptr ? get_hl_hash_long_engine(b->hash_long_pool) : nullptr;
}
uint32_t release_hash_long_dt_engine(dt_engine *b, const hash_long *instance) {
  return b != nullptr ? release_hl_hash_long_engine(b->hash_long_pool, instance) : 0;
}

hash_string *get_hash_string_dt_engine(dt_engine *b) {
  return b != nullptr ? get_hs_hash_string_engine(b->hash_string_pool) : nullptr;
}
uint32_t release_hash_string_dt_engine(dt_engine *b, const hash_string *instance) {
  return b != nullptr ? release_hs_hash_string_engine(b->hash_string_pool, instance) : 0;
}

lstack *get_lstack_dt_engine(dt_engine *b) {
  return b != nullptr ? get_lstack_lstack_engine(b->lstack_pool) : nullptr;
}
uint32_t release_lstack_dt_engine(dt_engine *b, const lstack *instance) {
  return b != nullptr ? release_lstack_lstack_engine(b->lstack_pool, instance) : 0;
}

pstack *get_pstack_dt_engine(dt_engine *b) {
  return b != nullptr ? get_pstack_pstack_engine(b->pstack_pool) : nullptr;
}
uint32_t release_pstack_dt_engine(dt_engine *b, const pstack *instance) {
  return b != nullptr ? release_pstack_pstack_engine(b->pstack_pool, instance) : 0;
}

strstack *get_strstack_dt_engine(dt_engine *b) {
  return b != nullptr ? get_strstack_strstack_engine(b->strstack_pool) : nullptr;
}
uint32_t release_strstack_dt_engine(dt_engine *b, const strstack *instance) {
  return b != nullptr ? release_strstack_strstack_engine(b->strstack_pool, instance) : 0;
}

dl_tab *get_dl_dt_engine(dt_engine *b) {
  return b != nullptr ? get_dl_dl_engine(b->dl_pool) : nullptr;
}
uint32_t release_dl_dt_engine(dt_engine *b, const dl_tab *instance) {
  return b != nullptr ? release_dl_dl_engine(b->dl_pool, instance) : 0;
}

df_tab *get_df_dt_engine(dt_engine *b) {
  return b != nullptr ? get_df_df_engine(b->df_pool) : nullptr;
}
uint32_t release_df_dt_engine(dt_engine *b, const df_tab *instance) {
  return b != nullptr ? release_df_df_engine(b->df_pool, instance) : 0;
}
