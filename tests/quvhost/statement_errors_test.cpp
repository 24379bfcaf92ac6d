// Syntax errors are repaired, counted and reported with their line.
#include <gtest/gtest.h>

#include "parse_fixture.h"
#include "support/test_names.h"

namespace {

struct ErrorCase {
  const char *program;
  int line;  // line every report must name
};

class StatementErrors : public ParseFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(StatementErrors, AreCountedAndNameTheLine) {
  const ErrorCase &c = GetParam();
  EXPECT_GT(parse(c.program), 0) << c.program;
  bool any = false;
  for (const auto &r : session_.log.records()) {
    if (r.set != 175) continue;
    any = true;
    EXPECT_NE(r.text.find("Line " + std::to_string(c.line) + ":"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.rfind("ERROR: ", 0), 0u) << r.text;
  }
  EXPECT_TRUE(any) << c.program;
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, StatementErrors,
    ::testing::Values(ErrorCase{"proc lexorine data=a out=b\n key=c steming=yes;", 2},
                      ErrorCase{"proc lexorine data=a\nout=b key=c ng=9;", 2},
                      ErrorCase{"proc lexorine data=a out=b key=c;\n\n vra text;", 3},
                      ErrorCase{"proc lexorine data=a out=b key=c;\nselect / keep;", 2},
                      ErrorCase{"proc lexorine data=a out=b key=c stemming=maybe;", 1},
                      ErrorCase{"proc lexorine data=a out=b key=c language=;", 1},
                      ErrorCase{"proc lexorine data=a out=b key=c oxlelist=('a.ox';", 1},
                      ErrorCase{"proc lexorine data=a(obs=1 out=b;", 1},
                      ErrorCase{"proc lexorine data=a out=b key=c doc_id='x';", 1}),
    [](const auto &info) {
      return quv_test::case_name_without(info.param.program,
                                         {"proc", "lexorine", "data=a", "out=b", "key=c", "key=c;"});
    });

TEST_F(ParseFixture, RepairKeepsTheGoodOptionsAroundAnError) {
  EXPECT_GT(parse("proc lexorine data=a bogus out=b key=c stemming=yes;"), 0);
  const quv_stmt *s = first();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(quv_stmt_given(s, 11));
  EXPECT_TRUE(quv_stmt_flag(s, 2));
}

TEST_F(ParseFixture, AStatementAfterABadOneIsStillRecorded) {
  EXPECT_GT(parse("proc lexorine data=a out=b key=c;\n"
                  "vra text;\n"
                  "var text;"),
            0);
  bool found = false;
  for (const quv_stmt *s = first(); s; s = s->next)
    if (quv_stmt_is(s, "VAR") && s->line == 3) found = true;
  EXPECT_TRUE(found);
}

TEST_F(ParseFixture, OutOfRangeIntegerIsNotStored) {
  EXPECT_GT(parse("proc lexorine ng=5;"), 0);
  EXPECT_FALSE(quv_stmt_given(first(), 6));
  EXPECT_TRUE(session_.log.saw(175, 23));
}

TEST_F(ParseFixture, ForeignTableSetIsRefused) {
  header_[0] = 7;  // unknown format
  EXPECT_GT(parse("proc lexorine;"), 0);
  EXPECT_TRUE(session_.log.saw(175, 26));
}

TEST_F(ParseFixture, MissingTableAddressIsRefused) {
  for (int i = 0; i < 8; ++i) header_[QUV_GRAMMAR_ADDR_OFFSET + 8 * 3 + i] = 0;
  EXPECT_GT(parse("proc lexorine;"), 0);
  EXPECT_TRUE(session_.log.saw(175, 26));
}

TEST_F(ParseFixture, ValidStepHasNoErrorsAndNoReports) {
  EXPECT_EQ(parse("proc lexorine data=a out=b key=c; var t; select 'NOUN' / keep;"), 0);
  for (const auto &r : session_.log.records()) EXPECT_NE(r.set, 175) << r.text;
}

}  // namespace
