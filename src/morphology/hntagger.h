// The rule tagger: a word tokenizer, an optional sentence tokenizer, the
// dictionary with the tag alphabet, lexical rules, weighted grammatical
// rules, optional concept patterns and an optional syntax table.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct dl_tab;
struct fpat;
struct hntagger_dic;
struct hntagger_lexical;
struct sentence_tkzo;
struct static_dl2_tab;
struct static_hash_long;
struct tokenizer_o;
struct htagger;

constexpr int32_t HNTAGGER_TYPE = 98237483;
constexpr int32_t HNTAGGER_CONCEPT_TYPE = 20394893;
constexpr int32_t HNTAGGER_STKZO_MARK = 9238743;

struct hntagger_concept {
  int32_t ref_count;
  int32_t owner;
  fpat *items;    // patterns over tag-alphabet codes
  fpat *strings;  // optional: patterns over the joined word string
};

struct hntagger {
  int32_t ref_count;
  int32_t owner;
  int32_t internal_encoding;
  tokenizer_o *tokenizer;
  sentence_tkzo *stkzo;
  hntagger_dic *dic;
  uint32_t nb_rules;
  uint32_t *rule_weights;
  uint32_t *rule_lengths;
  static_dl2_tab *rule_outputs;
  static_dl2_tab *rule_inputs;
  FSOBJECT *rule_aut;  // final values: rule number + 1
  hntagger_lexical *lexical;
  hntagger_concept *concepts;
  static_hash_long *syntax_index;
  dl_tab *syntax_lists;
  // Given at creation and never given again: what an engine's kept tables
  // are told apart by, as a freed tagger's addresses may be another's.
  uint64_t serial;
};

// Zero-filled, internal encoding 3.
hntagger *init_hntagger();
void rm_hntagger(hntagger *tagger, int32_t tag);
// 4 for 0 and from 20080409, 3 after 20030730, 2 from 20030625, else 1.
int32_t hntagger_version_for_date(int32_t date);
void write_hntagger(FILE *stream, hntagger *tagger);
// Each sub-object by its own reader; the rule counts, rows and final
// values are checked against the stream: "Incorrect file type", "Unknown
// version" or "Bad hntagger in file." (level 0) and none, with what was
// read released.
hntagger *read_hntagger(FILE *stream);
// The 8-byte header must carry 98237483: "Unable to open %s.", "Incorrect
// file type in %s." (level 0) and none.
hntagger *load_hntagger(const char *path);
// Header and stream; 1 when written.
int32_t save_hntagger(const char *path, hntagger *tagger);

int32_t get_internal_encoding_hntagger(const hntagger *tagger);
int32_t add_compounds_to_hntagger(hntagger *tagger, const char *path);
int32_t set_tkzo_hntagger(hntagger *tagger, tokenizer_o *tk);
// True when the automaton's states are numbered 0 .. n - 1 and every final
// value is between 1 and n (a rule or pattern number + 1).
bool final_values_fit_hntagger(FSOBJECT *aut, uint32_t n);
// The syntax symbols of a tag, ended by 100000001.
void get_pps_syntax_hntagger(dl_tab *out, const char *name, const hntagger *tagger);
void display_rule_hntagger(FILE *stream, uint32_t rule, const hntagger *tagger);

hntagger_concept *init_hntagger_concept();
// Item patterns from a pattern text (items "/", value after ",").
// "Unable to open %s." (level 0): none.
hntagger_concept *build_hntagger_concept(const char *path, hntagger *tagger);
// Version 2, or 1 (without the string patterns) when the write date is
// before 20041203.
void write_hntagger_concept(FILE *stream, hntagger_concept *concept_patterns);
// "Incorrect file type.", "Unknown version" (level 0): none.
hntagger_concept *read_hntagger_concept(FILE *stream);
void rm_hntagger_concept(hntagger_concept *concept_patterns, int32_t tag);

// The wrapper record that carries the tagger (one reference added).
htagger *hntagger_to_htagger(hntagger *tagger);
