// The provider entry: language dispatch, dictionary lookup under QUVROOT,
// set-up failures, building through files, and one load per step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "lexorine/dict_parser.h"
#include "seg_fixture.h"

using namespace segtest;

namespace {

class DictParserEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lexorine_dict_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    dir = root + "/misc/zxine";
    ::mkdir((root + "/misc").c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
    host.env["QUVROOT"] = root;
  }
  void TearDown() override {
    releaseDictCache();
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  int32_t build(int32_t language) {
    auto *ctx = new DBTParseContext{};
    SetLanguage(ctx, language);
    int32_t rc = fBuildBinDict(ctx, dir.c_str());
    delete ctx;
    return rc;
  }
  Terms parse(std::string text, const char *language, const char *encoding = "utf-8") {
    std::string lang = language;
    int32_t table[15] = {-1};
    return collect(zxobspar(text.data(), static_cast<int32_t>(text.size()), lang.data(), encoding, 0, table));
  }

  SegHost host;
  std::string root, dir;
};

TEST_F(DictParserEntry, AKoreanDictionaryIsBuiltFromItsTextAndUsedByName) {
  writeFile(dir + "/dict_kr.txt", textDictionary({"한국어", "서울"}));
  ASSERT_EQ(build(DBT_LANG_KOREAN), 0);
  std::string lang = "KOREAN";
  std::string text = "한국어 Text";
  int32_t table[15] = {-1};
  Terms t = collect(zxobspar(text.data(), int32_t(text.size()), lang.data(), "UTF_8 ", 0, table));
  EXPECT_EQ(t, (Terms{{"한국어", 0}, {"Text", 4}}));
  EXPECT_EQ(lang, "korean");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DictParserEntry, OtherLanguagesGoToTheSimpleParser) {
  for (const char *language : {"chinese", "english", ""})
    EXPECT_EQ(parse("Hello World", language), (Terms{{"hello", 0}, {"world", 6}})) << language;
}

TEST_F(DictParserEntry, LanguageNamesCompareByPrefix) {
  std::string bin = buildDictionary(DBT_LANG_JAPANESE, {"日本"});
  writeFile(dir + "/dict_jp", bin);
  EXPECT_EQ(parse("日本語", "Japanese-x"), (Terms{{"日本", 0}, {"語", 2}}));
  EXPECT_EQ(GetDBCSLanguageCode(nullptr), DBT_LANG_NONE);
  char zt[] = "Traditional-Chinese";
  EXPECT_EQ(GetDBCSLanguageCode(zt), DBT_LANG_TRADITIONAL_CHINESE);
  EXPECT_STREQ(dbtDictionaryName(DBT_LANG_TRADITIONAL_CHINESE), "dict_zt");
}

TEST_F(DictParserEntry, AMissingDictionaryYieldsNoTermsAndThreeMessages) {
  host.env.erase("QUVROOT");  // looked up as "/dict_kr"
  EXPECT_TRUE(parse("한국어", "korean").empty());
  EXPECT_TRUE(host.logged(310));
  EXPECT_TRUE(host.logged(126));
  EXPECT_TRUE(host.logged(124));
  EXPECT_TRUE(host.live.empty());  // nothing of the set-up is left behind
}

TEST_F(DictParserEntry, SetUpFailuresAreReportedAndReleaseEverything) {
  writeFile(dir + "/dict_kr", buildDictionary(DBT_LANG_KOREAN, {"가"}));
  EXPECT_TRUE(parse("한국어", "korean", "klingon").empty());
  EXPECT_TRUE(host.logged(124));
  EXPECT_TRUE(host.live.empty());
  host.messages.clear();
  auto *ctx = new DBTParseContext{};
  char lang[] = "korean";
  EXPECT_EQ(initDBTParse(ctx, lang, "utf-8", nullptr), QUV_RC_FAILURE);
  EXPECT_TRUE(host.logged(125));
  EXPECT_EQ(SetLanguage(ctx, 3), QUV_RC_FAILURE);
  EXPECT_TRUE(host.logged(151));
  EXPECT_EQ(SetHashNode(ctx, u'a', nullptr), QUV_RC_FAILURE);
  EXPECT_EQ(ParseParagraph(ctx, nullptr, 0), nullptr);
  delete ctx;
}

TEST_F(DictParserEntry, Utf16TextStartingWithFeFfIsSwappedFirst) {
  writeFile(dir + "/dict_kr", buildDictionary(DBT_LANG_KOREAN, {"가"}));
  std::u16string u = u"\xFEFF서울 가";
  std::string native(reinterpret_cast<const char *>(u.data()), u.size() * 2);
  std::string swapped = native;
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  // FE FF: swapped, the mark then counts as an ordinary character.
  EXPECT_EQ(parse(swapped, "korean", "utf-16"), (Terms{{"서울", 1}, {"가", 4}}));
  EXPECT_EQ(parse(native, "korean", "utf-16"), (Terms{{"서울", 1}, {"가", 4}}));
  EXPECT_TRUE(parse("    ", "korean").empty());
}

TEST_F(DictParserEntry, TermConversionErrorsAreReportedOncePerCall) {
  writeFile(dir + "/dict_kr", buildDictionary(DBT_LANG_KOREAN, {"가"}));
  host.termConversionCode = QUV_NLS_PARTIAL;
  // The first term's error is reported and the term dropped; later ones
  // keep whatever the conversion gave.
  EXPECT_EQ(parse("서울 부산 대구", "korean"), (Terms{{"부산", 3}, {"대구", 6}}));
  EXPECT_TRUE(host.logged(140));
  host.messages.clear();
  host.termConversionCode = QUV_NLS_FAILED;
  EXPECT_EQ(parse("서울 부산", "korean").size(), 1u);
  EXPECT_TRUE(host.logged(139));
}

TEST_F(DictParserEntry, ASessionLocaleThatDoesNotFitTheLanguageIsAWarningOnly) {
  writeFile(dir + "/dict_kr", buildDictionary(DBT_LANG_KOREAN, {"가"}));
  struct Case {
    int32_t code;
    const char *encoding;
    bool warned;
  } cases[] = {{76, "euc-", false}, {25, "gbk", true}, {1, "utf8", false}, {1, "wlat", true}};
  for (const Case &c : cases) {
    host.messages.clear();
    host.localeCode = c.code;
    host.localeEncoding = c.encoding;
    EXPECT_EQ(parse("서울", "korean").size(), 1u) << c.encoding;
    EXPECT_EQ(host.logged(321), c.warned) << c.encoding;
  }
}

TEST_F(DictParserEntry, TheBuilderAnswersAFailureWhenNothingWasWritten) {
  writeFile(dir + "/dict_kr.txt", textDictionary({"가나"}));
  ::mkdir((dir + "/dict_kr").c_str(), 0700);  // the output cannot be opened
  writeFile(dir + "/dict_kr/keep", "x");
  EXPECT_NE(build(DBT_LANG_KOREAN), 0);
  EXPECT_TRUE(host.logged(111));
  host.messages.clear();
  EXPECT_NE(build(DBT_LANG_JAPANESE), 0);  // no text dictionary at all
  EXPECT_TRUE(host.logged(127));
}

TEST_F(DictParserEntry, TheCompanionTextIsCarriedAndSkipped) {
  writeFile(dir + "/dict_kr.txt", textDictionary({"서울"}));
  std::u16string ip = u"\xFEFFnotes";
  writeFile(dir + "/dict.IP", std::string(reinterpret_cast<const char *>(ip.data()), ip.size() * 2));
  ASSERT_EQ(build(DBT_LANG_KOREAN), 0);
  std::ifstream in(dir + "/dict_kr", std::ios::binary);
  std::string bin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bin.size(), 8u);
  EXPECT_EQ(bin[2], DICT_HAS_SECTION_B | DICT_HAS_TEXT_BLOCK);
  EXPECT_EQ(static_cast<unsigned char>(bin[4]), 10 + 8);
  EXPECT_EQ(parse("서울", "korean"), (Terms{{"서울", 0}}));
}

