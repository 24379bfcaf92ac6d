// The fielded search over a small built index with parsed requests filled
// from term ids: sub-queries, weights, bounded accumulators, parent
// grouping, every-term matching, the boolean filter, candidate counts,
// date tiers by calendar months, the group filter and the total.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_result.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

class Fielded : public classic_test::QueryIndexes {
 protected:
  void SetUp() override {
    open("classic_fsearch_", "[a-z]");
    const std::vector<std::string> texts = {"x y", "x", "x x y", "y", "x", "x z", "z"};
    index_ = classic_test::build_from_texts(dir_, texts, tk_);
    ASSERT_NE(index_, nullptr);
    indexes_.push_back(index_);
    parsed_ = init_fsearch_parsed_query();
  }
  void TearDown() override {
    rm_fsearch_parsed_query(parsed_);
    QueryIndexes::TearDown();
  }
  int32_t id(const char *w) const {
    return static_cast<int32_t>(index_->alph->inString(index_->alph, w, nullptr));
  }
  // Appends a sub-query of ranking words with a weight.
  void field(const std::vector<int32_t> &rank, float weight, const std::vector<int32_t> &boolean = {}) {
    const uint32_t i = parsed_->nb_fields++;
    uint32_t at = 0;
    for (uint32_t k = 0; k < i; ++k) at += static_cast<uint32_t>(get_at_dl_tab(parsed_->field_rank_counts, k));
    set_at_dl_tab(parsed_->field_rank_starts, i, static_cast<int32_t>(at));
    set_at_dl_tab(parsed_->field_rank_counts, i, static_cast<int32_t>(rank.size()));
    for (size_t k = 0; k < rank.size(); ++k) set_at_dl_tab(parsed_->rank_terms, at + static_cast<uint32_t>(k), rank[k]);
    set_at_dl_tab(parsed_->field_bool_starts, i, 0);
    set_at_dl_tab(parsed_->field_bool_counts, i, static_cast<int32_t>(boolean.size()));
    for (size_t k = 0; k < boolean.size(); ++k) set_at_dl_tab(parsed_->bool_terms, static_cast<uint32_t>(k), boolean[k]);
    set_at_df_tab(parsed_->field_weights, i, weight);
  }
  std::vector<int32_t> docs() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < result_->nb_entries; ++i) v.push_back(get_at_dl_tab(result_->internal_ids, static_cast<uint32_t>(i)));
    return v;
  }
  float relevance(uint32_t i) const {
    float f;
    get_doc_cosine_query_result(result_, i, &f);
    return f;
  }

  kx_index *index_ = nullptr;
  fsearch_parsed_query *parsed_ = nullptr;
};

TEST_F(Fielded, NoSubQueryGivesNothing) {
  EXPECT_EQ(fsearch_query_kx_index(result_, parsed_, index_, context_, engine_), 0);
  EXPECT_EQ(result_->total_hits, 0);
}

