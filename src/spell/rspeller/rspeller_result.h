// What ranked spelling finds in a text (`rspeller_result`): the candidates
// (a correction over a span of tokens with weight, frequency, user
// frequency and cost), a word set telling which words stand at which token,
// the misspelled words without suggestion, and finally the output words:
// the candidates taken best weight first, each token given to at most one
// output word, ordered by position.
//
// Spans of the output words and of the misspelled words end one past their
// last token, as every filled result of the spellers does.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct d2_strings;
struct dl_tab;
struct dl2_tab;
struct df_tab;
struct df2_tab;
struct hash_string;
struct rspeller_engine;
struct query_speller_result;

struct rspeller_result {
  uint32_t ref_count;
  int32_t owner_tag;
  d_string *input_text;
  int32_t nb_tokens;
  dl_tab *token_spans;        // first and last byte per token
  int32_t nb_words;
  dl_tab *order;              // output words in text order
  dl_tab *word_spans;         // first token, last token + 1
  dl_tab *byte_spans;         // first byte, last byte
  dl_tab *nb_suggestions;
  dl2_tab *weights;
  dl2_tab *freqs;
  dl2_tab *user_freqs;
  df2_tab *costs;
  d2_strings *suggestions;
  hash_string *seen;          // "%d %d %s" of the suggestions added
  d_string *covered;          // one byte per token
  dl_tab *token_word;
  dl_tab *token_span_start;
  dl_tab *token_span_end;
  int32_t nb_nosugg;
  d_strings *nosugg_words;
  dl_tab *nosugg_byte_spans;
  dl_tab *nosugg_token_spans;  // token, token + 1
  int32_t nb_candidates;
  int32_t nb_simple_candidates;
  dl_tab *cand_spans;          // first and last token (inclusive)
  d2_strings *cand_words;
  dl_tab *cand_weights;
  dl_tab *cand_freqs;
  dl_tab *cand_user_freqs;
  dl_tab *cand_lengths;
  df_tab *cand_costs;
  d_string *cand_enabled;
  hash_string *word_set;       // word -> "g,g,..."
};

rspeller_result *init_rspeller_result();
void rm_rspeller_result(rspeller_result *result, int32_t owner);
void clear_rspeller_result(rspeller_result *result);

// Marks the token covered (1) or not (0).
void set_covered_rspeller_result(rspeller_result *result, int32_t token, int32_t flag);
int32_t add_word_set_rspeller_result(rspeller_result *result, const char *word, int32_t g,
                                     d_string *scratch);
int32_t word_is_at_rspeller_result(const char *word, int32_t g, const rspeller_result *result,
                                   d_string *scratch);
int32_t add_simple_correction_rspeller_result(rspeller_result *result, int32_t g,
                                              const char *text, int32_t weight, int32_t freq,
                                              int32_t user_freq, float cost, int32_t enabled,
                                              d_string *scratch);
// The weight is stored × 100.
int32_t add_compound_correction_rspeller_result(rspeller_result *result, int32_t first,
                                                int32_t last, const char *const *words,
                                                int32_t weight, int32_t freq, float cost,
                                                int32_t user_freq, d_string *scratch);
int32_t add_incorrect_nosugg_word_rspeller_result(rspeller_result *result, const char *word,
                                                  int32_t first_byte, int32_t last_byte,
                                                  int32_t token, int32_t next_token);
int32_t map_to_words_rspeller_result(rspeller_result *result, rspeller_engine *engine,
                                     int32_t suggest);
int32_t add_valid_correction_rspeller_result(rspeller_result *result, int32_t first,
                                             int32_t last, uint32_t candidate, int32_t unused,
                                             int32_t weight, float cost, int32_t freq,
                                             int32_t user_freq, rspeller_engine *engine);
int32_t sort_rspeller_result(rspeller_result *result);

int32_t get_nb_incorrect_rspeller_result(const rspeller_result *result);
// Token span (last + 1) / byte span (last byte included) of the j-th word.
int32_t get_word_pos_rspeller_result(int32_t *first, int32_t *last, int32_t j,
                                     const rspeller_result *result);
int32_t get_pos_rspeller_result(int32_t *first, int32_t *last, int32_t j,
                                const rspeller_result *result);
int32_t nb_suggestions_rspeller_result(int32_t j, const rspeller_result *result);
const char *nth_suggestion_rspeller_result(int32_t j, int32_t k, const rspeller_result *result);
int32_t nth_weight_rspeller_result(int32_t j, int32_t k, const rspeller_result *result);
int32_t nth_freq_rspeller_result(int32_t j, int32_t k, const rspeller_result *result);
int32_t nth_user_freq_rspeller_result(int32_t j, int32_t k, const rspeller_result *result);
float nth_edit_distance_rspeller_result(int32_t j, int32_t k, const rspeller_result *result);
int32_t to_query_speller_result_rspeller_result(query_speller_result *query,
                                                const rspeller_result *result);
int32_t remove_disabled_rspeller_result();
int32_t get_size_rspeller_result();
