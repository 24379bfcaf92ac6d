// Editing table contents: removing and replacing by value, shifting, lists
// ended by the sentinel, copying values in, clearing and cloning.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/binio.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

dl_tab *make_dl(const std::vector<int32_t> &values) {
  dl_tab *t = init_dl_tab(static_cast<uint32_t>(values.size()));
  for (size_t i = 0; i < values.size(); i++) set_at_dl_tab(t, static_cast<uint32_t>(i), values[i]);
  return t;
}

std::vector<int32_t> cells_of(const dl_tab *t) {
  return std::vector<int32_t>(t->cells, t->cells + t->size);
}

TEST(TableRemove, DropsMatchingCellsUpToTheLimitAndKeepsOrder) {
  struct Case {
    std::vector<int32_t> in;
    int32_t value;
    uint32_t limit;
    std::vector<int32_t> out;
    uint32_t dropped;
  } cases[] = {
      {{1, 5, 2, 5, 3}, 5, 0, {1, 2, 3, 0, 0}, 2},
      {{1, 5, 2, 5, 3}, 5, 1, {1, 2, 5, 3, 0}, 1},
      {{1, 5, 2, 5, 3}, 5, 9, {1, 2, 3, 0, 0}, 2},
      {{1, 5, 2, 5, 3}, 4, 0, {1, 5, 2, 5, 3}, 0},
      {{5, 5, 5}, 5, 2, {5, 0, 0}, 2},
      {{}, 5, 0, {}, 0},
  };
  for (const auto &c : cases) {
    dl_tab *t = make_dl(c.in);
    EXPECT_EQ(remove_elt_dl_tab(t, c.value, c.limit), c.dropped);
    EXPECT_EQ(cells_of(t), c.out);
    free_dl_tab(t);
  }
}

TEST(TableRemove, PointerTablesRemoveAndReplaceByAddress) {
  int a, b, c;
  for (auto remove : {remove_elt_dp_tab, remove_elt_dp_tab_old}) {
    dp_tab *t = init_dp_tab(5);
    void *in[5] = {&a, &b, &c, &b, &a};
    lcpy_from_to_dp_tab(t, 0, 5, in);
    EXPECT_EQ(remove(t, &b, 0), 2u);
    void *expect[5] = {&a, &c, &a, nullptr, nullptr};
    for (int i = 0; i < 5; i++) EXPECT_EQ(t->cells[i], expect[i]) << i;
    EXPECT_EQ(remove(t, &a, 1), 1u);
    EXPECT_EQ(t->cells[0], &c);
    EXPECT_EQ(t->cells[1], &a);
    EXPECT_EQ(t->size, 5u);
    free_dp_tab(t);
  }
  dp_tab *t = init_dp_tab(4);
  void *in[4] = {&a, &b, &a, &a};
  lcpy_from_to_dp_tab(t, 0, 4, in);
  EXPECT_EQ(replace_elt_dp_tab(t, &a, &c, 2), 2u);
  EXPECT_EQ(t->cells[0], &c);
  EXPECT_EQ(t->cells[2], &c);
  EXPECT_EQ(t->cells[3], &a);
  EXPECT_EQ(replace_elt_dp_tab(t, &a, &c, 0), 1u);
  EXPECT_EQ(t->cells[3], &c);
  free_dp_tab(t);
}

TEST(TableReplace, ReplacesUpToTheLimit) {
  dl_tab *t = make_dl({4, 1, 4, 4});
  EXPECT_EQ(replace_elt_dl_tab(t, 4, 9, 2), 2u);
  EXPECT_EQ(cells_of(t), (std::vector<int32_t>{9, 1, 9, 4}));
  EXPECT_EQ(replace_elt_dl_tab(t, 4, 9, 0), 1u);
  EXPECT_EQ(replace_elt_dl_tab(t, 7, 9, 0), 0u);
  free_dl_tab(t);
}

