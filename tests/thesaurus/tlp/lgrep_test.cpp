// Linguistic grep over dictionary lattices and word chains: byte ranges of
// the matches, texts without words, matches that cover no word, and the
// line handling of the file forms; the sed-like replacements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "grammar/fso_algorithms/grep_output.h"
#include "grammar/rtn/rtn.h"
#include "lattice_fixture.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "fst/alph_o.h"
#include "thesaurus/tlp/lgrep.h"

using namespace lattice_test;
using Pairs = std::vector<std::pair<int, int>>;

namespace {

// "#w" then any word of the list.
FSOBJECT *simple_word_pattern(const std::vector<std::string> &words) {
  std::vector<move> moves{{0, "#w", 1}};
  for (const auto &w : words) moves.emplace_back(1, w, 2);
  return words_fso(3, moves, {2});
}

struct GrepCase {
  const char *name;
  const char *text;
  std::vector<std::vector<std::string>> pattern;  // one list of alternatives per step
  Pairs expected;
};

FSOBJECT *steps_pattern(const std::vector<std::vector<std::string>> &steps) {
  std::vector<move> moves;
  for (uint32_t i = 0; i < steps.size(); ++i)
    for (const auto &label : steps[i]) moves.emplace_back(i, label, i + 1);
  return words_fso(static_cast<uint32_t>(steps.size()) + 1, moves, {static_cast<uint32_t>(steps.size())});
}

class LatticeGrep : public testing::TestWithParam<GrepCase> {};

TEST_P(LatticeGrep, ByteRangesOfMatches) {
  const GrepCase &c = GetParam();
  Dictionary d;
  FSOBJECT *pattern = steps_pattern(c.pattern);
  dl_tab *pairs = init_dl_tab(8);
  const uint32_t n = lgrep_str_with_wdic(pairs, c.text, pattern, d.dic);
  Pairs got = pairs_of(pairs, n);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, c.expected);
  free_dl_tab(pairs);
  rm_fsobject(pattern);
}

const std::vector<std::string> kEveryWord{"the", "Bush", "bill", "walks", "zork"};

const GrepCase kGrepCases[] = {
    // "#w" and any word text match at every word, whatever its analyses.
    {"simple_word_at_every_word", "the Bush walks", {{"#w"}, kEveryWord}, {{0, 3}, {4, 8}, {9, 14}}},
    {"unknown_and_ambiguous_words", "zork bill", {{"#w"}, kEveryWord}, {{0, 4}, {5, 9}}},
    {"two_words", "the bill walks", {{"#w"}, {"bill"}, {"#w"}, {"walks"}}, {{4, 14}}},
    {"no_word", " ,; ", {{"#w"}, kEveryWord}, {}},
    {"nothing_matches", "the bill", {{"#w"}, {"walks"}}, {}},
    // "#w" alone ends at a word's simple-word state, before any word is
    // read: an empty span at the match's start, the first word included.
    {"match_covering_no_word", "the Bush walks", {{"#w"}}, {{0, 0}, {4, 4}, {9, 9}}},
};

INSTANTIATE_TEST_SUITE_P(Texts, LatticeGrep, testing::ValuesIn(kGrepCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LatticeGrepEngine, OneEngineServesManyTexts) {
  Dictionary d;
  FSOBJECT *pattern = simple_word_pattern(kEveryWord);
  tag_engine *e = init_tag_engine();
  dl_tab *pairs = init_dl_tab(8);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(lgrep_str(pairs, "the bill walks", pattern, d.dic, nullptr, e), 3u);
    EXPECT_EQ(lgrep_str(pairs, "Bush", pattern, d.dic, nullptr, e), 1u);
    EXPECT_EQ(pairs_of(pairs, 1), (Pairs{{0, 4}}));
  }
  free_dl_tab(pairs);
  rm_tag_engine(e, 0);
  rm_fsobject(pattern);
}

struct LexicalCase {
  const char *name;
  const char *text;
  std::vector<std::string> pattern;
  Pairs expected;
};

class LexicalGrep : public testing::TestWithParam<LexicalCase> {};

TEST_P(LexicalGrep, WordChainMatches) {
  const LexicalCase &c = GetParam();
  tokenizer_o *tk = word_tokenizer();
  FSOBJECT *pattern = chain_fso(c.pattern);
  tag_engine *e = init_tag_engine();
  dl_tab *pairs = init_dl_tab(8);
  const uint32_t n = lgrep_lexical_str(pairs, c.text, pattern, tk, e);
  Pairs got = pairs_of(pairs, n);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, c.expected);
  free_dl_tab(pairs);
  rm_tag_engine(e, 0);
  rm_fsobject(pattern);
  rm_tokenizer_o(tk, 0);
}