TEST_F(Fielded, WeightedSubQueriesInDocumentOrder) {
  // N = 7 documents + 1; x in 5 documents, y in 3.
  const double wx = std::pow(std::log(8.0 / 5.0), 2), wy = std::pow(std::log(8.0 / 3.0), 2);
  field({id("x")}, 2.0f);
  field({id("y")}, 1.0f);
  EXPECT_EQ(fsearch_query_kx_index(result_, parsed_, index_, context_, engine_), 6);
  EXPECT_EQ(docs(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_NEAR(relevance(0), 2 * wx + wy, 1e-5);
  EXPECT_NEAR(relevance(2), 2 * 2 * wx + wy, 1e-5);
  EXPECT_NEAR(relevance(3), wy, 1e-5);
  EXPECT_EQ(get_at_dl_tab(result_->matched_terms, 0), 2);  // summed over the merged sub-queries
  EXPECT_EQ(get_at_dl_tab(result_->matched_terms, 1), 1);
  EXPECT_EQ(result_->total_hits, 6);                       // no accumulator filled: exact
}

TEST_F(Fielded, EveryTermAndAbsentTerms) {
  struct Case {
    std::vector<int32_t> rank;
    uint32_t match_mode;
    std::vector<int32_t> docs;
  };
  const Case cases[] = {
      {{id("x"), id("y")}, 0, {0, 1, 2, 3, 4, 5}},
      {{id("x"), id("y")}, 2, {0, 2}},
      {{id("x"), 999999}, 0, {0, 1, 2, 4, 5}},  // an id past the alphabet counts as absent
      {{999999}, 2, {}},
  };
  for (const auto &c : cases) {
    rm_fsearch_parsed_query(parsed_);
    parsed_ = init_fsearch_parsed_query();
    parsed_->match_mode = c.match_mode;
    field(c.rank, 1.0f);
    clear_query_result(result_);
    fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
    EXPECT_EQ(docs(), c.docs) << c.match_mode;
  }
}

TEST_F(Fielded, BooleanFilterAndGroups) {
  // Boolean terms: z for documents 1 and 2.
  const int32_t z[] = {id("z"), 100000000};
  add_bt_kx_index_docs(z, 2, 1, index_->docs);
  add_bt_kx_index_docs(z, 2, 2, index_->docs);
  field({id("x")}, 1.0f, {id("z")});
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  EXPECT_EQ(docs(), (std::vector<int32_t>{1, 2}));
  // A clause without terms rejects everything.
  parsed_->cnf->nb_clauses = 1;
  set_at_dl_tab(parsed_->cnf->clause_sizes, 0, 0);
  clear_query_result(result_);
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  EXPECT_EQ(result_->nb_entries, 0);
  // Excluded terms.
  parsed_->cnf->nb_clauses = 0;
  rm_fsearch_parsed_query(parsed_);
  parsed_ = init_fsearch_parsed_query();
  field({id("x")}, 1.0f);
  set_at_dl_tab(parsed_->excluded_terms, 0, id("z"));
  parsed_->nb_excluded = 1;
  clear_query_result(result_);
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  EXPECT_EQ(docs(), (std::vector<int32_t>{0, 4, 5}));
}

TEST_F(Fielded, BoundedAccumulatorAndParents) {
  field({id("x"), id("y")}, 1.0f);
  internal_bool_query *q = init_internal_bool_query();
  fsearch_preprocess_query_kx_index(q, parsed_, index_, context_);
  context_->max_accumulators = 3;
  query_accumulator *out = engine_->fielded[0];
  uint32_t total = 0;
  int32_t full = 0;
  const uint32_t n =
      fsearch_accumulator_kx_index(out, q, index_, context_, 0, engine_, nullptr, 100000000, 100000000, &total, &full);
  ASSERT_EQ(n, 3u);  // x's first three documents; y then adds to 0 and 2 only
  EXPECT_EQ(std::vector<int32_t>(out->result_ids, out->result_ids + 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(out->term_counts[0], 2);
  EXPECT_EQ(out->term_counts[1], 1);
  EXPECT_EQ(full, 1);
  // Documents 1 and 2 of one parent fold into one entry.
  set_at_dl_tab(index_->docs->parent_ids, 2, 1);
  total = 0;
  const uint32_t m =
      fsearch_accumulator_kx_index(out, q, index_, context_, 0, engine_, nullptr, 100000000, 100000000, &total, &full);
  ASSERT_EQ(m, 2u);
  EXPECT_EQ(out->result_ids[1], 1);
  EXPECT_EQ(out->doc_ids[1], 1);
  rm_internal_bool_query(q);
}

TEST_F(Fielded, CandidateCountsAndDates) {
  struct Case {
    uint32_t date_mode, wanted, expected;
  };
  const Case cases[] = {{2, 10, 15000}, {5, 20000, 15000}, {0, 10, 1000}, {0, 3000, 3000}};
  for (const auto &c : cases) {
    parsed_->date_mode = c.date_mode;
    parsed_->wanted = c.wanted;
    internal_bool_query *q = init_internal_bool_query();
    fsearch_preprocess_query_kx_index(q, parsed_, index_, context_);
    EXPECT_EQ(context_->max_accumulators, c.expected) << c.date_mode;
    rm_internal_bool_query(q);
  }
  // Tiers step by calendar months: December moves into January.
  struct Step {
    int32_t date, months, moved;
  };
  const Step steps[] = {{20231215, 1, 20240115}, {20231215, 12, 20241215}, {20230131, 1, 20230231},
                        {20231101, 2, 20240101}, {0, 1, 100}};
  for (const auto &s : steps) EXPECT_EQ(add_months_to_date(s.date, s.months), s.moved) << s.date;
  // Date mode 1 over dated documents finds every tier's documents.
  const int32_t dates[] = {20231215, 20240110, 20240301, 20250101, 20250601, 20230101, 20260101};
  for (uint32_t d = 0; d < 7; ++d) set_at_dl_tab(index_->docs->dates, d, dates[d]);
  parsed_->date_mode = 1;
  parsed_->wanted = 0;
  parsed_->date_start = 20231201;
  parsed_->date_end = 20251231;
  field({id("x"), id("y"), id("z")}, 1.0f);
  clear_query_result(result_);
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  EXPECT_EQ(docs(), (std::vector<int32_t>{0, 1, 2, 3, 4}));  // 5 (2023) and 6 (2026) are outside
}

TEST_F(Fielded, GroupFilterAndBadInput) {
  field({id("x")}, 1.0f);
  context_->group_filter_term = 999999;  // no postings: nothing changes
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  EXPECT_EQ(docs(), (std::vector<int32_t>{0, 1, 2, 4, 5}));
  EXPECT_EQ(result_->total_hits, 5);
  // The filter term y (documents 0, 2, 3) drops entries sharing its parent.
  internal_bool_query *q = init_internal_bool_query();
  fsearch_preprocess_query_kx_index(q, parsed_, index_, context_);
  context_->group_filter_term = static_cast<uint32_t>(id("y"));
  clear_query_result(result_);
  fsearch_multi_acc_kx_index(result_, q, index_, context_, engine_, nullptr, 0, parsed_);
  EXPECT_EQ(docs(), (std::vector<int32_t>{1, 4, 5}));
  rm_internal_bool_query(q);
  // Counts and starts past the tables, unknown types and dates: answered.
  rm_fsearch_parsed_query(parsed_);
  parsed_ = init_fsearch_parsed_query();
  parsed_->nb_fields = 3;
  set_at_dl_tab(parsed_->field_rank_counts, 0, 1000000);
  set_at_dl_tab(parsed_->field_rank_starts, 1, 99999);
  set_at_dl_tab(parsed_->field_rank_counts, 1, 5);
  set_at_dl_tab(parsed_->field_type_counts, 2, 7);
  parsed_->date_mode = 4;
  parsed_->date_start = -5;
  parsed_->date_end = 99999999;
  parsed_->cnf->nb_clauses = 2;
  set_at_dl_tab(parsed_->cnf->clause_sizes, 0, 500);
  set_at_dl2_tab(parsed_->cnf->clause_terms, 0, 0, id("x"));
  context_->group_filter_term = 0;
  clear_query_result(result_);
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  parsed_->date_mode = 1;
  parsed_->date_start = INT32_MIN;
  parsed_->date_end = INT32_MAX;
  parsed_->nb_excluded = INT32_MAX;
  clear_query_result(result_);
  fsearch_query_kx_index(result_, parsed_, index_, context_, engine_);
  EXPECT_EQ(add_months_to_date(INT32_MAX, 12), INT32_MAX);
}

}  // namespace
