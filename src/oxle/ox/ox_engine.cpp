#include "oxle/ox/ox_engine.h"

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "morphology/htagger_run.h"
#include "morphology/u_htagger.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"

ox_engine *init_ox_engine() {
  auto *e = static_cast<ox_engine *>(kx_alloc0(sizeof(ox_engine)));
  if (e == nullptr) return nullptr;
  e->pools = init_dt_engine(0, 0, 0, 0);
  e->htagger_engine = init_htagger_engine();
  e->ti = init_ti();
  e->classifier_results = init_ox_classifier_results();
  e->classifier_engine = init_ox_classifier_engine();
  const ox_concepts_service &concepts = get_ox_services()->concepts_matching;
  if (concepts.init_engine) e->concepts_engine = concepts.init_engine();
  e->match_result = init_trigset_match_result();
  e->dynamic_match_result = init_trigset_match_result();
  e->prediction_set = init_hash_long(100);
  e->prediction_list = init_dl_tab(100);
  e->candidates = init_dl_tab(100);
  e->candidate_order = init_dl_tab(100);
  e->export_refs = init_hash_long(100);
  e->chunk_result = init_ox_result();
  e->chunk_buffer = init_d_string(1000);
  return e;
}

int32_t set_threadid_ox_engine(ox_engine *e, int32_t owner) {
  e->owner = owner;
  set_threadid_ti(e->ti, owner);
  return 1;
}

int32_t clear_ox_engine(ox_engine *e) {
  clear_ti(e->ti);
  clear_hash_long(e->export_refs);
  return 1;
}

void rm_ox_engine(ox_engine *e, const ox *rules, int32_t owner) {
  if (e == nullptr || owner != e->owner) return;
  if (e->ref_count >= 2) {
    --e->ref_count;
    return;
  }
  rm_ti(e->ti, rules, owner);
  rm_dt_engine(e->pools, owner);
  rm_htagger_engine(e->htagger_engine, 0);
  rm_ox_classifier_engine(e->classifier_engine, owner);
  rm_ox_classifier_results(e->classifier_results, owner);
  const ox_concepts_service &concepts = get_ox_services()->concepts_matching;
  if (e->concepts_engine && concepts.rm_engine) concepts.rm_engine(e->concepts_engine, 0);
  if (e->concepts_result && concepts.rm_result) concepts.rm_result(e->concepts_result, 0);
  rm_trigset_match_result(e->match_result, 0);
  rm_trigset_match_result(e->dynamic_match_result, 0);
  free_hash_long(e->prediction_set);
  free_dl_tab(e->prediction_list);
  free_dl_tab(e->candidates);
  free_dl_tab(e->candidate_order);
  free_hash_long(e->export_refs);
  rm_ox_result(e->chunk_result, 0);
  free_d_string(e->chunk_buffer);
  if (e->u_htagger_engine) rm_u_htagger_engine(e->u_htagger_engine, 0);
  kx_free(e);
}
