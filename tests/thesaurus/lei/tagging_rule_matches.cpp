// The tagging-rule match table: a match is kept once per key (rule, item of
// its first element) until the table is reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thesaurus/lei/rule_matches_lei.h"

namespace {

struct Found {
  uint32_t rule;
  std::vector<uint32_t> items;
};
struct KeyCase {
  const char *name;
  std::vector<std::vector<Found>> passes;  // a clear between passes
  std::vector<uint32_t> kept;              // matches kept per pass
  bool reset_between = false;
};

class MatchKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MatchKeys, KeepAMatchOncePerKey) {
  rule_matches_lei *m = init_rule_matches_lei();
  std::vector<uint32_t> kept;
  for (const auto &pass : GetParam().passes) {
    if (GetParam().reset_between) reset_rule_matches_lei(m);
    clear_rule_matches_lei(m);
    for (const Found &f : pass) {
      const uint32_t n = add_match_rule_matches_lei(m, f.rule, static_cast<uint32_t>(f.items.size()));
      // Items arrive from the last element to the first, as the search
      // climbs back to its root.
      for (uint32_t k = static_cast<uint32_t>(f.items.size()); k-- > 0;) set_item_rule_matches_lei(m, n, k, f.items[k]);
      disable_if_already_matched_rule_matches_lei(m);
    }
    kept.push_back(m->nb_matches);
  }
  EXPECT_EQ(kept, GetParam().kept);
  rm_rule_matches_lei(m, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MatchKeys,
    ::testing::Values(
        KeyCase{"SameRuleSameFirstItemKeepsTheFirstFound", {{{0, {1, 2}}, {0, {1, 3}}}}, {1}},
        KeyCase{"OtherRuleSameItemIsKept", {{{0, {1}}, {1, {1}}}}, {2}},
        KeyCase{"SameRuleOtherFirstItemIsKept", {{{0, {1, 5}}, {0, {2, 5}}}}, {2}},
        KeyCase{"ALaterPassDropsWhatWasApplied", {{{0, {1}}}, {{0, {1}}, {0, {4}}}}, {1, 1}},
        KeyCase{"AResetForgetsTheAppliedKeys", {{{0, {1}}}, {{0, {1}}}}, {1, 1}, true}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(MatchTable, ReadersAnswerForMatchesThatExistOnly) {
  rule_matches_lei *m = init_rule_matches_lei();
  const uint32_t n = add_match_rule_matches_lei(m, 3, 2);
  set_item_rule_matches_lei(m, n, 0, 7);
  set_item_rule_matches_lei(m, n, 1, 100000000);
  uint32_t count = 0, rule = 0;
  ASSERT_EQ(get_info_rule_matches_lei(&count, &rule, n, m), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rule, 3u);
  EXPECT_EQ(get_item_match_rule_matches_lei(n, 0, m), 7u);
  EXPECT_EQ(get_item_match_rule_matches_lei(n, 1, m), 100000000u);
  EXPECT_EQ(get_item_match_rule_matches_lei(n, 2, m), 100000000u);
  EXPECT_EQ(get_info_rule_matches_lei(&count, &rule, 1, m), 0);
  EXPECT_EQ(get_item_match_rule_matches_lei(1, 0, m), 100000000u);
  rm_rule_matches_lei(m, 0);
}

}  // namespace
