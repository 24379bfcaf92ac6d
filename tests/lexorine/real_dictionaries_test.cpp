// The dictionaries the build makes from the packaged word lists segment
// sentences of each language.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "lexorine/dict_parser.h"
#include "seg_fixture.h"

using namespace segtest;

namespace {

using Words = std::vector<std::string>;

class RealSegDictionaries : public ::testing::Test {
 protected:
  void SetUp() override { host.env["QUVROOT"] = QUV_BUILD_ROOT; }
  void TearDown() override { releaseDictCache(); }
  Words words(const char *language, std::string text) {
    std::string lang = language;
    int32_t table[15] = {-1};
    Words out;
    for (auto &[t, o] : collect(zxobspar(text.data(), int32_t(text.size()), lang.data(), "utf-8", 0, table)))
      out.push_back(t);
    return out;
  }
  SegHost host;
};

TEST_F(RealSegDictionaries, TheBuildMakesAllFour) {
  for (const char *name : {"dict_zh", "dict_zt", "dict_jp", "dict_kr"}) {
    struct stat st;
    const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name;
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_GT(st.st_size, DICT_CLASS_TABLE_BYTES + 100000) << path;
  }
}

TEST_F(RealSegDictionaries, SentencesOfEachLanguage) {
  struct Case {
    const char *language, *text;
    Words words;
  } cases[] = {
      {"simplified-chinese", "我们在北京大学学习中文。", {"我们", "在", "北京大学", "学习", "中文"}},
      {"simplified-chinese", "今天的天气非常好，我们去公园散步吧。",
       {"今天", "的", "天气", "非常", "好", "我们", "去", "公园", "散步", "吧"}},
      {"simplified-chinese", "2008年5月，3.14%", {"2008年", "5月", "3.14%"}},
      {"traditional-chinese", "我們在臺灣學習中文。", {"我們", "在", "臺灣", "學習", "中文"}},
      {"japanese", "日本語の文章を単語に分割します。",
       {"日本語", "の", "文章", "を", "単語", "に", "分割", "し", "ます"}},
      {"japanese", "東京都に住んでいます。", {"東", "京都", "に", "住", "んで", "い", "ます"}},
      {"korean", "대한민국의 수도는 서울입니다.", {"대한민국의", "수도는", "서울입니다"}},
  };
  for (const Case &c : cases) EXPECT_EQ(words(c.language, c.text), c.words) << c.text;
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
