// Byte trie: exact and prefix lookups of strings, and longest-match
// segmentation of word sequences.

#include <vector>

#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "foundation/trie.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

class TrieFixture : public ::testing::Test {
 protected:
  void SetUp() override { t_ = init_trie(4); }
  void TearDown() override { rm_trie(t_, 0); }
  trie *t_ = nullptr;
};

TEST_F(TrieFixture, StringLookups) {
  add_path_trie(t_, "ab");
  add_path_trie(t_, "abc");
  EXPECT_EQ(lookup_trie(t_, "a"), 0u);
  EXPECT_EQ(lookup_trie(t_, "abd"), kAbsent);
  EXPECT_EQ(lookup_trie(t_, "abc"), 2u);
  EXPECT_EQ(lookup_trie(t_, "ab"), 1u);
  EXPECT_EQ(prefix_lookup_trie(t_, "abcd"), 1u);
  EXPECT_EQ(prefix_lookup_trie(t_, "a"), 0u);
  EXPECT_EQ(prefix_lookup_trie(t_, "xyz"), 0u);
  add_path_trie(t_, "ab");
  EXPECT_EQ(lookup_trie(t_, "ab"), 3u);
  EXPECT_EQ(t_->nb_states, 3u);
}

TEST_F(TrieFixture, HighBytesAndManyStates) {
  // Growth past the initial rows must keep earlier transitions.
  std::vector<std::string> words;
  for (int i = 0; i < 200; ++i) words.push_back("\xff" + std::to_string(i * 7919) + "\x80");
  for (const auto &w : words) add_path_trie(t_, w.c_str());
  for (size_t i = 0; i < words.size(); ++i)
    EXPECT_EQ(lookup_trie(t_, words[i].c_str()), i + 1) << words[i];
}

TEST_F(TrieFixture, EmptyTrie) {
  EXPECT_EQ(lookup_trie(t_, ""), 0u);
  EXPECT_EQ(lookup_trie(t_, "a"), kAbsent);
  const uint32_t words[] = {7, 8};
  EXPECT_EQ(lookup_long_trie(t_, words, 2), kAbsent);
  dl_tab *starts = init_dl_tab(4);
  dl_tab *ends = init_dl_tab(4);
  EXPECT_EQ(longest_match_long_trie(starts, ends, t_, words, 2), 0u);
  free_dl_tab(starts);
  free_dl_tab(ends);
}

TEST_F(TrieFixture, ClearForgetsEverything) {
  add_path_trie(t_, "abc");
  clear_trie(t_);
  EXPECT_EQ(lookup_trie(t_, "abc"), kAbsent);
  add_path_trie(t_, "x");
  EXPECT_EQ(lookup_trie(t_, "x"), 1u);
}

struct Segmentation {
  const char *what;
  std::vector<uint32_t> input;
  std::vector<uint32_t> starts;
  std::vector<uint32_t> ends;
  std::vector<uint32_t> values;
};

TEST_F(TrieFixture, GreedySegmentation) {
  const uint32_t seven[] = {7};
  const uint32_t seven_eight[] = {7, 8};
  add_long_path_trie(t_, seven, 1);        // value 1
  add_long_path_trie(t_, seven_eight, 2);  // value 2
  const Segmentation cases[] = {
      {"(7,8,9)", {7, 8, 9}, {0}, {1}, {2}},
      {"(9,7)", {9, 7}, {1}, {1}, {1}},
      {"(7,7,8)", {7, 7, 8}, {0, 1}, {0, 2}, {1, 2}},
      {"(9,9)", {9, 9}, {}, {}, {}},
      {"(7,9,7,8)", {7, 9, 7, 8}, {0, 2}, {0, 3}, {1, 2}},
  };
  for (const Segmentation &c : cases) {
    dl_tab *starts = init_dl_tab(1);
    dl_tab *ends = init_dl_tab(1);
    dl_tab *values = init_dl_tab(1);
    uint32_t n = longest_match_with_type_long_trie(starts, ends, values, t_, c.input.data(),
                                                   static_cast<uint32_t>(c.input.size()));
    ASSERT_EQ(n, c.starts.size()) << c.what;
    for (uint32_t k = 0; k < n; ++k) {
      EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(starts, k)), c.starts[k]) << c.what;
      EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(ends, k)), c.ends[k]) << c.what;
      EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(values, k)), c.values[k]) << c.what;
    }
    EXPECT_EQ(longest_match_long_trie(starts, ends, t_, c.input.data(),
                                      static_cast<uint32_t>(c.input.size())),
              n)
        << c.what;
    free_dl_tab(starts);
    free_dl_tab(ends);
    free_dl_tab(values);
  }
}

TEST_F(TrieFixture, NextLongestMatch) {
  const uint32_t seven_eight[] = {7, 8};
  add_long_path_trie(t_, seven_eight, 2);
  uint32_t start = 99, end = 99;
  const uint32_t hit[] = {9, 7, 8, 5};
  EXPECT_EQ(next_longest_match_long_trie(&start, &end, t_, hit, 4), 1u);
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 2u);
  // A restart only happens after the failing word: (7,7,8) finds nothing.
  const uint32_t miss[] = {7, 7, 8};
  EXPECT_EQ(next_longest_match_long_trie(&start, &end, t_, miss, 3), kAbsent);
  EXPECT_EQ(lookup_long_trie(t_, seven_eight, 2), 1u);
  EXPECT_EQ(lookup_long_trie(t_, seven_eight, 1), 0u);
}

}  // namespace
