// Match positions without rule evaluation: which field is matched, which
// term of a matched action set is entered, the per-rule entry lists; and
// the concept information record.
#include "categories/mcatrules/matchpos.h"

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "matching_fixture.h"

namespace {

class OldMatchPositions : public RuleSetMatching {
 protected:
  std::vector<int32_t> entries_of(uint32_t rule) const {
    std::vector<int32_t> out;
    for (int32_t j = 0; j < get_nb_matches_in_rule_mcatrules_result(result, rule); ++j)
      out.push_back(get_mcat_rows(&result->rule_chars, rule, static_cast<uint32_t>(j)));
    return out;
  }
};

TEST_F(OldMatchPositions, EveryTermMatchOfTheRuleIsAnEntry) {
  build("0:(OR,\"fox\",\"dog\")\n\n1:(OR,\"cat\")\n");
  add_active_rule_mcatrules_context(context, 0, 0);
  EXPECT_EQ(matchpos_mcatrules_old(result, "fox cat dog fox", rules, context, engine), 3u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{0, 2, 8, 10, 12, 14}));
  EXPECT_EQ(entries_of(0), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(entries_of(1), (std::vector<int32_t>{}));
}

TEST_F(OldMatchPositions, OnlyTheFirstActiveTermOfASetCounts) {
  // "fox" stands for a term of each rule; only rule 1 is active.
  build("0:(OR,\"fox\")\n\n1:(OR,\"fox\",\"hen\")\n");
  add_active_rule_mcatrules_context(context, 1, 0);
  EXPECT_EQ(matchpos_mcatrules_old(result, "a fox", rules, context, engine), 1u);
  EXPECT_EQ(entries_of(1), (std::vector<int32_t>{0}));
  EXPECT_EQ(entries_of(0), (std::vector<int32_t>{}));
}

TEST_F(OldMatchPositions, ANewCallStartsTheListsAfresh) {
  build("0:(OR,\"fox\")\n");
  EXPECT_EQ(matchpos_mcatrules_old(result, "fox fox", rules, context, engine), 2u);
  EXPECT_EQ(matchpos_mcatrules_old(result, "the fox", rules, context, engine), 1u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{4, 6}));
  EXPECT_EQ(entries_of(0), (std::vector<int32_t>{0}));
}

// ------------------------------------------------------------ through rules

using MatchPositions = RuleSetMatching;

TEST_F(MatchPositions, OneSpanPerPlaceWhateverTheRulesThatMatchIt) {
  build("0:(OR,\"fox\")\n1:(AND,\"fox\",\"dog\")\n");
  EXPECT_EQ(matchpos_mcatrules(result, "fox dog", rules, context, engine, nullptr, nullptr), 2u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_EQ(context->match_positions, 1);
  EXPECT_EQ(get_nb_rules_mcat_result(result), 2u);
}

TEST_F(MatchPositions, EveryCallTriesXmlFirst) {
  build("0:(OR,_title:\"owl\")\n");
  const char *xml = "<doc><title>owl</title><body>owl</body></doc>";
  // As XML only the title's owl counts; as plain text both do.
  EXPECT_EQ(matchpos_mcatrules(result, xml, rules, context, engine, nullptr, nullptr), 1u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{12, 14}));
  EXPECT_EQ(matchpos_mcatrules(result, "an owl", rules, context, engine, nullptr, nullptr), 1u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(matchpos_mcatrules(result, xml, rules, context, engine, nullptr, nullptr), 1u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{12, 14}));
  EXPECT_EQ(matchpos_mcatrules_ignore_mcat(result, "<a>owl", rules, context, engine, nullptr,
                                           nullptr),
            1u);
}

TEST_F(MatchPositions, AnEngineMadeWithoutRepositoriesReadsXmlAsText) {
  build("0:(OR,_title:\"owl\")\n");
  free_mcat();
  mcat_engine *early = nullptr;
  {
    RecordingHooks hooks;
    early = init_mcat_engine();
    EXPECT_TRUE(hooks.saw("Call init_mcat() before initializing engine\n"));
  }
  init_mcat();
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(matchpos_mcatrules(result, "<doc><title>owl</title><body>owl</body></doc>", rules,
                               context, early, nullptr, nullptr),
            2u);
  rm_mcat_engine(early, 0);
}

TEST_F(MatchPositions, RelatedRulesAddNoSpansOfTheirOwn) {
  build("0:(OR,\"fox\")\n1:(AND,_tmac:\"@0\",\"dog\")\n2:(OR,\"owl\")\n");
  add_active_rule_mcatrules_context(context, 1, 0);
  // Rule 0 becomes active as secondary: its match reaches rule 1 only.
  EXPECT_EQ(matchpos_mcatrules(result, "owl fox dog", rules, context, engine, nullptr, nullptr),
            2u);
  EXPECT_EQ(spans(), (std::vector<int32_t>{4, 6, 8, 10}));
  EXPECT_EQ(is_secondary_rule_mcatrules_context(0, context), 1);
}

TEST(ConceptInfo, ClearingKeepsTheNextNumber) {
  mcat_concept_info *info = init_mcat_concept_info(nullptr, 7);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->next_number, 7);
  EXPECT_EQ(info->count, 0);
  info->count = 3;
  info->next_number = 10;
  clear_mcat_concept_info(info);
  EXPECT_EQ(info->count, 0);
  EXPECT_EQ(info->next_number, 10);
  rm_mcat_concept_info(info, 1);  // not the owner: nothing happens
  EXPECT_EQ(info->next_number, 10);
  rm_mcat_concept_info(info, 0);
}

}  // namespace
