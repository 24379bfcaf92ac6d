#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/str_list_set.h"
#include "support/recording_hook.h"

namespace {

void push_text(str_list_set *s, uint32_t list, const char *text) {
  ASSERT_EQ(push_cell_str_list_set(s, list, static_cast<uint32_t>(strlen(text) + 1), text), 1);
}

std::vector<std::string> newest_first(const str_list_set *s, uint32_t list) {
  d_string *out = init_d_string(4);
  std::vector<std::string> cells;
  for (uint32_t n = 0; n < nb_cells_str_list_set(list, s); ++n) {
    uint32_t length = get_cell_at_str_list_set(out, list, n, s);
    cells.emplace_back(out->buffer, length - 1);
  }
  free_d_string(out);
  return cells;
}

std::vector<std::string> walk(const str_list_set *s, uint32_t list, int32_t *end) {
  d_string *out = init_d_string(4);
  std::vector<std::string> cells;
  int32_t at = get_at_dl_tab(s->heads, list);
  for (uint32_t n = 0; n < nb_cells_str_list_set(list, s); ++n) {
    uint32_t length = 0;
    at = next_cell_str_list_set(out, &length, at, s);
    cells.emplace_back(out->buffer, length - 1);
  }
  *end = at;
  free_d_string(out);
  return cells;
}

TEST(StrListSet, NewestFirstReadsBackLatestPushFirst) {
  str_list_set *s = init_str_list_set(0);
  for (const char *t : {"a", "b", "c"}) push_text(s, 0, t);
  EXPECT_EQ(newest_first(s, 0), (std::vector<std::string>{"c", "b", "a"}));
  d_strings *dump = init_d_strings(4);
  EXPECT_EQ(dump_list_str_list_set(dump, 0, s, nullptr), 3u);
  EXPECT_STREQ(get_at_d_strings(nullptr, dump, 0), "c");
  EXPECT_STREQ(get_at_d_strings(nullptr, dump, 2), "a");
  rm_d_strings(dump, 0);
  rm_str_list_set(s, 0);
}

TEST(StrListSet, OldestFirstWalksInPushOrderToTheEndLink) {
  str_list_set *s = init_str_list_set(1);
  for (const char *t : {"a", "b", "c"}) push_text(s, 0, t);
  int32_t end = 0;
  EXPECT_EQ(walk(s, 0, &end), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(end, -1);
  uint32_t length = 9;
  EXPECT_EQ(next_cell_str_list_set(nullptr, &length, -1, s), 0);
  EXPECT_EQ(length, 0u);
  rm_str_list_set(s, 0);
}

TEST(StrListSet, PushingAHighListOpensEmptyListsBelowIt) {
  str_list_set *s = init_str_list_set(0);
  push_text(s, 5, "x");
  EXPECT_EQ(s->nb_lists, 6u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(nb_cells_str_list_set(i, s), 0u);
  EXPECT_EQ(nb_cells_str_list_set(5, s), 1u);
  EXPECT_EQ(nb_cells_str_list_set(6, s), 0u);
  d_string *out = init_d_string(4);
  EXPECT_EQ(get_cell_at_str_list_set(out, 6, 0, s), 0u);
  EXPECT_EQ(get_cell_at_str_list_set(out, 5, 1, s), 0u);
  free_d_string(out);
  rm_str_list_set(s, 0);
}

TEST(StrListSet, InterleavedListsKeepTheirOwnCellsThroughGrowth) {
  for (int32_t mode : {0, 1}) {
    str_list_set *s = init_str_list_set(mode);
    std::vector<std::string> even, odd;
    for (int i = 0; i < 300; ++i) {
      std::string t = std::to_string(i) + std::string(i % 17, 'z');
      push_text(s, static_cast<uint32_t>(i % 2), t.c_str());
      (i % 2 ? odd : even).push_back(t);
    }
    if (mode == 0) {
      std::vector<std::string> got = newest_first(s, 1);
      EXPECT_EQ(std::vector<std::string>(got.rbegin(), got.rend()), odd);
    } else {
      int32_t end = 0;
      EXPECT_EQ(walk(s, 0, &end), even);
      EXPECT_EQ(end, -1);
    }
    rm_str_list_set(s, 0);
  }
}

TEST(StrListSet, ClearedOldestFirstSetTreatsEveryListAsEmpty) {
  str_list_set *s = init_str_list_set(1);
  push_text(s, 0, "a");
  push_text(s, 2, "b");
  clear_str_list_set(s);
  EXPECT_EQ(nb_cells_str_list_set(0, s), 0u);
  EXPECT_EQ(nb_cells_str_list_set(2, s), 0u);
  push_text(s, 2, "c");
  int32_t end = 0;
  EXPECT_EQ(walk(s, 2, &end), (std::vector<std::string>{"c"}));
  EXPECT_EQ(end, -1);
  rm_str_list_set(s, 0);
}

TEST(StrListSet, NewestFirstReadersOnAnOldestFirstSetReportAndFail) {
  RecordingHooks hooks;
  str_list_set *s = init_str_list_set(1);
  push_text(s, 0, "a");
  d_string *out = init_d_string(4);
  d_strings *dump = init_d_strings(4);
  EXPECT_EQ(get_cell_at_str_list_set(out, 0, 0, s), 0u);
  EXPECT_EQ(dump_list_str_list_set(dump, 0, s, out), 0u);
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_EQ(hooks.reports()[0].text, "not implemented yet!");
  EXPECT_EQ(get_nb_strings_d_strings(dump), 0u);
  rm_d_strings(dump, 0);
  free_d_string(out);
  rm_str_list_set(s, 0);
}

}  // namespace