TEST_F(DictParserEntry, TheDictionaryIsReadOncePerStep) {
  writeFile(dir + "/dict_kr", buildDictionary(DBT_LANG_KOREAN, {"가"}));
  host.stepRunning = true;
  ASSERT_EQ(parse("서울", "korean").size(), 1u);
  const int afterFirst = host.opens;
  ASSERT_EQ(parse("부산", "korean").size(), 1u);
  EXPECT_EQ(host.opens, afterFirst);  // no file access for the second document
  EXPECT_EQ(host.exitRoutines.size(), 1u);
  host.endStep();  // the step's end releases the cache
  const size_t liveAfterStep = host.live.size();
  EXPECT_EQ(liveAfterStep, 0u);
  ASSERT_EQ(parse("대구", "korean").size(), 1u);
  EXPECT_GT(host.opens, afterFirst);
  host.endStep();
  // Without a step to end, every call reads the file and keeps nothing.
  host.stepRunning = false;
  const int before = host.opens;
  parse("서울", "korean");
  parse("서울", "korean");
  EXPECT_EQ(host.opens, before + 2 * (afterFirst));
  EXPECT_TRUE(host.live.empty());
}

TEST_F(DictParserEntry, ReloadingAContextLeavesTheCachedDictionaryAlone) {
  writeFile(dir + "/dict_kr", buildDictionary(DBT_LANG_KOREAN, {"가"}));
  host.stepRunning = true;
  auto *ctx = new DBTParseContext{};
  char lang[] = "korean";
  ASSERT_EQ(initDBTParse(ctx, lang, "utf-8", dir.c_str()), 0);
  DictInfo *cached = ctx->dictionary;
  ASSERT_EQ(dictCacheHolds(cached), 1);
  const std::string other = buildDictionary(DBT_LANG_KOREAN, {"나"});
  ASSERT_EQ(LoadDictImage(ctx, reinterpret_cast<const unsigned char *>(other.data()), other.size()), 0);
  EXPECT_NE(ctx->dictionary, cached);
  EXPECT_NE(cached->image, nullptr);
  deinitDBTParse(ctx);
  delete ctx;
  EXPECT_EQ(parse("서울", "korean").size(), 1u);
  host.endStep();
  EXPECT_TRUE(host.live.empty());
}

TEST_F(DictParserEntry, TheTraceFileStartsWithAMark) {
  auto *ctx = new DBTParseContext{};
  const std::string path = dir + "/trace.txt";
  ASSERT_EQ(fOpenZxOutputFile(ctx, path.c_str()), 0);
  const uint16_t units[] = {u'가', u'나'}, lf[] = {0x000A};
  pushOtherCharacters(ctx, units, 2);
  pushOtherCharacters(ctx, lf, 1);
  fCloseZxOutputFile(ctx);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string expected = u"\xFEFF가나 \n";
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char *>(expected.data()), expected.size() * 2));
  EXPECT_EQ(fOpenZxOutputFile(ctx, (dir + "/no/such/dir/t").c_str()), QUV_RC_FAILURE);
  EXPECT_TRUE(host.logged(136));
  delete ctx;
}

}  // namespace
