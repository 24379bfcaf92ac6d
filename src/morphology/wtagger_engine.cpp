#include "morphology/wtagger_engine.h"

#include "foundation/hooks.h"
#include "fst/p_engine.h"
#include "morphology/bugw_rtn.h"
#include "morphology/mrph_engine.h"
#include "morphology/wdic_lists.h"
#include "tokenize/ltk_engine.h"

tag_engine *init_tag_engine() {
  auto *e = static_cast<tag_engine *>(kx_alloc0(sizeof(tag_engine)));
  if (e == nullptr) return nullptr;
  e->mrph = init_mrph_engine();
  e->fso_pool = init_p_engine();
  e->ltk = init_ltk_engine();
  e->dev = init_wdic_tfw_engine();
  e->rtn = init_bup_rtn_engine();
  if (e->mrph == nullptr || e->fso_pool == nullptr || e->ltk == nullptr || e->dev == nullptr ||
      e->rtn == nullptr) {
    rm_tag_engine(e, 0);
    return nullptr;
  }
  // The record holds each pool once.
  if (e->mrph->owner == e->owner_tag) ++e->mrph->ref_count;
  if (e->fso_pool->owner_tag == e->owner_tag) ++e->fso_pool->ref_count;
  if (e->ltk->owner == e->owner_tag) ++e->ltk->ref_count;
  if (e->dev->owner_tag == e->owner_tag) ++e->dev->ref_count;
  if (e->rtn->owner_tag == e->owner_tag) ++e->rtn->ref_count;
  return e;
}

void rm_tag_engine(tag_engine *e, int32_t tag) {
  if (e == nullptr || tag != e->owner_tag) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  if (e->mrph != nullptr) rm_mrph_engine(e->mrph, tag);
  if (e->fso_pool != nullptr) rm_p_engine(e->fso_pool, tag);
  if (e->ltk != nullptr) rm_ltk_engine(e->ltk, tag);
  if (e->dev != nullptr) rm_wdic_tfw_engine(e->dev, tag);
  if (e->rtn != nullptr) rm_bup_rtn_engine(e->rtn, tag);
  kx_free(e);
}
