// The default English rules over base-files' licences and the fortunes:
// Lingua::EN::Tagger's noun phrases of two or more words without a
// preposition are NOUN_GROUP concepts of the same words
// (noun_group_pieces.py does the matching and the counting).
#include <gtest/gtest.h>

#include "driver/lingua_figures.h"

namespace {

constexpr double kPiecesFloor = 62.0;  // goal 70

TEST(DefaultRulesNounGroups, TheTaggersPhrasesWithoutAPrepositionAreConcepts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the rules over the whole corpus: minutes under the sanitizers";
#endif
  const quv_test::LinguaFigures f = quv_test::run_lingua_script(
      "python3 " QUV_SOURCE_DIR "/tests/oxle/noun_group_pieces.py " QUV_SOURCE_DIR " " QUV_OXLETOOL
      " " QUV_BUILD_ROOT "/misc/zxine/en-oxle-ne.ox");
  if (f.status == 77) GTEST_SKIP() << f.output;
  ASSERT_EQ(f.status, 0) << f.output;
  ASSERT_GT(f.figures.at("pieces").second, 1000) << f.output;
  RecordProperty("pieces_percent", std::to_string(f.percent("pieces")));
  EXPECT_GE(f.percent("pieces"), kPiecesFloor)
      << "the tagger's phrases found as NOUN_GROUP concepts, goal 70%:\n" << f.report("pieces");
}

}  // namespace
