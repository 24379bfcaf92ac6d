// The filter of suggestions split by a blank.
#include <gtest/gtest.h>

#include <string>

#include "spell/speller/whitespace_filter.h"

namespace {

struct Split {
  const char *suggestion;
  int32_t kept;
};

class WhitespaceFilter : public ::testing::TestWithParam<Split> {};

TEST_P(WhitespaceFilter, KeepsOnlyCleanTwoWordSplits) {
  EXPECT_EQ(filter_whitespace(nullptr, "typed", GetParam().suggestion), GetParam().kept)
      << GetParam().suggestion;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WhitespaceFilter,
    ::testing::Values(Split{"new york", 1}, Split{"NEW YORK", 1}, Split{"ab cd", 1},
                      Split{"house", 1}, Split{"New York", 0}, Split{"NEW york", 0},
                      Split{"a book", 0}, Split{"new yorks ok", 0}, Split{"newY ork", 0},
                      Split{"ab c", 0}, Split{"a bc", 0}, Split{"x", 0}),
    [](const ::testing::TestParamInfo<Split> &info) {
      std::string name;
      for (const char *c = info.param.suggestion; *c; ++c) name += *c == ' ' ? '_' : *c;
      return name + (info.param.kept ? "_kept" : "_dropped");
    });

}  // namespace
