// Double table: growth rules, zero cells, lending the cells.

#include <gtest/gtest.h>

#include "foundation/dd_tab.h"
#include "foundation/plmr.h"

namespace {

TEST(DdTabGrowth, SetBeyondSizeGrowsAndZeroFills) {
  dd_tab *t = init_dd_tab(2);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(set_at_dd_tab(t, 5, 1.5), nullptr);
  EXPECT_EQ(t->size, 6u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(get_at_dd_tab(t, i), 0.0) << i;
  EXPECT_EQ(get_at_dd_tab(t, 5), 1.5);
  EXPECT_EQ(get_at_dd_tab(t, 6), 0.0);
  EXPECT_EQ(t->size, 6u);
  ASSERT_NE(set_at_dd_tab(t, 7, 2.0), nullptr);
  EXPECT_EQ(t->size, 12u);  // max(2S, i + 1)
  EXPECT_EQ(get_at_dd_tab(t, 5), 1.5);
  free_dd_tab(t);
}

TEST(DdTabGrowth, SizingRules) {
  struct Case {
    const char *what;
    int (*op)(dd_tab *, uint32_t);
    uint32_t n;
    uint32_t size_after;
  };
  const Case cases[] = {
      {"adapt", dd_tab_adapt_size, 11, 1011}, {"adapt no need", dd_tab_adapt_size, 10, 10},
      {"adjust", dd_tab_adjust_size, 11, 11}, {"adjust alias", adjust_size_dd_tab, 40, 40},
      {"inc", dd_tab_inc_size, 5, 15},        {"inc by 0", dd_tab_inc_size, 0, 10},
  };
  for (const Case &c : cases) {
    dd_tab *t = init_dd_tab(10);
    set_at_dd_tab(t, 9, 3.0);
    EXPECT_EQ(c.op(t, c.n), 1) << c.what;
    EXPECT_EQ(t->size, c.size_after) << c.what;
    EXPECT_EQ(get_at_dd_tab(t, 9), 3.0) << c.what;
    EXPECT_EQ(get_at_dd_tab(t, t->size - 1), t->size == 10 ? 3.0 : 0.0) << c.what;
    free_dd_tab(t);
  }
}

TEST(DdTabGrowth, WrappingRequestsAreRefused) {
  dd_tab *t = init_dd_tab(10);
  EXPECT_EQ(dd_tab_adapt_size(t, UINT32_MAX - 10), 0);
  EXPECT_EQ(dd_tab_inc_size(t, UINT32_MAX), 0);
  EXPECT_EQ(t->size, 10u);
  free_dd_tab(t);
}

TEST(DdTabGrowth, LentCellsStopStores) {
  dd_tab *t = init_dd_tab(4);
  set_at_dd_tab(t, 0, 7.0);
  double *cells = get_buff_dd_tab(t);
  EXPECT_EQ(cells[0], 7.0);
  EXPECT_EQ(set_at_dd_tab(t, 0, 9.0), nullptr);
  EXPECT_EQ(get_at_dd_tab(t, 0), 7.0);
  EXPECT_EQ(dd_tab_adjust_size(t, 100), 0);
  EXPECT_EQ(t->cells, cells);
  release_buff_dd_tab(t);
  EXPECT_NE(set_at_dd_tab(t, 0, 9.0), nullptr);
  EXPECT_EQ(get_at_dd_tab(t, 0), 9.0);
  free_dd_tab(t);
}

TEST(DdTabGrowth, RegionTableGrowsInItsRegion) {
  plmr *region = init_plmr(4096);
  dd_tab *t = init_dd_tab_with_plmr(1, region);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->region, region);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_NE(set_at_dd_tab(t, i, i * 0.5), nullptr);
  for (uint32_t i = 0; i < 300; ++i) EXPECT_EQ(get_at_dd_tab(t, i), i * 0.5);
  free_dd_tab(t);  // leaves a region table alone
  free_plmr(region);
}

}  // namespace
