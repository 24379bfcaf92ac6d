// Query results, alerts, boolean filters, prepared queries and the ranking
// explanation of the classic index.
#include "classic_index/query_result.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dd_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

// ---- Ranking explanation ------------------------------------------------------------

idx_transparency *init_idx_transparency() {
  auto *t = static_cast<idx_transparency *>(kx_alloc0(sizeof(idx_transparency)));
  if (t == nullptr) return nullptr;
  t->term_ids = init_dl_tab(1000);
  t->term_tokens = init_dd_string(1000);
  t->term_fts = init_dl_tab(1000);
  t->term_weights = init_df_tab(1000);
  t->term_nb_docs = init_dl_tab(1000);
  t->term_docs = init_dp_tab(1000);
  t->term_contributions = init_dp_tab(1000);
  t->doc_ids = init_dl_tab(1000);
  t->doc_relevances = init_df_tab(1000);
  return t;
}

void free_idx_transparency(idx_transparency *t) {
  if (t == nullptr) return;
  // Inner tables exist only where a term position was used; free every one
  // present so that positions beyond a shrunken nb_terms leak nothing.
  if (t->term_docs != nullptr) {
    for (uint32_t i = 0; i < t->term_docs->size; ++i)
      free_dl_tab(static_cast<dl_tab *>(t->term_docs->cells[i]));
    free_dp_tab(t->term_docs);
  }
  if (t->term_contributions != nullptr) {
    for (uint32_t i = 0; i < t->term_contributions->size; ++i)
      free_df_tab(static_cast<df_tab *>(t->term_contributions->cells[i]));
    free_dp_tab(t->term_contributions);
  }
  free_dl_tab(t->term_ids);
  rm_dd_string(t->term_tokens, 0);
  free_dl_tab(t->term_fts);
  free_df_tab(t->term_weights);
  free_dl_tab(t->term_nb_docs);
  free_dl_tab(t->doc_ids);
  free_df_tab(t->doc_relevances);
  kx_free(t);
}

dl_tab *get_term_docs_idx_transparency(idx_transparency *t, uint32_t i) {
  auto *docs = static_cast<dl_tab *>(get_at_dp_tab(t->term_docs, i));
  if (docs == nullptr) {
    docs = init_dl_tab(1000);
    set_at_dp_tab(t->term_docs, i, docs);
  }
  return docs;
}

df_tab *get_term_contributions_idx_transparency(idx_transparency *t, uint32_t i) {
  auto *c = static_cast<df_tab *>(get_at_dp_tab(t->term_contributions, i));
  if (c == nullptr) {
    c = init_df_tab(1000);
    set_at_dp_tab(t->term_contributions, i, c);
  }
  return c;
}

void add_contribution_idx_transparency(idx_transparency *t, uint32_t i, int32_t document,
                                       float contribution) {
  const uint32_t k = static_cast<uint32_t>(get_at_dl_tab(t->term_nb_docs, i));
  set_at_dl_tab(get_term_docs_idx_transparency(t, i), k, document);
  set_at_df_tab(get_term_contributions_idx_transparency(t, i), k, contribution);
  set_at_dl_tab(t->term_nb_docs, i, static_cast<int32_t>(k + 1));
}

static float float_at(const df_tab *t, uint32_t i) {
  float v = 0.0f;
  get_df_tab(t, i, &v);
  return v;
}

void to_string_idx_transparency(d_string *out, const idx_transparency *t) {
  clear_d_string(out);
  append_sprintf_d_string(out, "nbdoc=%d\n", t->nb_docs);
  for (int32_t i = 0; i < t->nb_docs; ++i)
    append_sprintf_d_string(out, "doc=%d rel=%f\n", get_at_dl_tab(t->doc_ids, i),
                            static_cast<double>(float_at(t->doc_relevances, i)));
  append_sprintf_d_string(out, "nbterms=%d\n", t->nb_terms);
  for (int32_t i = 0; i < t->nb_terms; ++i) {
    const char *token = get_at_dd_string(t->term_tokens, i);
    append_sprintf_d_string(out, "term=%d token=\"%s\" ft=%d wt=%f\n", get_at_dl_tab(t->term_ids, i),
                            token != nullptr ? token : "", get_at_dl_tab(t->term_fts, i),
                            static_cast<double>(float_at(t->term_weights, i)));
  }
  for (int32_t i = 0; i < t->nb_terms; ++i) {
    const int32_t n = get_at_dl_tab(t->term_nb_docs, i);
    append_sprintf_d_string(out, "nb_docs_term_contributed=%d\n", n);
    const auto *docs = static_cast<const dl_tab *>(get_at_dp_tab(t->term_docs, i));
    const auto *c = static_cast<const df_tab *>(get_at_dp_tab(t->term_contributions, i));
    for (int32_t k = 0; k < n; ++k)
      append_sprintf_d_string(out, "doc=%d rel=%f\n", get_at_dl_tab(docs, k),
                              static_cast<double>(float_at(c, k)));
  }
}

