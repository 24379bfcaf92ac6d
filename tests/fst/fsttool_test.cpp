// The command-line tool over the finite-state kernel: each operation's
// output and files, and its errors (message, exit status 1).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fst/fso_io.h"
#include "fst/fsobject.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class FstTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/fsttool_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }

  std::string path(const std::string &name) const { return dir + "/" + name; }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  static std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ToolRun run(const std::string &args) const {
    std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool " + args + " >" +
                          path("out") + " 2>" + path("err");
    int raw = system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("out")), slurp(path("err"))};
  }

  std::string dir;
};

}  // namespace

TEST_F(FstTool, WordsThenStatsFsifAndDisplay) {
  write("list", "ab\n\nac\tx\n");
  ToolRun bad = run("words " + path("list") + " " + path("a.fso"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad type after the tab"), std::string::npos);
  write("list", "ab\n\nac\t7\r\n");
  ASSERT_EQ(run("words " + path("list") + " " + path("a.fso")).status, 0);
  ToolRun stats = run("stats " + path("a.fso"));
  EXPECT_EQ(stats.status, 0);
  EXPECT_EQ(stats.out, "type 24\nstates 4\ntransitions 3\ndeterministic 1\ntree 1\n");
  ToolRun fsif = run("fsif " + path("a.fso"));
  EXPECT_EQ(fsif.out.substr(fsif.out.find("[0,0]")), "[0,0]:- a ->1\n[1,0]:- b ->2; - c ->3\n[2,5]:\n[3,7]:\n");
  ToolRun shown = run("display " + path("a.fso") + " 2");
  EXPECT_EQ(shown.out, "FSOBJECT of dimension: 1\n\nNUMBER OF STATES  : 4.\nNUMBER OF TRANSITIONS : 3.\n");
}

TEST_F(FstTool, PruneWritesAPrunedCopy) {
  write("list", "abc\n");
  ASSERT_EQ(run("words " + path("list") + " " + path("a.fso")).status, 0);
  ASSERT_EQ(run("prune " + path("a.fso") + " " + path("p.fso")).status, 0);
  FSOBJECT *pruned = load_fsobject(path("p.fso").c_str());
  ASSERT_NE(pruned, nullptr);
  EXPECT_EQ(pruned->nb_states, 4u);
  EXPECT_EQ(pruned->props(pruned) != nullptr, true);
  rm_fsobject(pruned);
}

TEST_F(FstTool, ConflictingTypesAreAnError) {
  write("list", "ab\t3\nab\t4\n");
  ToolRun r = run("words " + path("list") + " " + path("a.fso"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: The automaton contains a path labeled \"ab\""), std::string::npos);
}

TEST_F(FstTool, ErrorsPrintTheirMessageAndExitOne) {
  ToolRun missing = run("stats " + path("none"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ERROR: " + path("none") + ": Cannot open file\n");
  write("junk", "not an automaton");
  ToolRun junk = run("fsif " + path("junk"));
  EXPECT_EQ(junk.status, 1);
  EXPECT_NE(junk.err.find("File does not have a compatible file type"), std::string::npos);
  EXPECT_EQ(run("").status, 1);
  EXPECT_EQ(run("display " + path("junk") + " x").status, 1);
  EXPECT_EQ(run("words " + path("none") + " " + path("o")).status, 1);
}
