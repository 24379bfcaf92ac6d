// thstool's predicate-database commands: a database written from text under
// a write date, shown back; bad text and bad usage leave OUT as it was.
#include <gtest/gtest.h>

#include <string>

#include "thesaurus/lei/thstool_run.h"

namespace {

using thesaurus_test::ToolRun;

class ThstoolSsem : public testing::Test, protected thesaurus_test::ThstoolRunner {};

TEST_F(ThstoolSsem, DatabaseWrittenUnderADateAndShown) {
  thesaurus_test::write_file(at("db.txt"),
                             "CONCEPT:PERSON\nCONCEPT:COMPANY\nRELPRIORITY:5\n"
                             "RELTYPE:EMPLOYS:COMPANY:PERSON\n");
  ToolRun r = run("ssemdb --date 20060101 " + at("db.txt") + " " + at("db.bin"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = thesaurus_test::file_bytes(at("db.bin"));
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_EQ(bytes[12], 2);
  r = run("ssemshow " + at("db.bin"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "SSEM_DB: 2 concepts, 1 predicates\nCONCEPT 0: PERSON\nCONCEPT 1: COMPANY\n"
            "PREDICATE 0 (EMPLOYS):2 args:  COMPANY    PERSON  \n");
}

struct Failing {
  const char *name;
  const char *text;  // the TEXT file's content
  const char *args;  // before TEXT OUT
  int status;
  const char *err;   // expected inside the error stream
};

class ThstoolSsemFailures : public ThstoolSsem, public testing::WithParamInterface<Failing> {};

TEST_P(ThstoolSsemFailures, LeaveTheEarlierOutputAsItWas) {
  const Failing &c = GetParam();
  thesaurus_test::write_file(at("db.txt"), c.text);
  thesaurus_test::write_file(at("db.bin"), "earlier");
  const ToolRun r = run(std::string("ssemdb ") + c.args + at("db.txt") + " " + at("db.bin"));
  EXPECT_EQ(r.status, c.status);
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(thesaurus_test::file_bytes(at("db.bin")), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Thstool, ThstoolSsemFailures,
    testing::Values(
        Failing{"unknown_concept", "RELTYPE:R:NOBODY\n", "", 1, "ERROR: Unexisting concept: NOBODY."},
        Failing{"name_without_colon", "CONCEPT:A\nRELTYPE:R\n", "", 1, "ERROR: no predicate database"},
        Failing{"bad_date", "CONCEPT:A\n", "--date soon ", 2, "usage: thstool ssemdb"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ThstoolSsem, ShowingAFileThatIsNoDatabaseFails) {
  thesaurus_test::write_file(at("x.bin"), "not a database");
  const ToolRun r = run("ssemshow " + at("x.bin"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: cannot read the predicate database"), std::string::npos);
}

}  // namespace
