// Path costs on every layout kind: minimum, maximum, best paths (also those
// of the same minimal cost found late), the cost map, path counts, and the
// refusal of a cyclic source.
#include "fst/best_paths_fso.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/npath_fso.h"
#include "fst/prune_fso.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::char_fso;
using fst_test::layout_kind;

namespace {

class BestPaths : public ::testing::TestWithParam<layout_kind> {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
};

std::string words_of(FSOBJECT *fso) {
  FSOBJECT *pruned = prune_fso(fso, 0);
  std::string text = fst_test::text_of([&](FILE *f) { lst_paths_fso(f, pruned); });
  rm_fsobject(pruned);
  return text;
}

// ab, a#b, a#b#c as a tree.
const char *kCompounds = "0a1 1b2 1#3 3b4 4#5 5c6";

TEST_P(BestPaths, MinimumMaximumAndBest) {
  FSOBJECT *fso = char_fso(GetParam(), kCompounds, {2, 4, 6});
  EXPECT_EQ(min_cost_path_fso(fso, '#', 0), 0u);
  EXPECT_EQ(max_cost_path_fso(fso, '#', 0), 2u);
  FSOBJECT *best = best_paths_fso(fso, '#', 0);
  EXPECT_EQ(words_of(best), "ab\n");
  rm_fsobject(best);
  rm_fsobject(fso);
}

// With the bound flag a cost-raising transition met after a final pair of
// cost c + 1 was once left out, losing a best path of the same cost.
TEST_P(BestPaths, LaterPathsOfTheMinimalCostAreKept) {
  FSOBJECT *fso = char_fso(GetParam(), "0#1 0b2 2#3", {1, 3});
  FSOBJECT *best = best_paths_fso(fso, '#', 0);
  EXPECT_EQ(words_of(best), "#\nb#\n");
  rm_fsobject(best);
  rm_fsobject(fso);
}

TEST_P(BestPaths, EveryResultStateHasItsCost) {
  FSOBJECT *fso = char_fso(GetParam(), kCompounds, {2, 4, 6});
  FSOBJECT *result = init_fso_from_fso_model(fso, 1);
  dl_tab *costs = init_dl_tab(10);
  lset *pairs = init_lset(10, 30);
  best_paths_fso_buff(result, fso, '#', 0, costs, pairs);
  ASSERT_EQ(result->nb_states, 5u);  // the bound stops after a#
  std::string seen;
  for (uint32_t s = 0; s < result->nb_states; ++s) seen += std::to_string(get_at_dl_tab(costs, s));
  std::sort(seen.begin(), seen.end());  // the order of pairs follows the layout's
  EXPECT_EQ(seen, "00011");
  free_lset(pairs);
  free_dl_tab(costs);
  rm_fsobject(result);
  rm_fsobject(fso);
}

TEST_P(BestPaths, NothingAcceptedGivesNoMinimum) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1");
  EXPECT_EQ(min_cost_path_fso(fso, '#', 0), FSO_ABSENT);
  rm_fsobject(fso);
}

TEST_P(BestPaths, CyclicSourceIsRefused) {
  RecordingHooks hooks;
  FSOBJECT *fso = char_fso(GetParam(), "0#0 0a1", {1});
  EXPECT_EQ(best_paths_fso(fso, '#', 0), nullptr);
  EXPECT_EQ(min_cost_path_fso(fso, '#', 0), FSO_ABSENT);
  EXPECT_TRUE(hooks.saw("The object has a cycle: path costs need an acyclic object.\n"));
  rm_fsobject(fso);
}

TEST_P(BestPaths, PathCounts) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1 0b1 1c2 2x3", {1, 3});
  uint32_t counts[4];
  pthnb_fsobject(counts, fso);
  EXPECT_EQ(counts[0], 4u);
  EXPECT_EQ(counts[1], 2u);
  EXPECT_EQ(counts[2], 1u);
  EXPECT_EQ(counts[3], 1u);
  rm_fsobject(fso);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BestPaths, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, BestPaths, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);

}  // namespace
