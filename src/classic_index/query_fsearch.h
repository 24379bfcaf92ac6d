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

// ---- Accumulation statistics and the hit-count estimate -----------------------------

struct internal_bool_query;
struct kx_index;

// Per-term statistics of one fielded accumulation, in processing order.
struct query_statics {
  int32_t nb_stat_terms;
  dl_tab *ft;        // postings of the term
  dl_tab *at;        // postings applied to the accumulator
  dl_tab *adj_at;    // position reached in the list
  dl_tab *adt;       // parent-id changes between applied postings
  dl_tab *doc_ft;    // distinct parent documents kept by the index
  int32_t full;      // 1 once the accumulator reached its capacity
  int32_t nb_results;
  dl_tab *first_at;  // position of the first applied posting, 100000000 when none
  int32_t stat_start;
  int32_t stat_end;
  int32_t last_doc_date;
  int32_t first_doc_date;
  dl_tab *date_passed;
  dl_tab *bool_passed;
  int32_t full_at;   // term during which the accumulator filled
  int32_t has_bool;
  int32_t capacity;
  int32_t cnf_bound;
  int32_t excluded_ft;
  int32_t nb_groups;
};

query_statics *init_query_statics();
void free_query_statics(query_statics *s);
// "term %d: ft=%d at=%d adj_at=%d adt=%d doc_ft=%d\n" per term on stderr.
void display_query_statics(const query_statics *s);

// Days from a to b inclusive, every year 365 days and every month 30; 0
// when b comes before a. Dates before 1900 (0 included) come after every
// other date.
uint32_t nb_days(int32_t a, int32_t b);
// The share of [c, e] that [a, b] covers, at most 1; 1 when e comes
// before c.
float compute_date_ratio(int32_t a, int32_t b, int32_t c, int32_t e);
// The estimated number of documents an accumulation matched. Products of
// counts are taken in 64 bits and every count is clamped to the 32-bit
// range. An all-terms estimate clears the statistics' full flag when the
// first term applied fewer postings than the capacity.
uint32_t compute_total_nb_approximation(const kx_index *index, const internal_bool_query *query,
                                        query_statics *s, uint32_t capacity);
uint32_t compute_total_nb_approximation_without_bool(const kx_index *index,
                                                     const internal_bool_query *query,
                                                     query_statics *s, uint32_t capacity);
uint32_t compute_total_nb_approximation_with_bool(const kx_index *index,
                                                  const internal_bool_query *query,
                                                  query_statics *s, uint32_t capacity);
uint32_t compute_total_nb_approximation_with_searchable_bool(const kx_index *index,
                                                             const internal_bool_query *query,
                                                             query_statics *s, uint32_t capacity);

// ---- Fielded search -----------------------------------------------------------------

struct query_accumulator;
struct query_context;
struct query_engine;
struct query_result;

// The prepared sub-queries of a parsed request; cnf and excluded_terms are
// the parsed query's (not owned).
struct fsearch_query {
  internal_bool_query **queries;
  int32_t nb_queries;
  norm_bool_query *cnf;
  dl_tab *excluded_terms;
  int32_t nb_excluded;
};

fsearch_query *init_fsearch_query();
void rm_fsearch_query(fsearch_query *query);

// Answers a parsed request: entries in ascending order of their first
// internal document, relevance the weighted score, matched ranking terms.
int32_t fsearch_query_kx_index(query_result *result, const fsearch_parsed_query *parsed,
                               kx_index *index, query_context *context, query_engine *engine);
int32_t fsearch_preprocess_query_kx_index(internal_bool_query *query,
                                          const fsearch_parsed_query *parsed,
                                          const kx_index *index, query_context *context);
int32_t fsearch_multi_acc_kx_index(query_result *result, internal_bool_query *query,
                                   kx_index *index, query_context *context, query_engine *engine,
                                   kx_index *other, int32_t recent,
                                   const fsearch_parsed_query *parsed);
void apply_weight_field_accumulator(query_accumulator *accumulator, uint32_t n, float weight);
void fsearch_accumulator_to_result_kx_index(query_result *result, const query_accumulator *acc,
                                            uint32_t n, const kx_index *index,
                                            const query_context *context);
uint32_t nb_ranking_terms_for_field(const internal_bool_query *query, uint32_t i);
int32_t term_for_field(const internal_bool_query *query, uint32_t i, uint32_t j);

// Sub-query i over the dates [start, end] (start 100000000: any date) into
// out; the estimate is added to *total and the final full flag stored in
// *full. The number of entries.
uint32_t fsearch_accumulator_kx_index(query_accumulator *out, internal_bool_query *query,
                                      const kx_index *index, const query_context *context,
                                      uint32_t i, query_engine *engine, const kx_index *other,
                                      int32_t start, int32_t end, uint32_t *total, int32_t *full);
// Two accumulators ordered by first internal document into dst; entries of
// one parent or one first document are combined.
uint32_t merge_accumulators_kx_index(query_accumulator *dst, const query_accumulator *a, uint32_t na,
                                     const query_accumulator *b, uint32_t nb, uint32_t wanted,
                                     uint32_t date_mode);
uint32_t cp_accumulator_kx_index(query_accumulator *dst, const query_accumulator *src, uint32_t n);
// A YYYYMMDD date moved by calendar months (a day past the new month's
// length is kept as is: only comparisons read it).
int32_t add_months_to_date(int32_t date, int32_t months);
