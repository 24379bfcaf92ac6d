// How the five tables grow: the size each operation grows to, the zeroing of
// new cells, lending the cells, and stores that cannot grow the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

// Sizes after growth. Each case builds a table of `start` cells, applies one
// operation with `arg` and answers the new size (or count).
struct GrowthCase {
  const char *name;
  uint32_t start;
  uint32_t arg;
  uint32_t expected;
  std::function<uint32_t(uint32_t, uint32_t)> run;
};

uint32_t dl(uint32_t start, const std::function<void(dl_tab *)> &op) {
  dl_tab *t = init_dl_tab(start);
  op(t);
  uint32_t size = t->size;
  free_dl_tab(t);
  return size;
}
uint32_t dp(uint32_t start, const std::function<void(dp_tab *)> &op) {
  dp_tab *t = init_dp_tab(start);
  op(t);
  uint32_t size = t->size;
  free_dp_tab(t);
  return size;
}
uint32_t df(uint32_t start, const std::function<void(df_tab *)> &op) {
  df_tab *t = init_df_tab(start);
  op(t);
  uint32_t size = t->size;
  free_df_tab(t);
  return size;
}
uint32_t dt(uint32_t start, const std::function<void(d_tab *)> &op) {
  d_tab *t = init_d_tab(12, start);
  op(t);
  uint32_t count = t->count;
  EXPECT_EQ(t->byte_size, count * 12);
  free_d_tab(t);
  return count;
}

int g_cell;
const int32_t kList11[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, KX_END_OF_LIST};

