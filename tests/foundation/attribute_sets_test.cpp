#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/plmr.h"

namespace {

class AttributeList : public testing::Test {
 protected:
  void SetUp() override {
    list = init_at_val();
    out = init_d_string(8);
    value = init_d_string(8);
  }
  void TearDown() override {
    rm_at_val(list, list->owner);
    free_d_string(out);
    free_d_string(value);
  }
  at_val *list = nullptr;
  d_string *out = nullptr;
  d_string *value = nullptr;
};

TEST_F(AttributeList, SettingANameTwiceKeepsItsIndexAndTheLastValue) {
  EXPECT_EQ(set_info_at_val(list, "lang", "en"), 1);
  set_info_at_val(list, "dir", "/tmp");
  set_info_at_val(list, "lang", "fr");
  EXPECT_EQ(nb_attributes_at_val(list), 2u);
  ASSERT_EQ(get_at_at_val(out, value, list, 0), 1);
  EXPECT_STREQ(out->buffer, "lang");
  EXPECT_STREQ(value->buffer, "fr");
  EXPECT_EQ(get_at_at_val(out, value, list, 2), 0);
  EXPECT_STREQ(get_info_value_at_val("dir", list), "/tmp");
}

TEST_F(AttributeList, RemovedNameStillCountsAndComesBackUnderANewIndex) {
  set_info_at_val(list, "a", "1");
  EXPECT_EQ(remove_attribute_at_val(list, "a"), 1);
  EXPECT_EQ(remove_attribute_at_val(list, "a"), 0);
  EXPECT_EQ(get_info_at_val(out, "a", list), 0);
  EXPECT_EQ(nb_attributes_at_val(list), 1u);
  set_info_at_val(list, "a", "2");
  EXPECT_EQ(nb_attributes_at_val(list), 2u);
  ASSERT_EQ(get_info_at_val(out, "a", list), 1);
  EXPECT_STREQ(out->buffer, "2");
}

TEST_F(AttributeList, CopyReplacesTheDestination) {
  at_val *other = init_at_val();
  set_info_at_val(other, "old", "x");
  set_info_at_val(list, "k1", "v1");
  set_info_at_val(list, "k2", "v2");
  copy_at_val(list, other);
  EXPECT_EQ(nb_attributes_at_val(other), 2u);
  EXPECT_EQ(get_info_at_val(nullptr, "old", other), 0);
  EXPECT_STREQ(get_info_value_at_val("k2", other), "v2");
  rm_at_val(other, 0);
}

TEST(AttributeListRegion, LivesAndDiesWithItsRegion) {
  plmr *region = init_plmr(4096);
  at_val *list = plmr_init_at_val(region);
  set_info_at_val(list, "a", "b");
  EXPECT_STREQ(get_info_value_at_val("a", list), "b");
  rm_at_val(list, 0);  // leaves region memory alone
  free_plmr(region);
}

TEST(AttributeListRelease, ListWithAnOwnerTagFreesItsTables) {
  at_val *list = init_at_val();
  list->owner = 12;
  set_info_at_val(list, "a", "b");
  rm_at_val(list, 12);  // the tables go too (ASan reports leaks)
}

class AttributeSet : public testing::Test {
 protected:
  void SetUp() override {
    set = init_at_val_set();
    out = init_d_string(2);
  }
  void TearDown() override {
    rm_at_val_set(set, 0);
    free_d_string(out);
  }
  std::vector<std::string> names(uint32_t key) {
    std::vector<std::string> v;
    for (uint32_t i = 0; i < nb_at_at_val_set(key, set); ++i) {
      get_at_at_val_set(out, key, i, set);
      v.emplace_back(out->buffer);
    }
    return v;
  }
  at_val_set *set = nullptr;
  d_string *out = nullptr;
};

TEST_F(AttributeSet, OwnerEnumeratesNewestNameFirstOnce) {
  set_info_at_val_set(set, 7, "a", "1");
  set_info_at_val_set(set, 7, "b", "2");
  set_info_at_val_set(set, 7, "a", "3");
  EXPECT_EQ(nb_at_at_val_set(7, set), 2u);
  EXPECT_EQ(names(7), (std::vector<std::string>{"b", "a"}));
  ASSERT_EQ(get_info_at_val_set(out, 7, "a", set), 1);
  EXPECT_STREQ(out->buffer, "3");
  EXPECT_EQ(get_at_at_val_set(out, 7, 2, set), 0);
  EXPECT_EQ(nb_at_at_val_set(8, set), 0u);
}

TEST_F(AttributeSet, OwnersKeepSeparateValuesAndRemovals) {
  set_info_at_val_set(set, 1, "x", "one");
  set_info_at_val_set(set, 2, "x", "two");
  EXPECT_EQ(remove_attribute_at_val_set(set, 1, "x"), 1);
  EXPECT_EQ(get_info_at_val_set(out, 1, "x", set), 0);
  EXPECT_EQ(nb_at_at_val_set(1, set), 1u);  // still listed
  ASSERT_EQ(get_info_at_val_set(out, 2, "x", set), 1);
  EXPECT_STREQ(out->buffer, "two");
  EXPECT_EQ(remove_attribute_at_val_set(set, 3, "x"), 0);
}

TEST_F(AttributeSet, NumberedAttributesByOwnerAndNumber) {
  EXPECT_EQ(get_num_info_at_val_set(1, 5, set), 100000000);
  EXPECT_EQ(get_num_string_info_at_val_set(out, 1, 5, set), 0);
  set_num_info_at_val_set(set, 1, 5, -3);
  set_num_info_at_val_set(set, 2, 5, 9);
  set_num_string_info_at_val_set(set, 1, 5, "five");
  EXPECT_EQ(get_num_info_at_val_set(1, 5, set), -3);
  EXPECT_EQ(get_num_info_at_val_set(2, 5, set), 9);
  EXPECT_EQ(get_num_info_at_val_set(1, 6, set), 100000000);
  ASSERT_EQ(get_num_string_info_at_val_set(out, 1, 5, set), 1);
  EXPECT_STREQ(out->buffer, "five");
}

TEST_F(AttributeSet, ClearForgetsEveryOwner) {
  set_info_at_val_set(set, 1, "x", "v");
  set_num_info_at_val_set(set, 1, 1, 1);
  clear_at_val_set(set);
  EXPECT_EQ(nb_at_at_val_set(1, set), 0u);
  EXPECT_EQ(get_info_at_val_set(out, 1, "x", set), 0);
  EXPECT_EQ(get_num_info_at_val_set(1, 1, set), 100000000);
  set_info_at_val_set(set, 4, "y", "w");
  EXPECT_EQ(names(4), (std::vector<std::string>{"y"}));
}

}  // namespace
