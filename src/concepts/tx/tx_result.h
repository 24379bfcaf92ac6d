// The matches found in one text: word and byte spans, patterns, matched
// strings, analysis and info strings, the words' roots and tag names, with
// getters and the printed form. A result is cleared by every matching and
// keeps its table memory between texts.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct sent_info;
struct sent_info_tags;
struct tokenizer_o;
struct tx_context;
struct tx_data;

// A match without pattern; also the absent entry of pattern_list_index.
constexpr uint32_t TX_NO_PATTERN = 100000000;
// Ends a list of pattern ids.
constexpr uint32_t TX_END_OF_LIST = 100000001;

struct tx_result {
  uint32_t ref_count;
  uint32_t owner;
  struct d_string *text;
  struct sent_info *sentence;
  int32_t sentence_filled;
  int32_t word_count;
  struct tokenizer_o *tokenizer;  // not owned
  struct sent_info_tags *sentence_tags;
  uint32_t match_count;
  struct dl_tab *word_spans;  // 2i, 2i+1: first and last word of match i
  struct dl_tab *char_spans;  // 2i, 2i+1: first and last byte of match i
  int32_t strings_length;
  struct dl_tab *string_offsets;
  struct d_string *strings;  // NUL-ended matched strings
  struct dl_tab *pattern_lists;  // lists of pattern ids, each ended by TX_END_OF_LIST
  int32_t pattern_lists_length;
  struct dl_tab *pattern_list_index;  // start of match i's list, or TX_NO_PATTERN
  uint32_t analysis_length;
  struct dl_tab *analysis_offsets;
  struct d_string *analyses;
  uint32_t info_length;
  struct dl_tab *info_offsets;
  struct d_string *infos;
  uint32_t pps_count;
  struct d_strings *pps;  // 2k, 2k+1: root and tag name of the k-th tagged word
  int32_t conditional_seen;
};

tx_result *init_tx_result();
void rm_tx_result(tx_result *result, uint32_t owner);
// Counts and lengths to 0; the tables keep their memory.
void clear_tx_result(tx_result *result);

uint32_t get_nb_matches_tx_result(const tx_result *result);
int32_t get_word_start_tx_result(uint32_t i, const tx_result *result);
int32_t get_word_end_tx_result(uint32_t i, const tx_result *result);
int32_t get_char_start_tx_result(uint32_t i, const tx_result *result);
int32_t get_char_end_tx_result(uint32_t i, const tx_result *result);
int32_t get_match_string_tx_result(d_string *out, uint32_t i, const tx_result *result);
int32_t get_string_analysis_tx_result(d_string *out, uint32_t i, const tx_result *result);
int32_t get_string_info_tx_result(d_string *out, uint32_t i, const tx_result *result);
// The short names of match i's patterns, each followed by a NUL, in out;
// their number (0 and an empty out for a match without pattern).
uint32_t get_pattern_names_tx_result(d_string *out, uint32_t i, const tx_result *result,
                                     const tx_data *data);
// The same with full names (the short name where the data has none).
uint32_t get_full_pattern_names_tx_result(d_string *out, uint32_t i, const tx_result *result,
                                          const tx_data *data);
// The matched string, or the dictionary root of a one-word match under
// stemming, with A-Z lowered.
int32_t get_normalized_string_tx_result(d_string *out, uint32_t i, const tx_result *result,
                                        const tx_context *context, const tx_data *data);

// Appends a match and returns its index. An info text's backslash + "c"
// pairs are stored as commas. The pattern data is not consulted.
uint32_t add_match_tx_result(tx_result *result, int32_t first_word, int32_t last_word,
                             int32_t first_byte, int32_t last_byte, uint32_t pattern,
                             const char *string, const char *analysis, const char *info,
                             const tx_data *data);
void set_string_analysis_tx_result(tx_result *result, uint32_t i, const char *text);
// Appends the list (ended by TX_END_OF_LIST) and makes it match i's list.
void set_pattern_types_tx_result(tx_result *result, uint32_t i, const uint32_t *patterns);
void add_pps_info_tx_result(tx_result *result, const char *root, const char *tag_name);
// 1 with pair k copied out; 0 (outputs untouched) when k is not below the count.
int32_t get_pps_info_tx_result(d_string *root, d_string *tag_name, tx_result *result,
                               uint32_t k);

void display_tx_result(FILE *stream, const tx_result *result, const tx_context *context,
                       const tx_data *data);
void display_tx_result_std(const tx_result *result, const tx_context *context,
                           const tx_data *data);
void display_graph_tx_result();