std::vector<GrowthCase> growth_cases() {
  return {
      // Setters: max(2S, i + 1).
      {"set_at_dl_tab from empty", 0, 0, 1,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { set_at_dl_tab(t, a, 7); }); }},
      {"set_at_dl_tab doubles", 10, 10, 20,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { set_at_dl_tab(t, a, 7); }); }},
      {"set_at_dl_tab far index", 10, 25, 26,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { set_at_dl_tab(t, a, 7); }); }},
      {"set_at_dl_tab in range", 10, 9, 10,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { set_at_dl_tab(t, a, 7); }); }},
      {"call_set_at_dp_tab doubles", 10, 10, 20,
       [](uint32_t s, uint32_t a) {
         return dp(s, [&](dp_tab *t) { call_set_at_dp_tab(t, a, &g_cell); });
       }},
      {"set_at_dp_tab far index", 10, 25, 26,
       [](uint32_t s, uint32_t a) { return dp(s, [&](dp_tab *t) { set_at_dp_tab(t, a, &g_cell); }); }},
      {"set_at_df_tab doubles", 10, 10, 20,
       [](uint32_t s, uint32_t a) { return df(s, [&](df_tab *t) { set_at_df_tab(t, a, 1.5f); }); }},
      {"set_at_df_tab far index", 10, 25, 26,
       [](uint32_t s, uint32_t a) { return df(s, [&](df_tab *t) { set_at_df_tab(t, a, 1.5f); }); }},
      {"set_at_d_tab doubles", 10, 10, 20,
       [](uint32_t s, uint32_t a) {
         char e[12] = {};
         return dt(s, [&](d_tab *t) { set_at_d_tab(t, a, e); });
       }},
      {"call_set_at_d_tab far index", 10, 25, 26,
       [](uint32_t s, uint32_t a) {
         char e[12] = {};
         return dt(s, [&](d_tab *t) { call_set_at_d_tab(t, a, e); });
       }},
      // adapt: max(2S, n) for dl_tab, n + 1000 for the others.
      {"dl_tab_adapt_size doubles", 10, 11, 20,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_adapt_size(t, a); }); }},
      {"dl_tab_adapt_size beyond double", 10, 25, 25,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_adapt_size(t, a); }); }},
      {"dl_tab_adapt_size large enough", 10, 10, 10,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_adapt_size(t, a); }); }},
      {"dp_tab_adapt_size", 10, 11, 1011,
       [](uint32_t s, uint32_t a) { return dp(s, [&](dp_tab *t) { dp_tab_adapt_size(t, a); }); }},
      {"df_tab_adapt_size", 10, 11, 1011,
       [](uint32_t s, uint32_t a) { return df(s, [&](df_tab *t) { df_tab_adapt_size(t, a); }); }},
      {"d_tab_adapt_size", 10, 11, 1011,
       [](uint32_t s, uint32_t a) { return dt(s, [&](d_tab *t) { d_tab_adapt_size(t, a); }); }},
      {"dp_tab_adapt_size large enough", 10, 9, 10,
       [](uint32_t s, uint32_t a) { return dp(s, [&](dp_tab *t) { dp_tab_adapt_size(t, a); }); }},
      // adjust: max(floor(1.3 S), n) for dl_tab, exactly n for the others.
      {"dl_tab_adjust_size by 30%", 10, 11, 13,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_adjust_size(t, a); }); }},
      {"dl_tab_adjust_size to n", 10, 20, 20,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_adjust_size(t, a); }); }},
      {"adjust_size_dl_tab by 30%", 10, 11, 13,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { adjust_size_dl_tab(t, a); }); }},
      {"dl_tab_adjust_size truncates 1.3 S", 7, 8, 9,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_adjust_size(t, a); }); }},
      {"dp_tab_adjust_size", 10, 11, 11,
       [](uint32_t s, uint32_t a) { return dp(s, [&](dp_tab *t) { dp_tab_adjust_size(t, a); }); }},
      {"adjust_size_dp_tab", 10, 11, 11,
       [](uint32_t s, uint32_t a) { return dp(s, [&](dp_tab *t) { adjust_size_dp_tab(t, a); }); }},
      {"df_tab_adjust_size", 10, 11, 11,
       [](uint32_t s, uint32_t a) { return df(s, [&](df_tab *t) { df_tab_adjust_size(t, a); }); }},
      {"adjust_size_df_tab", 10, 11, 11,
       [](uint32_t s, uint32_t a) { return df(s, [&](df_tab *t) { adjust_size_df_tab(t, a); }); }},
      {"d_tab_adjust_size", 10, 11, 11,
       [](uint32_t s, uint32_t a) { return dt(s, [&](d_tab *t) { d_tab_adjust_size(t, a); }); }},
      {"adjust_size_d_tab", 10, 11, 11,
       [](uint32_t s, uint32_t a) { return dt(s, [&](d_tab *t) { adjust_size_d_tab(t, a); }); }},
      // inc: max(floor(1.3 S), S + n) for dl_tab, S + n for the others; 0 does nothing.
      {"dl_tab_inc_size small step", 10, 1, 13,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_inc_size(t, a); }); }},
      {"dl_tab_inc_size large step", 10, 5, 15,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_inc_size(t, a); }); }},
      {"dl_tab_inc_size zero", 10, 0, 10,
       [](uint32_t s, uint32_t a) { return dl(s, [&](dl_tab *t) { dl_tab_inc_size(t, a); }); }},
      {"dp_tab_inc_size", 10, 1, 11,
       [](uint32_t s, uint32_t a) { return dp(s, [&](dp_tab *t) { dp_tab_inc_size(t, a); }); }},
      {"df_tab_inc_size", 10, 1, 11,
       [](uint32_t s, uint32_t a) { return df(s, [&](df_tab *t) { df_tab_inc_size(t, a); }); }},
      {"d_tab_inc_size", 10, 1, 11,
       [](uint32_t s, uint32_t a) { return dt(s, [&](d_tab *t) { d_tab_inc_size(t, a); }); }},
      {"d_tab_inc_size zero", 10, 0, 10,
       [](uint32_t s, uint32_t a) { return dt(s, [&](d_tab *t) { d_tab_inc_size(t, a); }); }},
      // Copies in: the 30% rule for dl_tab, exactly i + n for the others.
      {"lcpy_from_to_dl_tab by 30%", 10, 9, 13,
       [](uint32_t s, uint32_t a) {
         int32_t v[2] = {1, 2};
         return dl(s, [&](dl_tab *t) { lcpy_from_to_dl_tab(t, a, 2, v); });
       }},
      {"lcpy_from_to_dl_tab to need", 10, 28, 30,
       [](uint32_t s, uint32_t a) {
         int32_t v[2] = {1, 2};
         return dl(s, [&](dl_tab *t) { lcpy_from_to_dl_tab(t, a, 2, v); });
       }},
      {"lcpy_from_to_dp_tab", 10, 9, 11,
       [](uint32_t s, uint32_t a) {
         void *v[2] = {&g_cell, &g_cell};
         return dp(s, [&](dp_tab *t) { lcpy_from_to_dp_tab(t, a, 2, v); });
       }},
      {"lcpy_from_to_df_tab", 10, 9, 11,
       [](uint32_t s, uint32_t a) {
         float v[2] = {1, 2};
         return df(s, [&](df_tab *t) { lcpy_from_to_df_tab(t, a, 2, v); });
       }},
      {"lcpy_from_to_d_tab", 10, 9, 11,
       [](uint32_t s, uint32_t a) {
         char v[24] = {};
         return dt(s, [&](d_tab *t) { lcpy_from_to_d_tab(t, a, 2, v); });
       }},
      {"strcpy_dl_tab by 30%", 10, 0, 13,
       [](uint32_t s, uint32_t) { return dl(s, [&](dl_tab *t) { strcpy_dl_tab(t, kList11); }); }},
      {"strcpy_from_dl_tab needs i + count + 1", 10, 20, 32,
       [](uint32_t s, uint32_t a) {
         return dl(s, [&](dl_tab *t) { strcpy_from_dl_tab(t, a, kList11); });
       }},
      // Shifting right grows on every call, even with spare cells.
      {"shift_dl_tab right", 10, 1, 13,
       [](uint32_t s, uint32_t a) {
         return dl(s, [&](dl_tab *t) { shift_dl_tab(t, 0, static_cast<int32_t>(a)); });
       }},
      {"shift_dl_tab right far", 10, 5, 15,
       [](uint32_t s, uint32_t a) {
         return dl(s, [&](dl_tab *t) { shift_dl_tab(t, 0, static_cast<int32_t>(a)); });
       }},
      {"shift_dp_tab right", 10, 1, 11,
       [](uint32_t s, uint32_t a) {
         return dp(s, [&](dp_tab *t) { shift_dp_tab(t, 0, static_cast<int32_t>(a)); });
       }},
      {"shift_dl_tab left keeps size", 10, 1, 10,
       [](uint32_t s, uint32_t a) {
         return dl(s, [&](dl_tab *t) { shift_dl_tab(t, 5, -static_cast<int32_t>(a)); });
       }},
  };
}

