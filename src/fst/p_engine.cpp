#include "fst/p_engine.h"

#include "foundation/hooks.h"
#include "foundation/pools.h"
#include "fst/fso_engine.h"
#include "fst/layouts/at_lt44.h"

p_engine *init_p_engine(...) {
  auto *engine = static_cast<p_engine *>(kx_alloc0(sizeof(p_engine)));
  if (engine == nullptr) return nullptr;
  engine->fso_pool = init_fso_engine();
  engine->at_lt44_pool = init_at_lt44_engine();
  engine->ds_pool = init_ds_engine();
  engine->dl_pool = init_dl_engine();
  engine->plmr_pool = init_plmr_engine();
  engine->lset_pool = init_lset_engine();
  engine->slp_pool = init_slp_engine();
  engine->hash_long_pool = init_hash_long_engine();
  engine->lstack_pool = init_lstack_engine();
  if (engine->fso_pool == nullptr || engine->at_lt44_pool == nullptr || engine->ds_pool == nullptr || engine->dl_pool == nullptr ||
      engine->plmr_pool == nullptr || engine->lset_pool == nullptr || engine->slp_pool == nullptr ||
      engine->hash_long_pool == nullptr || engine->lstack_pool == nullptr) {
    rm_p_engine(engine, 0);
    return nullptr;
  }
  return engine;
}

void rm_p_engine(p_engine *engine, int32_t tag) {
  if (engine == nullptr) return;
  if (engine->ref_count > 1) {
    if (tag == engine->owner_tag) --engine->ref_count;
    return;
  }
  rm_fso_engine(engine->fso_pool, 0);
  rm_at_lt44_engine(engine->at_lt44_pool, 0);
  rm_ds_engine(engine->ds_pool, 0);
  rm_dl_engine(engine->dl_pool, 0);
  rm_plmr_engine(engine->plmr_pool, 0);
  rm_lset_engine(engine->lset_pool, 0);
  rm_slp_engine(engine->slp_pool, 0);
  rm_hash_long_engine(engine->hash_long_pool, 0);
  rm_lstack_engine(engine->lstack_pool, 0);
  kx_free(engine);
}

FSOBJECT *get_fso_p_engine(p_engine *e, uint32_t n, ALPH_O *const *alphabets) {
  return get_fso_fso_engine(e->fso_pool, n, alphabets);
}
uint32_t release_fso_p_engine(p_engine *e, FSOBJECT *fso) {
  return release_fso_fso_engine(e->fso_pool, fso);
}
void *get_transX_p_engine(p_engine *e, FSOBJECT *fso) { return get_transX_fso_engine(e->fso_pool, fso); }
uint32_t release_transX_p_engine(p_engine *e, const void *cursor) {
  return release_transX_fso_engine(e->fso_pool, cursor);
}
AT_LT44 *get_at_lt44_p_engine(p_engine *e, ALPH_O *alphabet) {
  return get_at_lt44_at_lt44_engine(e->at_lt44_pool, alphabet);
}
uint32_t release_at_lt44_p_engine(p_engine *e, const AT_LT44 *aut) {
  return release_at_lt44_at_lt44_engine(e->at_lt44_pool, aut);
}
d_string *get_ds_p_engine(p_engine *e) { return get_ds_ds_engine(e->ds_pool); }
uint32_t release_ds_p_engine(p_engine *e, const d_string *s) { return release_ds_ds_engine(e->ds_pool, s); }
dl_tab *get_dl_p_engine(p_engine *e) { return get_dl_dl_engine(e->dl_pool); }
uint32_t release_dl_p_engine(p_engine *e, const dl_tab *t) { return release_dl_dl_engine(e->dl_pool, t); }
plmr *get_plmr_p_engine(p_engine *e) { return get_plmr_plmr_engine(e->plmr_pool); }
uint32_t release_plmr_p_engine(p_engine *e, const plmr *r) {
  return release_plmr_plmr_engine(e->plmr_pool, r);
}
lset *get_lset_p_engine(p_engine *e) { return get_lset_lset_engine(e->lset_pool); }
uint32_t release_lset_p_engine(p_engine *e, const lset *s) {
  return release_lset_lset_engine(e->lset_pool, s);
}
slp *get_slp_p_engine(p_engine *e) { return get_slp_slp_engine(e->slp_pool); }
uint32_t release_slp_p_engine(p_engine *e, const slp *s) { return release_slp_slp_engine(e->slp_pool, s); }
hash_long *get_hash_long_p_engine(p_engine *e) { return get_hl_hash_long_engine(e->hash_long_pool); }
uint32_t release_hash_long_p_engine(p_engine *e, const hash_long *h) {
  return release_hl_hash_long_engine(e->hash_long_pool, h);
}
lstack *get_lstack_p_engine(p_engine *e) { return get_lstack_lstack_engine(e->lstack_pool); }
uint32_t release_lstack_p_engine(p_engine *e, const lstack *s) {
  return release_lstack_lstack_engine(e->lstack_pool, s);
}
