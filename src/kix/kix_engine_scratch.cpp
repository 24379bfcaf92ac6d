// Scratch strings of the per-thread workspace.
#include "foundation/d_string.h"
#include "foundation/pools.h"
#include "kix/kix_engine.h"

d_string *get_ds_kix_engine(kix_engine *engine) {
  if (engine != nullptr && engine->ds_pool != nullptr) {
    d_string *s = get_ds_ds_engine(engine->ds_pool);
    if (s != nullptr) clear_d_string(s);
    return s;
  }
  return init_d_string(100);
}

void release_ds_kix_engine(kix_engine *engine, d_string *s) {
  if (s == nullptr) return;
  if (engine != nullptr && engine->ds_pool != nullptr) {
    release_ds_ds_engine(engine->ds_pool, s);
    return;
  }
  free_d_string(s);
}