TEST(TableGrowth, EachOperationGrowsByItsOwnRule) {
  for (const auto &c : growth_cases())
    EXPECT_EQ(c.run(c.start, c.arg), c.expected) << c.name;
}

TEST(TableGrowth, DoTabSetterGrowsToTwiceTheIndexPlusOne) {
  do_tab *t = init_do_tab(3, sizeof(double));
  double v = 2.5;
  ASSERT_NE(set_at_do_tab(t, 3, &v, sizeof v), nullptr);
  EXPECT_EQ(t->count, 7u);
  EXPECT_EQ(t->byte_size, 7 * sizeof(double));
  EXPECT_EQ(*static_cast<double *>(get_at_do_tab(t, 3)), 2.5);
  // Records added by growth are zero.
  for (uint32_t i = 4; i < 7; i++) EXPECT_EQ(*static_cast<double *>(get_at_do_tab(t, i)), 0.0);
  ASSERT_NE(set_at_do_tab(t, 1, &v, sizeof v), nullptr);
  EXPECT_EQ(t->count, 7u);
  EXPECT_EQ(get_at_do_tab(t, 7), nullptr);
  free_do_tab(t);
}

TEST(TableGrowth, SparseSetsLeaveZeroCellsBetween) {
  dl_tab *t = init_dl_tab(0);
  ASSERT_NE(set_at_dl_tab(t, 0, 7), nullptr);
  EXPECT_EQ(t->size, 1u);
  EXPECT_EQ(get_at_dl_tab(t, 0), 7);
  int32_t *cell = set_at_dl_tab(t, 5, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, 1);
  EXPECT_EQ(t->size, 6u);
  for (uint32_t i = 1; i < 5; i++) EXPECT_EQ(get_at_dl_tab(t, i), 0) << i;
  EXPECT_EQ(get_at_dl_tab(t, 0), 7);
  free_dl_tab(t);

  dp_tab *p = init_dp_tab(2);
  set_at_dp_tab(p, 0, &g_cell);
  set_at_dp_tab(p, 9, &g_cell);
  for (uint32_t i = 1; i < p->size; i++)
    if (i != 9) {
      EXPECT_EQ(get_at_dp_tab(p, i), nullptr) << i;
    }
  EXPECT_EQ(get_at_dp_tab(p, 0), &g_cell);
  free_dp_tab(p);

  df_tab *f = init_df_tab(1);
  set_at_df_tab(f, 0, 3.0f);
  set_at_df_tab(f, 4, 4.0f);
  float out = -1;
  EXPECT_EQ(get_df_tab(f, 2, &out), 1);
  EXPECT_EQ(out, 0.0f);
  EXPECT_EQ(*get_at_df_tab(f, 0), 3.0f);
  free_df_tab(f);
}

