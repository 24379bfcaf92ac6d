// Query results, alerts, boolean filters and the ranking explanation: the
// text forms, the owner and count rule of releases, clearing and copying.
#include <gtest/gtest.h>

#include <string>

#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

namespace {

std::string text_of(d_string *s) { return std::string(s->buffer, s->length); }

TEST(QueryResultText, EmptyResultIsOneLine) {
  query_result *r = init_query_result();
  d_string *out = init_d_string(10);
  format_query_result(out, r, nullptr, nullptr);
  EXPECT_EQ(text_of(out), "Number of documents: 0");
  free_d_string(out);
  rm_query_result(r, 0);
}

TEST(QueryResultText, EntriesInRankOrderWithExternalIds) {
  query_result *r = init_query_result();
  r->nb_entries = 2;
  set_at_dl_tab(r->external_ids, 0, 14);
  set_at_dl_tab(r->external_ids, 1, 3);
  set_at_df_tab(r->relevances, 0, 2.5f);
  set_at_df_tab(r->relevances, 1, 0.25f);
  d_string *out = init_d_string(10);
  format_query_result(out, r, nullptr, nullptr);
  EXPECT_EQ(text_of(out), "Number of documents: 2\nDoc: 14\t2.500000\nDoc: 3\t0.250000");
  EXPECT_EQ(get_nb_doc_query_result(r), 2);
  EXPECT_EQ(get_external_doc_id_query_result(r, 1), 3);
  float f = 0;
  get_doc_cosine_query_result(r, 0, &f);
  EXPECT_FLOAT_EQ(f, 2.5f);
  // Clearing empties the entries but keeps the tables' sizes.
  const uint32_t size = r->external_ids->size;
  r->total_hits = 9;
  clear_query_result(r);
  EXPECT_EQ(r->nb_entries, 0);
  EXPECT_EQ(r->total_hits, 0);
  EXPECT_EQ(r->external_ids->size, size);
  EXPECT_EQ(get_at_dl_tab(r->external_ids, 0), 0);
  free_d_string(out);
  rm_query_result(r, 0);
}

TEST(QueryResultRelease, ForeignOwnerAndCounts) {
  query_result *r = init_query_result();
  r->owner = 7;
  r->ref_count = 3;
  rm_query_result(r, 8);  // foreign: untouched
  EXPECT_EQ(r->ref_count, 3);
  rm_query_result(r, 7);
  EXPECT_EQ(r->ref_count, 2);
  rm_query_result(r, 7);
  EXPECT_EQ(r->ref_count, 1);
  rm_query_result(r, 7);  // freed (the leak checker sees the rest)
}

TEST(QueryAlerts, OneKindHoldsItsTextsInOrder) {
  query_alert_result *a = init_query_alert_result();
  add_query_alert_result(a, "SPELL", "first");
  add_query_alert_result(a, "STOP", "the");
  add_query_alert_result(a, "SPELL", "second");
  EXPECT_EQ(a->nb_kinds, 2);
  d_string *out = init_d_string(10);
  to_string_query_alert_result(out, a);
  EXPECT_EQ(text_of(out),
            "ALERT=SPELL\nfirst\nsecond\nEND_ALERT\nALERT=STOP\nthe\nEND_ALERT\n");
  // Cleared kinds are overwritten by later additions.
  clear_query_alert_result(a);
  add_query_alert_result(a, "X", "y");
  to_string_query_alert_result(out, a);
  EXPECT_EQ(text_of(out), "ALERT=X\ny\nEND_ALERT\n");
  free_d_string(out);
  free_query_alert_result(a);
}

TEST(NormBoolQuery, CopyKeepsClausesAndEmptyStaysEmpty) {
  norm_bool_query *src = init_norm_bool_query();
  norm_bool_query *dst = init_norm_bool_query();
  copy_norm_bool_query(dst, src);
  EXPECT_EQ(dst->nb_clauses, 0);
  src->nb_clauses = 2;
  set_at_dl_tab(src->clause_sizes, 0, 2);
  set_at_dl_tab(src->clause_sizes, 1, 1);
  set_at_dl2_tab(src->clause_terms, 0, 0, 4);
  set_at_dl2_tab(src->clause_terms, 0, 1, 9);
  set_at_dl2_tab(src->clause_terms, 1, 0, 6);
  copy_norm_bool_query(dst, src);
  EXPECT_EQ(dst->nb_clauses, 2);
  EXPECT_EQ(get_at_dl_tab(dst->clause_sizes, 0), 2);
  EXPECT_EQ(get_at_dl2_tab(dst->clause_terms, 0, 1), 9);
  EXPECT_EQ(get_at_dl2_tab(dst->clause_terms, 1, 0), 6);
  clear_norm_bool_query(dst);
  EXPECT_EQ(dst->nb_clauses, 0);
  EXPECT_EQ(get_at_dl_tab(dst->clause_sizes, 0), 0);
  free_norm_bool_query(src);
  free_norm_bool_query(dst);
}

TEST(RankingExplanation, TextForm) {
  idx_transparency *t = init_idx_transparency();
  d_string *out = init_d_string(10);
  to_string_idx_transparency(out, t);
  EXPECT_EQ(text_of(out), "nbdoc=0\nnbterms=0\n");

  t->nb_docs = 1;
  set_at_dl_tab(t->doc_ids, 0, 42);
  set_at_df_tab(t->doc_relevances, 0, 0.5f);
  t->nb_terms = 2;
  set_at_dl_tab(t->term_ids, 0, 3);
  set_at_dd_string(t->term_tokens, 0, "a\"b");
  set_at_dl_tab(t->term_fts, 0, 1);
  set_at_df_tab(t->term_weights, 0, 2.0f);
  set_at_dl_tab(t->term_ids, 1, 8);
  set_at_dd_string(t->term_tokens, 1, "cat");
  set_at_dl_tab(t->term_fts, 1, 0);
  add_contribution_idx_transparency(t, 0, 42, 1.5f);
  to_string_idx_transparency(out, t);
  EXPECT_EQ(text_of(out),
            "nbdoc=1\ndoc=42 rel=0.500000\nnbterms=2\n"
            "term=3 token=\"a\"b\" ft=1 wt=2.000000\n"
            "term=8 token=\"cat\" ft=0 wt=0.000000\n"
            "nb_docs_term_contributed=1\ndoc=42 rel=1.500000\n"
            "nb_docs_term_contributed=0\n");
  free_d_string(out);
  free_idx_transparency(t);
}

TEST(InternalQuery, ClearKeepsTables) {
  internal_query *q = init_internal_query();
  q->nb_terms = 3;
  q->nb_phrases = 1;
  set_at_dl_tab(q->term_ids, 0, 5);
  clear_internal_query(q);
  EXPECT_EQ(q->nb_terms, 0);
  EXPECT_EQ(q->nb_phrases, 0);
  EXPECT_EQ(get_at_dl_tab(q->term_ids, 0), 5);
  rm_internal_query(q, 0);
  query_result_format *f = init_query_result_format();
  rm_query_result_format(f, 0);
  boolean_term_result *b = init_boolean_term_result();
  free_boolean_term_result(b);
}

}  // namespace
