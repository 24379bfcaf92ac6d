// treg_rep: the compiled-pattern cache. Its lookups always miss, so a
// cache given to a compilation never changes the result.
#include "foundation/hooks.h"
#include "grammar/treg/treg_engine.h"

treg_rep *init_treg_rep() { return static_cast<treg_rep *>(kx_alloc0(sizeof(treg_rep))); }

void rm_treg_rep(treg_rep *rep, int32_t owner) {
  if (rep == nullptr || rep->owner != owner) return;
  if (rep->ref_count > 1) {
    --rep->ref_count;
    return;
  }
  kx_free(rep);
}

FSOBJECT *get_reg_treg_rep(treg_rep *, const char *, const treg_context *) { return nullptr; }
void create_treg_rep(treg_rep *, const char *, const treg_context *, FSOBJECT *) {}
void set_read_only_treg_rep(treg_rep *, int32_t) {}
