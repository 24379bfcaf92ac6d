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
  // Given at creation and never given again: the engine's alphabet copies
  // are told apart by it, as a freed object's address may be another's.
  uint64_t serial;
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
// Installs the tokenizer (one reference taken when its owner tag is the
// object's; a tokenizer installed before is released) and hands it to the
// concepts. set_tkzo_concepts's answer, 0 without concepts.
int32_t set_tkzo_lei(lei *object, tokenizer_o *tokenizer);

// ---------------------------------------------------------------- building
// A configuration: its file (relative paths were taken in its folder) and
// its keys.
struct lei_config {
  char *path;
  at_val *keys;
};
// Lines KEY=path ('#' lines are comments, blank lines are passed over,
// blanks around '=' dropped, a relative path taken in the file's folder;
// a TOKENIZER of `charset:[...]` is kept as written).
// None after "Unable to open %s." or "%s: line %u is not KEY=path." (level
// 0).
lei_config *load_lei_config(const char *path);
void rm_lei_config(lei_config *config);
// An object from the configuration's keys (GRAM, TOKENIZER,
// SENTENCE_TOKENIZER, MDIC, CONCEPTS, HNTAGGER, SSEMDB, FSRULES,
// DERIVED_FIRSTNAMES, NH_HISTORY_RULES, LIGHT_CONCEPTS); a key whose file
// does not load is skipped. A TOKENIZER of `charset:[...]` is a
// character-set tokenizer of the bracketed set, set after every other key
// (the concepts take it too); a set that is not bracketed or has no member
// reports "Not a character set: %s" and leaves the object without. Never
// none.
lei *build_lei(const lei_config *config);

// ---------------------------------------------------------------- lookups
tokenizer_o *get_tkzo_lei(const lei *object);
sentence_tkzo *get_sentence_tokenizer_lei(const lei *object);
int32_t has_taggger_lei(const lei *object);
hntagger *get_hntagger_lei(const lei *object);
u_htagger *get_uhtagger_lei(const lei *object);
u_tokenizer_o *get_utkzo_lei(const lei *object);
ALPH_O *get_alph_lei(const lei *object);
// The four band alphabets of the fact rules (a set: its shared alphabet on
// bands 0 and 1, the first member's rules on 2 and 3); none where there are
// none. 1.
int32_t get_alphs_lei(ALPH_O **out, const lei *object);
// Member i's database for a set object, else the object's own.
ssem_db *get_ssemdb_lei(const lei *object, uint32_t i);

// Makes the graph label its items in the object's alphabet: an alphabet set
// of the object's own becomes the primary of the graph's alphabet set (made
// on first use); any other alphabet is copied through the engine.
void sync_tei_lei(tei *graph, lei *object, lei_engine *engine);

lei_set *init_lei_set();
// For the owner only, as rm_lei: the members and the shared alphabet.
void rm_lei_set(lei_set *set, int32_t owner);
