// Chinese rules: numbers, ordinals, measures, names and places formed from
// the single characters that the dictionary leaves.
#include <gtest/gtest.h>

#include "lexorine/chinese_rules.h"
#include "seg_fixture.h"

using namespace segtest;

namespace {

using Words = std::vector<std::string>;

class ChineseRules : public ::testing::Test {
 protected:
  SegHost host;
  // A dictionary that holds none of the test texts.
  Parser p{DBT_LANG_SIMPLIFIED_CHINESE, {"电脑", "我们"}};
};

TEST_F(ChineseRules, NumbersOrdinalsAndMeasures) {
  struct Case {
    const char *text;
    Words words;
  } cases[] = {
      {"第三章", {"第三", "章"}},
      {"第12", {"第12"}},
      {"2008年", {"2008年"}},
      {"2008.5", {"2008.5"}},
      {"2008.的", {"2008", "的"}},
      {"三千5", {"三千5"}},
      {"三个", {"三个"}},
      {"一百2", {"一百2"}},
      {"5万个人", {"5万个人"}},
      {"50%", {"50%"}},
      {"100km", {"100km"}},
      {"1/2", {"1/2"}},
      {"1,000", {"1,000"}},
      {"５个", {"５个"}},
  };
  for (const Case &c : cases) EXPECT_EQ(p.words(c.text), c.words) << c.text;
}

TEST_F(ChineseRules, NamesAndPlaces) {
  struct Case {
    const char *text;
    Words words;
  } cases[] = {
      {"张小明", {"张小明"}},
      {"张的明", {"张", "的", "明"}},
      {"在北京市", {"在北京市"}},
      {"在北京", {"在", "北京"}},
      {"的北市县", {"的北市县"}},
      {"我们电脑", {"我们", "电脑"}},
  };
  for (const Case &c : cases) EXPECT_EQ(p.words(c.text), c.words) << c.text;
}

TEST_F(ChineseRules, SymbolsLeftSingleAreDroppedDigitsNever) {
  EXPECT_EQ(p.words("的#是"), (Words{"的", "是"}));
  EXPECT_EQ(p.words("的 7 是"), (Words{"的", "7", "是"}));
  EXPECT_EQ(p.words("的-是"), (Words{"的", "是"}));
}

TEST_F(ChineseRules, TheTablesAreSortedWithoutDuplicates) {
  EXPECT_EQ(CheckChineseArrays(), 0);
  EXPECT_EQ(CheckAllArray(), 0);
  EXPECT_EQ(InWordsArray(words_chinese_number, 48, u'〇'), 1);
  EXPECT_EQ(InWordsArray(number_quantifier_tail, 314, u'℃'), 1);
  EXPECT_EQ(InWordsArray(placename_tail, 47, u'市'), 1);
  EXPECT_EQ(InWordsArray(person_name_stop, 208, u'的'), 1);
}

}  // namespace
