// The pattern set of light concepts walked over a record's words gives the
// matches and values the string matcher gives over the words joined by
// '/', for every match type, and declines the sets and words it cannot walk
// alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/fpat_words.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// start, end, value
using Found = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

light_concepts *build(const std::vector<std::string> &lines) {
  thesaurus_test::ScratchDir dir;
  std::string text;
  for (const auto &l : lines) text += "CLASSIFIER:" + l + "\n";
  const std::string path = dir.path() + "/lc.conf";
  thesaurus_test::write_file(path, text);
  return build_from_conf_light_concepts(path.c_str(), thesaurus_test::classed_tokenizer());
}

Found read(const dl_tab *positions, const dl_tab *values, int32_t n) {
  Found out;
  for (int32_t m = 0; m < n; ++m) {
    const auto k = static_cast<uint32_t>(m);
    out.emplace_back(get_at_dl_tab(positions, 2 * k), get_at_dl_tab(positions, 2 * k + 1), get_at_dl_tab(values, k));
  }
  return out;
}

// The words walked (the count, or -1) with their matches, and the words'
// separators; the string matcher over "/w1/.../wn/" with its matches and
// the separators' positions in it.
struct Both {
  int32_t walked = 0;
  Found over_words, over_string;
  std::vector<int32_t> starts, separators;
};

Both both(fpat *f, tokenizer_o *tk, const char *text, int32_t type) {
  Both out;
  sent_info *si = init_sent_info();
  const uint32_t n = tokenize_to_sent_info(si, text, tk);
  std::string joined = "/";
  for (uint32_t w = 0; w < n; ++w) {
    out.separators.push_back(static_cast<int32_t>(joined.size() - 1));
    joined += get_buff_d_string(si_token(si, w)->word);
    joined += '/';
  }
  out.separators.push_back(static_cast<int32_t>(joined.size() - 1));
  dl_tab *positions = init_dl_tab(4), *values = init_dl_tab(2);
  out.starts.assign(n + 1, -7);
  out.walked = match_words_fpat(positions, values, out.starts.data(), si, f, type);
  if (out.walked >= 0) out.over_words = read(positions, values, out.walked);
  clear_dl_tab(positions);
  clear_dl_tab(values);
  out.over_string = read(positions, values, match_string_fpat(positions, nullptr, values, joined.c_str(), f, type));
  free_dl_tab(positions);
  free_dl_tab(values);
  rm_sent_info(si, tk, 0);
  return out;
}

struct WalkCase {
  const char *name;
  std::vector<std::string> entries;
  const char *text;
};

class WordWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(WordWalk, GivesTheStringMatchersMatchesOfEveryType) {
  const WalkCase &c = GetParam();
  light_concepts *lc = build(c.entries);
  ASSERT_NE(lc, nullptr);
  ASSERT_NE(lc->patterns, nullptr);
  for (int32_t type = 0; type <= 3; ++type) {
    const Both b = both(lc->patterns, lc->tokenizer, c.text, type);
    ASSERT_GE(b.walked, 0) << "type " << type;
    EXPECT_EQ(b.over_words, b.over_string) << "type " << type;
    EXPECT_EQ(b.starts, b.separators) << "type " << type;
  }
  rm_light_concepts(lc, 0);
}

