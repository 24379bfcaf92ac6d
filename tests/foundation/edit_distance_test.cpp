#include <gtest/gtest.h>

#include <string>

#include "foundation/jeepsort.h"
#include "support/recording_hook.h"

namespace {

struct DistanceCase {
  const char *name;
  const char *s1;
  const char *s2;
  float insertion, deletion, substitution;
  float distance;
};

class WeightedEditDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(WeightedEditDistance, CostOfTurningTheSecondIntoTheFirst) {
  const DistanceCase &c = GetParam();
  EXPECT_FLOAT_EQ(edit_distance_float(c.s1, c.s2, c.insertion, c.deletion, c.substitution),
                  c.distance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeightedEditDistance,
    ::testing::Values(DistanceCase{"FlawLawn", "flaw", "lawn", 1, 1, 1, 2},
                      DistanceCase{"BothEmpty", "", "", 1, 1, 1, 0},
                      DistanceCase{"EmptyFirst", "", "abc", 1, 1, 1, 3},
                      DistanceCase{"EmptySecond", "abc", "", 1, 1, 1, 3},
                      DistanceCase{"OneInsertion", "ab", "b", 1, 2, 5, 1},
                      DistanceCase{"DeletionsWeighted", "b", "abc", 1, 2, 5, 4},
                      DistanceCase{"SubstitutionCheaper", "abc", "axc", 2, 2, 1.5f, 1.5f},
                      DistanceCase{"SubstitutionDearer", "abc", "axc", 1, 1, 5, 2},
                      DistanceCase{"Equal", "kitten", "kitten", 1, 1, 1, 0},
                      DistanceCase{"Classic", "sitting", "kitten", 1, 1, 1, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EditDistance, IntegerFormTruncates) {
  EXPECT_EQ(edit_distance("flaw", "lawn"), 2);
  EXPECT_EQ(edit_distance("", "abc"), 3);
}

TEST(EditDistance, LongStringsGrowTheScratchMatrix) {
  std::string a(150, 'a'), b(120, 'a');
  b[5] = 'b';
  EXPECT_EQ(edit_distance(a.c_str(), b.c_str()), 31);
}

TEST(EditDistance, EngineIsReusedAndOnlyGrows) {
  editd_float_engine *e = init_editd_float_engine(100, 100);
  ASSERT_EQ(adjust_engine_to_size(e, 150, 20), 1);
  EXPECT_EQ(e->rows, 151u);
  EXPECT_EQ(e->columns, 100u);
  ASSERT_EQ(adjust_engine_to_size(e, 10, 300), 1);
  EXPECT_EQ(e->rows, 151u);
  EXPECT_EQ(e->columns, 301u);
  EXPECT_FLOAT_EQ(edit_distance_float_buff("abc", "abd", e, 1, 1, 1), 1);
  EXPECT_FLOAT_EQ(edit_distance_float_buff("", "x", e, 1, 1, 1), 1);
  assert_struct_editd_float_engine();
  free_editd_float_engine(e);
}

struct DisplayCase {
  const char *name;
  const char *s1;
  const char *s2;
  float insertion, deletion, substitution;
  const char *printed;
};

class AlignmentDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(AlignmentDisplay, PrintsOperationsFromTheEndBack) {
  const DisplayCase &c = GetParam();
  editd_float_engine *e = init_editd_float_engine(4, 4);
  edit_distance_float_buff(c.s1, c.s2, e, c.insertion, c.deletion, c.substitution);
  testing::internal::CaptureStdout();
  display_op_float(nullptr, c.s1, c.s2, e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  free_editd_float_engine(e);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignmentDisplay,
    ::testing::Values(DisplayCase{"Empty", "", "", 1, 1, 1, ""},
                      DisplayCase{"Insert", "ab", "b", 1, 2, 5, "Insert a at position 0\n"},
                      DisplayCase{"Delete", "b", "ab", 2, 1, 5, "Delete a at position 1\n"},
                      DisplayCase{"Replace", "ax", "ay", 1, 1, 1, "Replace x by y position 2\n"},
                      DisplayCase{"AllInserts", "ab", "", 1, 1, 1,
                                  "Insert b at position 0\nInsert a at position 0\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EditDistance, DisplayRefusesAMatrixTooSmallForTheStrings) {
  editd_float_engine *e = init_editd_float_engine(2, 2);
  RecordingHooks hooks;
  testing::internal::CaptureStdout();
  display_op_float(nullptr, "abcdef", "ghijkl", e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(hooks.count(), 1u);
  free_editd_float_engine(e);
}

}  // namespace