TEST(TableGrowth, GettersBeyondTheSizeAnswerZeroAndDoNotGrow) {
  dl_tab *l = init_dl_tab(4);
  dp_tab *p = init_dp_tab(4);
  df_tab *f = init_df_tab(4);
  d_tab *d = init_d_tab(3, 4);
  do_tab *o = init_do_tab(4, 3);
  for (uint32_t i : {4u, 5u, 1000u, UINT32_MAX}) {
    EXPECT_EQ(get_at_dl_tab(l, i), 0);
    EXPECT_EQ(get_at_dp_tab(p, i), nullptr);
    EXPECT_EQ(get_at_df_tab(f, i), nullptr);
    float out = 9;
    EXPECT_EQ(get_df_tab(f, i, &out), 0);
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(get_at_d_tab(d, i), nullptr);
    EXPECT_EQ(get_at_do_tab(o, i), nullptr);
    EXPECT_EQ(add_at_dl_tab(l, i, 1), nullptr);
  }
  EXPECT_EQ(l->size, 4u);
  EXPECT_EQ(p->size, 4u);
  EXPECT_EQ(f->size, 4u);
  free_dl_tab(l);
  free_dp_tab(p);
  free_df_tab(f);
  free_d_tab(d);
  free_do_tab(o);
}

TEST(TableGrowth, ConstructorsZeroTheirCellsExceptDTabAndDoTab) {
  dl_tab *l = init_dl_tab(50);
  dp_tab *p = init_dp_tab(50);
  df_tab *f = init_df_tab(50);
  for (uint32_t i = 0; i < 50; i++) {
    EXPECT_EQ(get_at_dl_tab(l, i), 0);
    EXPECT_EQ(get_at_dp_tab(p, i), nullptr);
    EXPECT_EQ(*get_at_df_tab(f, i), 0.0f);
  }
  EXPECT_EQ(l->growable, 1);
  EXPECT_EQ(p->growable, 1);
  EXPECT_EQ(f->growable, 1);
  free_dl_tab(l);
  free_dp_tab(p);
  free_df_tab(f);
  d_tab *d = init_d_tab(8, 3);
  EXPECT_EQ(d->growable, 1);
  EXPECT_EQ(d->count, 3u);
  EXPECT_EQ(d->byte_size, 24u);
  free_d_tab(d);
}

TEST(TableGrowth, IncSizeDoesNothingWhenTheSizeWouldOverflow) {
  // A record that claims almost 2^32 cells; growing it must be refused
  // before any cell is touched.
  dl_tab l{1, nullptr, UINT32_MAX - 1, nullptr};
  EXPECT_EQ(dl_tab_inc_size(&l, 2), 0);
  EXPECT_EQ(l.size, UINT32_MAX - 1);
  dp_tab p{1, nullptr, UINT32_MAX - 1, nullptr};
  EXPECT_EQ(dp_tab_inc_size(&p, 2), 0);
  EXPECT_EQ(p.size, UINT32_MAX - 1);
  df_tab f{1, nullptr, UINT32_MAX};
  EXPECT_EQ(df_tab_inc_size(&f, 1), 0);
  d_tab d{1, 1, nullptr, UINT32_MAX, UINT32_MAX, nullptr};
  EXPECT_EQ(d_tab_inc_size(&d, 1), 0);
  // Zero steps succeed without growing.
  EXPECT_EQ(dl_tab_inc_size(&l, 0), 1);
  EXPECT_EQ(l.size, UINT32_MAX - 1);
}

