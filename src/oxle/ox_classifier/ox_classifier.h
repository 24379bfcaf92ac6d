// The dictionary classifier of a rule object: the linguistic resources the
// text-item lattice is built with (tokenizers, taggers, case semantics,
// concept priorities, case-insensitive concepts), and the dictionary that
// finds concept sets and entry sets in a chunk: up to four pattern sets over
// the chunk's framed word string and one automaton over its raw text.
//
// Concepts are numbered by their position in `concept_names`; entries,
// entry sets and concept sets from 0. A pattern-set map's count of
// 100000000 means the map is absent (files of some versions tell an absent
// map from an empty one).
#pragma once

#include <cstdint>
#include <cstdio>

struct case_semantic;
struct d_string;
struct d_strings;
struct dl_tab;
struct dl2_tab;
struct dt_engine;
struct fpat;
struct FSOBJECT;
struct hash_long;
struct sentence_tkzo;
struct static_d_strings;
struct static_dl2_tab;
struct tokenizer_o;
struct ox_entry_walker;

constexpr int32_t OX_CLASSIFIER_TYPE = 9283749;
constexpr int32_t OX_CLASSIFIER_VERSION = 7;

// A pattern set's map: the set number of each pattern (count 100000000
// while the map is absent).
struct ox_set_map {
  uint32_t count;
  int32_t *values;
};

struct ox_classifier {
  int32_t owner;
  int32_t ref_count;
  tokenizer_o *tokenizer;
  sentence_tkzo *sentence_tokenizer;
  void *htagger;
  void *u_htagger;
  sentence_tkzo *paragraph_tokenizer;
  uint32_t nb_concept_names;
  static_d_strings *concept_names;
  hash_long *priorities;  // concept label -> priority
  uint32_t nb_concept_sets;
  int32_t *concept_set_sizes;
  static_dl2_tab *concept_sets;  // concept ids of each set
  ox_set_map concept_pattern_sets;
  uint32_t nb_entry_sets;
  int32_t *entry_set_sizes;
  static_dl2_tab *entry_sets;  // entry numbers of each set
  uint32_t nb_entries;
  int32_t *entry_concepts;
  int32_t *entry_nb_exports;
  int32_t *entry_export_starts;
  uint32_t nb_export_words;
  int32_t *exports;  // records: concept id, text offset, g, then g string counts
  uint32_t export_text_size;
  char *export_text;
  ox_set_map entry_pattern_sets;
  uint32_t coref_text_size;
  char *coref_text;
  int32_t *entry_coref;  // offset of each entry's flag string, or 100000000; may be absent
  struct case_semantic *case_semantic;
  fpat *concept_patterns;
  fpat *entry_patterns;
  fpat *lower_concept_patterns;
  ox_set_map lower_concept_pattern_sets;
  fpat *lower_entry_patterns;
  ox_set_map lower_entry_pattern_sets;
  hash_long *cis_concepts;
  uint32_t cis_flag;
  d_string *cis_suffix;
  FSOBJECT *entry_automaton;  // output n names entry set n - 1
  uint32_t nb_template_offsets;
  int32_t *template_offsets;
  uint32_t template_text_size;
  char *template_text;
  // Memory only: the entry automaton as a dense table for matching, made
  // by prepare_ox_classifier (null when the automaton is too large for it).
  ox_entry_walker *entry_walker;
};

struct ox_classifier_results {
  uint32_t nb_entry_set_matches;
  dl_tab *entry_set_ids;
  dl_tab *entry_set_start_words;
  dl_tab *entry_set_end_words;  // inclusive
  dl_tab *entry_set_char_starts;
  dl_tab *entry_set_char_ends;
  dl_tab *entry_set_sentences;
  dl_tab *entry_set_from_automaton;
  d_strings *entry_set_infos;
  uint32_t nb_concept_set_matches;
  dl_tab *concept_set_ids;
  dl_tab *concept_set_start_words;
  dl_tab *concept_set_end_words;
  dl_tab *concept_set_char_starts;
  dl_tab *concept_set_char_ends;
  dl_tab *concept_set_sentences;
  d_strings *concept_set_infos;
};

struct ox_classifier_engine {
  dt_engine *pools;
};

struct pos_tag_info {
  uint32_t nb_words;
  dl_tab *word_starts;
  dl_tab *word_ends;
  dl_tab *sentences;
  d_strings *words;
  d_strings *tags;
};

// ---------------------------------------------------------------------------
// The classifier

ox_classifier *init_ox_classifier();
// For the owner: decrements a count above 1, else releases every member and
// frees the classifier.
void rm_ox_classifier(ox_classifier *c, int32_t owner);
// Versions 1 to 7. Null after "Incorrect file type", "Unknown version", a
// sub-reader's error, or "Bad ox_classifier in file." for a cut body or one
// whose counts, sets, entries, exports or maps do not agree.
ox_classifier *read_ox_classifier(FILE *stream);
// The version the write compatibility date selects (7 for 0 or 20100511 and
// later). 1, or 0 when a member could not be written or the stream refused
// a byte.
int32_t write_ox_classifier(FILE *stream, ox_classifier *c);
// The version written for a write compatibility date.
int32_t version_for_date_ox_classifier(int32_t date);
// Makes the memory-only matching table of the entry automaton (the reader
// calls it; builders call it after setting the automaton).
void prepare_ox_classifier(ox_classifier *c);