const WalkCase kWalkCases[] = {
    {"names_and_capitals", {"FIRST:John", "CAP:John", "CAP:Smith", "CAP:Johnson"},
     "John Smith met john smith and Johnny Johnson"},
    // Patterns that end inside others: the walk goes on through the
    // failure chain past a word's end.
    {"overlapping_sequences", {"A:a b c", "B:b c d", "C:c", "D:a b", "E:c d e f"},
     "a b c d a b c c b c d e f a"},
    {"repeated_first_word", {"X:a a b", "Y:a b", "Z:a a a a"}, "a a a b a a b b a a a a a"},
    // The pattern of a value without words matches at every separator.
    {"slash_pattern", {"EMPTY: ,, ", "W:w", "WW:w w"}, "w x w w"},
    {"prefixes_of_words", {"P:New York", "Q:York", "R:Ne"}, "New Yorker New York Newt York Ne w"},
    {"match_at_the_last_word", {"END:omega"}, "alpha beta omega"},
    {"one_word_text", {"ONE:solo", "TWO:solo solo"}, "solo"},
    {"no_match", {"ONE:solo"}, "nothing here at all"},
    {"long_words", {"LONG:abcdefghijklmnopqrstuvwxyz0123456789 abcdefghijklmnopqrstuvwxyz"},
     "abcdefghijklmnopqrstuvwxyz0123456789 abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz0123456789 "
     "abcdefghijklmnopqrstuvwxyz0123456788"},
};

