// Splitting program text into statements and resolving macro variables.
#include <gtest/gtest.h>

#include "quvhost/program.h"
#include "support/test_names.h"

namespace {

std::vector<quvhost::SourceStatement> split(const std::string &text) {
  std::vector<quvhost::SourceStatement> out;
  size_t pos = 0;
  int line = 1;
  quvhost::SourceStatement st;
  while (quvhost::next_statement(text, pos, line, st)) out.push_back(st);
  return out;
}

TEST(ProgramText, CommentsAreDroppedAndLinesCounted) {
  auto s = split("/* a\n comment */ proc x;\n* star comment; still;\n%let a = 1;");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].text, "proc x");
  EXPECT_EQ(s[0].line, 2);
  EXPECT_EQ(s[1].text, "still");
  EXPECT_EQ(s[1].line, 3);
  EXPECT_EQ(s[2].line, 4);
}

TEST(ProgramText, SemicolonsInsideQuotesDoNotEndAStatement) {
  auto s = split("select 'a;b' \"c;d\" 'it''s;';  run;");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].text, "select 'a;b' \"c;d\" 'it''s;'");
}

TEST(ProgramText, LastStatementWithoutSemicolonIsKept) {
  auto s = split("proc x; run");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].text, "run");
}

TEST(ProgramText, UnclosedCommentEndsTheText) {
  auto s = split("proc x; /* never closed");
  ASSERT_EQ(s.size(), 1u);
}

struct MacroCase {
  const char *text;
  const char *expected;
};

class Macros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(Macros, ResolveOutsideSingleQuotes) {
  quvhost::Session s;
  s.log.set_stderr(false);
  s.set_macro("lang", "french");
  s.set_macro("both", "&lang.-&lang");
  EXPECT_EQ(quvhost::resolve_macros(s, GetParam().text, 1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Host, Macros,
    ::testing::Values(MacroCase{"language=&lang", "language=french"},
                      MacroCase{"x=&lang.y", "x=frenchy"}, MacroCase{"x=&LANG..z", "x=french.z"},
                      MacroCase{"'&lang'", "'&lang'"}, MacroCase{"\"&lang\"", "\"french\""},
                      MacroCase{"&both", "french-french"}, MacroCase{"&unknown x", "&unknown x"},
                      MacroCase{"a && b", "a && b"}),
    quv_test::named_by<&MacroCase::text>);

TEST(Macros, UnknownReferenceWarns) {
  quvhost::Session s;
  s.log.set_stderr(false);
  quvhost::resolve_macros(s, "x=&nothere", 7);
  EXPECT_TRUE(s.log.saw(175, 40));
  EXPECT_TRUE(s.log.contains("Line 7"));
}

TEST(Macros, SelfReferenceDoesNotLoopForever) {
  quvhost::Session s;
  s.log.set_stderr(false);
  s.set_macro("a", "&a&a");
  std::string r = quvhost::resolve_macros(s, "&a", 1);
  EXPECT_FALSE(r.empty());
}

TEST(Macros, InvalidNamesAreRefused) {
  quvhost::Session s;
  EXPECT_FALSE(s.set_macro("1abc", "x"));
  EXPECT_FALSE(s.set_macro("", "x"));
  EXPECT_FALSE(s.set_macro(std::string(33, 'a'), "x"));
  EXPECT_TRUE(s.set_macro("_ok1", "x"));
  ASSERT_NE(s.get_macro("_OK1"), nullptr);
}

}  // namespace
