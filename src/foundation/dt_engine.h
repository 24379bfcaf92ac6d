// Scratch-object bundle `dt_engine`: one object pool of each container
// kind that engine operations borrow, plus a registry of engine objects, so
// that a long-lived engine object carries a single pointer. Gets and
// releases are forwarded to the matching pool; whether a container comes
// back cleared depends on its pool (see pools.h).
#pragma once

#include <cstdint>

#include "foundation/pools.h"

struct dt_engine {
  uint32_t ref_count;
  int32_t owner;
  ds_engine *ds_pool;
  us_engine *us_pool;
  dl_engine *dl_pool;
  df_engine *df_pool;
  dl2_engine *dl2_pool;
  dds_engine *dds_pool;
  plmr_engine *plmr_pool;
  lset_engine *lset_pool;
  hash_long_engine *hash_long_pool;
  hash_string_engine *hash_string_pool;
  lstack_engine *lstack_pool;
  pstack_engine *pstack_pool;
  strstack_engine *strstack_pool;
  f_engine *functions;
  slp_engine *slp_pool;
};

// Reference count 0, owner tag 0, an empty pool in every field. Arguments,
// if a caller passes any, are not used.
dt_engine *init_dt_engine(...);
// At a count of 0 or 1 releases every pool and the bundle, whatever the
// tag; otherwise the owner's tag lowers the count.
void rm_dt_engine(dt_engine *bundle, int32_t tag);

d_string *get_ds_dt_engine(dt_engine *bundle);
uint32_t release_ds_dt_engine(dt_engine *bundle, const d_string *instance);
d_ustring *get_us_dt_engine(dt_engine *bundle);
uint32_t release_us_dt_engine(dt_engine *bundle, const d_ustring *instance);
d_strings *get_dds_dt_engine(dt_engine *bundle);
uint32_t release_dds_dt_engine(dt_engine *bundle, const d_strings *instance);
dl2_tab *get_dl2_dt_engine(dt_engine *bundle);
uint32_t release_dl2_dt_engine(dt_engine *bundle, const dl2_tab *instance);
plmr *get_plmr_dt_engine(dt_engine *bundle);
uint32_t release_plmr_dt_engine(dt_engine *bundle, const plmr *instance);
lset *get_lset_dt_engine(dt_engine *bundle);
uint32_t release_lset_dt_engine(dt_engine *bundle, const lset *instance);
hash_long *get_hash_long_dt_engine(dt_engine *bundle);
uint32_t release_hash_long_dt_engine(dt_engine *bundle, const hash_long *instance);
hash_string *get_hash_string_dt_engine(dt_engine *bundle);
uint32_t release_hash_string_dt_engine(dt_engine *bundle, const hash_string *instance);
lstack *get_lstack_dt_engine(dt_engine *bundle);
uint32_t release_lstack_dt_engine(dt_engine *bundle, const lstack *instance);
pstack *get_pstack_dt_engine(dt_engine *bundle);
uint32_t release_pstack_dt_engine(dt_engine *bundle, const pstack *instance);
strstack *get_strstack_dt_engine(dt_engine *bundle);
uint32_t release_strstack_dt_engine(dt_engine *bundle, const strstack *instance);
dl_tab *get_dl_dt_engine(dt_engine *bundle);
uint32_t release_dl_dt_engine(dt_engine *bundle, const dl_tab *instance);
df_tab *get_df_dt_engine(dt_engine *bundle);
uint32_t release_df_dt_engine(dt_engine *bundle, const df_tab *instance);