const LexicalCase kLexicalCases[] = {
    {"two_words", "the Bush walks", {"Bush", "walks"}, {{4, 14}}},
    {"twice", "a b a b", {"a", "b"}, {{0, 3}, {4, 7}}},
    {"year_label", "in 1999 and 77", {"_YEAR"}, {{3, 7}, {12, 14}}},
    {"three_digits_are_no_year", "in 199", {"_YEAR"}, {}},
    {"no_word", "  ", {"a"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, LexicalGrep, testing::ValuesIn(kLexicalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A carriage return inside a line ends it for the file forms.
TEST(GrepFiles, LineCutAtCarriageReturn) {
  tokenizer_o *tk = word_tokenizer();
  FSOBJECT *pattern = chain_fso({"walks"});
  display_context *ctx = init_display_context(2, 100000000, 100000000, nullptr, nullptr);
  FILE *in = std::tmpfile();
  std::fputs("Bush walks\nthe\rwalks\r\nwalks\n", in);
  std::rewind(in);
  testing::internal::CaptureStdout();
  const uint32_t total = lgrep_lexical_file(in, pattern, tk, ctx);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(total, 2u);
  EXPECT_EQ(out, "Bush <<walks>>\nthe\n<<walks>>\n");
  std::fclose(in);
  rm_display_grep_context(ctx);
  rm_fsobject(pattern);
  rm_tokenizer_o(tk, 0);
}

TEST(GrepFiles, DictionaryFormCountsEveryLine) {
  Dictionary d;
  FSOBJECT *pattern = simple_word_pattern(kEveryWord);
  display_context *ctx = init_display_context(1, 100000000, 100000000, nullptr, nullptr);
  FILE *in = std::tmpfile();
  std::fputs("the bill\n\nwalks\n", in);
  std::rewind(in);
  testing::internal::CaptureStdout();
  EXPECT_EQ(lgrep_file(in, pattern, d.dic, ctx), 3u);
  testing::internal::GetCapturedStdout();
  std::fclose(in);
  rm_display_grep_context(ctx);
  rm_fsobject(pattern);
  EXPECT_EQ(lgrep_file_tkize_sentence(), 0u);
}

}  // namespace

namespace {

// A network that parses none of the matches: each match keeps its own
// text as its replacement, in match order, each ended by NUL.
TEST(SedGrep, UnparsedMatchKeepsItsText) {
  Dictionary d;
  FSOBJECT *pattern = simple_word_pattern(kEveryWord);
  FILE *grammar = std::tmpfile();
  std::fputs("*S = nothing parses\n", grammar);
  std::rewind(grammar);
  rtn *net = build_from_gram_file_rtn(grammar, "S");
  std::fclose(grammar);
  ASSERT_NE(net, nullptr);
  tag_engine *e = init_tag_engine();
  dl_tab *pairs = init_dl_tab(8);
  d_string *repl = init_d_string(16);
  const uint32_t n = lgrep_sedrtn_str(pairs, repl, "the Bush walks", pattern, net, d.dic, 0, e);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(std::string(get_buff_d_string(repl), repl->length), std::string("the\0Bush\0walks\0", 15));
  free_d_string(repl);
  free_dl_tab(pairs);
  rm_tag_engine(e, 0);
  rm_rtn(net, 0);
  rm_fsobject(pattern);
}

}  // namespace

namespace {

// The English word tagger of the ready tree, with the simple-word label in
// its alphabet; none when the build has not made it.
wtagger *english_tagger() {
  wtagger *t = load_wtagger((std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.wtagger").c_str());
  if (t != nullptr) inAddString_alph_o(t->dic->codes->alph, "#w");
  return t;
}

TEST(TaggedGrep, SimpleWordsOverTheTaggedLattice) {
  wtagger *t = english_tagger();
  if (t == nullptr) GTEST_SKIP() << "needs misc/zxine/en.utf8.wtagger";
  FSOBJECT *pattern = simple_word_pattern({"walks"});
  tag_engine *e = init_tag_engine();
  dl_tab *pairs = init_dl_tab(8);
  const uint32_t n = lgrep_str_with_wtagger(pairs, "the dog walks home", pattern, t, e);
  EXPECT_EQ(pairs_of(pairs, n), (Pairs{{8, 13}}));
  free_dl_tab(pairs);
  rm_tag_engine(e, 0);
  rm_fsobject(pattern);
  rm_wtagger(t, 0);
}

// The tagged file form keeps a carriage return inside a line: the words
// after it are still searched.
TEST(TaggedGrep, FileFormKeepsTheWholeLine) {
  wtagger *t = english_tagger();
  if (t == nullptr) GTEST_SKIP() << "needs misc/zxine/en.utf8.wtagger";
  FSOBJECT *pattern = simple_word_pattern({"walks"});
  display_context *ctx = init_display_context(1, 100000000, 100000000, nullptr, nullptr);
  FILE *in = std::tmpfile();
  std::fputs("the dog\rwalks home\r\n", in);
  std::rewind(in);
  testing::internal::CaptureStdout();
  EXPECT_EQ(lgrep_file_with_wtagger(in, pattern, t, ctx), 1u);
  testing::internal::GetCapturedStdout();
  std::fclose(in);
  rm_display_grep_context(ctx);
  rm_fsobject(pattern);
  rm_wtagger(t, 0);
}

}  // namespace

namespace {

// A character-set tokenizer gives its words no case class: a word of
// digits alone is still a digit word, offered as "_YEAR" at two or four
// bytes.
TEST(LexicalGrepYears, DigitWordsOfAClasslessTokenizer) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  FSOBJECT *pattern = chain_fso({"_YEAR"});
  tag_engine *e = init_tag_engine();
  dl_tab *pairs = init_dl_tab(8);
  const uint32_t n = lgrep_lexical_str(pairs, "in 97 or 1999, not 123 or x12", pattern, tk, e);
  EXPECT_EQ(pairs_of(pairs, n), (Pairs{{3, 5}, {9, 13}}));
  free_dl_tab(pairs);
  rm_tag_engine(e, 0);
  rm_fsobject(pattern);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
