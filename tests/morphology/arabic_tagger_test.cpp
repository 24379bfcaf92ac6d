// The Arabic tagger over a dictionary and tokenizer of our own: the root
// closest to the written word, the shared overrides and class names, and
// its file body.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "language_tagger_fixture.h"
#include "morphology/arabic_tagger.h"
#include "morphology/tagger_results.h"

namespace {

class ArabicTagger : public LanguageTaggerTest {
 protected:
  void TearDown() override {
    free_arabic_tagger(tagger);
    LanguageTaggerTest::TearDown();
  }
  void make(const std::string &dictionary, const std::string &expressions = "zzz,z/Z\n") {
    tagger = build_arabic_tagger(dictionary_file(dictionary).c_str(), tokenizer_file().c_str(),
                                 write("expr.txt", expressions).c_str(), build_dir.c_str());
    ASSERT_NE(tagger, nullptr);
    result = init_tagger_result_o(TAGGER_RESULT_ARABIC);
  }
  std::string tag(const std::string &text) {
    clear_tagger_result_o(result);
    tag_string_arabic_tagger(result, text.c_str(), tagger);
    return entries();
  }
  arabic_tagger *tagger = nullptr;
};

struct RootCase {
  const char *name;
  const char *word;
  std::vector<std::string> roots;  // in the dictionary's order
  const char *chosen;
};

class ArabicRoots : public ArabicTagger, public ::testing::WithParamInterface<RootCase> {};

TEST_P(ArabicRoots, TheClosestRootWins) {
  const auto &c = GetParam();
  std::string lines;
  for (size_t i = 0; i < c.roots.size(); ++i)
    lines += std::string(c.word) + "," + c.roots[i] + "/T" + std::to_string(i) + "\n";
  make(lines);
  tag(c.word);
  ASSERT_EQ(get_nb_results_tagger_result_o(result), 1);
  EXPECT_STREQ(get_root_tagger_result_o(result, 0), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Ktb, ArabicRoots,
    ::testing::Values(RootCase{"ExactRootOverShorter", "ktb", {"kt", "ktb"}, "ktb"},
                      RootCase{"EqualDistancesEqualLengthsFirstWins", "ktb", {"kt", "tb"}, "kt"},
                      // k leaves two word letters (2), ktab one root letter (3).
                      RootCase{"WordLettersCostLessThanRootLetters", "ktb", {"k", "ktab"}, "k"},
                      RootCase{"EqualDistancesLongerRootReplaces", "ktbaa", {"kt", "ktbaax"},
                               "ktbaax"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ArabicTagger, UnknownTokensTakeTheirClassNames) {
  make("ktb,ktb/V\n");
  EXPECT_EQ(tag("qlm 7 \xD9\x83"), "qlm:qlm/ASCII 7:7/NUMBER \xD9\x83:\xD9\x83/DEFAULT");
}

TEST_F(ArabicTagger, ExpressionsOverrideAsInTheKoreanTagger) {
  make("ktb,ktb/V\nqlm,qlm/N\n", "ktb qlm,kitab/N /X\n");
  EXPECT_EQ(tag("ktb qlm"), "ktb:kitab/N qlm:qlm/N");
}

TEST_F(ArabicTagger, TheExpressionListIsRequired) {
  RecordingHooks hooks;
  EXPECT_EQ(build_arabic_tagger(dictionary_file("ktb,ktb/V\n").c_str(), tokenizer_file().c_str(),
                                nullptr, build_dir.c_str()),
            nullptr);
  EXPECT_TRUE(hooks.saw("An expression list is required."));
}

TEST_F(ArabicTagger, TheBodyReadsBackAndADamagedOneIsRefused) {
  make("ktb,ktb/V\nktb,kt/N\n", "ktb qlm,kitab/N /X\n");
  const std::string bytes =
      bytes_of([&](FILE *f) { EXPECT_EQ(fwrite_arabic_tagger(tagger, f), 1); });
  auto read = [](const std::string &b) {
    FILE *f = fmemopen(const_cast<char *>(b.data()), b.size(), "rb");
    arabic_tagger *t = fread_arabic_tagger(f);
    p_fclose(f);
    return t;
  };
  arabic_tagger *copy = read(bytes);
  ASSERT_NE(copy, nullptr);
  std::swap(copy, tagger);
  EXPECT_EQ(tag("ktb qlm ktb"), "ktb:kitab/N qlm:qlm/ASCII ktb:ktb/V");
  std::swap(copy, tagger);
  free_arabic_tagger(copy);
  RecordingHooks hooks;
  for (size_t cut : {size_t{0}, size_t{4}, bytes.size() / 2, bytes.size() - 1}) {
    hooks.clear();
    EXPECT_EQ(read(bytes.substr(0, cut)), nullptr) << cut;
    EXPECT_TRUE(hooks.saw("Bad arabic_tagger in file.")) << cut;
  }
}

}  // namespace