// ---- Alerts -------------------------------------------------------------------------

query_alert_result *init_query_alert_result() {
  auto *a = static_cast<query_alert_result *>(kx_alloc0(sizeof(query_alert_result)));
  if (a == nullptr) return nullptr;
  a->kinds = init_d_strings(100);
  a->nb_texts = init_dl_tab(100);
  a->texts = init_d2_strings(10);
  return a;
}

void clear_query_alert_result(query_alert_result *alerts) {
  if (alerts != nullptr) alerts->nb_kinds = 0;
}

void free_query_alert_result(query_alert_result *alerts) {
  if (alerts == nullptr) return;
  rm_d_strings(alerts->kinds, 0);
  free_dl_tab(alerts->nb_texts);
  free_d2_strings(alerts->texts);
  kx_free(alerts);
}

int add_query_alert_result(query_alert_result *alerts, const char *kind, const char *text) {
  int32_t k = 0;
  while (k < alerts->nb_kinds) {
    const char *s = get_at_d_strings(nullptr, alerts->kinds, static_cast<uint32_t>(k));
    if (s != nullptr && std::strcmp(s, kind) == 0) break;
    ++k;
  }
  if (k == alerts->nb_kinds) {
    set_at_d_strings(alerts->kinds, static_cast<uint32_t>(k), kind);
    set_at_dl_tab(alerts->nb_texts, static_cast<uint32_t>(k), 0);
    ++alerts->nb_kinds;
  }
  const int32_t n = get_at_dl_tab(alerts->nb_texts, static_cast<uint32_t>(k));
  set_at_d2_strings(alerts->texts, static_cast<uint32_t>(k), static_cast<uint32_t>(n), text);
  set_at_dl_tab(alerts->nb_texts, static_cast<uint32_t>(k), n + 1);
  return 1;
}

void to_string_query_alert_result(d_string *out, const query_alert_result *alerts) {
  clear_d_string(out);
  for (int32_t k = 0; k < alerts->nb_kinds; ++k) {
    const char *kind = get_at_d_strings(nullptr, alerts->kinds, static_cast<uint32_t>(k));
    if (kind == nullptr || kind[0] == '\0') continue;
    strcat_d_string(out, "ALERT=");
    strcat_d_string(out, kind);
    strcat_d_string(out, "\n");
    const int32_t n = get_at_dl_tab(alerts->nb_texts, static_cast<uint32_t>(k));
    for (int32_t j = 0; j < n; ++j) {
      const char *text =
          get_at_d2_strings(alerts->texts, static_cast<uint32_t>(k), static_cast<uint32_t>(j));
      if (text == nullptr) continue;
      strcat_d_string(out, text);
      strcat_d_string(out, "\n");
    }
    strcat_d_string(out, "END_ALERT\n");
  }
}

// ---- Normalised boolean query -------------------------------------------------------

norm_bool_query *init_norm_bool_query() {
  auto *q = static_cast<norm_bool_query *>(kx_alloc0(sizeof(norm_bool_query)));
  if (q == nullptr) return nullptr;
  q->clause_sizes = init_dl_tab(100);
  q->clause_terms = init_dl2_tab(100);
  return q;
}

void free_norm_bool_query(norm_bool_query *q) {
  if (q == nullptr) return;
  free_dl_tab(q->clause_sizes);
  free_dl2_tab(q->clause_terms);
  kx_free(q);
}

void clear_norm_bool_query(norm_bool_query *q) {
  q->nb_clauses = 0;
  set_at_dl_tab(q->clause_sizes, 0, 0);
}

void copy_norm_bool_query(norm_bool_query *dst, const norm_bool_query *src) {
  dst->nb_clauses = src->nb_clauses;
  for (int32_t i = 0; i < src->nb_clauses; ++i) {
    const int32_t n = get_at_dl_tab(src->clause_sizes, static_cast<uint32_t>(i));
    set_at_dl_tab(dst->clause_sizes, static_cast<uint32_t>(i), n);
    for (int32_t j = 0; j < n; ++j)
      set_at_dl2_tab(dst->clause_terms, static_cast<uint32_t>(i), static_cast<uint32_t>(j),
                     get_at_dl2_tab(src->clause_terms, static_cast<uint32_t>(i),
                                    static_cast<uint32_t>(j)));
  }
  if (src->nb_clauses == 0) set_at_dl_tab(dst->clause_sizes, 0, 0);
}

// ---- Result -------------------------------------------------------------------------

query_result *init_query_result() {
  auto *r = static_cast<query_result *>(kx_alloc0(sizeof(query_result)));
  if (r == nullptr) return nullptr;
  r->internal_ids = init_dl_tab(1000);
  r->external_ids = init_dl_tab(1000);
  r->relevances = init_df_tab(1000);
  r->matched_terms = init_dl_tab(100);
  r->bool_query = init_norm_bool_query();
  r->text = init_d_string(100);
  r->transparency = init_idx_transparency();
  r->infos = init_dd_string(100);
  r->concordances = init_dd_string(100);
  r->alerts = init_query_alert_result();
  return r;
}

