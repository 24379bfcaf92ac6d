// A parsed fielded request of the classic index: weighted sub-queries of
// term ids (ranking terms, boolean terms, accepted document types), a
// conjunctive boolean filter, excluded boolean terms, a date range and
// mode, a rank type, a candidate count and a match mode; plus what the
// word analysis reports back (missing words and quoted phrases).
#pragma once

#include <cstdint>

struct boolean_term_result;
struct d_string;
struct d_strings;
struct dd_string;
struct df_tab;
struct dl_tab;
struct norm_bool_query;

struct fsearch_parsed_query {
  uint32_t wanted;
  d_string *text1;
  d_string *text2;
  int32_t date_start;  // YYYYMMDD, 0 for none
  int32_t date_end;
  uint32_t date_mode;
  d_string *text3;
  uint32_t nb_fields;
  dl_tab *field_type_starts;
  dl_tab *field_type_counts;
  dl_tab *field_types;
  df_tab *field_weights;
  dl_tab *rank_terms;
  dl_tab *field_rank_counts;
  dl_tab *field_rank_starts;
  d_string *text4;
  dl_tab *bool_terms;
  dl_tab *field_bool_counts;
  dl_tab *field_bool_starts;
  dl_tab *excluded_terms;
  int32_t nb_excluded;
  dd_string *strings;
  int32_t rank_type;
  uint32_t match_mode;
  d_string *text5;
  boolean_term_result *bool_term_strings;
  d_strings *missing_words;
  int32_t nb_missing;
  d_string *phrase_text;  // phrases, each ended by a 0 byte
  int32_t phrase_text_len;
  dl_tab *phrase_starts;
  int32_t nb_phrases;
  norm_bool_query *cnf;
  int32_t searchable_bool;
};

fsearch_parsed_query *init_fsearch_parsed_query();
void rm_fsearch_parsed_query(fsearch_parsed_query *parsed);
