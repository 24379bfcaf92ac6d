// The history configuration's records.
#include "thesaurus/lei/lei_history.h"

#include "foundation/hooks.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "tokenize/classifier.h"

lei_history *init_lei_history() { return static_cast<lei_history *>(kx_alloc0(sizeof(lei_history))); }
lei_nh_history *init_lei_nh_history() {
  return static_cast<lei_nh_history *>(kx_alloc0(sizeof(lei_nh_history)));
}
lei_gen_history *init_lei_gen_history() {
  return static_cast<lei_gen_history *>(kx_alloc0(sizeof(lei_gen_history)));
}

namespace {
// The owner's release: false while other references remain.
template <typename T> bool last_reference(T *r, int32_t owner) {
  if (r == nullptr || r->owner_tag != static_cast<uint32_t>(owner)) return false;
  if (r->ref_count > 1) {
    --r->ref_count;
    return false;
  }
  return true;
}
}  // namespace

void rm_lei_history(lei_history *h, int32_t owner) {
  if (!last_reference(h, owner)) return;
  rm_lei_nh_history(h->person, 0);
  rm_lei_gen_history(h->generic, 0);
  kx_free(h);
}

void rm_lei_nh_history(lei_nh_history *nh, int32_t owner) {
  if (!last_reference(nh, owner)) return;
  rm_classifier(nh->first_names, 0);
  rm_lei_fst_rules(nh->rules, 0);
  kx_free(nh);
}

void rm_lei_gen_history(lei_gen_history *g, int32_t owner) {
  if (!last_reference(g, owner)) return;
  kx_free(g);
}
