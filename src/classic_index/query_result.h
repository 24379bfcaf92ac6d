// Answers of the classic index's queries and the records that travel with
// them: the result (`query_result`) with its ranked entries, per-entry info
// and concordance texts, the boolean filter applied and the alerts raised;
// the ranking explanation (`idx_transparency`); the prepared ranked query
// (`internal_query`); the conjunctive boolean filter (`norm_bool_query`);
// the result format and the boolean term list of a fielded query.
//
// Every record is zeroed at creation; releases follow the shared-object
// rule: nothing for a foreign owner tag, a count of 2 or more is lowered,
// otherwise the record is freed with its members.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct d2_strings;
struct dd_string;
struct df_tab;
struct dl_tab;
struct dl2_tab;
struct dp_tab;
struct kx_index;

// ---- Ranking explanation ------------------------------------------------------------

// Per ranking term: id, token, document frequency, weight (ln(N / ft))^2 and
// the documents it contributed to with each contribution (frequency x
// weight, scaled as the final relevances are); per result document: its
// external id and final relevance. The inner per-term tables are created
// the first time a term position is used and freed for the first nb_terms.
struct idx_transparency {
  int32_t nb_terms;
  dl_tab *term_ids;
  dd_string *term_tokens;
  dl_tab *term_fts;
  df_tab *term_weights;
  dl_tab *term_nb_docs;
  dp_tab *term_docs;           // dl_tab * per term
  dp_tab *term_contributions;  // df_tab * per term
  int32_t nb_docs;
  dl_tab *doc_ids;
  df_tab *doc_relevances;
};

idx_transparency *init_idx_transparency();
void free_idx_transparency(idx_transparency *t);
// "nbdoc=%d\n", "doc=%d rel=%f\n" per document, "nbterms=%d\n", then per
// term "term=%d token=\"%s\" ft=%d wt=%f\n", then per term
// "nb_docs_term_contributed=%d\n" and its "doc=%d rel=%f\n" lines.
void to_string_idx_transparency(d_string *out, const idx_transparency *t);
// The contribution tables of term i, created (1000 cells) on first use.
dl_tab *get_term_docs_idx_transparency(idx_transparency *t, uint32_t i);
df_tab *get_term_contributions_idx_transparency(idx_transparency *t, uint32_t i);
// Appends (document, contribution) to term i's lists.
void add_contribution_idx_transparency(idx_transparency *t, uint32_t i, int32_t document,
                                       float contribution);

// ---- Alerts -------------------------------------------------------------------------

struct query_alert_result {
  int32_t nb_kinds;
  d_strings *kinds;  // each kind once
  dl_tab *nb_texts;  // per kind
  d2_strings *texts; // per kind, in the order added
};

query_alert_result *init_query_alert_result();
// Kind count 0; the tables stay and are overwritten by later additions.
void clear_query_alert_result(query_alert_result *alerts);
void free_query_alert_result(query_alert_result *alerts);
// Finds the kind (exact bytes) or appends it; stores text as its next. 1.
int add_query_alert_result(query_alert_result *alerts, const char *kind, const char *text);
// Per kind: "ALERT=" kind "\n", its texts each with "\n", "END_ALERT\n". A
// kind slot without a string and an absent text are skipped.
void to_string_query_alert_result(d_string *out, const query_alert_result *alerts);

// ---- Normalised boolean query -------------------------------------------------------

// Conjunctive normal form: a document satisfies it when every clause has
// at least one of its terms among the document's boolean terms.
struct norm_bool_query {
  int32_t nb_clauses;
  dl_tab *clause_sizes;
  dl2_tab *clause_terms;  // row i: the term ids of clause i
};

norm_bool_query *init_norm_bool_query();
void free_norm_bool_query(norm_bool_query *q);
// Clause count 0 and the first clause size 0.
void clear_norm_bool_query(norm_bool_query *q);
void copy_norm_bool_query(norm_bool_query *dst, const norm_bool_query *src);

// ---- Result -------------------------------------------------------------------------

struct query_result {
  int32_t ref_count;
  int32_t owner;
  int32_t total_hits;  // estimated matches; may exceed nb_entries
  int32_t nb_entries;
  dl_tab *internal_ids;
  dl_tab *external_ids;
  df_tab *relevances;
  dl_tab *matched_terms;  // ranking terms found per entry (fielded search)
  norm_bool_query *bool_query;
  d_string *text;
  idx_transparency *transparency;
  dd_string *infos;
  dd_string *concordances;
  query_alert_result *alerts;
};

query_result *init_query_result();
// Zeroes the entry cells (sizes kept), the counts and the alert kinds,
// clears the boolean query and empties text; the explanation, infos and
// concordances are kept. 0.
int clear_query_result(query_result *result);
void rm_query_result(query_result *result, int32_t owner);
// "Number of documents: %d", then "\nDoc: %d\t%f" per entry (external id,
// relevance). index and format are not consulted.
struct query_result_format;
void format_query_result(d_string *out, const query_result *result, const kx_index *index,
                         const query_result_format *format);
int32_t get_nb_doc_query_result(const query_result *result);
int32_t get_external_doc_id_query_result(const query_result *result, uint32_t i);
void get_doc_cosine_query_result(const query_result *result, uint32_t i, float *out);
idx_transparency *get_transparency_query_result(query_result *result);
// Grows the entry tables to hold n entries.
void adjust_size_query_result(query_result *result, uint32_t n);

// ---- Result format ------------------------------------------------------------------

struct query_result_format {
  int32_t ref_count;
  int32_t owner;
};

query_result_format *init_query_result_format();
void rm_query_result_format(query_result_format *format, int32_t owner);

// ---- Prepared ranked query ----------------------------------------------------------

struct internal_query {
  int32_t ref_count;
  int32_t owner;
  dl_tab *term_offsets;  // where each query word begins in term_texts
  d_string *term_texts;
  int32_t nb_terms;
  dl_tab *term_ids;
  dl_tab *term_weights;
  dl_tab *term_fts;      // after reordering: document frequencies
  int32_t nb_phrases;
  dl_tab *phrase_starts; // where each phrase begins in phrase_terms
  dl_tab *phrase_terms;  // term ids, each phrase ended by 100000000
};

internal_query *init_internal_query();
// nb_terms and nb_phrases 0; the tables stay.
void clear_internal_query(internal_query *query);
void rm_internal_query(internal_query *query, int32_t owner);

// ---- Boolean terms of a fielded query -----------------------------------------------

struct boolean_term_result {
  d_strings *terms;
};

boolean_term_result *init_boolean_term_result();
void free_boolean_term_result(boolean_term_result *r);
