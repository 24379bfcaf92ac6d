// The per-thread scratch of the concept pattern engine.
#include "concepts/tx/tx_engine.h"

#include "fst/alph_o.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "morphology/htagger_run.h"
#include "morphology/hntagger_run.h"
#include "morphology/u_htagger.h"
#include "morphology/wtagger_engine.h"
#include "tokenize/classifier.h"
#include "tokenize/ltk_engine.h"

tx_engine *init_tx_engine() {
  auto *engine = static_cast<tx_engine *>(kx_alloc0(sizeof(tx_engine)));
  if (engine == nullptr) return nullptr;
  engine->tag_engine = init_tag_engine();
  engine->classifier_engine = init_classifier_engine();
  engine->dt_engine = init_dt_engine(0, 0, 0, 0);
  engine->ltk_engine = init_ltk_engine();
  engine->htagger_engine = init_htagger_engine();
  engine->hntagger_engine = init_hntagger_engine();
  engine->u_htagger_engine = init_u_htagger_engine();
  return engine;
}

void rm_tx_engine(tx_engine *engine, uint32_t owner) {
  if (engine == nullptr || engine->owner != owner) return;
  if (engine->ref_count > 1) {
    --engine->ref_count;
    return;
  }
  // Members were made with owner tag 0 and are released with it, whoever
  // owns the record.
  const int32_t tag = 0;
  if (engine->tag_engine) rm_tag_engine(engine->tag_engine, tag);
  if (engine->classifier_engine) rm_classifier_engine(engine->classifier_engine, tag);
  if (engine->tag_alphabet) rm_alph_o(engine->tag_alphabet, tag);
  if (engine->dt_engine) rm_dt_engine(engine->dt_engine, tag);
  if (engine->ltk_engine) rm_ltk_engine(engine->ltk_engine, tag);
  if (engine->htagger_result) rm_htagger_result(engine->htagger_result, tag);
  if (engine->htagger_engine) rm_htagger_engine(engine->htagger_engine, tag);
  if (engine->hntagger_result) rm_hntagger_result(engine->hntagger_result, tag);
  if (engine->hntagger_engine) rm_hntagger_engine(engine->hntagger_engine, tag);
  if (engine->u_htagger_result) rm_u_htagger_result(engine->u_htagger_result, tag);
  if (engine->u_htagger_engine) rm_u_htagger_engine(engine->u_htagger_engine, tag);
  kx_free(engine);
}
