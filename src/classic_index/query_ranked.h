// Ranked lookup over the classic index: a query text becomes ranking terms
// of the term alphabet; each term's postings add w x frequency to the
// scores of a bounded set of documents kept in document order, with
// w = (ln((N + 1) / df))^2; the best max_results documents are answered.
// An index with an auxiliary index is answered half by half and merged.
// The boolean-filtered form also requires each new document to meet the
// boolean groups, document types and sets of a prepared boolean query.
#pragma once

#include <cstdint>

struct d_string;
struct internal_bool_query;
struct internal_query;
struct kx_index;
struct query_context;
struct query_engine;
struct query_result;

// Builds the process-wide stop list once; until then no word is a stop
// word. Matching is exact (case-sensitive).
void create_stop_words_list();
int is_stop_word(const char *word);

void preprocess_query_kx_index(internal_query *query, const char *text, kx_index *index,
                               const query_context *context, query_engine *engine);
// Keeps the rarest max_ranking_terms (plus one when they are too rare).
void sort_ranking_terms_internal_query(internal_query *query, kx_index *index,
                                       const query_context *context, query_engine *engine);
int32_t accumulator_query_simple_kx_index(query_result *result, internal_query *query,
                                          kx_index *index, const query_context *context,
                                          query_engine *engine, kx_index *other);
int32_t query_kx_index(query_result *result, const char *text, kx_index *index,
                       const query_context *context, query_engine *engine);
int32_t internal_query_kx_index(query_result *result, internal_query *query, kx_index *index,
                                const query_context *context, query_engine *engine);
// One-shot: the result's text form into out.
int32_t query_standard_kx_index(d_string *out, const char *text, kx_index *index, void *x);
// a's entries then b's (internal ids + split), not re-sorted.
int32_t merge_query_result_kx_index(query_result *out, const query_result *a,
                                    const query_result *b, query_engine *engine, uint32_t split,
                                    const query_context *context, const kx_index *main,
                                    const kx_index *aux, void *x);
// Through the engine's heap and the date flush; explanations combined.
int32_t merge_query_result_kx_index_old(query_result *out, const query_result *a,
                                        const query_result *b, query_engine *engine,
                                        uint32_t split, const query_context *context,
                                        const kx_index *main, const kx_index *aux, int explain);
int32_t accumulator_bool_query_kx_index(query_result *result, internal_bool_query *query,
                                        kx_index *index, const query_context *context,
                                        query_engine *engine, kx_index *other, int explain);
// The type restriction test; scratch (at least the stride) gets the
// document's type bytes.
int is_doc_relevant_kx_index(const query_context *context, const kx_index *index,
                             uint32_t document, unsigned char *scratch);
double get_doc_weight_kx_index(const kx_index *index, uint32_t document);
int32_t next_doc_internal_kx_index();

// ---- Boolean query evaluation -------------------------------------------------------

// Prepares text with the "AND" group syntax and evaluates it (no
// explanation); the answer is in result.
int32_t bool_rank_query_kx_index(query_result *result, const char *text, kx_index *index,
                                 const query_context *context, query_engine *engine);
// One-shot: the result's text form into out.
int32_t bool_standard_kx_index(d_string *out, const char *text, kx_index *index, void *extra);
// A set text is analysed into group 0 first; then the boolean lookup over
// the index, or over both halves merged; infos and concordances where the
// index stores them.
int32_t internal_bool_query_kx_index(query_result *result, internal_bool_query *query,
                                     kx_index *index, const query_context *context,
                                     query_engine *engine, int explain);
struct ALPH_O;
struct dd_string;
struct dl_tab;
// Up to 15 significant terms of a document text for a related-documents
// query: first-set words, then second-set words seen more than once, then
// those seen once, then the rest, each by ascending frequency.
uint32_t text_analysis_reldoc_kx_index(dd_string *tokens, dl_tab *ids, const char *text,
                                       ALPH_O *lookup, const kx_index *index, int collect);
