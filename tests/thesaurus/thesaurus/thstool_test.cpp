// thstool's thesaurus commands, run as installed: outputs, statuses, and
// output files left as they were when a command fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out, err;
};

class ThsTool : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("quv_thstool_"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  static std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ToolRun run(const std::string &args, const std::string &input = "") const {
    const std::string in = write("stdin", input);
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/thstool " + args + " <" + in +
                                " >" + path("out") + " 2>" + path("err");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("out")), slurp(path("err"))};
  }
  fs::path dir_;
};

const char kList[] = "car\tauto,automobile\ndog\tcanine,hound\nice cream\tfrozen dessert\n";

TEST_F(ThsTool, ThesaurusFormsAnswerAlike) {
  write("list", kList);
  ASSERT_EQ(run("thesaurus " + path("list") + " " + path("t.ths")).status, 0);
  ASSERT_EQ(run("thesaurus --classifier " + path("list") + " " + path("c.ths")).status, 0);
  const std::string words = "car\nbird\nice cream\ndog\n";
  const std::string expected = "-> auto,automobile\nOUT\n-> frozen dessert\n-> canine,hound\n";
  for (const char *form : {"t.ths", "--onfile t.ths", "c.ths"}) {
    const std::string file = std::string(form).rfind("--", 0) == 0
                                 ? std::string("--onfile ") + path("t.ths")
                                 : path(form);
    const ToolRun r = run("lookup " + file, words);
    EXPECT_EQ(r.status, 0) << form;
    EXPECT_EQ(r.out, expected) << form;
  }
}

TEST_F(ThsTool, LookupTakesAnExtendedFile) {
  write("list", kList);
  ASSERT_EQ(run("thesaurus " + path("list") + " " + path("t.ths")).status, 0);
  write("user", "car,van\nsea:ocean\n");
  const ToolRun r = run("lookup " + path("t.ths") + " " + path("user"), "car\nocean\ndog\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "-> van\n-> sea\n-> canine,hound\n");
}

TEST_F(ThsTool, IndexAndPositions) {
  write("words", "a:10\nb:12\na:15\na:40\n");
  ASSERT_EQ(run("index : " + path("words") + " " + path("i.idx")).status, 0);
  EXPECT_EQ(run("positions " + path("i.idx"), "a\nb\nc\n").out, "10 15 40 \n12 \nOUT\n");
  ASSERT_EQ(run("index --unique : " + path("words") + " " + path("u.idx")).status, 0);
  EXPECT_EQ(run("positions " + path("u.idx"), "a\nb\n").out, "40 \n12 \n");
  write("tabbed", "x\t3\nx\t1\n");
  ASSERT_EQ(run("index tab " + path("tabbed") + " " + path("t.idx")).status, 0);
  EXPECT_EQ(run("positions " + path("t.idx"), "x\n").out, "1 3 \n");
}

struct Failure {
  const char *name;
  std::string args;
  int status;
  std::string message;
};

TEST_F(ThsTool, FailuresKeepEarlierFiles) {
  write("list", kList);
  write("bad", "car\tauto\nno tab\n");
  write("old.ths", "earlier");
  const Failure failures[] = {
      {"no_tab", "thesaurus " + path("bad") + " " + path("old.ths"), 1,
       "ERROR: Line 2 of " + path("bad") + " has no tab."},
      {"missing_list", "thesaurus " + path("none") + " " + path("old.ths"), 1,
       "ERROR: I can't open " + path("none") + "."},
      {"missing_words", "index : " + path("none") + " " + path("old.ths"), 1,
       "ERROR: I can't open " + path("none") + "."},
      {"not_a_thesaurus", "lookup " + path("list"), 1, "ERROR: Unknown file type."},
      {"missing_extended", "lookup " + path("old.ths") + " " + path("none"), 1,
       "ERROR: Unable to open " + path("none") + "."},
      {"not_an_index", "positions " + path("list"), 1, "ERROR: Unknown file type."},
      {"long_separator", "index :: " + path("list") + " " + path("old.ths"), 2, "usage:"},
      {"unknown_option", "lookup --fast " + path("old.ths"), 2, "usage:"},
      {"unknown_command", "synonyms", 2, "usage:"},
  };
  for (const Failure &f : failures) {
    const ToolRun r = run(f.args);
    EXPECT_EQ(r.status, f.status) << f.name;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << f.name << ": " << r.err;
    EXPECT_EQ(slurp(path("old.ths")), "earlier") << f.name;
    EXPECT_FALSE(fs::exists(path("old.ths.partial"))) << f.name;
  }
}

}  // namespace
