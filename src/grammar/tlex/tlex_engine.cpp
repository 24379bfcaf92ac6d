// The engine handed to lexing calls: a pattern-set scratch kept for the
// callers that match words between tokens; lexing does not touch it.
#include "foundation/hooks.h"
#include "grammar/tlex/tlex.h"
#include "tokenize/fpat.h"

tlex_engine *init_tlex_engine() {
  auto *engine = static_cast<tlex_engine *>(kx_alloc0(sizeof(tlex_engine)));
  if (engine == nullptr) return nullptr;
  engine->ref_count = 1;
  engine->fpat = init_fpat_engine();
  if (engine->fpat == nullptr) {
    kx_free(engine);
    return nullptr;
  }
  return engine;
}

void rm_tlex_engine(tlex_engine *engine, int32_t owner) {
  if (engine == nullptr || engine->owner_tag != owner) return;
  if (engine->ref_count > 1) {
    --engine->ref_count;
    return;
  }
  rm_fpat_engine(engine->fpat, engine->fpat->owner);
  kx_free(engine);
}
