// Ranked spelling of short texts with a small speller: joins, contexts,
// variants, predefined corrections, the minimum length, the blacklist, the
// two modes, and the edit distance between two words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rspeller_fixtures.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/thread_speller.h"

namespace {

// Only the cheapest suggestions: the fixture's phase keeps a wide window.
speller *one_edit_speller(const std::vector<std::string> &words) {
  return rspell_test::edit_speller(words, 0.05f);
}

using rspell_test::Output;
using rspell_test::outputs;

struct Resources {
  std::vector<std::string> words = {"cat", "cot", "cake", "piece", "something", "colour"};
  std::string predefined, variations, compound_freq, blacklist, simple_freq;
};

struct SpellCase {
  const char *name;
  Resources setup;
  const char *text;
  int32_t suggest, merges, min_length;
  std::vector<Output> expected;
  int32_t first_weight;  // of the first word's first suggestion; -1 when not checked
};

class RankedSpelling : public ::testing::TestWithParam<SpellCase> {};

TEST_P(RankedSpelling, OutputWords) {
  const Resources &s = GetParam().setup;
  rspeller *rs = init_rspeller();
  rs->speller = init_thread_speller(one_edit_speller(s.words), nullptr);
  if (!s.predefined.empty()) rs->speller->predefined = rspell_test::classifier_of(s.predefined);
  if (!s.variations.empty()) rs->variations = rspell_test::classifier_of(s.variations);
  if (!s.compound_freq.empty()) rs->compound_freq = rspell_test::classifier_of(s.compound_freq);
  if (!s.simple_freq.empty()) rs->simple_freq = rspell_test::classifier_of(s.simple_freq);
  if (!s.blacklist.empty()) {
    rs->blacklisted_sugg = rspell_test::classifier_of(s.blacklist, 1);
    rs->has_blacklist = 1;
  }
  rspeller_context *context = init_rspeller_context();
  context->enable_merges = GetParam().merges;
  context->min_char_spell_word = GetParam().min_length;
  rspeller_engine *engine = init_rspeller_engine();
  rspeller_result *result = init_rspeller_result();
  // Twice: a reused result gives the same answer.
  for (int round = 0; round < 2; round++) {
    spell_string_rspeller_impl(result, GetParam().text, rs, context, engine, GetParam().suggest);
    EXPECT_EQ(outputs(result), GetParam().expected) << "round " << round;
    if (GetParam().first_weight >= 0 && get_nb_incorrect_rspeller_result(result) > 0) {
      EXPECT_EQ(nth_weight_rspeller_result(0, 0, result), GetParam().first_weight);
    }
  }
  rm_rspeller_result(result, 0);
  rm_rspeller_engine(engine, 0);
  rm_rspeller_context(context, 0);
  rm_rspeller(rs, 0);
}

Resources with_compound_freq() {
  Resources s;
  s.compound_freq = "cake,piece/_x;40\n";
  return s;
}
Resources with_variations() {
  Resources s;
  s.variations = "colour,color\n";
  return s;
}
Resources with_predefined() {
  Resources s;
  s.predefined = "teh,the:tea\n";
  return s;
}
Resources with_blacklist() {
  Resources s;
  s.blacklist = "cot,x\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RankedSpelling,
    ::testing::Values(
        SpellCase{"CorrectTextHasNoWord", {}, "piece cake", 0, 0, 0, {}, -1},
        SpellCase{"OneEditWeightedByCost", {}, "piecr", 0, 0, 0, {{0, 1, {"piece"}}}, 70},
        SpellCase{"JoinOfTwoMisspelledHalvesWins",
                  {},
                  "somet hing",
                  0,
                  1,
                  0,
                  {{0, 2, {"something"}}},
                  50000},
        SpellCase{"ContextAroundASuggestion",
                  with_compound_freq(),
                  "piece cakr",
                  0,
                  0,
                  0,
                  {{0, 2, {"piece cake"}}},
                  4000},
        SpellCase{"VariantsAreNeverOutput", with_variations(), "colour", 0, 0, 0, {}, -1},
        SpellCase{"PredefinedBelowTheMinimumLength",
                  with_predefined(),
                  "teh cst",
                  0,
                  0,
                  3,
                  {{0, 1, {"the", "tea"}}},
                  999},
        SpellCase{"BlacklistedSuggestionIsDropped",
                  with_blacklist(),
                  "cxt",
                  0,
                  0,
                  0,
                  {{0, 1, {"cat"}}},
                  70},
        SpellCase{"SuggestModeCorrectsCorrectWords", {}, "cot", 1, 0, 0, {{0, 1, {"cot"}}},
                  100}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RankedSpelling, MisspelledWordWithoutSuggestionIsListed) {
  rspeller *rs = init_rspeller();
  rs->speller = init_thread_speller(one_edit_speller({"cat"}), nullptr);
  rspeller_context *context = init_rspeller_context();
  rspeller_engine *engine = init_rspeller_engine();
  rspeller_result *result = init_rspeller_result();
  spell_string_rspeller(result, "cat zzzzzzzzzzzzzzzzzzzz", rs, context, engine);
  EXPECT_EQ(get_nb_incorrect_rspeller_result(result), 0);
  ASSERT_EQ(result->nb_nosugg, 1);
  EXPECT_EQ(get_at_dl_tab(result->nosugg_byte_spans, 0), 4);
  EXPECT_EQ(get_at_dl_tab(result->nosugg_byte_spans, 1), 23);
  EXPECT_EQ(get_at_dl_tab(result->nosugg_token_spans, 0), 1);
  EXPECT_EQ(get_at_dl_tab(result->nosugg_token_spans, 1), 2);
  rm_rspeller_result(result, 0);
  rm_rspeller_engine(engine, 0);
  rm_rspeller_context(context, 0);
  rm_rspeller(rs, 0);
}

struct DistanceCase {
  const char *name;
  const char *a, *b;
  float cost;
};

class EditDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(EditDistance, UnderTheSpellersPhases) {
  rspeller *rs = init_rspeller();
  rs->speller = init_thread_speller(rspell_test::edit_speller({"cat"}), nullptr);
  rspeller_engine *engine = init_rspeller_engine();
  ::testing::internal::CaptureStderr();
  const float cost = get_edit_distance_rspeller(GetParam().a, GetParam().b, rs, nullptr, engine);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // no progress lines
  EXPECT_NEAR(cost, GetParam().cost, 1e-5);
  rm_rspeller_engine(engine, 0);
  rm_rspeller(rs, 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EditDistance,
                         ::testing::Values(DistanceCase{"ItselfCostsTheIdentity", "cot", "cot", 0.0001f},
                                           DistanceCase{"OneReplacement", "cat", "cot", 0.3f},
                                           DistanceCase{"TwoEdits", "cat", "colt", 0.6f},
                                           DistanceCase{"NoPath", "cat", "zzzzzzzzzzzzzzzzzzzz", -1.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EditDistance, WithoutSpellerIsZero) {
  rspeller *rs = init_rspeller();
  rspeller_engine *engine = init_rspeller_engine();
  EXPECT_FLOAT_EQ(get_edit_distance_rspeller("a", "b", rs, nullptr, engine), 0.0f);
  rm_rspeller_engine(engine, 0);
  rm_rspeller(rs, 0);
}

}  // namespace
