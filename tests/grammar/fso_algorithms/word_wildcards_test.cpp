// Word automata: wildcard patterns, prefix completions, UCS-2 words and
// numbered Unicode dictionaries; the wildcards over wamerican beside grep -x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/dicnum.h"
#include "grammar/fso_algorithms/word_wildcards.h"
#include "grammar/fso_algorithms/command_output.h"
#include "support/recording_hook.h"
#include "support/test_names.h"

namespace {

FSOBJECT *word_automaton(const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(64);
  add_state_atl13(aut);
  int32_t value = 1;
  for (const auto &w : words) add_path_tree_atl13(aut, 0, w.c_str(), value++);
  return at_l13_to_fsobject(aut);
}

std::set<std::string> lines_of(const d_string *out) {
  std::set<std::string> words;
  std::istringstream in(std::string(out->buffer, out->length));
  for (std::string w; std::getline(in, w);)
    if (!w.empty()) words.insert(w);
  return words;
}

struct StarCase {
  std::string pattern;
  std::set<std::string> found;
};

class StarWords : public testing::TestWithParam<StarCase> {};

const std::vector<std::string> kWords{"ab", "abxb", "axb", "b", "abc", "xab", "a", "abab"};

TEST_P(StarWords, ListsEveryMatchingWordOnce) {
  const auto &c = GetParam();
  FSOBJECT *words = word_automaton(kWords);
  d_string *out = init_d_string(10);
  const uint32_t n = star_word_fsobject(out, c.pattern.c_str(), words);
  EXPECT_EQ(lines_of(out), c.found);
  EXPECT_EQ(n, c.found.size());
  EXPECT_EQ(std::count(out->buffer, out->buffer + out->length, '\n'), static_cast<long>(n));
  free_d_string(out);
  rm_fsobject(words);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, StarWords,
    testing::Values(StarCase{"ab", {"ab"}}, StarCase{"abz", {}},
                    StarCase{"*", {"ab", "abxb", "axb", "b", "abc", "xab", "a", "abab"}},
                    // '*' also covers a symbol the pattern names next.
                    StarCase{"a*b", {"ab", "abxb", "axb", "abab"}},
                    StarCase{"*b", {"ab", "abxb", "axb", "b", "xab", "abab"}},
                    StarCase{"a?b", {"axb"}}, StarCase{"??", {"ab"}},
                    StarCase{"*ab*", {"ab", "abxb", "abc", "xab", "abab"}},
                    StarCase{"a**", {"ab", "abxb", "axb", "abc", "a", "abab"}},
                    StarCase{"?*?b", {"abxb", "axb", "xab", "abab"}}, StarCase{"", {}}),
    [](const auto &info) { return quv_test::case_name(info.param.pattern); });

TEST(StarWords, OneWordAutomatonListsItsWordOnce) {
  FSOBJECT *words = word_automaton({"word"});
  d_string *out = init_d_string(10);
  EXPECT_EQ(star_word_fsobject(out, "*", words), 1u);
  EXPECT_EQ(std::string(out->buffer, out->length), "\nword");
  free_d_string(out);
  rm_fsobject(words);
}

TEST(StarWords, PatternNeedingTooManyStatesIsRefused) {
  // After "*a", every '?' doubles the positions a state may stand for.
  FSOBJECT *words = word_automaton(kWords);
  d_string *out = init_d_string(10);
  RecordingHooks hooks;
  EXPECT_EQ(star_word_fsobject(out, ("*a" + std::string(20, '?')).c_str(), words), 0u);
  EXPECT_TRUE(hooks.saw("star_word_fsobject: the pattern needs too many states\n"));
  EXPECT_EQ(out->length, 0u);
  hooks.clear();
  EXPECT_EQ(star_word_fsobject(out, ("*a" + std::string(8, '?')).c_str(), words), 0u);
  EXPECT_EQ(hooks.count(), 0u);
  free_d_string(out);
  rm_fsobject(words);
}

struct PrefixCase {
  const char *name;
  std::string prefix;
  std::vector<std::string> words;
  std::vector<int32_t> values;
};

class WordPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(WordPrefix, WritesThePrefixAndItsCompletions) {
  const auto &c = GetParam();
  FSOBJECT *words = word_automaton({"car", "cart", "carts", "cat", "dog"});
  d_string *out = init_d_string(10);
  dl_tab *values = init_dl_tab(4);
  const uint32_t n = word_prefix_fsobject(out, values, c.prefix.c_str(), words);
  std::vector<std::string> got;
  for (size_t at = 0; at < out->length; at += got.back().size() + 1)
    got.emplace_back(out->buffer + at);
  EXPECT_EQ(got, c.words);
  EXPECT_EQ(n, c.words.size());
  EXPECT_EQ(std::vector<int32_t>(values->cells, values->cells + n), c.values);
  free_dl_tab(values);
  free_d_string(out);
  rm_fsobject(words);
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, WordPrefix,
    testing::Values(PrefixCase{"leaves", "cx", {}, {}},
                    PrefixCase{"word_without_longer", "dog", {"dog"}, {5}},
                    PrefixCase{"word_and_longer", "cart", {"cart", "carts"}, {2, 3}},
                    PrefixCase{"not_a_word", "ca", {"car", "cart", "carts", "cat"}, {1, 2, 3, 4}},
                    PrefixCase{"empty", "", {"car", "cart", "carts", "cat", "dog"}, {1, 2, 3, 4, 5}}),
    [](const auto &info) { return std::string(info.param.name); });

// A one-band automaton of 16-bit labels.
FSOBJECT *unit_automaton() {
  AT_L44 *aut = init_at_l44(10);
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  fso->addState(fso);
  return fso;
}

TEST(UcsWords, LookUpAndAddAnyLength) {
  FSOBJECT *fso = unit_automaton();
  std::vector<uint16_t> long_word(150);
  for (size_t i = 0; i < long_word.size(); ++i) long_word[i] = static_cast<uint16_t>(0x0E01 + i % 40);
  long_word.push_back(0);
  const uint16_t short_word[] = {0x0E01, 0x0E02, 0};
  const uint16_t prefix[] = {0x0E01, 0};
  const uint16_t empty[] = {0};
  add_ustr_tree_fso(fso, 0, long_word.data(), 7);
  add_ustr_tree_fso(fso, 0, short_word, 9);
  EXPECT_EQ(isin_ustr_fso(fso, long_word.data()), 7u);
  EXPECT_EQ(isin_ustr_fso(fso, short_word), 9u);
  EXPECT_EQ(isin_ustr_fso(fso, prefix), FSO_ABSENT);
  EXPECT_EQ(isin_ustr_fso(fso, empty), FSO_ABSENT);  // state 0 is not final
  fso->setStateType(fso, 0, 4);
  EXPECT_EQ(isin_ustr_fso(fso, empty), 4u);
  long_word[149] = 0x0E99;
  EXPECT_EQ(isin_ustr_fso(fso, long_word.data()), FSO_ABSENT);
  rm_fsobject(fso);
}

TEST(UnicodeDictionary, WordsOfTheFileAreItsPaths) {
  // UCS-2, most significant byte first: two Thai letters, then ab.
  FILE *f = tmpfile();
  for (int u : std::vector<int>{0x0E01, 0x0E02, '\n', 'a', 'b', '\n'}) {
    fputc(u >> 8, f);
    fputc(u & 0xFF, f);
  }
  rewind(f);
  FSOBJECT *dic = dicnum_unicode_fso(f, ',', 65536, 0);
  fclose(f);
  ASSERT_NE(dic, nullptr);
  const uint16_t thai[] = {0x0E01, 0x0E02, 0};
  const uint16_t ab[] = {'a', 'b', 0};
  const uint16_t other[] = {'a', 0};
  EXPECT_NE(isin_ustr_fso(dic, thai), FSO_ABSENT);
  EXPECT_NE(isin_ustr_fso(dic, ab), FSO_ABSENT);
  EXPECT_EQ(isin_ustr_fso(dic, other), FSO_ABSENT);
  rm_fsobject(dic);
}

// ---------------------------------------------------------------------------
// wamerican

const char *const kWamerican = "/usr/share/dict/american-english";

// 200 patterns cut from dictionary words: some bytes replaced by '?', some
// runs by '*'.
std::vector<std::string> wildcard_patterns(const std::vector<std::string> &words) {
  std::mt19937 random(51);
  std::vector<std::string> patterns;
  while (patterns.size() < 200) {
    const std::string &w = words[random() % words.size()];
    if (w.size() < 3) continue;
    std::string p;
    for (size_t i = 0; i < w.size(); ++i) {
      const unsigned r = random() % 10;
      if (r == 0) {
        p += '?';
      } else if (r == 1) {
        p += '*';
        i += random() % 3;
      } else if (std::isalpha(static_cast<unsigned char>(w[i]))) {
        p += w[i];
      } else {
        p += '?';
      }
    }
    if (p.find_first_of("*?") == std::string::npos) p.back() = '*';
    if (p.find_first_not_of("*?") == std::string::npos) continue;
    patterns.push_back(p);
  }
  return patterns;
}

TEST(StarWordsWamerican, ListsWhatGrepListsForTheSamePattern) {
  std::ifstream in(kWamerican, std::ios::binary);
  if (!in) GTEST_SKIP() << kWamerican << " is missing (package wamerican)";
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  FILE *f = fopen(kWamerican, "rb");
  AT_L13 *dic = dicnum_aut(f, ',', 65536, 2);
  fclose(f);
  ASSERT_NE(dic, nullptr);
  FSOBJECT *fso = at_l13_to_fsobject(dic);
  d_string *out = init_d_string(100);
  size_t total = 0;
  for (const std::string &p : wildcard_patterns(words)) {
    std::string regex;
    for (char c : p) regex += c == '*' ? std::string(".*") : c == '?' ? std::string(".") : std::string(1, c);
    const std::string grep =
        command_output("LC_ALL=C grep -x -e '" + regex + "' " + std::string(kWamerican));
    std::set<std::string> expected;
    std::istringstream lines(grep);
    for (std::string w; std::getline(lines, w);) expected.insert(w);
    const uint32_t n = star_word_fsobject(out, p.c_str(), fso);
    EXPECT_EQ(lines_of(out), expected) << p;
    EXPECT_EQ(n, expected.size()) << p;
    total += n;
  }
  EXPECT_GT(total, 500u);
  free_d_string(out);
  rm_fsobject(fso);
}

}  // namespace
