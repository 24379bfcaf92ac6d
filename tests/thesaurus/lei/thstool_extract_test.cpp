// thstool lei and facts: an object from a configuration of a character-set
// tokenizer, a predicate database and fact rules, and the facts of input
// lines as listings and XML.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "thesaurus/lei/thstool_run.h"

namespace {

struct ThstoolExtract : ::testing::Test {
  thesaurus_test::ThstoolRunner tool;
  void SetUp() override {
    thesaurus_test::write_file(tool.at("db.txt"), "CONCEPT:PER\nRELTYPE:HIRES:PER:PER\n");
    thesaurus_test::write_file(tool.at("facts.rules"), "HIRES: John=PER-0 hired Mary=PER-1\n");
    thesaurus_test::write_file(tool.at("lei.conf"),
                               "# words of letters\nTOKENIZER = charset:[A-Za-z<&>]\nSSEMDB=db\nFSRULES=facts.fso\n");
    ASSERT_EQ(tool.run("ssemdb " + tool.at("db.txt") + " " + tool.at("db")).status, 0);
    ASSERT_EQ(tool.run("rules " + tool.at("facts.rules") + " " + tool.at("facts.fso")).status, 0);
  }
  thesaurus_test::ToolRun facts(const std::string &options, const std::string &input) {
    // The runner reads no input: the lines come through a pipe of its own.
    thesaurus_test::write_file(tool.at("in"), input);
    const std::string command = std::string("cat ") + tool.at("in") + " | " + QUV_BUILD_ROOT + "/bin/thstool facts " +
                                options + tool.at("x.lei") + " >" + tool.at("out") + " 2>" + tool.at("err");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, thesaurus_test::file_bytes(tool.at("out")),
            thesaurus_test::file_bytes(tool.at("err"))};
  }
};

TEST_F(ThstoolExtract, AnObjectFromItsConfigurationFindsTheFactsOfEachLine) {
  const auto built = tool.run("lei " + tool.at("lei.conf") + " " + tool.at("x.lei"));
  ASSERT_EQ(built.status, 0) << built.err;
  const auto listed = facts("", "so John hired Mary\nnothing here\n");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "INPUT: so John hired Mary\n1 facts:\n\n-----------------\nFACT 0: [1(3)-3(17)] /HIRES/: John hired Mary\n"
            "2 ARGS:\nARG 0 [PER] : John\nARG 1 [PER] : Mary\n\n-----------------\n"
            "INPUT: nothing here\n0 facts:\n");
  const auto xml = facts("--xml ", "John hired Mary\n");
  EXPECT_EQ(xml.out,
            "XML:\n<FACT predicate=\"HIRES\">\n<ARG argpos=\"0\" concept=\"PER\">John</ARG>\n"
            "<ARG argpos=\"1\" concept=\"PER\">Mary</ARG>\n</FACT>\n\n");
}

