// Through quv, LEXORINE with NG=STD ENTITIES=YES TAGGING=YES on the
// fortunes: its noun groups beside Lingua::EN::Tagger's noun phrases for the
// same fortune (noun_group_agreement.py does the run and the counting).
#include <gtest/gtest.h>

#include "driver/lingua_figures.h"

namespace {

// Both goals are met on the 305 fortunes: about 96%, and 80% (64% with the
// noun groups alone, without the names the entity rules take).
constexpr double kListedGoal = 80.0;
constexpr double kMaximalGoal = 60.0;

TEST(NounGroupAgreement, GroupsAreTheTaggersPhrasesAndItsPhrasesOurGroups) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole LEXORINE step over the fortunes: minutes under the sanitizers";
#endif
  const quv_test::LinguaFigures f = quv_test::run_lingua_script(
      "python3 " QUV_SOURCE_DIR "/tests/driver/noun_group_agreement.py " QUV_SOURCE_DIR " " QUV_BUILD_ROOT);
  if (f.status == 77) GTEST_SKIP() << f.output;
  ASSERT_EQ(f.status, 0) << f.output;
  ASSERT_GT(f.figures.at("listed").second, 300) << f.output;
  ASSERT_GT(f.figures.at("maximal").second, 300) << f.output;
  RecordProperty("listed_percent", std::to_string(f.percent("listed")));
  RecordProperty("maximal_percent", std::to_string(f.percent("maximal")));
  EXPECT_GE(f.percent("listed"), kListedGoal)
      << "our groups that the tagger lists, goal 80%:\n" << f.report("listed");
  EXPECT_GE(f.percent("maximal"), kMaximalGoal)
      << "the tagger's maximal phrases among our groups, goal 60%:\n" << f.report("maximal");
  EXPECT_GE(f.percent("maximal-groups"), kMaximalGoal) << f.report("maximal-groups", 0);
}

// Prose the fortunes are not: the Debian copyright files whose place in the
// script's list is 0 modulo 4 (about 120 of the installed packages'). Our
// groups are the tagger's phrases (about 89%; figures of the other three
// quarters in docs/tagger-resources.md), and no PERSON is "The ..." or
// "... Street" (they were 12% and 5% of the PERSON occurrences before
// common words stopped starting names).
constexpr double kCopyrightListedGoal = 80.0;
constexpr double kCopyrightPersonShare = 0.5;

TEST(NounGroupAgreement, OnCopyrightFilesGroupsAreTheTaggersPhrasesAndNoNameIsTheOrAStreet) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole LEXORINE step over the copyright files: minutes under the sanitizers";
#endif
  const quv_test::LinguaFigures f = quv_test::run_lingua_script(
      "python3 " QUV_SOURCE_DIR "/tests/driver/noun_group_agreement.py " QUV_SOURCE_DIR " " QUV_BUILD_ROOT
      " copyright:0/4");
  if (f.status == 77) GTEST_SKIP() << f.output;
  ASSERT_EQ(f.status, 0) << f.output;
  ASSERT_GT(f.figures.at("listed").second, 1000) << f.output;
  ASSERT_GT(f.figures.at("person-the").second, 100) << f.output;
  RecordProperty("listed_percent", std::to_string(f.percent("listed")));
  EXPECT_GE(f.percent("listed"), kCopyrightListedGoal)
      << "our groups that the tagger lists, goal 80%:\n" << f.report("listed");
  EXPECT_LE(f.percent("person-the"), kCopyrightPersonShare) << f.report("person-the", 0);
  EXPECT_LE(f.percent("person-street"), kCopyrightPersonShare) << f.report("person-street", 0);
}

}  // namespace
