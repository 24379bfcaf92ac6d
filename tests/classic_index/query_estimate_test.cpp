// The hit-count estimate of a fielded accumulation: day arithmetic, the
// date ratio, and the estimate's forms on hand-computed statistics,
// including counts whose products pass the 32-bit range.
#include <gtest/gtest.h>

#include <vector>

#include "classic_index/query_bool.h"
#include "classic_index/query_fsearch.h"
#include "foundation/tables.h"

namespace {

TEST(HitEstimate, DaysAndDateRatio) {
  struct Days {
    int32_t a, b;
    uint32_t days;
  };
  const Days days[] = {
      {20230101, 20230131, 31}, {20230131, 20230101, 0}, {0, 20230101, 0},
      {20230101, 20230101, 1},  {20221231, 20230101, 6},  // 30-day months: December 31 is day 391 {18991231, 20230101, 0},  // before 1900: later
  };
  for (const auto &d : days) EXPECT_EQ(nb_days(d.a, d.b), d.days) << d.a << " " << d.b;
  struct Ratio {
    int32_t a, b, c, e;
    float t;
  };
  const Ratio ratios[] = {
      {20230101, 20230131, 20230101, 20231231, 31.0f / 361.0f},
      {20230505, 20230505, 20230505, 20230505, 1.0f},
      {20240101, 20240201, 20230505, 20230505, 0.0f},   // outside the index's one day
      {20100101, 20301231, 20230101, 20231231, 1.0f},   // never above 1
      {20230101, 20230131, 20231231, 20230101, 1.0f},   // the span runs backwards
      {0, 20231231, 20230101, 20231231, 1.0f},          // no start: from the span's start
  };
  for (const auto &r : ratios) EXPECT_FLOAT_EQ(compute_date_ratio(r.a, r.b, r.c, r.e), r.t) << r.a;
}

struct Term {
  int32_t ft, at, adj, adt, doc_ft, first, dp, bp;
};

query_statics *statics(const std::vector<Term> &terms, int32_t full, int32_t results) {
  query_statics *s = init_query_statics();
  s->nb_stat_terms = static_cast<int32_t>(terms.size());
  for (uint32_t i = 0; i < terms.size(); ++i) {
    const Term &t = terms[i];
    set_at_dl_tab(s->ft, i, t.ft);
    set_at_dl_tab(s->at, i, t.at);
    set_at_dl_tab(s->adj_at, i, t.adj);
    set_at_dl_tab(s->adt, i, t.adt);
    set_at_dl_tab(s->doc_ft, i, t.doc_ft);
    set_at_dl_tab(s->first_at, i, t.first);
    set_at_dl_tab(s->date_passed, i, t.dp);
    set_at_dl_tab(s->bool_passed, i, t.bp);
  }
  s->full = full;
  s->nb_results = results;
  s->stat_start = 20230101;
  s->stat_end = 20231231;
  s->last_doc_date = 20230101;
  s->first_doc_date = 20231231;
  s->capacity = 1000;
  return s;
}

TEST(HitEstimate, PlainForms) {
  internal_bool_query *q = init_internal_bool_query();
  struct Case {
    std::vector<Term> terms;
    int32_t full, results, all_terms;
    uint32_t estimate;
  };
  const Case cases[] = {
      {{}, 1, 5, 0, 0},
      {{{100, 50, 50, 50, 200, 0, 0, 0}}, 0, 12, 0, 12},  // never full: the entries
      {{{100, 50, 50, 50, 200, 0, 0, 0}}, 1, 12, 0, 100},
      {{{100, 50, 50, 50, 60, 0, 0, 0}}, 1, 12, 0, 60},   // bounded by the parents
      // Products past 2^32 (70000 x 70000) are not wrapped.
      {{{70000, 70000, 70000, 70000, 100000, 0, 0, 0}}, 1, 12, 0, 70000},
      {{{100, 50, 50, 50, 200, 0, 0, 0}, {40, 30, 60, 30, 80, 0, 0, 0}}, 1, 12, 0, 120},
      {{{100, 50, 50, 50, 200, 0, 0, 0}, {40, 30, 60, 30, 80, 0, 0, 0}}, 1, 12, 2, 0},
      // All terms: min(X = 30 x 40 / 60, Y = 100).
      {{{100, 50, 50, 50, 200, 0, 0, 0}, {40, 30, 60, 30, 80, 0, 0, 0}}, 1, 12, 1, 20},
  };
  for (const auto &c : cases) {
    query_statics *s = statics(c.terms, c.full, c.results);
    q->all_terms = c.all_terms;
    EXPECT_EQ(compute_total_nb_approximation(nullptr, q, s, 1000), c.estimate)
        << c.terms.size() << " " << c.all_terms;
    if (c.all_terms == 1) {
      EXPECT_EQ(s->full, 0);  // the first term applied fewer than 1000
    }
    free_query_statics(s);
  }
  free_internal_bool_query(q);
}

TEST(HitEstimate, BooleanForms) {
  internal_bool_query *q = init_internal_bool_query();
  const std::vector<Term> terms = {{100, 50, 50, 50, 200, 0, 0, 0}, {40, 500, 60, 30, 80, 0, 20, 5}};
  query_statics *s = statics(terms, 1, 12);
  s->has_bool = 1;
  s->cnf_bound = 90;
  s->nb_groups = 1000;
  // v = 50 x (100 / 50) = 100; q = 500 / 1000; m = (80 - 50) x 1; v = 5/20 x 30 + 100.
  EXPECT_EQ(compute_total_nb_approximation(nullptr, q, s, 1000), 107u);
  q->searchable_bool = 1;
  EXPECT_EQ(compute_total_nb_approximation(nullptr, q, s, 1000), 90u);  // at most the clause bound
  // Filled during the second term: the entries, then that term's tail.
  s->full_at = 1;
  q->searchable_bool = 0;
  EXPECT_EQ(compute_total_nb_approximation(nullptr, q, s, 1000),
            static_cast<uint32_t>(0.25f * ((80.0f - 0.5f * 12.0f)) + 12.0f));
  free_query_statics(s);
  free_internal_bool_query(q);
}

}  // namespace
