#include "oxle/ox/ox_context.h"

#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox_classifier/ox_classifier.h"

ox_context *init_ox_context() {
  auto *c = static_cast<ox_context *>(kx_alloc0(sizeof(ox_context)));
  if (c) c->chunk_size = OX_DEFAULT_CHUNK_SIZE;
  return c;
}

int32_t clear_ox_context(ox_context *) { return 1; }

void rm_ox_context(ox_context *c, int32_t owner) {
  if (c == nullptr) return;
  const ox_concepts_service &concepts = get_ox_services()->concepts_matching;
  if (c->concepts_context && concepts.rm_context) concepts.rm_context(c->concepts_context, owner);
  if (c->concept_roots) free_hash_long(c->concept_roots);
  kx_free(c);
}

int32_t add_concept_root_context(ox *rules, ox_context *c, const char *name) {
  if (name == nullptr || rules == nullptr || rules->classifier == nullptr) return 0;
  if (rules->classifier->htagger == nullptr && rules->classifier->u_htagger == nullptr) return 0;
  if (c->concept_roots == nullptr) c->concept_roots = init_hash_long(10);
  if (rules->alph == nullptr) return 0;
  add_elt_hash_long(c->concept_roots, inAddString_alph_o(rules->alph, name), 1);
  return 1;
}

void set_match_type_ox_context(ox_context *c, int32_t v) { c->match_type = v; }
void set_longest_match_type_ox_context(ox_context *c, int32_t v) { c->longest_match_type = v; }
void set_sort_result_type_ox_context(ox_context *c, int32_t v) { c->sort_result_type = v; }
int32_t get_sort_result_type_ox_context(const ox_context *c) { return c->sort_result_type; }
void set_remove_duplicate_predicates_ox_context(ox_context *c, int32_t v) {
  c->remove_duplicate_predicates = v;
}
void set_word_concordance_ox_context(ox_context *c, int32_t v) { c->word_concordance = v; }
void set_char_concordance_ox_context(ox_context *c, int32_t v) { c->char_concordance = v; }
void set_chunk_size_ox_context(ox_context *c, uint32_t v) { c->chunk_size = v; }
uint32_t get_chunk_size_ox_context(const ox_context *c) { return c->chunk_size; }
void set_match_root_ox_context(ox_context *c, int32_t v) { c->match_root = v; }
int32_t get_match_root_ox_context(const ox_context *c) { return c->match_root; }
