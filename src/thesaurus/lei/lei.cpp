// The fact-extraction object's lifetime.
#include "thesaurus/lei/lei.h"

#include <atomic>

#include "concepts/tx/concepts.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "morphology/hntagger.h"
#include "morphology/mdic.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

lei *init_lei() {
  static std::atomic<uint64_t> next_serial{1};
  auto *o = static_cast<lei *>(kx_alloc0(sizeof(lei)));
  if (o != nullptr) o->serial = next_serial.fetch_add(1, std::memory_order_relaxed);
  return o;
}

void rm_lei(lei *o, int32_t owner) {
  if (o == nullptr || o->owner_tag != owner) return;
  if (o->ref_count > 1) {
    --o->ref_count;
    return;
  }
  rm_lei_set(o->set, 0);
  rm_tokenizer_o(o->tokenizer, 0);
  rm_sentence_tkzo(o->sentence_tokenizer, 0);
  rm_mdic(o->dictionary, 0);
  rm_hntagger(o->np_tagger, 0);
  rm_alph_o(o->rule_alph, 0);
  if (o->nb_rules > 0) {
    kx_free(o->rule_first_slot);
    kx_free(o->rule_nb_elements);
    kx_free(o->slot_input);
    kx_free(o->slot_output);
    kx_free(o->slot_operator);
    kx_free(o->slot_weight);
    rm_fsobject(o->rule_fso);
  }
  rm_concepts(o->concept_defs, 0);
  rm_ssem_db(o->db, 0);
  rm_lei_fst_rules(o->fst_rules, 0);
  rm_lei_history(o->history, 0);
  rm_light_concepts(o->light, 0);
  kx_free(o);
}

int32_t set_threadid_lei(lei *o, int32_t owner) {
  o->owner_tag = owner;
  return 1;
}

lei_set *init_lei_set() {
  auto *s = static_cast<lei_set *>(kx_alloc0(sizeof(lei_set)));
  if (s != nullptr) s->members = init_dp_tab(10);
  return s;
}

void rm_lei_set(lei_set *s, int32_t owner) {
  if (s == nullptr || s->owner_tag != owner) return;
  if (s->ref_count > 1) {
    --s->ref_count;
    return;
  }
  for (uint32_t i = 0; i < s->nb_members; ++i) rm_lei(static_cast<lei *>(get_at_dp_tab(s->members, i)), 0);
  free_dp_tab(s->members);
  rm_alph_o(s->alph, 0);
  kx_free(s);
}
