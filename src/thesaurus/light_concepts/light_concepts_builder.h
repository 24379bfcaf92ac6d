// The light-concepts builder: "CLASSIFIER:" and "REGEX:" entries of a
// configuration text become one pattern set of token sequences, one
// deterministic automaton of regular expressions and the concept sets that
// tell which concepts a match stands for. Concept, entry and set numbers
// count from 0 in order of first appearance; a set is an ascending list of
// concept numbers, the same list always having the same number.
#pragma once

#include <cstdint>

#include "thesaurus/light_concepts/light_concepts.h"

struct FSOBJECT;
struct d_string;
struct d_strings;
struct dl2_tab;
struct dl_tab;
struct dt_engine;
struct hash_string;
struct lset;
struct slp;
struct tokenizer_o;

struct light_concepts_builder {
  int32_t owner_tag;
  int32_t ref_count;
  tokenizer_o *tokenizer;   // splits classifier values; one reference
  int32_t nb_concepts;
  d_strings *concept_names;
  hash_string *concept_index;  // name to concept number
  dl_tab *concept_types;       // both entry kinds record type 1
  int32_t nb_sets;
  dl_tab *set_sizes;
  dl2_tab *set_members;        // rows ended by 100000001
  lset *set_registry;          // member list to set number
  dl_tab *pattern_sets;        // set of a pattern, by its representative entry
  int32_t nb_classifiers;
  d_strings *patterns;
  dl_tab *entry_concepts;
  dl_tab *forward_order;
  d_string *forward_firsts;    // 1 at the first of a run of equal patterns
  dl_tab *backward_order;
  d_string *backward_firsts;
  int32_t nb_regexes;
  d_strings *regex_texts;
  dl_tab *regex_concepts;
  d_string *scratch;           // the reversed pattern the backward feeder gives
};

struct light_concepts_builder_engine {
  dt_engine *pools;
  slp *pairs;  // made on first use (10000 pairs), cleared afterwards
};

light_concepts_builder *init_light_concepts_builder();
void set_tkzo_light_concepts_builder(light_concepts_builder *b, tokenizer_o *tokenizer);
// 1, or 0 when refused ("Incompatible concept type for %s (with
// value=%s)." at level 0; a classifier value with no tokenizer to split it
// is refused the same way with "No tokenizer for %s (with value=%s).").
int32_t add_classifier_entry_light_concepts_builder(light_concepts_builder *b, const char *name,
                                                    const char *value);
int32_t add_regex_entry_light_concepts_builder(light_concepts_builder *b, const char *name,
                                               const char *value);
// The object, or none when the builder holds no entry (or no regular
// expression compiled and there is no classifier entry). A regular
// expression that does not compile is skipped after the warning "The
// regular expression of %s does not compile: %s" (level 1).
light_concepts *build_from_builder_light_concepts(light_concepts_builder *b,
                                                  light_concepts_builder_engine *engine);
// The configuration file built with the tokenizer: "Unable to open %s."
// (level 0) and none when it cannot be opened; none without entries. The
// tokenizer is held for the build and released with the builder, on every
// path: the object keeps a reference of its own.
light_concepts *build_from_conf_light_concepts(const char *path, tokenizer_o *tokenizer);
// The tokenizer a `charset:` value names: a character-set tokenizer of the
// set that follows, which must be bracketed and hold at least one member
// ("[A-Za-z]"); else "Not a character set: %s" (level 0) and none.
tokenizer_o *charset_tokenizer_of_set(const char *set);
// One configuration line: 1 with kind 1 ("CLASSIFIER:") or 2 ("REGEX:"),
// the name and the value; 0 for a line that is no entry.
int32_t parse_conf_file_line_light_concepts(int32_t *kind, d_string *name, d_string *value,
                                            const char *line);
void rm_light_concepts_builder(light_concepts_builder *b, int32_t tag);

light_concepts_builder_engine *init_light_concepts_builder_engine();
void rm_light_concepts_builder_engine(light_concepts_builder_engine *e, int32_t tag);

// The set number of set s with concept c added (a concept the set holds
// already stands once); scratch and result are working lists.
int32_t add_concept_to_concept_set(int32_t s, int32_t c, light_concepts_builder *b, dl_tab *scratch,
                                   dl_tab *result);
// The union of two deterministic one-band automata (transitions in
// ascending label order, final types set + 1) into R, a state final in both
// standing for the union of the two sets. 1.
int32_t union_merge_state_types(FSOBJECT *r, FSOBJECT *a, FSOBJECT *b_aut,
                                light_concepts_builder *b, light_concepts_builder_engine *engine);

// The sorts and the pattern feeders of the build.
int32_t compare_callback(uint32_t i, uint32_t j, void *builder);
void exchange_callback(uint32_t i, uint32_t j, void *builder);
int32_t compare_backward_callback(uint32_t i, uint32_t j, void *builder);
void exchange_backward_callback(uint32_t i, uint32_t j, void *builder);
const char *forward_sorted(uint32_t *cursor, uint32_t *number, void *builder);
const char *backward_sorted(uint32_t *cursor, uint32_t *number, void *builder);
void merge_backward_patterns(light_concepts_builder *b, light_concepts_builder_engine *engine);
