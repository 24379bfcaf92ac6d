// Syntax errors are repaired, counted and reported with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A value that is not among those an option lists: one error that names
// the option and its values (from the grammar's alternatives, in their
// order), and nothing assumed in its place.
struct RefusedValue {
  const char *name;
  const char *program;
  std::vector<std::string> errors;  // the step's 175 lines, whole
};
void PrintTo(const RefusedValue &c, std::ostream *os) { *os << c.program; }

class RefusedValues : public ParseFixture, public ::testing::WithParamInterface<RefusedValue> {};

TEST_P(RefusedValues, NameTheOptionAndItsValues) {
  const RefusedValue &c = GetParam();
  EXPECT_EQ(parse(c.program), static_cast<int32_t>(c.errors.size())) << c.program;
  std::vector<std::string> seen;
  for (const auto &r : session_.log.records())
    if (r.set == 175) seen.push_back(r.text);
  EXPECT_EQ(seen, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, RefusedValues,
    ::testing::Values(
        RefusedValue{"Misspelt", "proc lexorine data=a out=b key=c tagging=yse;",
                     {"ERROR: Line 1: TAGGING= takes YES or NO; \"yse\" is not one of them."}},
        RefusedValue{"KeywordOfAnotherOption", "proc lexorine data=a out=b key=c\n ng=yes;",
                     {"ERROR: Line 2: NG= takes an integer from 1 to 4, MAX, SUB, OFF or STD; "
                      "\"yes\" is not one of them."}},
        RefusedValue{"Quoted", "proc lexorine data=a out=b key=c stemming='yes';",
                     {"ERROR: Line 1: STEMMING= takes YES or NO; the quoted string \"yes\" is not "
                      "one of them."}},
        RefusedValue{"NoValue", "proc lexorine data=a out=b key=c entities=;",
                     {"ERROR: Line 1: ENTITIES= takes YES or NO; no value was given."}},
        RefusedValue{"TwoInOneStatement", "proc lexorine buildindex=1 tagging=max;",
                     {"ERROR: Line 1: BUILDINDEX= takes YES or NO; \"1\" is not one of them.",
                      "ERROR: Line 1: TAGGING= takes YES or NO; \"max\" is not one of them."}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParseFixture, TheOptionAfterARefusedValueIsStillRead) {
  EXPECT_EQ(parse("proc lexorine data=a tagging= stemming=yes out=b;"), 1);
  const quv_stmt *s = first();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(quv_stmt_flag(s, 2)) << "STEMMING=YES";
  EXPECT_FALSE(quv_stmt_flag(s, 4)) << "no TAGGING=YES assumed";
  EXPECT_FALSE(quv_stmt_flag(s, 5));
  EXPECT_TRUE(quv_stmt_given(s, 13)) << "OUT=";
  EXPECT_TRUE(session_.log.contains("TAGGING= takes YES or NO; \"stemming\" is not one of them."));
}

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
