// The fact-extraction object `lei`: the resources that turn a sentence into
// the item graph, the predicate database, the fact rules, the tagging rules
// and the history configuration of one language and family of facts; or a
// set of such objects sharing one alphabet (`lei_set`).
#pragma once

#include <cstdint>

struct ALPH_O;
struct FSOBJECT;
struct at_val;
struct concepts;
struct hntagger;
struct lei_fst_rules;
struct lei_history;
struct light_concepts;
struct mdic;
struct sentence_tkzo;
struct ssem_db;
struct tokenizer_o;
struct dp_tab;
struct u_htagger;
struct u_tokenizer_o;
struct tei;
struct lei_engine;

struct lei_set;

struct lei {
  int32_t ref_count;
  int32_t owner_tag;
  lei_set *set;
  tokenizer_o *tokenizer;
  sentence_tkzo *sentence_tokenizer;
  // The record load_mdic gives.
  mdic *dictionary;
  ALPH_O *rule_alph;
  concepts *concept_defs;
  light_concepts *light;
  hntagger *np_tagger;
  ssem_db *db;
  // Compiled tagging rules; all absent while nb_rules is 0.
  uint32_t nb_rules;
  uint32_t *rule_first_slot;
  uint32_t *rule_nb_elements;
  uint32_t nb_slots;
  uint32_t *slot_input;
  uint32_t *slot_output;
  uint32_t *slot_operator;
  int32_t *slot_weight;
  FSOBJECT *rule_fso;
  lei_fst_rules *fst_rules;
  lei_history *history;
};

struct lei_set {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_members;
  dp_tab *members;
  ALPH_O *alph;
};

constexpr int32_t LEI_ALPH_SET_KIND = 9988323;

// ---------------------------------------------------------------- lifetime
lei *init_lei();
// For the owner only: drops a reference while more than one remains; at the
// last releases every part with owner 0 and frees the object.
void rm_lei(lei *object, int32_t owner);
int32_t set_threadid_lei(lei *object, int32_t owner);
lei_set *init_lei_set();
// For the owner only, as rm_lei: the members and the shared alphabet.
void rm_lei_set(lei_set *set, int32_t owner);