TEST(TableShift, OpensAndClosesGaps) {
  struct Case {
    std::vector<int32_t> in;
    uint32_t i;
    int32_t d;
    int result;
    std::vector<int32_t> out;
  } cases[] = {
      {{1, 2, 3, 4}, 1, -1, 1, {2, 3, 4, 0}},
      {{1, 2, 3}, 1, 2, 1, {1, 0, 0, 2, 3}},
      {{1, 2, 3}, 0, 1, 1, {0, 1, 2, 3}},
      {{1, 2, 3}, 3, 1, 1, {1, 2, 3, 0}},
      {{1, 2, 3, 4}, 4, -2, 1, {1, 2, 0, 0}},
      {{1, 2, 3, 4}, 3, -3, 1, {4, 0, 0, 0}},
      {{1, 2, 3}, 1, 0, 1, {1, 2, 3}},
      // Nothing can move before cell 0 or start beyond the end.
      {{1, 2, 3}, 1, -2, 0, {1, 2, 3}},
      {{1, 2, 3}, 5, -1, 0, {1, 2, 3}},
  };
  for (const auto &c : cases) {
    dl_tab *t = make_dl(c.in);
    EXPECT_EQ(shift_dl_tab(t, c.i, c.d), c.result) << c.i << " " << c.d;
    // A right shift grows by the 30% rule; compare the cells that matter.
    std::vector<int32_t> got = cells_of(t);
    got.resize(c.out.size());
    EXPECT_EQ(got, c.out) << c.i << " " << c.d;
    for (size_t k = c.out.size(); k < t->size; k++) EXPECT_EQ(t->cells[k], 0);
    free_dl_tab(t);
  }
}

TEST(TableShift, RightShiftBeyondTheEndOnlyGrows) {
  dl_tab *t = make_dl({1, 2, 3});
  EXPECT_EQ(shift_dl_tab(t, 100, 2), 1);
  EXPECT_EQ(t->size, 5u);
  EXPECT_EQ(cells_of(t), (std::vector<int32_t>{1, 2, 3, 0, 0}));
  free_dl_tab(t);
  dp_tab *p = init_dp_tab(2);
  int a;
  set_at_dp_tab(p, 0, &a);
  set_at_dp_tab(p, 1, &a);
  EXPECT_EQ(shift_dp_tab(p, 1, 1), 1);
  EXPECT_EQ(p->size, 3u);
  EXPECT_EQ(p->cells[1], nullptr);
  EXPECT_EQ(p->cells[2], &a);
  EXPECT_EQ(shift_dp_tab(p, 2, -1), 1);
  EXPECT_EQ(p->cells[1], &a);
  EXPECT_EQ(p->cells[2], nullptr);
  free_dp_tab(p);
}

TEST(TableLists, CopyAndRemoveBySentinel) {
  dl_tab *t = init_dl_tab(2);
  const int32_t list[] = {4, 1, 4, 2, KX_END_OF_LIST};
  EXPECT_EQ(strcpy_dl_tab(t, list), 4u);
  EXPECT_EQ(get_at_dl_tab(t, 4), KX_END_OF_LIST);
  EXPECT_EQ(rm_num_dl_tab(t, 4), 2u);
  EXPECT_EQ(get_at_dl_tab(t, 0), 1);
  EXPECT_EQ(get_at_dl_tab(t, 1), 2);
  EXPECT_EQ(get_at_dl_tab(t, 2), KX_END_OF_LIST);

  const int32_t more[] = {7, 8, KX_END_OF_LIST};
  EXPECT_EQ(strcpy_from_dl_tab(t, 2, more), 2u);
  EXPECT_EQ(get_at_dl_tab(t, 1), 2);
  EXPECT_EQ(get_at_dl_tab(t, 2), 7);
  EXPECT_EQ(get_at_dl_tab(t, 4), KX_END_OF_LIST);
  const int32_t empty[] = {KX_END_OF_LIST};
  EXPECT_EQ(strcpy_dl_tab(t, empty), 0u);
  EXPECT_EQ(get_at_dl_tab(t, 0), KX_END_OF_LIST);
  free_dl_tab(t);
}

