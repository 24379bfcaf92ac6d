// Korean, Chinese and Japanese matching: runs, reverse maximum matching,
// offsets across line breaks and surrogates, and the rules shared by the
// three languages.
#include <gtest/gtest.h>

#include "lexorine/kcj_matching.h"
#include "seg_fixture.h"

using namespace segtest;

namespace {

using Words = std::vector<std::string>;

class KcjMatching : public ::testing::Test {
 protected:
  SegHost host;
};

TEST_F(KcjMatching, ReverseMaximumMatchingTakesTheLongestTermFromTheEnd) {
  // Japanese runs are matched without the Chinese rules joining leftovers.
  Parser p(DBT_LANG_JAPANESE, {"中国", "国人"});
  EXPECT_EQ(p.parse("中国人"), (Terms{{"中", 0}, {"国人", 1}}));
  Parser q(DBT_LANG_JAPANESE, {"中国"});
  EXPECT_EQ(q.parse("中国人"), (Terms{{"中国", 0}, {"人", 2}}));
  Parser none(DBT_LANG_JAPANESE, {"日本"});
  EXPECT_EQ(none.words("中国"), (Words{"中", "国"}));
}

TEST_F(KcjMatching, AChineseDictionaryWordIsOneTerm) {
  Parser with(DBT_LANG_SIMPLIFIED_CHINESE, {"的是"});
  EXPECT_EQ(with.parse("的是"), (Terms{{"的是", 0}}));
  Parser without(DBT_LANG_SIMPLIFIED_CHINESE, {"中国"});
  EXPECT_EQ(without.parse("的是"), (Terms{{"的", 0}, {"是", 1}}));  // stop units: no name
}

TEST_F(KcjMatching, ARunOf1030UnitsIsSplitAt1024) {
  Parser p(DBT_LANG_JAPANESE, {"あい"});
  std::string text;
  for (int i = 0; i < 1023; ++i) text += "う";
  text += "あい";  // units 1023 and 1024: across the cut
  for (int i = 0; i < 5; ++i) text += "う";
  Terms t = p.parse(text);
  ASSERT_EQ(t.size(), 1030u);
  EXPECT_EQ(t[1023], (std::pair<std::string, int32_t>{"あ", 1023}));
  EXPECT_EQ(t[1024], (std::pair<std::string, int32_t>{"い", 1024}));
  Terms whole = p.parse("うあいう");
  EXPECT_EQ(whole[1], (std::pair<std::string, int32_t>{"あい", 1}));
}

TEST_F(KcjMatching, ASingleLineBreakBetweenHanJoinsTheRun) {
  Parser p(DBT_LANG_JAPANESE, {"中国"});
  struct Case {
    const char *text;
    Terms terms;
  } cases[] = {
      {"中\n国", {{"中国", 0}}},
      {"中\n人国", {{"中", 0}, {"人", 1}, {"国", 2}}},  // one lower than the unit index
      {"中\r\n国", {{"中国", 0}}},
      {"中\r国人", {{"中国", 0}, {"人", 2}}},
      {"中\n\n国", {{"中", 0}, {"国", 3}}},
      {"中\na", {{"中", 0}, {"a", 2}}},
      {"中\r\n\r\n国", {{"中", 0}, {"国", 3}}},
      {"中国\n", {{"中国", 0}}},
  };
  for (const Case &c : cases) EXPECT_EQ(p.parse(c.text), c.terms) << c.text;
  // Korean gives line breaks no such treatment.
  Parser k(DBT_LANG_KOREAN, {"가"});
  EXPECT_EQ(k.parse("한\n국"), (Terms{{"한", 0}, {"국", 2}}));
}

TEST_F(KcjMatching, SurrogatePairsCountOneCharacter) {
  Parser p(DBT_LANG_SIMPLIFIED_CHINESE, {"中国"});
  // U+20000 is a term of its own; U+1F600 is skipped.
  EXPECT_EQ(p.parse("中国\U00020000人\U0001F600中国"),
            (Terms{{"中国", 0}, {"\U00020000", 2}, {"人", 3}, {"中国", 5}}));
  std::u16string lone = u"中国";
  lone.insert(lone.begin() + 1, char16_t(0xD800));
  EXPECT_EQ(p.parse16(lone), (Terms{{"中", 0}, {"国", 2}}));
}

TEST_F(KcjMatching, KoreanWordsAreMaximalHangulAndHanjaRuns) {
  Parser p(DBT_LANG_KOREAN, {"가"});
  struct Case {
    const char *text;
    Terms terms;
  } cases[] = {
      {"대한민국 서울", {{"대한민국", 0}, {"서울", 5}}},
      {"3학년", {{"3", 0}, {"학년", 1}}},
      {"韓國語와 한국어", {{"韓國語와", 0}, {"한국어", 5}}},
      {"가 , 나", {{"가", 0}, {"나", 4}}},
      {"서울# C++", {{"서울", 0}, {"c++", 4}}},
  };
  for (const Case &c : cases) {
    Terms got = p.parse(c.text);
    for (auto &[t, o] : got)
      for (char &ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(got, c.terms) << c.text;
  }
}

TEST_F(KcjMatching, EnglishStringsStayWhole) {
  Parser p(DBT_LANG_JAPANESE, {"日本"});
  struct Case {
    const char *text;
    Words words;
  } cases[] = {
      {"3.14", {"3.14"}},
      {"U.S", {"U.S"}},
      {"C++", {"C++"}},
      {"U.S.", {"U.S", "."}},
      {"1,000", {"1,000"}},
      {"日本C++", {"日本", "C++"}},
      {"あ#い", {"あ", "#", "い"}},
  };
  for (const Case &c : cases) EXPECT_EQ(p.words(c.text), c.words) << c.text;
  Parser cn(DBT_LANG_SIMPLIFIED_CHINESE, {"日本"});
  EXPECT_EQ(cn.words("的#是"), (Words{"的", "是"}));
  EXPECT_EQ(cn.words("U.S."), (Words{"U.S"}));
}

TEST_F(KcjMatching, TermsLongerThan256UnitsAreDroppedWithAMessage) {
  Parser p(DBT_LANG_JAPANESE, {"日本"});
  std::string longWord(257, 'a');
  EXPECT_EQ(p.words("日本 " + longWord + " 日本"), (Words{"日本", "日本"}));
  EXPECT_TRUE(host.logged(152));
}

TEST_F(KcjMatching, WordArraysAreCheckedAndSearched) {
  const uint16_t dup[] = {1, 3, 3}, unsorted[] = {1, 3, 2}, good[] = {1, 3, 9};
  EXPECT_EQ(CheckWordsArray("dup", dup, 3), -1);
  EXPECT_NE(host.lines.back().find("check the 2 character"), std::string::npos);
  EXPECT_NE(host.lines.back().find("duplicate"), std::string::npos);
  EXPECT_EQ(CheckWordsArray("unsorted", unsorted, 3), -1);
  EXPECT_NE(host.lines.back().find("not sorted. check the 2 character"), std::string::npos);
  EXPECT_EQ(CheckWordsArray("good", good, 3), 0);
  EXPECT_EQ(CheckWordsArray("null", nullptr, 3), -1);
  EXPECT_EQ(InWordsArray(good, 3, 9), 1);
  EXPECT_EQ(InWordsArray(good, 3, 2), 0);
  EXPECT_EQ(InWordsArray(nullptr, 3, 1), 0);
  const uint16_t pairs[][2] = {{1, 2}, {1, 5}, {4, 0}};
  const uint16_t hit[] = {1, 5}, miss[] = {4, 1};
  EXPECT_EQ(InDWordsArray(pairs, 3, hit), 1);
  EXPECT_EQ(InDWordsArray(pairs, 3, miss), 0);
  const uint16_t badPairs[][2] = {{1, 5}, {1, 2}};
  EXPECT_EQ(CheckDWordsArray("pairs", pairs, 3), 0);
  EXPECT_EQ(CheckDWordsArray("badPairs", badPairs, 2), -1);
  EXPECT_EQ(CheckAllArray(), 0);
}

}  // namespace
