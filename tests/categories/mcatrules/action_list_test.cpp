// The per-thread engine and its action list: the repositories the engine
// needs, and how term matches land in rule slots and rule groups.
#include <gtest/gtest.h>

#include <vector>

#include "categories/mcatrules/hand_rule_set.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "grammar/parse_repository/parse_repository.h"
#include "readers/nxml.h"
#include "support/recording_hook.h"

namespace {

const char kNoRepositories[] = "Call init_mcat() before initializing engine\n";

TEST(Engine, MadeBeforeTheRepositoriesIsReportedAndStillBuilt) {
  ASSERT_EQ(get_parse_repository(), nullptr);
  RecordingHooks hooks;
  mcat_engine *e = init_mcat_engine();
  EXPECT_TRUE(hooks.saw(kNoRepositories));
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->actions, nullptr);
  rm_mcat_engine(e, 0);
}

TEST(Engine, InitAndFreeNestOverBothRepositories) {
  RecordingHooks hooks;
  init_mcat();
  init_mcat();
  free_mcat();
  EXPECT_NE(get_parse_repository(), nullptr);
  EXPECT_NE(get_nxml_repository(), nullptr);
  mcat_engine *e = init_mcat_engine();
  EXPECT_FALSE(hooks.saw(kNoRepositories));
  rm_mcat_engine(e, 0);
  free_mcat();
  EXPECT_EQ(get_parse_repository(), nullptr);
  EXPECT_EQ(get_nxml_repository(), nullptr);
}

struct ActionList : ::testing::Test {
  // Terms 0, 1 belong to rule 0; 2 to rule 1; 3 to rule 2; 4 to rule 3.
  HandRuleSet set{{0, 0, 1, 2, 3}, 4};
  mcat_internal *list = init_mcat_internal();
  mcatrules_context *context = init_mcatrules_context();
  ~ActionList() override {
    rm_mcat_internal(list, 0);
    rm_mcatrules_context(context, 0);
  }
  void add(int32_t term, const std::vector<std::vector<int32_t>> &records) {
    std::vector<int32_t> flat;
    for (const auto &r : records) flat.insert(flat.end(), r.begin(), r.end());
    ASSERT_EQ(add_action_mcat_internal(list, term, static_cast<int32_t>(records.size()),
                                       flat.data(), context, set.rules, nullptr),
              1);
  }
  std::vector<int32_t> records_of(int32_t rule) {
    int32_t slot = get_slot_mcat_internal(list, rule);
    if (slot < 0) return {};
    const int32_t *r = list->slot_records[slot];
    return {r, r + list->slot_record_counts[slot] * MCAT_RECORD_SIZE};
  }
};

TEST_F(ActionList, TermsOfOneRuleShareASlotInDeliveryOrder) {
  // The source's cell 0 is replaced by the term.
  std::vector<int32_t> a = record(99, 4, 5, 1, 1, 0), b = record(99, 1, 1, 0, 0, 0);
  add(1, {a});
  add(2, {record(2, 7, 7)});
  add(0, {b});
  EXPECT_EQ(list->rule_count, 2);
  EXPECT_EQ(get_slot_mcat_internal(list, 0), 0);
  EXPECT_EQ(get_slot_mcat_internal(list, 1), 1);
  a[0] = 1;
  b[0] = 0;
  std::vector<int32_t> expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(records_of(0), expected);
}

TEST_F(ActionList, CountZeroAddsOnePlaceholder) {
  ASSERT_EQ(add_action_mcat_internal(list, 3, 0, nullptr, context, set.rules, nullptr), 1);
  EXPECT_EQ(records_of(2), (std::vector<int32_t>{3, 0, 0, 0, 0, 0, 0, 0, 100000000}));
}

TEST_F(ActionList, ActiveRulesFilterAndDisabledTermsAreSkipped) {
  add_active_rule_mcatrules_context(context, 1, 0);
  add_active_rule_mcatrules_context(context, 3, 0);
  add(3, {record(3, 1, 1)});  // rule 2: not active
  add(2, {record(2, 1, 1)});
  set.rules->term_enabled[4] = 0;
  add(4, {record(4, 1, 1)});
  EXPECT_EQ(list->rule_count, 1);
  EXPECT_EQ(get_slot_mcat_internal(list, 2), -1);
  EXPECT_EQ(get_slot_mcat_internal(list, 3), -1);
  EXPECT_EQ(get_slot_mcat_internal(list, 1), 0);
}

TEST_F(ActionList, SlotsAreListedUnderTheirRuleGroup) {
  set.levels({2, 0, 2, 1}, 3);
  add(4, {record(4, 1, 1)});  // rule 3, group 1
  add(0, {record(0, 1, 1)});  // rule 0, group 2
  add(2, {record(2, 1, 1)});  // rule 1, group 0
  add(3, {record(3, 1, 1)});  // rule 2, group 2
  ASSERT_GE(list->group_count, 3u);
  EXPECT_EQ(list->group_sizes[0], 1);
  EXPECT_EQ(list->group_sizes[1], 1);
  ASSERT_EQ(list->group_sizes[2], 2);
  EXPECT_EQ(list->group_slots[2][0], get_slot_mcat_internal(list, 0));
  EXPECT_EQ(list->group_slots[2][1], get_slot_mcat_internal(list, 2));
  clear_mcat_internal(list, set.rules);
  EXPECT_EQ(list->rule_count, 0);
  EXPECT_EQ(list->group_sizes[2], 0);
  EXPECT_EQ(get_slot_mcat_internal(list, 0), -1);
  add(3, {record(3, 1, 1)});
  EXPECT_EQ(records_of(2).size(), static_cast<size_t>(MCAT_RECORD_SIZE));
}

TEST_F(ActionList, ManyRulesAndRecordsGrowTheTables) {
  HandRuleSet wide(std::vector<int32_t>(3000), 3000);
  for (int32_t t = 0; t < 3000; ++t) wide.rules->term_rules[t] = t;
  for (int32_t t = 0; t < 3000; ++t) {
    std::vector<int32_t> r = record(t, t, t);
    ASSERT_EQ(add_action_mcat_internal(list, t, 1, r.data(), context, wide.rules, nullptr), 1);
  }
  std::vector<int32_t> many;
  for (int32_t k = 0; k < 500; ++k) {
    std::vector<int32_t> r = record(0, k, k);
    many.insert(many.end(), r.begin(), r.end());
  }
  ASSERT_EQ(add_action_mcat_internal(list, 0, 500, many.data(), context, wide.rules, nullptr), 1);
  EXPECT_EQ(list->rule_count, 3000);
  EXPECT_EQ(list->slot_record_counts[0], 501u);
  EXPECT_EQ(list->slot_records[2999][1], 2999);
}

}  // namespace