TEST(TableGrowth, SizingAnswersOneWhenLargeEnoughAndZeroWhenItCannotGrow) {
  dl_tab *t = init_dl_tab(10);
  get_buff_dl_tab(t);
  EXPECT_EQ(dl_tab_adapt_size(t, 10), 1);
  EXPECT_EQ(dl_tab_adjust_size(t, 5), 1);
  EXPECT_EQ(dl_tab_adapt_size(t, 11), 0);
  EXPECT_EQ(adjust_size_dl_tab(t, 11), 0);
  EXPECT_EQ(dl_tab_inc_size(t, 1), 0);
  EXPECT_EQ(shift_dl_tab(t, 0, 1), 0);
  EXPECT_EQ(t->size, 10u);
  release_buff_dl_tab(t);
  EXPECT_EQ(dl_tab_adapt_size(t, 11), 1);
  EXPECT_EQ(t->size, 20u);
  free_dl_tab(t);
}

// ------------------------------------------------------------- lending

TEST(TableLending, LentPointerTableStoresNothingOutOfLine) {
  dp_tab *t = init_dp_tab(4);
  void **cells = get_buff_dp_tab(t);
  EXPECT_EQ(cells, t->cells);
  EXPECT_EQ(t->growable, 0);
  // Even below the size: the out-of-line setter returns at once.
  EXPECT_EQ(call_set_at_dp_tab(t, 1, &g_cell), nullptr);
  EXPECT_EQ(get_at_dp_tab(t, 1), nullptr);
  EXPECT_EQ(call_set_at_dp_tab(t, 8, &g_cell), nullptr);
  EXPECT_EQ(t->size, 4u);
  // The direct store of set_at_dp_tab still works in range.
  EXPECT_EQ(set_at_dp_tab(t, 2, &g_cell), &g_cell);
  EXPECT_EQ(get_at_dp_tab(t, 2), &g_cell);
  EXPECT_EQ(set_at_dp_tab(t, 4, &g_cell), nullptr);
  EXPECT_EQ(t->cells, cells);
  release_buff_dp_tab(t);
  EXPECT_EQ(call_set_at_dp_tab(t, 1, &g_cell), &g_cell);
  EXPECT_EQ(get_at_dp_tab(t, 1), &g_cell);
  EXPECT_EQ(set_at_dp_tab(t, 4, &g_cell), &g_cell);
  EXPECT_EQ(t->size, 8u);
  free_dp_tab(t);
}

TEST(TableLending, LentIntegerTableStoresInRangeOnly) {
  dl_tab *t = init_dl_tab(4);
  int32_t *cells = get_buff_dl_tab(t);
  ASSERT_NE(set_at_dl_tab(t, 3, 9), nullptr);
  EXPECT_EQ(cells[3], 9);
  EXPECT_EQ(set_at_dl_tab(t, 4, 9), nullptr);
  EXPECT_EQ(t->size, 4u);
  EXPECT_EQ(t->cells, cells);
  int32_t v[3] = {1, 2, 3};
  EXPECT_EQ(lcpy_from_to_dl_tab(t, 2, 3, v), 0);
  EXPECT_EQ(lcpy_from_to_dl_tab(t, 1, 3, v), 1);
  EXPECT_EQ(cells[3], 3);
  release_buff_dl_tab(t);
  EXPECT_EQ(t->growable, 1);
  free_dl_tab(t);
}

TEST(TableLending, LentFloatAndGenericTablesStoreNothing) {
  df_tab *f = init_df_tab(4);
  get_buff_df_tab(f);
  EXPECT_EQ(set_at_df_tab(f, 0, 1.0f), nullptr);
  EXPECT_EQ(*get_at_df_tab(f, 0), 0.0f);
  release_buff_df_tab(f);
  ASSERT_NE(set_at_df_tab(f, 0, 1.0f), nullptr);
  EXPECT_EQ(*get_at_df_tab(f, 0), 1.0f);
  free_df_tab(f);

  d_tab *d = init_d_tab(4, 2);
  int32_t e = 42;
  void *bytes = get_buff_d_tab(d);
  EXPECT_EQ(bytes, d->bytes);
  EXPECT_EQ(call_set_at_d_tab(d, 5, &e), nullptr);
  EXPECT_EQ(d->count, 2u);
  // The inline store in range still copies.
  EXPECT_NE(set_at_d_tab(d, 1, &e), nullptr);
  EXPECT_EQ(*static_cast<int32_t *>(get_at_d_tab(d, 1)), 42);
  release_buff_d_tab(d);
  EXPECT_NE(set_at_d_tab(d, 5, &e), nullptr);
  EXPECT_EQ(d->count, 6u);
  EXPECT_EQ(*static_cast<int32_t *>(get_at_d_tab(d, 5)), 42);
  EXPECT_EQ(*static_cast<int32_t *>(get_at_d_tab(d, 1)), 42);
  free_d_tab(d);
}

