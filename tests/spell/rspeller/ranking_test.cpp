// Ranking of candidates: weights from costs, frequency re-ranking, the word
// set, contexts, and forming the output words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "rspeller_fixtures.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"

namespace {

using rspell_test::Output;
using rspell_test::outputs;

struct WeightCase {
  const char *name;
  float cost;
  int32_t weight;
};

class Weight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(Weight, FromCost) { EXPECT_EQ(weight_rspeller(GetParam().cost), GetParam().weight); }

INSTANTIATE_TEST_SUITE_P(Costs, Weight,
                         ::testing::Values(WeightCase{"Zero", 0.0f, 100},
                                           WeightCase{"RoundsUpAHair", 0.29f, 71},
                                           WeightCase{"Tenths", 0.30f, 70},
                                           WeightCase{"One", 1.0f, 0},
                                           WeightCase{"AboveOne", 3.5f, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

struct RerankCase {
  const char *name;
  std::vector<float> costs;
  std::vector<int32_t> mixes;
  std::vector<float> after;
};

class Rerank : public ::testing::TestWithParam<RerankCase> {};

TEST_P(Rerank, CloseAndMoreFrequentMovesAhead) {
  std::vector<float> costs = GetParam().costs;
  rerank_costs_rspeller(costs.data(), GetParam().mixes.data(),
                        static_cast<uint32_t>(costs.size()));
  ASSERT_EQ(costs.size(), GetParam().after.size());
  for (size_t i = 0; i < costs.size(); i++) EXPECT_FLOAT_EQ(costs[i], GetParam().after[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Suggestions, Rerank,
    ::testing::Values(RerankCase{"CloseAndFrequent", {0.30f, 0.40f}, {5, 9}, {0.30f, 0.29f}},
                      RerankCase{"GapAboveTheWindow", {0.30f, 0.46f}, {5, 9}, {0.30f, 0.46f}},
                      RerankCase{"SameFrequency", {0.30f, 0.40f}, {5, 5}, {0.30f, 0.40f}},
                      RerankCase{"ChangedCostsCountLater",
                                 {0.30f, 0.40f, 0.42f},
                                 {1, 5, 9},
                                 {0.30f, 0.29f, 0.28f}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Rerank, WeightOfTheMovedSuggestion) {
  std::vector<float> costs{0.30f, 0.40f};
  std::vector<int32_t> mixes{5, 9};
  rerank_costs_rspeller(costs.data(), mixes.data(), 2);
  EXPECT_EQ(weight_rspeller(costs[1]), 71);
}

struct MixCase {
  const char *name;
  int32_t simple, user, mixed;
};

class Mix : public ::testing::TestWithParam<MixCase> {};

TEST_P(Mix, OfSimpleAndUserFrequencies) {
  EXPECT_EQ(mix_frequencies_rspeller(GetParam().simple, GetParam().user), GetParam().mixed);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, Mix,
                         ::testing::Values(MixCase{"UserOnly", 0, 7, 7},
                                           MixCase{"SimpleOnly", 7, 0, 7},
                                           MixCase{"Both", 10, 20, 15},
                                           MixCase{"Truncated", 3, 4, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WordSet, PositionsAreCommaSeparatedAndMatchedWhole) {
  rspeller_result *r = init_rspeller_result();
  d_string *scratch = init_d_string(16);
  for (int32_t g : {3, 3, 12}) add_word_set_rspeller_result(r, "cat", g, scratch);
  ASSERT_NE(get_string_hash_string(scratch, "cat", r->word_set), 100000000u);
  EXPECT_STREQ(get_buff_d_string(scratch), "3,3,12");
  for (auto [g, at] : std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {3, 1}, {12, 1}})
    EXPECT_EQ(word_is_at_rspeller_result("cat", g, r, scratch), at) << g;
  EXPECT_EQ(word_is_at_rspeller_result("dog", 3, r, scratch), 0);
  free_d_string(scratch);
  rm_rspeller_result(r, 0);
}

// Candidates: (first, last, words, weight, kind) where kind 's' is a
// one-token candidate, 'v' a variant (enabled 0), 'c' a compound.
struct Candidate {
  int32_t first, last;
  std::vector<std::string> words;
  int32_t weight;
  char kind;
};

struct FormingCase {
  const char *name;
  int32_t tokens;
  std::vector<Candidate> candidates;
  int32_t suggest;
  std::vector<Output> expected;
};

class Forming : public ::testing::TestWithParam<FormingCase> {};

TEST_P(Forming, OutputWordsBestWeightFirstInTextOrder) {
  rspeller_result *r = rspell_test::tokens_result(GetParam().tokens);
  d_string *scratch = init_d_string(16);
  for (const Candidate &c : GetParam().candidates) {
    if (c.kind == 'c') {
      std::vector<const char *> parts;
      for (const auto &w : c.words) parts.push_back(w.c_str());
      add_compound_correction_rspeller_result(r, c.first, c.last, parts.data(), c.weight, 0, 0, 0,
                                              scratch);
    } else {
      add_simple_correction_rspeller_result(r, c.first, c.words[0].c_str(), c.weight, 0, 0, 0,
                                            c.kind == 's' ? 1 : 0, scratch);
    }
  }
  rspeller_engine *engine = init_rspeller_engine();
  map_to_words_rspeller_result(r, engine, GetParam().suggest);
  sort_rspeller_result(r);
  EXPECT_EQ(outputs(r), GetParam().expected);
  rm_rspeller_engine(engine, 0);
  free_d_string(scratch);
  rm_rspeller_result(r, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, Forming,
    ::testing::Values(
        FormingCase{"VariantsNeverOutput",
                    2,
                    {{0, 0, {"colour"}, 50, 'v'}, {1, 1, {"cat"}, 80, 's'}},
                    0,
                    {{1, 2, {"cat"}}}},
        FormingCase{"JoinDropsTheHalvesInSpellMode",
                    4,
                    {{2, 2, {"some"}, 90, 's'},
                     {3, 3, {"thing"}, 95, 's'},
                     {2, 3, {"something", ""}, 500, 'c'}},
                    0,
                    {{2, 4, {"something"}}}},
        FormingCase{"JoinKeepsTheHalvesInSuggestMode",
                    4,
                    {{2, 2, {"some"}, 90, 's'},
                     {3, 3, {"thing"}, 95, 's'},
                     {2, 3, {"something", ""}, 500, 'c'}},
                    1,
                    {{2, 4, {"something", "thing", "some"}}}},
        FormingCase{"SameSpanAndTextOnce",
                    1,
                    {{0, 0, {"cat"}, 80, 's'}, {0, 0, {"cat"}, 70, 's'}, {0, 0, {"cot"}, 60, 's'}},
                    0,
                    {{0, 1, {"cat", "cot"}}}},
        FormingCase{"OrderedByPosition",
                    5,
                    {{4, 4, {"dog"}, 90, 's'}, {1, 2, {"new", "york"}, 10, 'c'}},
                    0,
                    {{1, 3, {"new york"}}, {4, 5, {"dog"}}}},
        FormingCase{"BlankWordsAddNothing",
                    3,
                    {{0, 2, {"piece", " ", " "}, 1000, 'c'}},
                    0,
                    {{0, 3, {"piece"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Contexts, RecordAroundTheAlternativeGivesASpanAndAWeight) {
  rspeller *rs = init_rspeller();
  rs->compound_freq = rspell_test::classifier_of("cake,piece/_x;40:_x/shop;7:bad\n");
  rspeller_result *r = rspell_test::tokens_result(2);
  d_string *scratch = init_d_string(16);
  add_word_set_rspeller_result(r, "piece", 0, scratch);
  add_word_set_rspeller_result(r, "cake", 1, scratch);
  rspeller_engine *engine = init_rspeller_engine();
  dl_tab *spans = init_dl_tab(4), *freqs = init_dl_tab(4);
  ASSERT_EQ(get_contexts_rspeller(spans, freqs, engine->context_words, "cake", 1, rs, r, engine), 1);
  EXPECT_EQ(get_at_dl_tab(spans, 0), 0);
  EXPECT_EQ(get_at_dl_tab(spans, 1), 1);
  EXPECT_EQ(get_at_dl_tab(freqs, 0), 40);
  EXPECT_STREQ(get_at_d2_strings(engine->context_words, 0, 0), "piece");
  EXPECT_STREQ(get_at_d2_strings(engine->context_words, 0, 1), "cake");
  // The alternative at token 0 fits no record: "_x" would stand before it.
  EXPECT_EQ(get_contexts_rspeller(spans, freqs, engine->context_words, "cake", 0, rs, r, engine), 0);
  const char *words[2] = {"piece", "cake"};
  add_compound_correction_rspeller_result(r, 0, 1, words, 40, 0, 0, 0, scratch);
  EXPECT_EQ(get_at_dl_tab(r->cand_weights, 0), 4000);
  free_dl_tab(spans);
  free_dl_tab(freqs);
  rm_rspeller_engine(engine, 0);
  free_d_string(scratch);
  rm_rspeller_result(r, 0);
  rm_rspeller(rs, 0);
}

TEST(Conversion, QueryResultSpansEndPastTheLastTokenAndListsAreEnded) {
  rspeller_result *r = rspell_test::tokens_result(3);
  strcpy_d_string(r->input_text, "teh new yrok");
  d_string *scratch = init_d_string(16);
  add_simple_correction_rspeller_result(r, 0, "the", 90, 3, 1, 0.1f, 1, scratch);
  add_simple_correction_rspeller_result(r, 0, "tea", 80, 2, 0, 0.2f, 1, scratch);
  const char *words[2] = {"new", "york"};
  add_compound_correction_rspeller_result(r, 1, 2, words, 40, 0, 0, 0, scratch);
  rspeller_engine *engine = init_rspeller_engine();
  map_to_words_rspeller_result(r, engine, 0);
  sort_rspeller_result(r);
  query_speller_result *q = init_query_speller_result();
  to_query_speller_result_rspeller_result(q, r);
  ASSERT_EQ(q->count, 2);
  EXPECT_EQ(get_word_start_query_speller_result(0, q), 0);
  EXPECT_EQ(get_word_end_query_speller_result(0, q), 1);
  EXPECT_EQ(get_word_start_query_speller_result(1, q), 1);
  EXPECT_EQ(get_word_end_query_speller_result(1, q), 3);
  EXPECT_EQ(get_char_start_query_speller_result(1, q), 4);
  EXPECT_EQ(get_char_end_query_speller_result(1, q), 10);
  EXPECT_EQ(get_at_dl_tab(q->suggestion_offsets, 2), 100000001);
  EXPECT_EQ(get_at_dl_tab(q->first_suggestion, 1), 3);
  EXPECT_EQ(get_at_dl_tab(q->suggestion_offsets, 4), 100000001);
  EXPECT_EQ(nth_weight_query_speller_result(0, 1, q), 80);
  EXPECT_EQ(nth_weight_query_speller_result(1, 0, q), 4000);
  EXPECT_FLOAT_EQ(nth_edit_distance_query_speller_result(0, 1, q), 0.2f);
  d_string *out = init_d_string(16);
  ASSERT_EQ(nth_suggestion_query_speller_result(out, 1, 0, q), 1);
  EXPECT_STREQ(get_buff_d_string(out), "new york");
  free_d_string(out);
  rm_query_speller_result(q, 0);
  rm_rspeller_engine(engine, 0);
  free_d_string(scratch);
  rm_rspeller_result(r, 0);
}

}  // namespace
