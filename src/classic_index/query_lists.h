// Set questions over the classic index's postings: which documents hold
// any word or quoted phrase of a text (OR with phrases), phrase matching by
// token positions, document lists filtered by an allowed-document map
// (byte d not 0: document d allowed; documents beyond the map are not),
// sorted unions, conjunctions of clauses, per-document boolean tests, id
// conversions and the restriction of a ranked list.
//
// Phrases are term-id lists ended by 100000000. Phrase matching reads the
// token positions of the occurrence file P".tocc" and needs postings in a
// file of width 3 or more (width 4 reads its first three values); on other
// indexes it reports at level 1 and answers no document.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct internal_bool_query;
struct internal_query;
struct kx_index;
struct query_engine;

void preprocess_boolean_or_query_with_phrase_and_star(internal_query *query, const char *text,
                                                      const kx_index *index, query_engine *engine);
uint32_t get_td_query_kx_index(dl_tab *out, const d_string *allowed, const char *text,
                               const kx_index *index, void *x, query_engine *engine);
// One-shot OR query over every document: "%d\n" per document, ascending.
uint32_t query_boolean_kx_index(d_string *out, const char *text, const kx_index *index);

uint32_t get_td_filter_kx_index(dl_tab *out, const d_string *allowed, uint32_t term,
                                const kx_index *index);
uint32_t add_td_filter_kx_index(dl_tab *out, dl_tab *scratch, uint32_t count, const int32_t *list,
                                const d_string *allowed, uint32_t term, const kx_index *index);
uint32_t get_compound_docs_kx_index(dl_tab *out, const int32_t *terms, const kx_index *index);
uint32_t get_compound_td_filter_kx_index(dl_tab *out, const d_string *allowed,
                                         const int32_t *terms, const kx_index *index);
uint32_t add_compound_td_filter_kx_index(dl_tab *out, dl_tab *scratch, uint32_t count,
                                         const int32_t *list, const d_string *allowed,
                                         const int32_t *terms, const kx_index *index);
// Byte d of out becomes 'x' for each document d meeting every clause
// (groups 1..n of the query). 0.
int get_bool_docs(d_string *out, const internal_bool_query *clauses, const kx_index *index);
// Ascending (unsigned), companions (may be null) moved along.
void sort_docs_kx_index(int32_t *values, float *companions, uint32_t n);
// The documents of a (n, ascending) also in b (nb, ascending), with a's
// relevances, in a's order.
uint32_t merge_docs_kx_index(int32_t *out, float *out_relevances, const int32_t *a,
                             const float *relevances, uint32_t n, const int32_t *b, uint32_t nb);
void convert_to_universal_internal_ids_kx_index(int32_t *values, uint32_t n, const kx_index *index);
void convert_to_external_ids_kx_index(int32_t *values, uint32_t n, const kx_index *index);
uint32_t restrict_query_kx_index(int32_t *out, float *out_relevances, const int32_t *documents,
                                 const float *relevances, uint32_t n, const int32_t *terms,
                                 uint32_t nb_terms, const int32_t *types, uint32_t nb_types,
                                 const kx_index *index);
// The ids of the space-separated words of text that the alphabet knows,
// the last word included; unknown words are dropped.
uint32_t tokenize_text_kx_index(dl_tab *out, const char *text, const kx_index *index);

int is_doc_has_bool_term(uint32_t document, const internal_bool_query *query,
                         const kx_index *index, dl_tab *scratch);
int is_doc_type_match(uint32_t document, const internal_bool_query *query, const kx_index *index);
// Clause cursors advance with ascending targets over the main postings and
// then the postings patch; the old form reads no patch.
int is_doc_in_bool_tds(uint32_t document, internal_bool_query *query, const kx_index *index);
int is_doc_in_bool_tds_old(uint32_t document, internal_bool_query *query, const kx_index *index);