// ------------------------------------------------- failed growth

// An outside allocator that fails every request while `failing` is set.
struct FailingAllocator {
  static inline bool failing = false;
  static void *alloc(size_t n) { return failing ? nullptr : malloc(n); }
  static void *re(void *p, size_t n) { return failing ? nullptr : realloc(p, n); }
  static void release(void *p) { free(p); }
  FailingAllocator() { set_extern_malloc(alloc, re, release); }
  ~FailingAllocator() {
    failing = false;
    reset_extern_malloc();
  }
};

class FailedGrowth : public testing::Test {
 protected:
  RecordingHooks hooks;
  FailingAllocator allocator;
};

TEST_F(FailedGrowth, SettersStoreNothingAndKeepTheOldCells) {
  dl_tab *l = init_dl_tab(3);
  dp_tab *p = init_dp_tab(3);
  df_tab *f = init_df_tab(3);
  d_tab *d = init_d_tab(4, 3);
  do_tab *o = init_do_tab(3, 4);
  set_at_dl_tab(l, 2, 5);
  set_at_dp_tab(p, 2, &g_cell);
  set_at_df_tab(f, 2, 5.0f);
  int32_t e = 5;
  set_at_d_tab(d, 2, &e);
  set_at_do_tab(o, 2, &e, 4);

  FailingAllocator::failing = true;
  EXPECT_EQ(set_at_dl_tab(l, 3, 1), nullptr);
  EXPECT_EQ(set_at_dp_tab(p, 3, &g_cell), nullptr);
  EXPECT_EQ(set_at_df_tab(f, 3, 1.0f), nullptr);
  EXPECT_EQ(set_at_d_tab(d, 3, &e), nullptr);
  EXPECT_EQ(set_at_do_tab(o, 3, &e, 4), nullptr);
  EXPECT_EQ(dl_tab_adapt_size(l, 100), 0);
  EXPECT_EQ(dp_tab_adjust_size(p, 100), 0);
  EXPECT_EQ(df_tab_inc_size(f, 100), 0);
  EXPECT_EQ(d_tab_adapt_size(d, 100), 0);
  EXPECT_EQ(shift_dl_tab(l, 0, 2), 0);
  EXPECT_EQ(shift_dp_tab(p, 0, 2), 0);
  int32_t v[4] = {9, 9, 9, 9};
  EXPECT_EQ(lcpy_from_to_dl_tab(l, 1, 4, v), 0);
  EXPECT_EQ(lcpy_from_to_d_tab(d, 1, 4, v), 0u);
  const int32_t list[] = {9, 9, 9, 9, KX_END_OF_LIST};
  EXPECT_EQ(strcpy_dl_tab(l, list), 0u);
  FailingAllocator::failing = false;

  // The memory hook heard of it; sizes and contents are as before.
  ASSERT_GE(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_MEMORY);
  EXPECT_EQ(hooks.reports()[0].text.rfind("Unable to allocate", 0), 0u);
  EXPECT_EQ(l->size, 3u);
  EXPECT_EQ(p->size, 3u);
  EXPECT_EQ(f->size, 3u);
  EXPECT_EQ(d->count, 3u);
  EXPECT_EQ(o->count, 3u);
  EXPECT_EQ(get_at_dl_tab(l, 2), 5);
  EXPECT_EQ(get_at_dl_tab(l, 0), 0);
  EXPECT_EQ(get_at_dp_tab(p, 2), &g_cell);
  EXPECT_EQ(*get_at_df_tab(f, 2), 5.0f);
  EXPECT_EQ(*static_cast<int32_t *>(get_at_d_tab(d, 2)), 5);
  EXPECT_EQ(*static_cast<int32_t *>(get_at_do_tab(o, 2)), 5);

  // And they still grow once memory is back.
  EXPECT_NE(set_at_dl_tab(l, 3, 1), nullptr);
  EXPECT_EQ(l->size, 6u);
  free_dl_tab(l);
  free_dp_tab(p);
  free_df_tab(f);
  free_d_tab(d);
  free_do_tab(o);
}

