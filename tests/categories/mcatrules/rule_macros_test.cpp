// Rules used as terms of other rules: evaluation levels, cycles and
// references to no rule, the action sets of used rules, the reference pool
// and the positional flags that follow the references.
#include "categories/mcatrules/rule_macros.h"

#include "categories/mcatrules/mcatrules.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"

namespace {

using Refs = std::vector<std::pair<int32_t, int32_t>>;

mcat_rule_macros *macros_of(const Refs &refs) {
  mcat_rule_macros *m = init_mcat_rule_macros();
  for (const auto &[u, t] : refs) add_mcat_rule_macros(m, u, t);
  return m;
}

struct LevelCase {
  const char *name;
  uint32_t n;
  Refs refs;
  std::vector<int32_t> levels;
  uint32_t count;
};

class MacroLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(MacroLevels, Levels) {
  const LevelCase &c = GetParam();
  mcat_rule_macros *m = macros_of(c.refs);
  dl_tab *levels = init_dl_tab(4);
  EXPECT_EQ(compute_levels_mcat_rule_macros(levels, c.n, m), c.count);
  std::vector<int32_t> got;
  for (uint32_t r = 0; r < c.n; ++r) got.push_back(get_at_dl_tab(levels, r));
  EXPECT_EQ(got, c.levels);
  free_dl_tab(levels);
  rm_mcat_rule_macros(m, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacroLevels,
    testing::Values(LevelCase{"no_references", 3, {}, {0, 0, 0}, 1},
                    LevelCase{"two_levels", 4, {{2, 0}, {3, 2}, {3, 1}}, {0, 0, 1, 2}, 3},
                    LevelCase{"later_rule", 3, {{0, 2}}, {1, 0, 0}, 2},
                    LevelCase{"chain_resolved_in_passes", 4,
                              {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}, {3, 2, 1, 0}, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MacroLevelsRefused, CycleAndMissingRule) {
  RecordingHooks hooks;
  dl_tab *levels = init_dl_tab(4);
  mcat_rule_macros *cycle = macros_of({{0, 1}, {1, 0}});
  EXPECT_EQ(compute_levels_mcat_rule_macros(levels, 2, cycle), 100000000u);
  EXPECT_TRUE(hooks.saw("Cyclic rules: 2 rules pair(s) involved in cycles\n"));
  mcat_rule_macros *missing = macros_of({{1, 7}});
  EXPECT_EQ(compute_levels_mcat_rule_macros(levels, 2, missing), 100000000u);
  EXPECT_TRUE(hooks.saw("Rule 1 refers to rule 7, which does not exist\n"));
  free_dl_tab(levels);
  rm_mcat_rule_macros(cycle, 0);
  rm_mcat_rule_macros(missing, 0);
}

class MacroSets : public ScratchTest {};

TEST_F(MacroSets, OneSetPerUsedRule) {
  uint32_t count = 3, pool_size = 6;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4), *sets = init_dl_tab(4);
  EXPECT_EQ(build_macros_mcatrules(file("tmac", "0,4\n2,9\n0,5\n").c_str(), &count, starts,
                                   &pool_size, pool, sets, 4),
            1);
  EXPECT_EQ(get_at_dl_tab(sets, 0), 3);
  EXPECT_EQ(get_at_dl_tab(sets, 1), 100000000);
  EXPECT_EQ(get_at_dl_tab(sets, 2), 4);
  EXPECT_EQ(get_at_dl_tab(sets, 3), 100000000);
  EXPECT_EQ(get_at_dl_tab(pool, 6), 4);
  EXPECT_EQ(get_at_dl_tab(pool, 7), 5);
  free_dl_tab(starts);
  free_dl_tab(pool);
  free_dl_tab(sets);
}

TEST(MacroPositions, FlagsFollowTheReferences) {
  mcatrules *r = init_mcatrules();
  r->rule_count = 7;
  r->rule_positional = static_cast<unsigned char *>(kx_alloc0(7));
  r->rule_positional[5] = 1;
  mcat_rule_macros *m = macros_of({{3, 1}, {5, 3}, {6, 5}});
  cp_rules_in_rules_mcatrules(r, 7, m);
  EXPECT_EQ(std::vector<int32_t>(r->ref_pool, r->ref_pool + r->ref_pool_size),
            (std::vector<int32_t>{100000001, 100000001, 100000001, 1, 100000001, 100000001, 3,
                                  100000001, 5, 100000001}));
  compute_need_matches_mcatrules_macros(r, m);
  EXPECT_EQ(std::vector<int>(r->rule_positional, r->rule_positional + 7),
            (std::vector<int>{0, 1, 0, 1, 0, 1, 0}));
  rm_mcat_rule_macros(m, 0);
  rm_mcatrules(r, 0);
}

}  // namespace
