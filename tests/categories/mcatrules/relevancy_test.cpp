// Relevancy of matched rules: the score tables by count and text size, and
// the weight of a rule from where its matches fall in the document.
#include <gtest/gtest.h>

#include <vector>

#include "categories/mcatrules/hand_rule_set.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/relevancy.h"
#include "support/recording_hook.h"

namespace {

TEST(RelevancyTables, ByCountAndSize) {
  struct Case {
    bool global;
    uint32_t n, s;
    float expected;
  };
  const Case cases[] = {
      {true, 20, 100, 1.0f},    {true, 19, 100, 0.95f},   {true, 39, 20000, 0.2f},
      {true, 40, 20000, 1.0f},  {true, 0, 100, 0.0f},     {true, 0, 50000, 0.0f},
      {true, 5, 101, 0.8f},     {true, 9, 1000, 0.65f},   {true, 13, 3000, 0.75f},
      {true, 20, 10000, 0.9f},  {true, 3, 10001, 0.01f},  {true, 6, 0, 0.8f},
      {false, 6, 3000, 0.6f},   {false, 11, 3000, 0.6f},  {false, 12, 3000, 1.0f},
      {false, 3, 50, 0.9f},     {false, 3, 51, 0.7f},     {false, 1, 201, 0.25f},
      {false, 5, 6000, 0.1f},   {false, 0, 10, 0.0f},
  };
  for (const Case &k : cases) {
    float got = k.global ? compute_global_relevancy(k.n, k.s) : compute_local_relevancy(k.n, k.s);
    EXPECT_EQ(got, k.expected) << (k.global ? "global " : "local ") << k.n << ", " << k.s;
  }
  EXPECT_EQ(max3(5, 9, 9), 9u);
  EXPECT_EQ(max3(7, 2, 3), 7u);
  const int32_t a = -3, b = 2;
  EXPECT_EQ(compare_ints(&a, &b), -1);
  EXPECT_EQ(compare_ints(&b, &a), 1);
  EXPECT_EQ(compare_ints(&a, &a), 0);
}

struct Relevancy : ::testing::Test {
  RecordingHooks hooks;
  HandRuleSet set{{0, 0}, 1};
  mcat_engine *engine = init_mcat_engine();
  mcatrules_context *context = init_mcatrules_context();
  ~Relevancy() override {
    rm_mcat_engine(engine, 0);
    rm_mcatrules_context(context, 0);
  }
  float weigh(const std::vector<int32_t> &words, uint32_t W, uint32_t row = 0, int32_t term = 0) {
    std::vector<int32_t> records;
    for (int32_t w : words) {
      std::vector<int32_t> r = record(term, w, w);
      records.insert(records.end(), r.begin(), r.end());
    }
    return rule_relevancy_mcatrules(engine->result, row, records.data(),
                                    static_cast<uint32_t>(words.size()), W, set.rules, context,
                                    engine);
  }
};

TEST_F(Relevancy, ShortDocumentsWeighTheGlobalScoreOnly) {
  // 150 words: boundaries 50, 100, 150; three matches in the zones.
  float r = weigh({20, 60, 120}, 150);
  EXPECT_EQ(engine->result->zone_bounds[0], 50);
  EXPECT_FLOAT_EQ(r, 10.0f * compute_global_relevancy(3, 150));
  // An early match adds the bonus of its band (6.0 is below 7.0: 1.0).
  EXPECT_FLOAT_EQ(weigh({5, 20, 60, 120}, 150), 10.0f * compute_global_relevancy(3, 150) + 1.0f);
}

TEST_F(Relevancy, AnEarlyLoneMatchScoresOnlyItsBonus) {
  EXPECT_FLOAT_EQ(weigh({3}, 30), 1.0f);
  EXPECT_EQ(get_mcat_float_rows(&engine->result->zone_scores, 0, 0), 0.0f);
}

TEST_F(Relevancy, ClustersBeyondTheFirstZoneAreHalved) {
  // 3000 words: boundary 0 is 1000; ten matches make windows of k = 8.
  std::vector<int32_t> tight_late, spread_late, tight_early, spread_early;
  for (int32_t k = 0; k < 10; ++k) {
    tight_late.push_back(1500 + 2 * k);
    spread_late.push_back(1100 + 90 * k);
    tight_early.push_back(500 + 2 * k);
    spread_early.push_back(20 + 100 * k);
  }
  // Same zones and counts, so the same score before the factor.
  float tight = weigh(tight_late, 3000), spread = weigh(spread_late, 3000);
  EXPECT_GT(spread, 0.0f);
  EXPECT_FLOAT_EQ(tight * 2.0f, spread);
  EXPECT_FLOAT_EQ(weigh(tight_early, 3000), weigh(spread_early, 3000));
}

TEST_F(Relevancy, QualifierTermsAreLeftOut) {
  set.qualifiers({0, 1});
  EXPECT_FLOAT_EQ(weigh({3}, 30, 0, 1), 0.0f + 1.0f);  // first stays 0: bonus
  EXPECT_EQ(get_mcat_float_rows(&engine->result->zone_scores, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(weigh({20}, 30, 0, 1), 1.0f);
  EXPECT_FLOAT_EQ(weigh({20}, 30, 0, 0), 10.0f * compute_global_relevancy(1, 30));
}

TEST_F(Relevancy, FieldWeightsScaleTheZoneScores) {
  add_xml_field_weighting_mcatrules_context(context, "title", 3.0f);
  std::vector<int32_t> r = record(0, 20, 20), s = record(0, 120, 120);
  r[8] = 0;
  r.insert(r.end(), s.begin(), s.end());
  // 150 words: boundaries 50, 100, 150.
  rule_relevancy_mcatrules(engine->result, 0, r.data(), 2, 150, set.rules, context, engine);
  EXPECT_EQ(get_mcat_float_rows(&engine->result->zone_scores, 0, 0), 3.0f);
  EXPECT_EQ(get_mcat_float_rows(&engine->result->zone_scores, 0, 1), 0.0f);
  EXPECT_EQ(get_mcat_float_rows(&engine->result->zone_scores, 0, 2), 1.0f);
}

}  // namespace