INSTANTIATE_TEST_SUITE_P(Sets, WordWalk, testing::ValuesIn(kWalkCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Sorted patterns, forwards and reversed, for a set built from sources.
using Strings = std::vector<std::pair<std::string, uint32_t>>;
const Strings kForward{{"/a/", 1}, {"/a/b/", 2}, {"/b/c/", 3}};
const Strings kBackward{{"/a/", 1}, {"/b/a/", 2}, {"/c/b/", 3}};

const char *feed(const Strings &s, uint32_t *cursor, uint32_t *number) {
  if (*cursor >= s.size()) return nullptr;
  *number = s[*cursor].second;
  return s[(*cursor)++].first.c_str();
}
const char *forward(uint32_t *cursor, uint32_t *number, void *) { return feed(kForward, cursor, number); }
const char *backward(uint32_t *cursor, uint32_t *number, void *) { return feed(kBackward, cursor, number); }

// A reverse automaton that numbers the patterns (a numbering transducer)
// gives the same sums over the words as over the string.
TEST(WordWalkNumbering, SumsOfTheNumberingReverseAutomaton) {
  fpat *f = inc_build_from_iterator_fpat(forward, backward, nullptr, 1);
  ASSERT_NE(f, nullptr);
  at_l13_at_dir_13_fpat(f, 1);
  ASSERT_EQ(f->reverse_aut->type, FSO_TYPE_TR_D143);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  for (int32_t type = 0; type <= 3; ++type) {
    const Both b = both(f, tk, "a b c a b a", type);
    ASSERT_GE(b.walked, 0) << "type " << type;
    EXPECT_FALSE(b.over_string.empty());
    EXPECT_EQ(b.over_words, b.over_string) << "type " << type;
  }
  rm_tokenizer_o(tk, 0);
  rm_fpat(f, 0);
}

// Sets the walk would not read as the string matcher does, and words it
// would read otherwise, are left to the string.
TEST(WordWalkDeclines, SetsAndWordsItCannotWalkAlike) {
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  // A start state reading a byte other than '/': a pattern may start
  // inside a word.
  fpat *inside = build_from_str_fpat("bc");
  ASSERT_NE(inside, nullptr);
  atd_fpat(inside);
  EXPECT_EQ(both(inside, tk, "abc bc", 1).walked, -1);
  rm_fpat(inside, 0);
  // A layout other than the direct-access one.
  fpat *plain = build_from_str_fpat("/bc/");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(both(plain, tk, "abc bc", 1).walked, -1);
  rm_fpat(plain, 0);
  // A '/' in a word read by the walk ("a/b" is one word of this tokenizer).
  light_concepts *lc = build({"PAIR:a b", "A:a"});
  ASSERT_NE(lc, nullptr);
  const Both slash = both(lc->patterns, lc->tokenizer, "a/b a b", 1);
  EXPECT_EQ(slash.walked, -1);
  // A word with a '/' that the walk passes over is walked.
  const Both passed = both(lc->patterns, lc->tokenizer, "x/y a b", 1);
  EXPECT_EQ(passed.walked, 1);
  // No words.
  EXPECT_EQ(both(lc->patterns, lc->tokenizer, "", 1).walked, -1);
  rm_light_concepts(lc, 0);
  rm_tokenizer_o(tk, 0);
}

// The word of a position: the last word whose separator lies at or before
// it, the last word at or past the final separator.
int32_t word_of(const std::vector<int32_t> &separators, int32_t position, uint32_t nb_words) {
  if (position < 0) return 0;
  if (position >= separators[nb_words]) return static_cast<int32_t>(nb_words - 1);
  const auto after = std::upper_bound(separators.begin(), separators.begin() + nb_words, position);
  return after == separators.begin() ? 0 : static_cast<int32_t>(after - separators.begin() - 1);
}

// first word, last word, value
using WordMatches = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

WordMatches in_words(const Found &found, const std::vector<int32_t> &separators, uint32_t nb_words) {
  WordMatches out;
  for (const auto &[start, end, value] : found)
    out.emplace_back(word_of(separators, start, nb_words), word_of(separators, end - 1, nb_words), value);
  return out;
}

// Sets of short sequences over two letters (and a '/' inside some words,
// which the string writes as " s") against texts of such words: the walk,
// where it answers, finds the matches of the string the words make, word
// for word. The sets are random, from fixed seeds.
TEST(WordWalkRandom, MatchesOfTheWordsStringWordForWord) {
  const char *pieces[] = {"a", "b", "ab", "ba", "aa", "a/b", "b/"};
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  uint32_t walked = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    auto piece = [&](uint32_t plain) { return std::string(pieces[random() % plain]); };
    std::vector<std::string> entries;
    for (uint32_t e = 0, n = 1 + random() % 6; e < n; ++e) {
      std::string value = piece(7);
      for (uint32_t w = 0, more = random() % 3; w < more; ++w) value += " " + piece(7);
      entries.push_back(std::string(1, static_cast<char>('A' + random() % 3)) + ":" + value);
    }
    light_concepts *lc = build(entries);
    ASSERT_NE(lc, nullptr) << seed;
    for (uint32_t t = 0; t < 20; ++t) {
      std::string text = piece(7);
      for (uint32_t w = 0, more = random() % 12; w < more; ++w) text += " " + piece(t % 2 == 0 ? 5 : 7);
      const int32_t type = static_cast<int32_t>(random() % 4);
      sent_info *si = init_sent_info();
      const uint32_t n = tokenize_to_sent_info(si, text.c_str(), tk);
      // The string the matcher reads, a '/' inside a word written as " s".
      std::string joined = "/";
      std::vector<int32_t> separators;
      for (uint32_t w = 0; w < n; ++w) {
        separators.push_back(static_cast<int32_t>(joined.size() - 1));
        for (const char *c = get_buff_d_string(si_token(si, w)->word); *c; ++c) joined += *c == '/' ? std::string(" s") : std::string(1, *c);
        joined += '/';
      }
      separators.push_back(static_cast<int32_t>(joined.size() - 1));
      dl_tab *positions = init_dl_tab(4), *values = init_dl_tab(2);
      const WordMatches expected = in_words(
          read(positions, values, match_string_fpat(positions, nullptr, values, joined.c_str(), lc->patterns, type)),
          separators, n);
      clear_dl_tab(positions);
      clear_dl_tab(values);
      std::vector<int32_t> starts(n + 1);
      const int32_t m = match_words_fpat(positions, values, starts.data(), si, lc->patterns, type);
      if (m >= 0) {
        ++walked;
        EXPECT_EQ(in_words(read(positions, values, m), starts, n), expected)
            << "seed " << seed << " text '" << text << "' type " << type;
      }
      free_dl_tab(positions);
      free_dl_tab(values);
      rm_sent_info(si, tk, 0);
    }
    rm_light_concepts(lc, 0);
  }
  // Many texts are walked: the words the walk reads hold no '/'.
  EXPECT_GT(walked, 300u);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