// Tagging rules give the object the alphabet its graph labels items in;
// the fact rules must name their labels in it too, or they find nothing.
TEST_F(ThstoolExtract, TaggingRulesLeaveTheFactsTheRulesFind) {
  thesaurus_test::write_file(tool.at("tag.rules"), ":Det/// :X//ADDW/5\n");
  const std::string keys = "TOKENIZER = charset:[A-Za-z<&>]\nSSEMDB=db\nFSRULES=facts.fso\n";
  std::string found[2];
  for (int with_tagging = 0; with_tagging < 2; ++with_tagging) {
    thesaurus_test::write_file(tool.at("t.conf"), (with_tagging ? "GRAM=tag.rules\n" : "") + keys);
    const auto built = tool.run("lei " + tool.at("t.conf") + " " + tool.at("x.lei"));
    ASSERT_EQ(built.status, 0) << built.err;
    const auto listed = facts("", "so John hired Mary\nMary hired John\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    found[with_tagging] = listed.out;
  }
  EXPECT_NE(found[0].find("FACT 0: [1(3)-3(17)] /HIRES/: John hired Mary\n"), std::string::npos) << found[0];
  EXPECT_EQ(found[1], found[0]);
}

TEST_F(ThstoolExtract, AFailedBuildLeavesTheEarlierOutputAsItWas) {
  thesaurus_test::write_file(tool.at("x.lei"), "earlier");
  thesaurus_test::write_file(tool.at("bad.conf"), "FSRULES=facts.fso\n");  // no database
  const auto r = tool.run("lei " + tool.at("bad.conf") + " " + tool.at("x.lei"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("A semantic SSEM_DB needs to be specified when FSRULES is used"), std::string::npos);
  EXPECT_EQ(thesaurus_test::file_bytes(tool.at("x.lei")), "earlier");
  EXPECT_EQ(tool.run("facts " + tool.at("missing.lei")).status, 1);
  EXPECT_EQ(tool.run("facts --bad " + tool.at("x.lei")).status, 2);
}

struct FailedKey {
  const char *name;
  const char *conf;
  const char *message;
};

class ThstoolFailedKeys : public ThstoolExtract, public ::testing::WithParamInterface<FailedKey> {};

TEST_P(ThstoolFailedKeys, FailTheBuildWithTheLibrarysMessage) {
  thesaurus_test::write_file(tool.at("bad.conf"), GetParam().conf);
  const auto r = tool.run("lei " + tool.at("bad.conf") + " " + tool.at("x.lei"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(tool.at("x.lei")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ThstoolFailedKeys,
    ::testing::Values(FailedKey{"NotACharacterSet", "TOKENIZER=charset:A-Z\n", "Not a character set: A-Z"},
                      FailedKey{"LightConceptsThatDoNotOpen", "LIGHT_CONCEPTS=none.lc\n", "Unable to open"},
                      FailedKey{"LightConceptsOfAnotherFile", "LIGHT_CONCEPTS=db.txt\n", "Incorrect file type"}),
    [](const ::testing::TestParamInfo<FailedKey> &i) { return std::string(i.param.name); });

TEST_F(ThstoolExtract, TaggingRulesChooseTheReadingTheyWeigh) {
  // The English dictionary reads "saw" as the noun saw or the past of see;
  // a rule raising a verb after a determiner makes the second the heavier,
  // one raising a tag the word lacks changes nothing.
  const std::string dictionary = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.AnaInfTagFas.mdic";
  if (!std::filesystem::exists(dictionary)) GTEST_SKIP() << "needs the built English dictionary";
  const std::pair<const char *, const char *> cases[] = {
      {":Det/// :X//ADDW/5\n", "[0,2] /the/: the :Det\n[4,6] /saw/: saw :N\n"},
      {":Det/// :V//ADDW/5\n", "[0,2] /the/: the :Det\n[4,6] /saw/: see :V\n"},
  };
  for (const auto &[rules, tagged] : cases) {
    thesaurus_test::write_file(tool.at("tag.rules"), rules);
    thesaurus_test::write_file(tool.at("tag.conf"), "TOKENIZER=charset:[A-Za-z]\nGRAM=tag.rules\nMDIC=" + dictionary + "\n");
    ASSERT_EQ(tool.run("lei " + tool.at("tag.conf") + " " + tool.at("t.lei")).status, 0);
    thesaurus_test::write_file(tool.at("in"), "the saw\n");
    const std::string command = std::string("cat ") + tool.at("in") + " | " + QUV_BUILD_ROOT + "/bin/thstool tag " +
                                tool.at("t.lei") + " >" + tool.at("out");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(thesaurus_test::file_bytes(tool.at("out")), tagged) << rules;
  }
}

TEST_F(ThstoolExtract, AWordWithoutAnalysesKeepsNoLabelOfTheLineBefore) {
  // Each line has its own alphabet: a label left from the line before would
  // name another text, or none.
  const std::string dictionary = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.AnaInfTagFas.mdic";
  if (!std::filesystem::exists(dictionary)) GTEST_SKIP() << "needs the built English dictionary";
  thesaurus_test::write_file(tool.at("tag.rules"), ":Det/// :V//ADDW/5\n");
  thesaurus_test::write_file(tool.at("tag.conf"), "TOKENIZER=charset:[A-Za-z]\nGRAM=tag.rules\nMDIC=" + dictionary + "\n");
  ASSERT_EQ(tool.run("lei " + tool.at("tag.conf") + " " + tool.at("t.lei")).status, 0);
  thesaurus_test::write_file(tool.at("in"), "the saw\nXyzzy\nthe Xyzzy saw\n");
  const std::string command = std::string("cat ") + tool.at("in") + " | " + QUV_BUILD_ROOT + "/bin/thstool tag " +
                              tool.at("t.lei") + " >" + tool.at("out");
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string out = thesaurus_test::file_bytes(tool.at("out"));
  EXPECT_NE(out.find("[0,4] /Xyzzy/:  \n"), std::string::npos) << out;
  EXPECT_NE(out.find("[4,8] /Xyzzy/:  \n"), std::string::npos) << out;
}

}  // namespace