int clear_query_result(query_result *result) {
  clear_dl_tab(result->internal_ids);
  clear_dl_tab(result->external_ids);
  clear_df_tab(result->relevances);
  clear_dl_tab(result->matched_terms);
  result->total_hits = 0;
  result->nb_entries = 0;
  clear_query_alert_result(result->alerts);
  clear_norm_bool_query(result->bool_query);
  clear_d_string(result->text);
  return 0;
}

void rm_query_result(query_result *result, int32_t owner) {
  if (result == nullptr || owner != result->owner) return;
  if (result->ref_count >= 2) {
    --result->ref_count;
    return;
  }
  free_dl_tab(result->internal_ids);
  free_dl_tab(result->external_ids);
  free_df_tab(result->relevances);
  free_dl_tab(result->matched_terms);
  free_norm_bool_query(result->bool_query);
  free_d_string(result->text);
  free_idx_transparency(result->transparency);
  rm_dd_string(result->infos, 0);
  rm_dd_string(result->concordances, 0);
  free_query_alert_result(result->alerts);
  kx_free(result);
}

void adjust_size_query_result(query_result *result, uint32_t n) {
  if (result->internal_ids->size < n) dl_tab_adjust_size(result->internal_ids, n);
  if (result->external_ids->size < n) dl_tab_adjust_size(result->external_ids, n);
  if (result->relevances->size < n) df_tab_adjust_size(result->relevances, n);
  if (result->matched_terms->size < n) dl_tab_adjust_size(result->matched_terms, n);
}

void format_query_result(d_string *out, const query_result *result, const kx_index *,
                         const query_result_format *) {
  clear_d_string(out);
  append_sprintf_d_string(out, "Number of documents: %d", result->nb_entries);
  for (int32_t i = 0; i < result->nb_entries; ++i)
    append_sprintf_d_string(out, "\nDoc: %d\t%f",
                            get_at_dl_tab(result->external_ids, static_cast<uint32_t>(i)),
                            static_cast<double>(float_at(result->relevances, static_cast<uint32_t>(i))));
}

int32_t get_nb_doc_query_result(const query_result *result) { return result->nb_entries; }

int32_t get_external_doc_id_query_result(const query_result *result, uint32_t i) {
  return get_at_dl_tab(result->external_ids, i);
}

void get_doc_cosine_query_result(const query_result *result, uint32_t i, float *out) {
  *out = float_at(result->relevances, i);
}

idx_transparency *get_transparency_query_result(query_result *result) {
  return result->transparency;
}

// ---- Result format ------------------------------------------------------------------

query_result_format *init_query_result_format() {
  return static_cast<query_result_format *>(kx_alloc0(sizeof(query_result_format)));
}

void rm_query_result_format(query_result_format *format, int32_t owner) {
  if (format == nullptr || owner != format->owner) return;
  if (format->ref_count >= 2) {
    --format->ref_count;
    return;
  }
  kx_free(format);
}

// ---- Prepared ranked query ----------------------------------------------------------

internal_query *init_internal_query() {
  auto *q = static_cast<internal_query *>(kx_alloc0(sizeof(internal_query)));
  if (q == nullptr) return nullptr;
  q->term_offsets = init_dl_tab(1000);
  q->term_texts = init_d_string(1000);
  q->term_ids = init_dl_tab(1000);
  q->term_weights = init_dl_tab(1000);
  q->term_fts = init_dl_tab(1000);
  q->phrase_starts = init_dl_tab(1000);
  q->phrase_terms = init_dl_tab(1000);
  return q;
}

void clear_internal_query(internal_query *query) {
  query->nb_terms = 0;
  query->nb_phrases = 0;
}

void rm_internal_query(internal_query *query, int32_t owner) {
  if (query == nullptr || owner != query->owner) return;
  if (query->ref_count >= 2) {
    --query->ref_count;
    return;
  }
  free_dl_tab(query->term_offsets);
  free_d_string(query->term_texts);
  free_dl_tab(query->term_ids);
  free_dl_tab(query->term_weights);
  free_dl_tab(query->term_fts);
  free_dl_tab(query->phrase_starts);
  free_dl_tab(query->phrase_terms);
  kx_free(query);
}

// ---- Boolean terms of a fielded query -----------------------------------------------

boolean_term_result *init_boolean_term_result() {
  auto *r = static_cast<boolean_term_result *>(kx_alloc0(sizeof(boolean_term_result)));
  if (r == nullptr) return nullptr;
  r->terms = init_d_strings(10);
  return r;
}

void free_boolean_term_result(boolean_term_result *r) {
  if (r == nullptr) return;
  rm_d_strings(r->terms, 0);
  kx_free(r);
}
