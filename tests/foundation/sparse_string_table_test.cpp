// dd_string: entries by index, absent versus empty, release and appending.
#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"

namespace {

class SparseStrings : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { t_ = GetParam() ? plmr_init_dd_string(2, nullptr) : init_dd_string(2); }
  void TearDown() override { rm_dd_string(t_, 0); }
  dd_string *t_ = nullptr;
};

}  // namespace

TEST_P(SparseStrings, AbsentEntriesAreNullAndSetOnesHoldTheirText) {
  EXPECT_EQ(get_at_dd_string(t_, 3), nullptr);
  ASSERT_NE(set_at_dd_string(t_, 3, "three"), nullptr);
  EXPECT_STREQ(get_at_dd_string(t_, 3), "three");
  EXPECT_EQ(t_->highest, 3);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(get_at_dd_string(t_, i), nullptr);
  EXPECT_EQ(get_at_dd_string(t_, 1000), nullptr);
}

TEST_P(SparseStrings, RewritingReusesTheEntry) {
  set_at_dd_string(t_, 3, "ab");
  d_string *entry = static_cast<d_string *>(get_at_dp_tab(t_->strings, 3));
  set_at_dd_string(t_, 3, "a much longer text than the first one");
  EXPECT_EQ(get_at_dp_tab(t_->strings, 3), entry);
  EXPECT_STREQ(get_at_dd_string(t_, 3), "a much longer text than the first one");
  set_at_dd_string(t_, 3, "");
  ASSERT_NE(get_at_dd_string(t_, 3), nullptr);
  EXPECT_STREQ(get_at_dd_string(t_, 3), "");
}

TEST_P(SparseStrings, LengthGivenBytesAndClearing) {
  set_at_dd_string_with_len(t_, 0, "abcdef", 3);
  EXPECT_STREQ(get_at_dd_string(t_, 0), "abc");
  set_at_dd_string(t_, 2, "x");
  clear_dd_string(t_);
  ASSERT_NE(get_at_dd_string(t_, 0), nullptr);
  EXPECT_STREQ(get_at_dd_string(t_, 0), "");
  EXPECT_STREQ(get_at_dd_string(t_, 2), "");
  EXPECT_EQ(get_at_dd_string(t_, 1), nullptr);
}

TEST_P(SparseStrings, AppendingTakesConsecutiveIndices) {
  dd_string *source = init_dd_string(1);
  set_at_dd_string(source, 0, "a");
  set_at_dd_string(source, 2, "b");
  set_at_dd_string(source, 3, "");  // empty strings are not carried over
  set_at_dd_string(t_, 0, "x");
  strcat_dd_string(t_, source);
  EXPECT_STREQ(get_at_dd_string(t_, 0), "x");
  EXPECT_STREQ(get_at_dd_string(t_, 1), "a");
  EXPECT_STREQ(get_at_dd_string(t_, 2), "b");
  EXPECT_EQ(get_at_dd_string(t_, 3), nullptr);
  EXPECT_EQ(t_->highest, 2);
  rm_dd_string(source, 0);
}

TEST_P(SparseStrings, AppendingToAnEmptyTableStartsAtZero) {
  dd_string *source = init_dd_string(1);
  set_at_dd_string(source, 1, "b");
  strcat_dd_string(t_, source);
  EXPECT_STREQ(get_at_dd_string(t_, 0), "b");
  rm_dd_string(source, 0);
}

INSTANTIATE_TEST_SUITE_P(HeapAndRegion, SparseStrings, ::testing::Values(false, true),
    [](const auto &info) { return std::string(info.param ? "region" : "heap"); });

TEST(SparseStringsRelease, WrongOwnerFreesNothingAndCountsDrop) {
  dd_string *t = init_dd_string(4);
  set_at_dd_string(t, 1, "kept");
  t->owner = 7;
  rm_dd_string(t, 0);
  EXPECT_STREQ(get_at_dd_string(t, 1), "kept");
  t->ref_count = 2;
  rm_dd_string(t, 7);
  EXPECT_EQ(t->ref_count, 1);
  EXPECT_STREQ(get_at_dd_string(t, 1), "kept");
  rm_dd_string(t, 7);  // frees (checked under ASan)
}

TEST(SparseStringsRelease, CallersRegionIsLeftToTheCaller) {
  plmr *region = init_plmr(1024);
  dd_string *t = plmr_init_dd_string(4, region);
  EXPECT_EQ(t->own_region, 0);
  set_at_dd_string(t, 0, "in the region");
  rm_dd_string(t, 0);
  EXPECT_NE(plmr_alloc(region, 16), nullptr);  // still alive
  free_plmr(region);
}
