// The bundle of scratch pools that the engine's users create once and pass
// down to the finite-state operations: the automaton and cursor pool, the
// AT_LT44 pool and the foundation's container pools. Every take and give-back
// forwards to the pool of its kind and answers what that pool answers (see
// fso_engine.h, fst/layouts/at_lt44.h and foundation/pools.h for when a
// pooled object comes back emptied). One thread at a time; no locks.
#pragma once

#include <cstdint>

struct ALPH_O;
struct FSOBJECT;
struct fso_engine;
struct at_lt44_engine;
struct AT_LT44;
struct ds_engine;
struct dl_engine;
struct plmr_engine;
struct lset_engine;
struct slp_engine;
struct hash_long_engine;
struct lstack_engine;
struct d_string;
struct dl_tab;
struct plmr;
struct lset;
struct slp;
struct hash_long;
struct lstack;

struct p_engine {
  int32_t ref_count;  // 0 on creation
  int32_t owner_tag;  // 0 on creation
  fso_engine *fso_pool;
  at_lt44_engine *at_lt44_pool;
  ds_engine *ds_pool;
  dl_engine *dl_pool;
  plmr_engine *plmr_pool;
  lset_engine *lset_pool;
  slp_engine *slp_pool;
  hash_long_engine *hash_long_pool;
  lstack_engine *lstack_pool;
};

// A bundle with a new pool of each kind; null when memory failed.
p_engine *init_p_engine(...);
// At a reference count of 0 or 1 releases the nine pools (tag 0) and the
// bundle, whatever the tag; otherwise the owner's tag lowers the count.
void rm_p_engine(p_engine *engine, int32_t tag);

FSOBJECT *get_fso_p_engine(p_engine *engine, uint32_t n, ALPH_O *const *alphabets);
uint32_t release_fso_p_engine(p_engine *engine, FSOBJECT *fso);
void *get_transX_p_engine(p_engine *engine, FSOBJECT *fso);
uint32_t release_transX_p_engine(p_engine *engine, const void *cursor);
AT_LT44 *get_at_lt44_p_engine(p_engine *engine, ALPH_O *alphabet);
uint32_t release_at_lt44_p_engine(p_engine *engine, const AT_LT44 *aut);
d_string *get_ds_p_engine(p_engine *engine);
uint32_t release_ds_p_engine(p_engine *engine, const d_string *s);
dl_tab *get_dl_p_engine(p_engine *engine);
uint32_t release_dl_p_engine(p_engine *engine, const dl_tab *t);
plmr *get_plmr_p_engine(p_engine *engine);
uint32_t release_plmr_p_engine(p_engine *engine, const plmr *r);
lset *get_lset_p_engine(p_engine *engine);
uint32_t release_lset_p_engine(p_engine *engine, const lset *s);
slp *get_slp_p_engine(p_engine *engine);
uint32_t release_slp_p_engine(p_engine *engine, const slp *s);
hash_long *get_hash_long_p_engine(p_engine *engine);
uint32_t release_hash_long_p_engine(p_engine *engine, const hash_long *h);
lstack *get_lstack_p_engine(p_engine *engine);
uint32_t release_lstack_p_engine(p_engine *engine, const lstack *s);