TEST_F(FailedGrowth, ConstructorsAnswerNull) {
  FailingAllocator::failing = true;
  EXPECT_EQ(init_dl_tab(4), nullptr);
  EXPECT_EQ(init_dp_tab(4), nullptr);
  EXPECT_EQ(init_df_tab(4), nullptr);
  EXPECT_EQ(init_d_tab(4, 4), nullptr);
  EXPECT_EQ(init_do_tab(4, 4), nullptr);
  FailingAllocator::failing = false;
  EXPECT_GE(hooks.count(), 5u);
}

TEST_F(FailedGrowth, RegionTableStopsWhenTheRegionCannotGrow) {
  plmr *region = init_plmr(64);
  dl_tab *t = init_dl_tab_with_plmr(4, region);
  ASSERT_NE(t, nullptr);
  set_at_dl_tab(t, 3, 8);
  FailingAllocator::failing = true;
  EXPECT_EQ(set_at_dl_tab(t, 100, 1), nullptr);
  FailingAllocator::failing = false;
  EXPECT_TRUE(hooks.saw("Unable to allocate plmr memory."));
  EXPECT_EQ(t->size, 4u);
  EXPECT_EQ(get_at_dl_tab(t, 3), 8);
  free_plmr(region);
}

// ------------------------------------------------------- regions

TEST(RegionTables, TablesGrowInsideTheirRegionAndDieWithIt) {
  plmr *region = init_plmr(1000);
  dl_tab *l = init_dl_tab_with_plmr(2, region);
  dl_tab *l2 = plmr_init_dl_tab(2, region);
  dp_tab *p = init_dp_tab_with_plmr(2, region);
  d_tab *d = init_d_tab_with_plmr(8, 2, region);
  ASSERT_TRUE(l && l2 && p && d);
  EXPECT_EQ(l->region, region);
  EXPECT_EQ(l2->region, region);
  for (uint32_t i = 0; i < 500; i++) {
    set_at_dl_tab(l, i, static_cast<int32_t>(i));
    set_at_dp_tab(p, i, &g_cell);
    uint64_t e = i;
    set_at_d_tab(d, i, &e);
  }
  for (uint32_t i = 0; i < 500; i++) {
    EXPECT_EQ(get_at_dl_tab(l, i), static_cast<int32_t>(i));
    EXPECT_EQ(*static_cast<uint64_t *>(get_at_d_tab(d, i)), i);
  }
  EXPECT_GT(mem_plmr(region), 1000u + 500 * 4);
  EXPECT_EQ(assert_struct_dl_tab(l), 1);
  // Freeing a region table singly leaves the region's memory alone.
  free_dl_tab(l);
  free_dp_tab(p);
  free_d_tab(d);
  EXPECT_EQ(get_at_dl_tab(l2, 1), 0);
  free_plmr(region);
}

TEST(RegionTables, NullRegionGivesAHeapTableWhereAllowed) {
  dl_tab *t = init_dl_tab_with_plmr(3, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->region, nullptr);
  free_dl_tab(t);
  RecordingHooks hooks;
  EXPECT_EQ(init_dp_tab_with_plmr(3, nullptr), nullptr);
  EXPECT_EQ(init_d_tab_with_plmr(4, 3, nullptr), nullptr);
  EXPECT_TRUE(hooks.saw("Condition failed: region != NULL"));
}

TEST(TableErrors, DoTabRejectsAnElementOfTheWrongSize) {
  RecordingHooks hooks;
  do_tab *t = init_do_tab(2, 8);
  clear_do_tab(t);
  int32_t small = 7;
  EXPECT_EQ(set_at_do_tab(t, 5, &small, sizeof small), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text, "wrong size for do_tab");
  EXPECT_EQ(t->count, 2u);
  EXPECT_EQ(*static_cast<int64_t *>(get_at_do_tab(t, 0)), 0);
  free_do_tab(t);
}

}  // namespace
