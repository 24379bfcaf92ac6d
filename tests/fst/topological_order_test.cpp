// Depth-first search, topological order and renumbering on every layout
// kind.
#include "fst/topo_sort_fso.h"

#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"

namespace {

using fst_test::char_fso;
using fst_test::triples_of;

class TopologicalOrder : public ::testing::TestWithParam<fst_test::layout_kind> {
 protected:
  void SetUp() override {
    fst_test::install_ref_layouts();
    rank_ = init_dl_tab(1);
    order_ = init_dl_tab(1);
  }
  void TearDown() override {
    free_dl_tab(rank_);
    free_dl_tab(order_);
    fst_test::uninstall_ref_layouts();
  }
  dl_tab *rank_ = nullptr, *order_ = nullptr;
};

TEST_P(TopologicalOrder, ZeroTwoOne) {
  FSOBJECT *f = char_fso(GetParam(), "0a2 2b1", {1});
  int32_t count = 0;
  EXPECT_EQ(topo_sort_fso(rank_, order_, f, &count, 0), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(get_at_dl_tab(order_, 0), 0);
  EXPECT_EQ(get_at_dl_tab(order_, 1), 2);
  EXPECT_EQ(get_at_dl_tab(order_, 2), 1);
  EXPECT_EQ(get_at_dl_tab(rank_, 2), 1);
  uint8_t acyclic = 9;
  FSOBJECT *r = reorder_topo_sort_fso(nullptr, f, &acyclic);
  EXPECT_EQ(acyclic, 1);
  EXPECT_EQ(triples_of(r), "0a1 1b2");
  EXPECT_NE(r->stateType(r, 2), 0);
  EXPECT_EQ(r->props(r)->acyclic, PROP_TRUE);
  uint32_t from = 9, to = 9;
  EXPECT_EQ(is_topo_order_fso(r, &from, &to), 1);
  EXPECT_EQ(is_topo_order_fso(f, &from, &to), 0);
  EXPECT_EQ(from, 2u);
  EXPECT_EQ(to, 1u);
  rm_fsobject(r);
  rm_fsobject(f);
}

TEST_P(TopologicalOrder, CycleAfterADescentIsFound) {
  FSOBJECT *f = char_fso(GetParam(), "0a1 0b0", {1});
  EXPECT_EQ(is_acyclic_fso(f), 0);
  uint8_t acyclic = 9;
  FSOBJECT *r = reorder_topo_sort_fso(nullptr, f, &acyclic);
  EXPECT_EQ(acyclic, 0);
  EXPECT_EQ(r->props(r)->acyclic, PROP_FALSE);
  rm_fsobject(r);
  rm_fsobject(f);
}

TEST_P(TopologicalOrder, UnreachedStatesWithAndWithoutAllRoots) {
  FSOBJECT *f = char_fso(GetParam(), "0a1 2b1", {1});
  int32_t count = 0;
  topo_sort_fso(rank_, order_, f, &count, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(get_at_dl_tab(rank_, 2), static_cast<int32_t>(FSO_ABSENT));
  topo_sort_fso(rank_, order_, f, &count, 1);
  EXPECT_EQ(count, 3);
  EXPECT_NE(get_at_dl_tab(rank_, 2), static_cast<int32_t>(FSO_ABSENT));
  rm_fsobject(f);
}

TEST_P(TopologicalOrder, SelfLoopAndEmptyObject) {
  FSOBJECT *f = char_fso(GetParam(), "0a1 1b2 2c3 3d3", {3});
  uint32_t from = 0, to = 0;
  EXPECT_EQ(is_topo_order_fso(f, &from, &to), 0);
  EXPECT_EQ(from, 3u);
  EXPECT_EQ(to, 3u);
  rm_fsobject(f);
  FSOBJECT *empty = GetParam().make();
  EXPECT_EQ(is_acyclic_fso(empty), 1);
  int32_t count = 7;
  EXPECT_EQ(depth_first_search_fso(rank_, order_, empty, nullptr, nullptr, nullptr, 0, &count), 1);
  EXPECT_EQ(count, 0);
  rm_fsobject(empty);
}

// Entering and finishing numbers differ by one exactly for states that
// descend nowhere new.
TEST_P(TopologicalOrder, EnteringAndFinishingNumbers) {
  FSOBJECT *f = char_fso(GetParam(), "0a1 0b2 1c2", {2});
  dl_tab *discovery = init_dl_tab(1), *finishing = init_dl_tab(1);
  int32_t count = 0;
  depth_first_search_fso(discovery, finishing, f, nullptr, nullptr, nullptr, 1, &count);
  EXPECT_EQ(count, 3);
  // 0 enters 1, 1 enters 2, 2 finishes 4, 1 finishes 5, 0 finishes 6.
  EXPECT_EQ(get_at_dl_tab(discovery, 0), 1);
  EXPECT_EQ(get_at_dl_tab(discovery, 2), 3);
  EXPECT_EQ(get_at_dl_tab(finishing, 2), 4);
  EXPECT_EQ(get_at_dl_tab(finishing, 0), 6);
  free_dl_tab(discovery);
  free_dl_tab(finishing);
  rm_fsobject(f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TopologicalOrder, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, TopologicalOrder, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);

}  // namespace
