// An AT_L13 read as a set of words: the path walker's order and limits,
// counts and ranks, the listings, membership and the longest prefix.
#include "fst/layouts/at_l13_words.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_path.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"

namespace {

using fst_test::words_at_l13;

template <class F>
std::string captured(F f) {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  f(stream);
  fclose(stream);
  std::string out(text, size);
  free(text);
  return out;
}

TEST(AtL13PathWalker, VisitsWordsInByteOrderThenEnds) {
  AT_L13 *aut = words_at_l13({{"b", 5}, {"ab", 6}, {"a", 7}});
  path_at_l13 *path = init_path_at_l13(10);
  EXPECT_EQ(first_path_at_l13(path, aut, 0), 7u);
  EXPECT_STREQ(path->word, "a");
  EXPECT_EQ(next_path_at_l13(path, aut), 6u);
  EXPECT_STREQ(path->word, "ab");
  EXPECT_EQ(next_path_at_l13(path, aut), 5u);
  EXPECT_STREQ(path->word, "b");
  EXPECT_EQ(next_path_at_l13(path, aut), FSO_ABSENT);
  EXPECT_EQ(path->length, 0u);
  EXPECT_STREQ(path->word, "");
  free_path_at_l13(path);
  free_at_l13(aut);
}

TEST(AtL13PathWalker, FinalStartGivesTheEmptyWordAndContinuesFromIt) {
  AT_L13 *aut = words_at_l13({{"", 0}, {"x", 5}});
  aut->state[0].type = 3;
  path_at_l13 *path = init_path_at_l13(10);
  EXPECT_EQ(first_path_at_l13(path, aut, 0), 3u);
  EXPECT_STREQ(path->word, "");
  EXPECT_EQ(next_path_at_l13(path, aut), 5u);
  EXPECT_STREQ(path->word, "x");
  EXPECT_EQ(next_path_at_l13(path, aut), FSO_ABSENT);
  free_path_at_l13(path);
  free_at_l13(aut);
}

TEST(AtL13PathWalker, StopsItsDescentAtMax) {
  AT_L13 *aut = words_at_l13({{"abcdef", 5}});
  path_at_l13 *path = init_path_at_l13(3);
  EXPECT_EQ(first_path_at_l13(path, aut, 0), FSO_ABSENT);
  EXPECT_STREQ(path->word, "abc");
  EXPECT_EQ(mem_path_at_l13(path), 70u);
  free_path_at_l13(path);
  free_at_l13(aut);
}

TEST(AtL13PathWalker, OutputDropsTheEpsilonByte) {
  AT_L13 *aut = words_at_l13({{"a_b", 5}});
  path_at_l13 *path = init_path_at_l13(10);
  first_path_at_l13(path, aut, 0);
  char buffer[32];
  sprint_path_at_l13(buffer, path, aut);
  EXPECT_STREQ(buffer, "a_b\n");
  aut->prop->epsilon[0] = '_';
  sprint_path_at_l13(buffer, path, aut);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(captured([&](FILE *s) { print_path_at_l13(s, path, aut); }), "ab\n");
  d_string *out = init_d_string(1);
  dsprint_path_at_l13(out, path, aut);
  EXPECT_STREQ(out->buffer, "ab");
  free_d_string(out);
  EXPECT_EQ(captured([&](FILE *s) { lst_words_at_l13(s, aut); }), "ab\n");
  free_path_at_l13(path);
  free_at_l13(aut);
}

TEST(AtL13Numbering, CountsRanksAndRanges) {
  AT_L13 *aut = words_at_l13({{"a", 5}, {"ab", 5}, {"b", 5}});
  std::vector<int32_t> counts(aut->nb_states);
  EXPECT_EQ(state_card_atl13(counts.data(), aut), 1);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(card_atl13(aut), 3);
  char word[16];
  const char *expected[] = {"a", "ab", "b"};
  for (int32_t r = 0; r < 3; ++r) {
    nb_to_word_atl13(word, r, aut, counts.data());
    EXPECT_STREQ(word, expected[r]) << r;
  }
  EXPECT_EQ(captured([&](FILE *s) { lst_words_from_to(s, aut, 1, 5); }), "ab\nb\n");
  EXPECT_EQ(captured([&](FILE *s) { lst_words_at_l13(s, aut); }), "a\nab\nb\n");
  free_at_l13(aut);
}

TEST(AtL13Numbering, FinalStartIsRankZero) {
  AT_L13 *aut = words_at_l13({{"z", 5}});
  aut->state[0].type = 5;
  std::vector<int32_t> counts(aut->nb_states);
  state_card_atl13(counts.data(), aut);
  char word[8] = "junk";
  nb_to_word_atl13(word, 0, aut, counts.data());
  EXPECT_STREQ(word, "");
  nb_to_word_atl13(word, 1, aut, counts.data());
  EXPECT_STREQ(word, "z");
  free_at_l13(aut);
}

TEST(AtL13Numbering, ACycleIsRefusedRatherThanWaitedFor) {
  AT_L13 *aut = words_at_l13({{"a", 5}});
  add_tr_atl13_ordered(aut, 1, 'b', 0);
  std::vector<int32_t> counts(aut->nb_states);
  EXPECT_EQ(state_card_atl13(counts.data(), aut), 0);
  free_at_l13(aut);
}

struct lookup_case {
  const char *name;
  const char *text;
  uint32_t answer;
};

class AtL13Membership : public testing::TestWithParam<lookup_case> {};

TEST_P(AtL13Membership, AnswersTheTypeOrAbsent) {
  AT_L13 *aut = words_at_l13({{"abc", 7}, {"b", 5}});
  EXPECT_EQ(isin_at_l13(GetParam().text, aut), GetParam().answer);
  free_at_l13(aut);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtL13Membership,
                         testing::Values(lookup_case{"word", "abc", 7},
                                         lookup_case{"other_word", "b", 5},
                                         lookup_case{"proper_prefix", "ab", FSO_ABSENT},
                                         lookup_case{"longer", "abcd", FSO_ABSENT},
                                         lookup_case{"empty", "", FSO_ABSENT},
                                         lookup_case{"high_byte", "\xff", FSO_ABSENT}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AtL13Membership, ReadsZeroBytesWithALength) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  add_path_tree_len_atl13(aut, 0, "a\0b", 3, 4);
  EXPECT_EQ(isin_len_at_l13("a\0b", 3, aut), 4u);
  EXPECT_EQ(isin_at_l13("a", aut), FSO_ABSENT);
  free_at_l13(aut);
}

TEST(AtL13Prefix, LongestPrefixStopsAtTheFirstMissingByte) {
  AT_L13 *aut = words_at_l13({{"ab", 9}});
  uint32_t length = 0, state = 0;
  EXPECT_EQ(longest_prefix_atl13("abx", aut, &length, &state), 9);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(aut->state[state].type, 9);
  EXPECT_EQ(longest_prefix_atl13("a\nb", aut, &length, &state), 0);
  EXPECT_EQ(length, 1u);
  free_at_l13(aut);
}

TEST(AtL13Prefix, ListsTheWordsBelowTheMatchedPart) {
  AT_L13 *aut = words_at_l13({{"ab", 5}, {"ac", 5}, {"b", 5}});
  EXPECT_EQ(captured([&](FILE *s) { lst_words_with_pref_atl13(s, aut, "ax"); }), "ab\nac\n");
  EXPECT_EQ(captured([&](FILE *s) { lst_words_with_pref_atl13(s, aut, "x"); }), "");
  std::string long_prefix(5000, 'a');
  EXPECT_EQ(captured([&](FILE *s) { lst_words_with_pref_atl13(s, aut, long_prefix.c_str()); }),
            "ab\nac\n");
  free_at_l13(aut);
}

}  // namespace
