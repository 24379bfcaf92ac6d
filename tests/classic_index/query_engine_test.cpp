// The bounded result heap, its ranked and date flushes, the engine's
// accumulators and heap, and the query context's setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

std::vector<double> scores_of(const kx_query_heap *h) {
  std::vector<double> v(h->scores + 1, h->scores + 1 + h->count);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(QueryHeap, KeepsTheHighestScores) {
  kx_query_heap *h = init_kx_query_heap(3);
  const double in[] = {5, 3, 8, 1};
  const int stored[] = {1, 1, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(push_kx_query_heap(h, i, in[i]), stored[i]) << in[i];
  EXPECT_EQ(scores_of(h), (std::vector<double>{3, 5, 8}));
  EXPECT_EQ(push_kx_query_heap(h, 9, 3), 0);  // equal to the lowest: the earlier stays
  EXPECT_EQ(push_kx_query_heap(h, 10, 4), 1);
  EXPECT_EQ(scores_of(h), (std::vector<double>{4, 5, 8}));
  // Pops come out in ascending score.
  std::vector<int32_t> docs;
  int32_t d;
  double s;
  while (pop_kx_query_heap(&d, &s, h)) docs.push_back(d);
  EXPECT_EQ(docs, (std::vector<int32_t>{10, 0, 2}));
  d = 77;
  s = 1.5;
  EXPECT_EQ(pop_kx_query_heap(&d, &s, h), 0);
  EXPECT_EQ(d, 77);
  EXPECT_EQ(s, 1.5);
  rm_kx_query_heap(h, 0);
}

TEST(QueryHeap, ManyPushesKeepTheTopAgainstASort) {
  kx_query_heap *h = init_kx_query_heap(7);
  std::vector<double> all;
  uint32_t x = 12345;
  for (int i = 0; i < 200; ++i) {
    x = x * 1103515245u + 12345u;
    const double s = (x >> 8) % 1000;
    all.push_back(s);
    push_kx_query_heap(h, i, s);
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(scores_of(h), std::vector<double>(all.end() - 7, all.end()));
  rm_kx_query_heap(h, 0);
}

struct FlushCase {
  std::vector<double> scores;
  uint32_t normalise;
  std::vector<float> relevances;
};

TEST(RankedFlush, DescendingAndNormalised) {
  const FlushCase cases[] = {
      {{2, 6}, 0, {6.0f, 2.0f}},
      {{2, 6}, 1, {6.0f / 7.0f, 2.0f / 7.0f}},
      {{}, 1, {}},
  };
  for (const auto &c : cases) {
    kx_query_heap *h = init_kx_query_heap(5);
    for (size_t i = 0; i < c.scores.size(); ++i)
      push_kx_query_heap(h, static_cast<int32_t>(i + 1), c.scores[i]);
    query_context *ctx = init_query_context();
    ctx->normalise = c.normalise;
    query_result *r = init_query_result();
    EXPECT_EQ(flush_tqheap_into_query_result(r, h, ctx, 0),
              static_cast<int32_t>(c.relevances.size()));
    for (size_t i = 0; i < c.relevances.size(); ++i) {
      float f;
      get_doc_cosine_query_result(r, static_cast<uint32_t>(i), &f);
      EXPECT_FLOAT_EQ(f, c.relevances[i]);
    }
    if (c.scores.size() == 2) {
      EXPECT_EQ(get_at_dl_tab(r->internal_ids, 0), 2);
    }
    EXPECT_EQ(h->count, 0u);
    rm_query_result(r, 0);
    rm_query_context(ctx, 0);
    rm_kx_query_heap(h, 0);
  }
}

TEST(RankedFlush, ExplanationScaledWithTheRelevances) {
  kx_query_heap *h = init_kx_query_heap(5);
  push_kx_query_heap(h, 4, 3.0);
  query_context *ctx = init_query_context();
  ctx->normalise = 1;
  query_result *r = init_query_result();
  idx_transparency *t = r->transparency;
  t->nb_terms = 1;
  add_contribution_idx_transparency(t, 0, 4, 2.0f);
  flush_tqheap_into_query_result(r, h, ctx, 1);
  EXPECT_EQ(t->nb_docs, 1);
  float v;
  get_df_tab(t->doc_relevances, 0, &v);
  EXPECT_FLOAT_EQ(v, 0.75f);
  get_df_tab(get_term_contributions_idx_transparency(t, 0), 0, &v);
  EXPECT_FLOAT_EQ(v, 0.5f);
  rm_query_result(r, 0);
  rm_query_context(ctx, 0);
  rm_kx_query_heap(h, 0);
}

struct DateCase {
  uint32_t date_order;
  int32_t relevance_first;
  std::vector<int32_t> docs;  // expected order
};

TEST(DateFlush, OrdersByDateOrderAndScoreFlags) {
  // Documents 0..3 with scores and dates; 2 and 3 share a date.
  const double scores[] = {1.2, 5.7, 2.1, 3.9};
  const int32_t dates[] = {20200101, 20190505, 20210303, 20210303};
  const DateCase cases[] = {
      {2, 0, {3, 2, 0, 1}},  // newest first, higher score first on one date
      {1, 0, {1, 0, 2, 3}},  // oldest first, lower score first on one date
      {2, 1, {1, 3, 2, 0}},  // integer score first, then newest
      {1, 1, {1, 3, 2, 0}},  // integer score first (all differ)
      {0, 0, {0, 2, 3, 1}},  // no sorting: the pop order
  };
  dl_tab *date_tab = init_dl_tab(4);
  for (uint32_t i = 0; i < 4; ++i) set_at_dl_tab(date_tab, i, dates[i]);
  for (const auto &c : cases) {
    kx_query_heap *h = init_kx_query_heap(10);
    for (int32_t i = 0; i < 4; ++i) push_kx_query_heap(h, i, scores[i]);
    query_context *ctx = init_query_context();
    ctx->date_order = c.date_order;
    ctx->relevance_first = c.relevance_first;
    query_result *r = init_query_result();
    ASSERT_EQ(flush_sortedbyDate_tqheap_into_query_result(r, h, date_tab, nullptr, 0, ctx, nullptr,
                                                          0),
              4);
    std::vector<int32_t> got;
    for (uint32_t i = 0; i < 4; ++i) got.push_back(get_at_dl_tab(r->internal_ids, i));
    EXPECT_EQ(got, c.docs) << c.date_order << " " << c.relevance_first;
    rm_query_result(r, 0);
    rm_query_context(ctx, 0);
    rm_kx_query_heap(h, 0);
  }
  free_dl_tab(date_tab);
}

TEST(DateFlush, OtherHalfDatesAndNormalising) {
  dl_tab *main_dates = init_dl_tab(2);
  set_at_dl_tab(main_dates, 0, 20200101);
  set_at_dl_tab(main_dates, 1, 20200102);
  dl_tab *aux_dates = init_dl_tab(1);
  set_at_dl_tab(aux_dates, 0, 20100101);
  query_context *ctx = init_query_context();
  ctx->date_order = 1;
  ctx->normalise = 1;
  for (int with_aux = 0; with_aux < 2; ++with_aux) {
    kx_query_heap *h = init_kx_query_heap(4);
    push_kx_query_heap(h, 1, 3.0);
    push_kx_query_heap(h, 2, 1.0);  // document 2 lies in the other half when given
    query_result *r = init_query_result();
    flush_sortedbyDate_tqheap_into_query_result(r, h, with_aux ? main_dates : main_dates,
                                                with_aux ? aux_dates : nullptr, 2, ctx, nullptr, 0);
    float f;
    get_doc_cosine_query_result(r, 0, &f);
    if (with_aux) {
      EXPECT_EQ(get_at_dl_tab(r->internal_ids, 0), 2);  // 2010 comes first
      EXPECT_FLOAT_EQ(f, 1.0f);                          // not normalised across halves
    } else {
      EXPECT_EQ(get_at_dl_tab(r->internal_ids, 0), 2);  // beyond the dates: date 0
      EXPECT_EQ(get_at_dl_tab(r->internal_ids, 1), 1);
      EXPECT_FLOAT_EQ(f, 0.25f);                         // 1 / (3 + 1)
    }
    rm_query_result(r, 0);
    rm_kx_query_heap(h, 0);
  }
  rm_query_context(ctx, 0);
  free_dl_tab(main_dates);
  free_dl_tab(aux_dates);
}

TEST(QueryEngine, AccumulatorsHandedOutOnceAndGrown) {
  query_engine *e = init_query_engine();
  query_accumulator *a1 = get_accumulator_query_engine(e, 1, 500);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(get_accumulator_query_engine(e, 1, 500), nullptr);
  EXPECT_NE(get_accumulator_query_engine(e, 2, 500), nullptr);
  release_accumulators_query_engine(e);
  query_accumulator *big = get_accumulator_query_engine(e, 1, 5000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->capacity, 5000u);
  EXPECT_EQ(e->acc2->capacity, 5000u);
  release_accumulators_query_engine(e);
  kx_query_heap *h = get_tqheap_query_engine(e, 200);
  EXPECT_EQ(get_tqheap_query_engine(e, 200), h);
  kx_query_heap *h2 = get_tqheap_query_engine(e, 10);
  EXPECT_EQ(h2->capacity, 10u);
  EXPECT_NE(e->speller_engine, nullptr);
  EXPECT_NE(e->concept_context, nullptr);
  rm_query_engine(e, nullptr, 0);
}

TEST(QueryAccumulator, SkipAndResize) {
  query_accumulator *a = init_query_accumulator(8);
  const int32_t docs[] = {2, 4, 9, 15};
  for (uint32_t i = 0; i < 4; ++i) set_at_query_accumulator(a, i, docs[i], 1.0);
  EXPECT_EQ(skip_pos_accumulator(a, 4, 0, 9), 2u);
  EXPECT_EQ(skip_pos_accumulator(a, 4, 2, 9), 3u);
  EXPECT_EQ(skip_pos_accumulator(a, 4, 0, 16), 0u);
  clear_query_accumulator(a);
  EXPECT_EQ(a->doc_ids[1], 0);
  adjust_size_query_accumulator(a, 20);
  EXPECT_EQ(a->capacity, 20u);
  EXPECT_GE(a->entry_bytes->capacity, 200u);
  rm_query_accumulator(a, 0);
}

TEST(QueryContext, LongQueriesAndDefaults) {
  query_context *c = init_query_context();
  EXPECT_EQ(c->max_accumulators, 1000u);
  EXPECT_EQ(c->max_results, 200u);
  EXPECT_EQ(c->date_to, 100000000u);
  set_long_queries_query_context(c, 0, 1);
  EXPECT_EQ(c->max_ranking_terms, 4u);
  EXPECT_EQ(c->min_docs_divisor, 5u);
  set_long_queries_query_context(c, 1, 1);
  EXPECT_EQ(c->max_ranking_terms, 15u);
  set_long_queries_query_context(c, 1, 0);
  EXPECT_EQ(c->long_query, 0u);
  EXPECT_EQ(c->max_ranking_terms, 100000000u);
  c->max_results = 3;
  clear_query_context(c);
  EXPECT_EQ(c->max_results, 200u);
  rm_query_context(c, 0);
}

TEST(QueryContext, TypeRestrictionBits) {
  kx_index *index = init_kx_index();
  index->docs = init_kx_index_docs(4, nullptr);
  kx_index_docs *docs = index->docs;
  ASSERT_NE(docs, nullptr);
  int32_t *saved_widths = docs->type_widths;
  const uint32_t saved_n = docs->nb_type_fields;
  const int32_t saved_stride = docs->type_stride;
  int32_t widths[] = {3, 5};
  docs->type_widths = widths;
  docs->nb_type_fields = 2;
  docs->type_stride = 1;
  query_context *c = init_query_context();
  const int32_t fields[] = {1};
  const int32_t values[] = {2, 100000001};
  EXPECT_EQ(set_search_types_query_context(c, index, 1, fields, values), 100000001u);
  EXPECT_EQ(c->restrict_types, 1u);
  EXPECT_EQ(c->type_mask[0], 0x04);
  // Two fields, and a value past the table's bits that names nothing.
  const int32_t fields2[] = {0, 1};
  const int32_t values2[] = {0, 100000001, 0, 9, 100000001};
  set_search_types_query_context(c, index, 2, fields2, values2);
  EXPECT_EQ(c->type_mask[0], 0x80 | 0x10);
  EXPECT_EQ(set_search_types_query_context(c, index, 0, fields, values), 0u);
  EXPECT_EQ(c->type_mask[0], 0);
  rm_query_context(c, 0);
  docs->type_widths = saved_widths;
  docs->nb_type_fields = saved_n;
  docs->type_stride = saved_stride;
  rm_kx_index(index, 0);
}

}  // namespace