tokenizer_o *get_tokenizer_ox_classifier(const ox_classifier *c);
void *get_htagger_from_ox_classifier(const ox_classifier *c);
// Lower-cases through the case semantics' accent table, else the Latin-1 table.
void tolower_match_string_ox_classifier(d_string *out, const char *text, const ox_classifier *c);
int32_t is_cis_concept_ox_classifier(const ox_classifier *c, uint32_t label);
// 10 without a table or for a label without priority.
uint32_t get_concept_priority_ox_classifier(const ox_classifier *c, uint32_t label);
uint32_t get_nb_concepts_for_concept_set_ox_classifier(const ox_classifier *c, uint32_t set);
uint32_t get_concept_in_concept_set_ox_classifier(const ox_classifier *c, uint32_t set, uint32_t k);
uint32_t get_nb_entries_for_entry_set_ox_classifier(const ox_classifier *c, uint32_t set);
uint32_t get_entry_in_entry_set_ox_classifier(const ox_classifier *c, uint32_t set, uint32_t k);
uint32_t get_concept_id_ox_classifier(const ox_classifier *c, uint32_t entry);
uint32_t nb_exports_ox_classifier(const ox_classifier *c, uint32_t entry);
// Export record k of the entry copied into out; its concept id
// (100000000 when the entry or record does not exist).
uint32_t get_export_concept_id_ox_classifier(const ox_classifier *c, uint32_t entry, uint32_t k,
                                             dl_tab *out);
const char *get_export_string_ox_classifier(const ox_classifier *c, uint32_t entry, uint32_t k);
const char *get_is_coref_export_ox_classifier(const ox_classifier *c, uint32_t entry);

// Fills the results with the chunk's concept-set and entry-set matches
// (the pattern sets over the framed word strings, the automaton over the
// text). The word-string maps give the word of each byte of the framed
// string; the character map the word of each byte of the text (100000000
// after the last word). The word count bounds the maps' answers. 1; 0
// when a table of the automaton's matches could not grow (the memory hook
// has reported it), and then the automaton's matches are left out. An
// automaton output that names no entry set is passed over.
//
// Spans may stand for the two maps of the word string and of the text,
// which are then null: the word string's separators (its "/" bytes, at
// increasing offsets), and the words' own starts and ends, which must
// then increase, each word over bytes of its own after the one before.
struct ox_word_spans {
  const int32_t *separators;
  uint32_t nb_separators;
};
int32_t extract_ox_classifier(ox_classifier_results *results, const char *text,
                              const char *word_string, const dl_tab *word_map,
                              const dl_tab *char_map, const char *lower_word_string,
                              const dl_tab *lower_word_map, const dl_tab *word_starts,
                              const dl_tab *word_ends, const dl_tab *word_sentences,
                              uint32_t nb_words, const ox_classifier *c,
                              ox_classifier_engine *engine, const ox_word_spans *spans = nullptr);
// The template expanded for a match whose group n spans bytes groups[2n-2]
// to groups[2n-1] of the text.
void expand_template_ox_classifier(d_string *out, const char *template_text, const char *text,
                                   uint32_t nb_groups, const int32_t *groups);

// ---------------------------------------------------------------------------
// Results, engine, tagging record

ox_classifier_results *init_ox_classifier_results();
void clear_ox_classifier_results(ox_classifier_results *r);
void rm_ox_classifier_results(ox_classifier_results *r, int32_t owner);
int32_t add_match_ox_classifier_results(ox_classifier_results *r, uint32_t set, uint32_t first,
                                        uint32_t last, uint32_t char_start, uint32_t char_end,
                                        uint32_t sentence, const d_string *info);
int32_t add_match_export_ox_classifier_results(ox_classifier_results *r, uint32_t set,
                                               uint32_t first, uint32_t last,
                                               uint32_t char_start, uint32_t char_end,
                                               uint32_t sentence, uint32_t from_automaton,
                                               const d_string *info);
uint32_t get_entry_set_id_ox_classifier_result(const ox_classifier_results *r, uint32_t i);
const char *get_entry_set_info_ox_classifier_result(d_string *out, const ox_classifier_results *r,
                                                    uint32_t i);
uint32_t get_concept_set_id_ox_classifier_result(const ox_classifier_results *r, uint32_t i);
const char *get_concept_set_info_ox_classifier_result(d_string *out,
                                                      const ox_classifier_results *r, uint32_t i);
uint32_t get_nb_entries_for_match_ox_classifier_result();
uint32_t get_entry_id_classifier_result();

ox_classifier_engine *init_ox_classifier_engine();
void rm_ox_classifier_engine(ox_classifier_engine *e, int32_t owner);

pos_tag_info *init_pos_tag_info();
void rm_pos_tag_info(pos_tag_info *p);

// The matching table of an entry automaton (internal to the classifier).
ox_entry_walker *build_ox_entry_walker(FSOBJECT *automaton);
void free_ox_entry_walker(ox_entry_walker *w);
// From each start byte the longest match, as match type 0 of the automaton
// matchers asks: labels 17 and 18 open and close a group and read no byte.
// Every move a state offers is followed (a group move beside a byte, also
// after the last byte), so a union of expressions loses none of them; at
// the longest end the smallest output reached there wins. Spans into
// positions, outputs into outputs, group counts and, when groups is given,
// group spans (without it no groups are sought). The match count. The
// walk keeps four cells a byte of work in `scratch` (a table of its own
// when null): a warm caller's table spares the allocation.
int32_t match_ox_entry_walker(const ox_entry_walker *w, const char *text, dl_tab *positions,
                              dl_tab *outputs, dl_tab *group_counts, dl2_tab *groups,
                              dl_tab *scratch = nullptr);
