// What rule-set matching found in one document (`mcat_result`): the
// reported rules and weights, the character and word spans of their matches
// for the whole document and per rule, phrases, concept ids, term outputs,
// relevancy zones and the matched terms' positions within their rules.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct hash_long;
struct mcat_internal;
struct mcatrules;
struct mcatrules_context;

// A growable table of int32 rows, each row as wide as it was written;
// cells never written read 0.
struct mcat_rows {
  uint32_t row_count;
  uint32_t *widths;
  int32_t **cells;
};

struct mcat_float_rows {
  uint32_t row_count;
  uint32_t *widths;
  float **cells;
};

struct mcat_result {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t rule_count;          // reported rules
  uint32_t rule_capacity;
  int32_t *rule_ids;
  float *rule_weights;
  uint32_t match_count;         // document-level entries
  uint32_t match_capacity;
  int32_t *match_chars;         // entry k: 2k first, 2k + 1 last character
  int32_t *match_words;
  uint32_t per_rule_capacity;
  int32_t *rule_match_counts;   // per row
  mcat_rows rule_chars;
  mcat_rows rule_words;
  int32_t *rule_match_counts_2; // the driver's reported-order copies
  mcat_rows rule_chars_2;
  hash_long *seen;              // kept for the driver
  uint32_t phrase_count;
  d_string *phrases;            // comma-joined
  int32_t *rule_concepts;       // per reported rule
  int32_t *slot_concepts;       // per slot
  mcat_rows term_concepts;      // per reported rule, per match
  mcat_rows slot_term_concepts; // per slot, per match
  mcat_rows term_outputs;       // offsets into the pool, or 100000000
  mcat_rows slot_term_outputs;
  d_string *output_pool;        // NUL-terminated texts
  uint32_t output_pool_length;
  uint32_t zone_count;
  int32_t *zone_bounds;
  mcat_float_rows zone_scores;
  mcat_rows rule_words_2;       // the word spans in reported order likewise
  uint32_t rule_term_capacity;  // by rule id
  int32_t *rule_term_counts;
  mcat_rows rule_term_positions;
};

mcat_result *init_mcat_result();
void rm_mcat_result(mcat_result *result, int32_t owner);
void clear_mcat_result(mcat_result *result);

uint32_t get_nb_rules_mcat_result(const mcat_result *result);
// 100000000 when i is not below the number of reported rules.
int32_t get_internal_id_mcat_result(const mcat_result *result, uint32_t i);
// "MCAT RESULT: %d\n", then each reported rule id as "%d\n".
void display_mcat_result(FILE *stream, const mcat_result *result);
void get_matchpos_mcat_result(int32_t *start, int32_t *end, uint32_t k,
                              const mcat_result *result);
void get_match_word_mcat_result(int32_t *first, int32_t *last, uint32_t k,
                                const mcat_result *result);
int32_t get_nb_matches_in_rule_mcatrules_result(const mcat_result *result, uint32_t i);
void get_rule_matchpos_mcatrules_result(int32_t *start, int32_t *end, uint32_t i, uint32_t j,
                                        const mcat_result *result);
void get_rule_match_word_mcatrules_result(int32_t *first, int32_t *last, uint32_t i,
                                          uint32_t j, const mcat_result *result);
int32_t get_rule_concept_id_mcatrules_result(const mcat_result *result, uint32_t i);
int32_t get_term_concept_id_mcatrules_result(const mcat_result *result, uint32_t i, uint32_t j);
int32_t term_has_output_mcatrules_result(const mcat_result *result, uint32_t i, uint32_t j);
// Leaves out as it is when the term has no output.
void get_term_output_mcatrules_result(d_string *out, const mcat_result *result, uint32_t i,
                                      uint32_t j);
uint32_t nb_matched_phrases_mcatrules_result(const mcat_result *result);
const char *get_matched_phrases_mcatrules_result(const mcat_result *result);
int32_t get_nb_matching_rule_terms_mcat_result(const mcat_result *result, uint32_t i);
// 100000000 when i or j is out of range.
int32_t get_matching_rule_term_pos_mcat_result(const mcat_result *result, uint32_t i,
                                               uint32_t j);

// Records a rule's matches: with group_count 0 the count records, else
// group_count groups of group_sizes[g] records each, back to back in
// group_records. Only records whose term is reported (and, with qualifier
// terms off, not a qualifier term) are entered. The rule's concept id is
// stored for the slot in every case.
void add_match_pos_result(mcat_result *result, int32_t count, const int32_t *records,
                          int32_t per_rule, int32_t rule, int32_t slot,
                          const mcat_internal *actions, const mcatrules *rules,
                          const mcatrules_context *context, int32_t group_count,
                          const int32_t *group_sizes, const int32_t *group_records);
// Enters one record with no test, as match j of the slot when per_rule.
void add_match_pos_result_internal(mcat_result *result, const mcat_internal *actions,
                                   const mcatrules *rules, const int32_t *record,
                                   int32_t per_rule, int32_t slot, uint32_t j);
// The next document-level entry, the span given (words 0), with its entry
// number added to the rule's list; a rule new to the rule hash starts its
// list afresh. 1, or 0 when memory could not be had.
int32_t add_rule_entry_mcat_result(mcat_result *result, int32_t rule, int32_t first_char,
                                   int32_t last_char);
// The next document-level entry with its character and word spans. 1, or 0
// when memory could not be had.
int32_t add_match_entry_mcat_result(mcat_result *result, int32_t first_char, int32_t last_char,
                                    int32_t first_word, int32_t last_word);
// Appends a reported rule with its weight and the concept id recorded for
// the slot; with copy_rows the slot's match count, character spans, term
// concept ids and term outputs become the reported rule's (the count and
// both spans in the second tables, see exchange_reported_tables_mcat_result).
// 0 when memory could not be had.
int32_t report_rule_mcat_result(mcat_result *result, int32_t rule, float weight, uint32_t slot,
                                int32_t copy_rows);
// Exchanges the per-rule count, character-span and word-span tables with
// their second copies, once the reported order is written there.
void exchange_reported_tables_mcat_result(mcat_result *result);
// Sorts the document-level character spans and keeps one of each.
void sort_u_matches_mcat_result(mcat_result *result);
int compare_matches_mcat_result(const int32_t *a, const int32_t *b);

// Cell (row, column) of a row table, growing it; null when memory could not
// be had. get_mcat_rows answers 0 for a cell never written.
int32_t *set_mcat_rows(mcat_rows *rows, uint32_t row, uint32_t column);
int32_t get_mcat_rows(const mcat_rows *rows, uint32_t row, uint32_t column);
float *set_mcat_float_rows(mcat_float_rows *rows, uint32_t row, uint32_t column);
float get_mcat_float_rows(const mcat_float_rows *rows, uint32_t row, uint32_t column);
