// The default English rules' noun groups: none runs over punctuation or a
// sentence's end, and contractions are no nouns; over base-files' licences
// and the fortunes, Lingua::EN::Tagger's noun phrases of two or more words
// without a preposition are NOUN_GROUP concepts of the same words
// (noun_group_pieces.py does the matching and the counting).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/lingua_figures.h"
#include "oxle_corpus.h"
#include "support/scratch_dir.h"
#include "support/test_names.h"

namespace {

struct GroupCase {
  const char *name;
  const char *text;
  std::vector<std::string> groups;  // the NOUN_GROUP concepts' texts, sorted
};

class DefaultRuleGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(DefaultRuleGroups, EndWhereTheWordsStopBeingOne) {
  const GroupCase &c = GetParam();
  const std::filesystem::path dir = quv_test::scratch_dir("default_groups", true);
  const std::string text = (dir / "t.txt").string();
  std::ofstream(text, std::ios::binary) << c.text;
  std::vector<std::string> got;
  for (const std::string &line : oxle_corpus::lines_of(oxle_corpus::run(
           std::string(QUV_OXLETOOL) + " match " QUV_BUILD_ROOT "/misc/zxine/en-oxle-ne.ox " + text)))
    if (line.rfind("NOUN_GROUP\t", 0) == 0) got.push_back(line.substr(line.rfind('\t') + 1));
  std::filesystem::remove_all(dir);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, c.groups) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DefaultRuleGroups,
    ::testing::Values(
        GroupCase{"comma", "Its adventure, civilization and the army, everyone knows.", {}},
        GroupCase{"colon_and_parenthesis", "The answer: error codes (hint: hex digits) vary.",
                  {"error codes", "hex digits"}},
        GroupCase{"stop_and_two_blanks", "We love Mother nature.  Drain the pond.", {"Mother nature"}},
        GroupCase{"stop_and_quotation", "I saw the \"airplane seat\" metaphor. Anyone can.",
                  {"airplane seat"}},
        GroupCase{"contractions", "We ain't done. Don't go. The cat can't swim.", {}},
        GroupCase{"dash_before_a_name", "Ambitious poverty. -- Decimus Junius Juvenalis",
                  {"Ambitious poverty", "Decimus Junius Juvenalis"}}),
    quv_test::named_by<&GroupCase::name>);

// The goal is met: about 70.8% (3083 of 4354).
constexpr double kPiecesGoal = 70.0;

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
  EXPECT_GE(f.percent("pieces"), kPiecesGoal)
      << "the tagger's phrases found as NOUN_GROUP concepts, goal 70%:\n" << f.report("pieces");
}

}  // namespace
