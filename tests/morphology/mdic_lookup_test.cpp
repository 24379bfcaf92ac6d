// Plain lookups: analyses rebuilt from the word and its code, through the
// simple path, the prefix and accent path and the Latin-1 conversion.
#include <gtest/gtest.h>

#include <string>

#include "morphology/mdic_fixture.h"
#include "support/recording_hook.h"

using mdic_test::lookup;
using mdic_test::make_mdic;

namespace {

struct LookupCase {
  const char *name;
  const char *word;
  const char *analyses;
  int count;
};

class PlainLookup : public ::testing::TestWithParam<LookupCase> {
 protected:
  static void SetUpTestSuite() {
    md_ = make_mdic({{"abcdef", 1}, {"walk", 2}, {"ab", 3}, {"walked", 4}, {"x", 5}},
                    {"2:V,en:N", ":N", "9:X", "2:V+Past,:V", "1:V,1:N,c:V"});
  }
  static void TearDownTestSuite() { rm_mdic(md_, 0); }
  static mdic *md_;
};
mdic *PlainLookup::md_ = nullptr;

TEST_P(PlainLookup, GivesTheAnalysesOfTheCode) {
  RecordingHooks hooks;
  const auto &c = GetParam();
  auto [text, n] = lookup(md_, c.word);
  EXPECT_EQ(text, c.analyses);
  EXPECT_EQ(n, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Words, PlainLookup,
    ::testing::Values(LookupCase{"TwoItems", "abcdef", "abcd:V,abcdefen:N", 2},
                      LookupCase{"NothingRemoved", "walk", "walk:N", 1},
                      LookupCase{"Absent", "walks", "", 0},
                      LookupCase{"PrefixOfAWordOnly", "abc", "", 0},
                      LookupCase{"RemovesMoreThanTheWord", "ab", "", 0},
                      LookupCase{"EmptyWord", "", "", 0},
                      LookupCase{"ThreeItemsOneLetterRemoved", "x", ":V,:N,xc:V", 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlainLookupErrors, ARemovalLongerThanTheWordIsReported) {
  RecordingHooks hooks;
  mdic *md = make_mdic({{"ab", 1}}, {"9:X"});
  EXPECT_EQ(lookup(md, "ab").second, 0);
  EXPECT_TRUE(hooks.saw("The word \"ab\" is shorter than the number of letters to remove (9)\n"));
  rm_mdic(md, 0);
}

TEST(PlainLookupErrors, ACodeNumberBeyondTheTableIsNoWord) {
  // The automaton names code 7 of a table of 1: nothing is read past it.
  mdic *md = make_mdic({{"ab", 7}, {"cd", 1}}, {":N"});
  EXPECT_EQ(lookup(md, "ab").second, 0);
  EXPECT_EQ(lookup(md, "cd"), (std::pair<std::string, int>{"cd:N", 1}));
  rm_mdic(md, 0);
}

TEST(PlainLookupErrors, LongAnalysesGrowTheOutput) {
  // Prefix texts are not counted in a size taken from word and code alone.
  std::string prefix(300, 'p');
  mdic *md = make_mdic({{"ab", 1}}, {"0" + prefix + "|:N," + prefix + "|:V"}, true);
  auto [text, n] = lookup(md, "ab");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(text, prefix + "ab:N," + prefix + "ab:V");
  rm_mdic(md, 0);
}

TEST(BangLookup, WithoutABangBranchTheInitialStateServes) {
  mdic *md = make_mdic({{"walk", 1}}, {":N"});
  EXPECT_EQ(lookup(md, "walk", 1), (std::pair<std::string, int>{"walk:N", 1}));
  md->has_bang_branch = 1;
  md->bang_state = static_cast<int32_t>(walk_mdic(md, 0, "wa", 2));
  EXPECT_EQ(lookup(md, "lk", 1), (std::pair<std::string, int>{"lk:N", 1}));
  EXPECT_EQ(lookup(md, "lk", 0).second, 0);
  rm_mdic(md, 0);
}

struct GeneralCase {
  const char *name;
  const char *code;
  const char *word;
  const char *analyses;
};

class PrefixAndAccentLookup : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(PrefixAndAccentLookup, BuildsTheRoot) {
  const auto &c = GetParam();
  mdic *md = make_mdic({{c.word, 1}}, {c.code}, true, true);
  md->remove_accent_tab = static_cast<unsigned char *>(kx_alloc0(256));
  md->remove_accent_tab[0xE9] = 'e';
  md->remove_accent_tab[0xE8] = 'e';
  EXPECT_EQ(lookup(md, c.word).first, c.analyses);
  rm_mdic(md, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PrefixAndAccentLookup,
    ::testing::Values(GeneralCase{"FrontLettersRemoved", "2|:A", "unhappy", "happy:A"},
                      GeneralCase{"RootHeadAdded", "|4go:V", "went", "go:V"},
                      GeneralCase{"Suffix", "|2:V", "walked", "walk:V"},
                      GeneralCase{"AccentRestored", "|!\xe9:N", "ete", "\xe9te:N"},
                      GeneralCase{"SecondOccurrence", "|!1\xe9:N", "ete", "et\xe9:N"},
                      GeneralCase{"TwoAccents", "|!\xe9\xe8:N", "eleve", "\xe9l\xe8ve:N"},
                      GeneralCase{"RootEndsFirst", "|!5\xe9:N", "ete", "ete:N"},
                      GeneralCase{"TwoItems", "|:N,|1!\xe9:V", "etes", "etes:N,\xe9te:V"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Latin1Lookup, ConvertsTheWordAndTheAnalyses) {
  mdic *md = make_mdic({{"caf\xe9", 1}}, {":N"});
  md->latin1 = 1;
  EXPECT_EQ(lookup(md, "caf\xc3\xa9"), (std::pair<std::string, int>{"caf\xc3\xa9:N", 1}));
  std::string hundred(100, 'a');
  mdic *md2 = make_mdic({{hundred, 1}, {hundred.substr(1), 1}}, {":N"});
  md2->latin1 = 1;
  EXPECT_EQ(lookup(md2, hundred).second, 0);
  EXPECT_EQ(lookup(md2, hundred.substr(1)).second, 1);
  rm_mdic(md, 0);
  rm_mdic(md2, 0);
}

TEST(FixedBufferLookup, ABufferOneByteShortGivesACutResult) {
  mdic *md = make_mdic({{"abcdef", 1}}, {"2:V,en:N"});
  const std::string full = "abcd:V,abcdefen:N";
  char buffer[64];
  EXPECT_EQ(lookup_word_str_mdic(buffer, static_cast<int32_t>(full.size() + 1), "abcdef", md), 2);
  EXPECT_EQ(std::string(buffer), full);
  EXPECT_EQ(lookup_word_str_mdic(buffer, static_cast<int32_t>(full.size()), "abcdef", md), 0);
  EXPECT_EQ(std::string(buffer), full.substr(0, full.size() - 1));
  EXPECT_EQ(lookup_word_str_mdic(buffer, 1, "abcdef", md), 0);
  EXPECT_EQ(buffer[0], 0);
  rm_mdic(md, 0);
}

TEST(WordsOnlyLookup, GivesTheFirstRoot) {
  mdic *md = make_mdic({{"abcdef", 1}}, {"2:V,en:N"});
  d_string *out = init_d_string(4);
  EXPECT_EQ(lookup_word_nogermanic_mdic_words_only(out, "abcdef", md, 0), 1);
  EXPECT_STREQ(out->buffer, "abcd");
  free_d_string(out);
  rm_mdic(md, 0);
}

}  // namespace
