// thstool's light-concepts and normaliser commands: files built from text,
// results printed per input line, and refusals with their status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "thesaurus/file_helpers.h"

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

class Thstool : public testing::Test {
 protected:
  thesaurus_test::ScratchDir dir;
  std::string at(const std::string &name) const { return dir.path() + "/" + name; }
  // The command with the standard input from a file of the given text.
  ToolRun run(const std::string &args, const std::string &input = "") {
    thesaurus_test::write_file(at("in"), input);
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/thstool " + args + " <" + at("in") +
                                " >" + at("out") + " 2>" + at("err");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, thesaurus_test::file_bytes(at("out")),
            thesaurus_test::file_bytes(at("err"))};
  }
};

TEST_F(Thstool, LightConceptsBuiltThenMatchedPerLine) {
  thesaurus_test::write_file(at("lc.conf"),
                             "CLASSIFIER:CITY:New York\nCLASSIFIER:TOWN:New York\n"
                             "REGEX:EMAIL:[a-z]+@[a-z]+\\.[a-z]+\n");
  ASSERT_EQ(run("lc " + at("lc.conf") + " 'charset:[A-Za-z0-9]' " + at("a.lc")).status, 0);
  const ToolRun r = run("lc-match " + at("a.lc"), "I saw New York\nnothing\nmail bob@example.org\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\tCITY\t2-3\t6-13\n1\tTOWN\t2-3\t6-13\n3\tEMAIL\t1-3\t5-19\n");
}

TEST_F(Thstool, NormaliserBuiltFromPairsThenApplied) {
  thesaurus_test::write_file(at("pairs"), "New York\tnew_york\nNYC\tnew_york\n_YEAR\t_YEAR\n");
  ASSERT_EQ(run("normalizer --year " + at("pairs") + " 'charset:[A-Za-z0-9]' " + at("a.norm")).status, 0);
  const ToolRun r = run("normalize " + at("a.norm"), "in New York and NYC\nnone\nin 97, not 123\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "in <<New Yorknew_york>> and <<NYCnew_york>>\nnone\nin <<97[Y:97]>>, not 123\n");
}

struct Refusal {
  const char *name;
  const char *args;  // %s stands for the scratch folder
  const char *input;
  int status;
  const char *message;
};

class ThstoolRefusals : public Thstool, public testing::WithParamInterface<Refusal> {};

TEST_P(ThstoolRefusals, StatusAndMessage) {
  const Refusal &c = GetParam();
  thesaurus_test::write_file(at("empty.conf"), "# no entry\n");
  thesaurus_test::write_file(at("bad.pairs"), "no tab here\n");
  std::string args = c.args;
  for (size_t p; (p = args.find("%s")) != std::string::npos;) args.replace(p, 2, dir.path());
  const ToolRun r = run(args, c.input);
  EXPECT_EQ(r.status, c.status);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_FALSE(std::ifstream(at("x.out")).good());
}

const Refusal kRefusals[] = {
    {"no_command", "", "", 2, "usage:"},
    {"unknown_command", "frob", "", 2, "usage:"},
    {"missing_arguments", "lc %s/empty.conf", "", 2, "usage:"},
    {"configuration_without_entry", "lc %s/empty.conf 'charset:[a-z]' %s/x.out", "", 1, "holds no entry"},
    {"missing_configuration", "lc %s/none.conf 'charset:[a-z]' %s/x.out", "", 1, "Unable to open"},
    {"unbracketed_set", "lc %s/empty.conf charset:a-z %s/x.out", "", 1, "Not a character set: a-z"},
    {"unclosed_set", "lc %s/empty.conf 'charset:[a-z' %s/x.out", "", 1, "Not a character set: [a-z"},
    {"empty_set", "lc %s/empty.conf 'charset:[]' %s/x.out", "", 1, "Not a character set: []"},
    {"missing_tokenizer_file", "lc %s/empty.conf %s/none.tkz %s/x.out", "", 1, "cannot load the tokenizer"},
    {"pair_without_tab", "normalizer %s/bad.pairs 'charset:[a-z]' %s/x.out", "", 1, "line 1:"},
    {"missing_normaliser", "normalize %s/none.norm", "text\n", 1, "I can't open"},
    {"light_concepts_of_another_type", "lc-match %s/empty.conf", "text\n", 1, "Incorrect file type in"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, ThstoolRefusals, testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