TEST(TableLists, RemovalStopsAtTheTableWhenTheSentinelIsMissing) {
  dl_tab *t = make_dl({3, 3, 3});
  EXPECT_EQ(rm_num_dl_tab(t, 3), 0u);
  EXPECT_EQ(get_at_dl_tab(t, 0), KX_END_OF_LIST);
  free_dl_tab(t);
  t = make_dl({1, 2, 3});
  EXPECT_EQ(rm_num_dl_tab(t, 9), 3u);
  EXPECT_EQ(t->size, 3u);
  EXPECT_EQ(cells_of(t), (std::vector<int32_t>{1, 2, 3}));
  free_dl_tab(t);
}

TEST(TableCopy, CopiesInAtAnIndex) {
  dl_tab *l = init_dl_tab(0);
  int32_t v[3] = {7, 8, 9};
  EXPECT_EQ(lcpy_from_to_dl_tab(l, 2, 3, v), 1);
  EXPECT_EQ(cells_of(l), (std::vector<int32_t>{0, 0, 7, 8, 9}));
  free_dl_tab(l);

  df_tab *f = init_df_tab(1);
  float fv[2] = {0.5f, 1.5f};
  EXPECT_EQ(lcpy_from_to_df_tab(f, 1, 2, fv), 1);
  EXPECT_EQ(f->size, 3u);
  EXPECT_EQ(*get_at_df_tab(f, 2), 1.5f);
  free_df_tab(f);

  struct Pair {
    int32_t a, b;
  } pairs[2] = {{1, 2}, {3, 4}};
  d_tab *d = init_d_tab(sizeof(Pair), 0);
  EXPECT_EQ(lcpy_from_to_d_tab(d, 1, 2, pairs), sizeof(Pair));
  EXPECT_EQ(d->count, 3u);
  EXPECT_EQ(static_cast<Pair *>(get_at_d_tab(d, 2))->b, 4);
  free_d_tab(d);
}

TEST(TableCopy, AddAtAddsInRangeOnly) {
  dl_tab *t = make_dl({1, 2});
  int32_t *cell = add_at_dl_tab(t, 1, 40);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, 42);
  EXPECT_EQ(add_at_dl_tab(t, 2, 1), nullptr);
  EXPECT_EQ(t->size, 2u);
  free_dl_tab(t);
}

TEST(TableCopy, ClearKeepsTheSizeAndCloneIsIndependent) {
  dl_tab *t = make_dl({1, 2, 3});
  get_buff_dl_tab(t);
  dl_tab *c = clone_dl_tab(t);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->growable, 1);
  EXPECT_NE(c->cells, t->cells);
  EXPECT_EQ(cells_of(c), cells_of(t));
  clear_dl_tab(t);
  EXPECT_EQ(t->size, 3u);
  EXPECT_EQ(cells_of(t), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(cells_of(c), (std::vector<int32_t>{1, 2, 3}));
  free_dl_tab(t);
  free_dl_tab(c);

  df_tab *f = init_df_tab(2);
  set_at_df_tab(f, 1, 2.5f);
  df_tab *fc = clone_df_tab(f);
  clear_df_tab(f);
  EXPECT_EQ(*get_at_df_tab(f, 1), 0.0f);
  EXPECT_EQ(*get_at_df_tab(fc, 1), 2.5f);
  EXPECT_EQ(get_pointer_df_tab(fc), fc->cells);
  free_df_tab(f);
  free_df_tab(fc);

  int a;
  dp_tab *p = init_dp_tab(2);
  set_at_dp_tab(p, 0, &a);
  clear_dp_tab(p);
  EXPECT_EQ(get_at_dp_tab(p, 0), nullptr);
  EXPECT_EQ(get_size_buff_dp_tab(p), 2u);
  EXPECT_EQ(get_pointer_dp_tab(p), p->cells);
  free_dp_tab(p);
  EXPECT_EQ(clone_dl_tab(nullptr), nullptr);
}

}  // namespace
