// The outcome of one spelling request (`query_speller_result`): the
// corrected words of the query with their spans and ranked suggestions, the
// ranked speller's own result, and the conversion state of a query brought
// into a speller's encoding so that positions and suggestions are given
// back in the query's own.
//
// Every filling path writes one convention: a word's token span ends one
// past its last token, costs are stored by correction ([word][suggestion]),
// and each word's suggestion offsets are ended by 100000001.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct dl2_tab;
struct df2_tab;
struct chmap;
struct rspeller_result;
struct query_speller_engine;

struct query_speller_result {
  uint32_t ref_count;
  int32_t owner_tag;
  int32_t count;
  dl_tab *word_spans;        // first token, last token + 1
  dl_tab *byte_spans;        // first byte, last byte
  dl_tab *nb_suggestions;
  dl_tab *first_suggestion;  // index into suggestion_offsets
  dl_tab *suggestion_offsets;
  d_string *suggestion_text;  // NUL-closed suggestions
  dl2_tab *weights;
  dl2_tab *freqs;
  dl2_tab *user_freqs;
  df2_tab *costs;
  d_string *query;
  rspeller_result *ranked;
  int32_t mapped;
  d_string *converted;
  dl_tab *start_map;
  dl_tab *end_map;
  int32_t query_encoding;
  int32_t speller_encoding;
  d_string *scratch;
  dl_tab *scratch_map1;
  dl_tab *scratch_map2;
  chmap *map;  // not owned
};

query_speller_result *init_query_speller_result();
void rm_query_speller_result(query_speller_result *result, int32_t owner);
void clear_query_speller_result(query_speller_result *result);

int32_t nb_incorrect_words_query_speller_result(const query_speller_result *result);
int32_t nb_suggestions_for_word_query_speller_result(const query_speller_result *result,
                                                     int32_t i);
// 1 with suggestion k of word i, its letter case restored from the word;
// 0 with out untouched when there is none.
int32_t nth_suggestion_query_speller_result(d_string *out, int32_t i, int32_t k,
                                            const query_speller_result *result);
int32_t nth_weight_query_speller_result(int32_t i, int32_t k, const query_speller_result *result);
int32_t nth_freq_query_speller_result(int32_t i, int32_t k, const query_speller_result *result);
int32_t nth_user_freq_query_speller_result(int32_t i, int32_t k,
                                           const query_speller_result *result);
float nth_edit_distance_query_speller_result(int32_t i, int32_t k,
                                             const query_speller_result *result);
int32_t get_word_start_query_speller_result(int32_t i, const query_speller_result *result);
int32_t get_word_end_query_speller_result(int32_t i, const query_speller_result *result);
int32_t get_char_start_query_speller_result(int32_t i, const query_speller_result *result);
int32_t get_char_end_query_speller_result(int32_t i, const query_speller_result *result);
int32_t get_word_string_query_speller_result(d_string *out, int32_t i,
                                             const query_speller_result *result);
void display_query_speller_result(FILE *stream, const query_speller_result *result);
int32_t nb_incorrect_nosugg_query_speller_result(const query_speller_result *result);
// The j-th misspelled word without suggestion, or null; each out pointer
// given receives its first byte, last byte, token and token + 1.
const char *get_incorrect_nosugg_query_speller_result(int32_t *start, int32_t *end,
                                                      int32_t *first, int32_t *next, int32_t j,
                                                      const query_speller_result *result);
void map_back_positions_query_speller_result(query_speller_result *result);
void cleanup_equal_words_query_speller_result(query_speller_result *result,
                                              query_speller_engine *engine);

// Restores the word's letter case on a copied suggestion (the walk above):
// the query text from the word's first byte, the suggestion in place.
void restore_case_query_speller_result(const char *word, char *suggestion);
