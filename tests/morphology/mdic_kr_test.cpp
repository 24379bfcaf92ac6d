// The second Korean kind: the expression dictionary, escaped analyses, the
// replacement that a boundary must split, files and wrapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "morphology/mdic.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_kr.h"
#include "morphology/mdic_o.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

struct Kr {
  std::filesystem::path dir;
  kr_mdic *object = nullptr;
  Kr(const std::string &dictionary, const std::string &regex, const std::string &reform) {
    dir = quv_test::scratch_dir("mdic_kr_", true);
    std::filesystem::create_directories(dir / "work");
    std::ofstream(dir / "dic.txt", std::ios::binary) << dictionary;
    std::ofstream(dir / "regex.txt", std::ios::binary) << regex;
    std::ofstream(dir / "reform.txt", std::ios::binary) << reform;
    object = build_kr_mdic((dir / "dic.txt").c_str(), (dir / "regex.txt").c_str(),
                           reform.empty() ? nullptr : (dir / "reform.txt").c_str(), nullptr,
                           (dir / "work").c_str());
  }
  ~Kr() {
    free_kr_mdic(object);
    std::filesystem::remove_all(dir);
  }
};

std::vector<std::string> analyses_of(const kr_mdic *o, const char *word) {
  return mdic_test::kind_analyses(get_roots_kr_mdic, o, word, " ");
}

struct KrCase {
  const char *name;
  const char *dictionary;
  const char *regex;
  const char *reform;
  const char *word;
  std::vector<std::string> analyses;
};

class KrLookup : public ::testing::TestWithParam<KrCase> {};

TEST_P(KrLookup, WritesTheAnalyses) {
  const auto &c = GetParam();
  Kr k(c.dictionary, c.regex, c.reform);
  ASSERT_NE(k.object, nullptr);
  EXPECT_EQ(analyses_of(k.object, c.word), c.analyses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KrLookup,
    ::testing::Values(
        KrCase{"DictionaryWord", "ab,ab/X\n", "", "", "ab", {"/ab/ /X/"}},
        KrCase{"ExpressionWithEmptyRootGivesTheWord", "ab,ab/X\n", "/NUM,x[0-9]+\n", "", "x12",
               {"/x12/ /NUM/"}},
        KrCase{"BackslashEscapedTagAsItIs", "ab,a\\b/X/Y\n", "", "", "ab", {"/a\\\\b/ /X/Y/"}},
        KrCase{"TwoWords", "ab,ab/X\ncd,cd/Y\n", "", "", "abcd", {"/ab/cd/ /X/Y/"}},
        KrCase{"ReplacementConsumedWholeGivesNothing", "xyz,xyz/A\n", "", "^q$,xyz\n", "q", {}},
        KrCase{"ReplacementSplitInsideGivesTheAnalysis", "xyz,xyz/A\nxy,xy/B\nz,z/C\n", "",
               "^q$,xyz\n", "q", {"/xy/z/ /B/C/"}},
        KrCase{"ByteOrderMarkIgnored", "\xef\xbb\xbf" "ab,ab/X\n", "", "", "ab", {"/ab/ /X/"}},
        KrCase{"EmptyExpressionTakesNoNumber", "ab,ab/X\n", "/A,xa+\n/B,\n/C,yc+\n", "", "ycc",
               {"/ycc/ /B/"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KrBuild, FormatErrorsOfTheExpressionDictionary) {
  RecordingHooks hooks;
  {
    Kr k("ab,ab/X\n", "/A no comma\n/B,xb+\n", "");
    ASSERT_NE(k.object, nullptr);
    EXPECT_TRUE(hooks.saw("err:wrong format in regex"));
    EXPECT_EQ(analyses_of(k.object, "xbb"), (std::vector<std::string>{"/xbb/ /B/"}));
  }
  hooks.clear();
  Kr none("ab,ab/X\n", "/,a+\n", "");
  EXPECT_EQ(none.object, nullptr);
  EXPECT_TRUE(hooks.saw("no tag for regex"));
}

TEST(KrFiles, RoundTripThroughTheWrapper) {
  Kr k("ab,ab/X\n", "/NUM,x[0-9]+\n", "");
  ASSERT_NE(k.object, nullptr);
  mdic *md = init_mdic_kr_mdic(k.object);
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_mdic(f, md), 1);
  std::rewind(f);
  mdic *back = read_mdic(f);
  std::fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->mdic_o->kind, 3);
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_word_mdic(out, "x42", back), 1);
  EXPECT_STREQ(out->buffer, "/x42/:/NUM/");
  free_d_string(out);
  rm_mdic(back, 0);
  rm_mdic(md, 0);
}

}  // namespace
