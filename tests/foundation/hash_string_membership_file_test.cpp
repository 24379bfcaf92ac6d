// Loading keys from text files into a string hash table: one key per line
// with value 1, line ends cut, empty lines, a final line feed, and files that
// cannot be opened.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/system.h"
#include "support/recording_hook.h"

namespace {

class MembershipFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = init_d_string(100);
    ASSERT_EQ(kx_tempfile(path_, nullptr, nullptr), 0);
  }
  void TearDown() override {
    remove(path_->buffer);
    free_d_string(path_);
    free_hash_string(table_);
  }
  hash_string *load(const std::string &text) {
    FILE *f = fopen(path_->buffer, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    free_hash_string(table_);
    table_ = build_membership_from_file_hash_string(path_->buffer);
    return table_;
  }
  // The empty key cannot be asked for by get_info_hash_string.
  bool has_empty_key() const {
    return get_info_ws_hash_string("", 1, table_) != HS_ABSENT;
  }

  d_string *path_ = nullptr;
  hash_string *table_ = nullptr;
};

}  // namespace

TEST_F(MembershipFileTest, EachLineBecomesAKeyWithValueOne) {
  hash_string *t = load("apple\r\nbanana\ncherry");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nb_buckets, 21089u);
  EXPECT_EQ(nb_elt_hash_string(t), 3u);
  for (const char *k : {"apple", "banana", "cherry"}) EXPECT_EQ(get_info_hash_string(k, t), 1u);
  EXPECT_FALSE(has_empty_key());
}

TEST_F(MembershipFileTest, AFinalLineFeedAddsNoEmptyKey) {
  const struct {
    const char *text;
    uint32_t keys;
    bool empty_key;
  } cases[] = {
      {"a\nb\n", 2, false},
      {"a\r\nb\r\n", 2, false},
      {"", 0, false},
      {"a\n\nb\n", 3, true},  // an empty line inside the file is a key
      {"a\n\n", 2, true},     // and so is an empty line before the final line feed
      {"\n", 1, true},
  };
  for (const auto &c : cases) {
    hash_string *t = load(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(nb_elt_hash_string(t), c.keys) << '"' << c.text << '"';
    EXPECT_EQ(has_empty_key(), c.empty_key) << '"' << c.text << '"';
  }
}

TEST_F(MembershipFileTest, RepeatedLinesKeepTheirFirstEntry) {
  hash_string *t = load("x\nx\ny\n");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(nb_elt_hash_string(t), 2u);
}

TEST_F(MembershipFileTest, AddingFromAFileKeepsWhatTheTableHeld) {
  load("");
  add_elt_hash_string(table_, "kept", 7);
  add_elt_hash_string(table_, "seen", 9);
  FILE *f = fopen(path_->buffer, "wb");
  fputs("seen\nnew\n", f);
  fclose(f);
  add_from_file_hash_string(table_, path_->buffer);
  EXPECT_EQ(get_info_hash_string("kept", table_), 7u);
  EXPECT_EQ(get_info_hash_string("seen", table_), 9u);  // present: skipped
  EXPECT_EQ(get_info_hash_string("new", table_), 1u);
  EXPECT_EQ(nb_elt_hash_string(table_), 3u);
}

TEST_F(MembershipFileTest, MissingFilesAreReported) {
  RecordingHooks hooks;
  EXPECT_EQ(build_membership_from_file_hash_string("/nonexistent/list.txt"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/list.txt."));
  load("a\n");
  hooks.clear();
  add_from_file_hash_string(table_, "/nonexistent/list.txt");
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/list.txt."));
  EXPECT_EQ(nb_elt_hash_string(table_), 1u);
}
