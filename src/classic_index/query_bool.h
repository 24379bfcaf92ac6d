// The prepared boolean query of the classic index: operand groups of term
// ids (group 0 the ranking terms, groups 1..n the boolean groups, each of
// which a result must meet), per-term cursor state of the boolean walk,
// and the document-type and document-set restrictions.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct fsearch_query;
struct kx_index;

struct internal_bool_query {
  uint32_t nb_bool_groups;  // n; groups 0..n are held
  uint32_t *group_sizes;    // n + 1
  int32_t **group_terms;    // n + 1 arrays of term ids
  // Per group, one cell per term: postings read, byte position in the
  // postings file, last document reached, patch postings read, patch
  // position; and a sixth table that starts at 0.
  uint32_t **read_counts;
  uint32_t **file_positions;
  uint32_t **last_docs;
  uint32_t **patch_counts;
  uint32_t **patch_positions;
  uint32_t **extra;
  int32_t *doc_types;
  int32_t nb_doc_types;
  d_string *text;
  int32_t text_set;
  int32_t nb_doc_sets;
  dl_tab *doc_sets;
  fsearch_query *fsearch;  // owned fielded query, or none
  int32_t all_terms;
  int32_t searchable_bool;
};

internal_bool_query *init_internal_bool_query();
void set_text_internal_bool_query(internal_bool_query *query, const char *text);
// Frees the groups, their tables and doc_types, empties text, zeroes the
// group, set and approximation counts. 0.
int clear_internal_bool_query(internal_bool_query *query);
// As clear, then releases text, doc_sets and the record.
void free_internal_bool_query(internal_bool_query *query);
// Everything the record owns, and the record.
void rm_internal_bool_query(internal_bool_query *query);
// Called before each term's posting walk; changes nothing.
void clear_pos_bool_query(internal_bool_query *query, const kx_index *index);
// Allocates n + 1 empty groups (sizes 0, state tables zeroed) after
// clearing the record; group g then takes terms through add_term.
int alloc_groups_internal_bool_query(internal_bool_query *query, uint32_t n);
// Appends a term to group g (g <= nb_bool_groups), growing its arrays.
int add_term_internal_bool_query(internal_bool_query *query, uint32_t g, int32_t term);

// ---- Preparation from text ----------------------------------------------------------

struct ALPH_O;
struct dd_string;
struct fsearch_parsed_query;
struct query_context;
struct query_engine;
struct token;

// The shared simple tokenizer of phrase analysis (apostrophe, ASCII
// letters and digits and the Latin-1 letters are word bytes), created once.
// Release it only when no engine still holds a token of it.
void init_simple_tokenizer_boolquery();
void rm_simple_tokenizer_boolquery();
void rm_tkzo_simple();
void rm_token_simple_tokenizer_boolquery(token *t);

// Sorts the terms of every group of more than one term by ascending global
// document frequency.
void sort_ranking_terms_internal_bool_query(internal_bool_query *query, const kx_index *index,
                                            query_engine *engine, void *x);
// Groups separated by the token "AND": group 0 ranks, groups 1..n must each
// be met. Words the alphabet does not know are dropped.
void preprocess_bool_query_kx_index(internal_bool_query *query, const char *text,
                                    const kx_index *index, const query_context *context,
                                    query_engine *engine);
// Term ids of the words (and, with phrases, of the word pairs of quoted
// phrases) of text, rarest first; operator words "and"/"AND"/"vantand"
// (with phrases), "or"/"OR", "not"/"NOT"/"vantnot". A conjunction with a
// missing term answers none. excluded gets the negated term or 100000000;
// must_count (with phrases) the terms a document must hold.
uint32_t text_analysis_kx_index(dd_string *tokens, dl_tab *ids, const char *text, ALPH_O *lookup,
                                const kx_index *index, int collect, int phrases,
                                int32_t *must_count, uint32_t *excluded,
                                fsearch_parsed_query *parsed, query_engine *engine);
// 1 when every phrase of parsed occurs (lower-cased file bytes) in the
// regular file that the line's "url=" names, or when there is nothing to
// check or no such file; 0 at the first phrase not found.
int check_compound_fsearch_parsed_query(const char *url_line, const fsearch_parsed_query *parsed);
