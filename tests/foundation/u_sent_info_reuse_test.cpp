// Word span record reused across sentences.

#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "foundation/u_sent_info.h"

namespace {

TEST(USentInfo, ClearKeepsStaleCells) {
  u_sent_info *r = init_u_sent_info();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->count, 0);
  EXPECT_EQ(r->starts->size, 100u);
  ASSERT_EQ(add_word_u_sent_info(r, 0, 3), 1);
  ASSERT_EQ(add_word_u_sent_info(r, 5, 9), 1);
  ASSERT_EQ(add_word_u_sent_info(r, 11, 12), 1);
  clear_u_sent_info(r);
  ASSERT_EQ(add_word_u_sent_info(r, 2, 4), 1);
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(get_at_dl_tab(r->starts, 0), 2);
  EXPECT_EQ(get_at_dl_tab(r->ends, 0), 4);
  EXPECT_EQ(get_at_dl_tab(r->starts, 1), 5);
  EXPECT_EQ(get_at_dl_tab(r->ends, 2), 12);
  rm_u_sent_info(r, 7);
}

TEST(USentInfo, GrowsPastInitialCells) {
  u_sent_info *r = init_u_sent_info();
  for (int32_t i = 0; i < 250; ++i) ASSERT_EQ(add_word_u_sent_info(r, i * 2, i * 2 + 1), 1);
  EXPECT_EQ(r->count, 250);
  EXPECT_EQ(get_at_dl_tab(r->ends, 249), 499);
  rm_u_sent_info(r, 0);
}

}  // namespace
