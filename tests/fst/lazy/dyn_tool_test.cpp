// fsttool dyn union|inter: lazy objects saved by the tool and read back by
// lookup and paths; refused arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class DynTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/dyn_tool_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
    write("a.txt", "cat\ndog\nbird\n");
    write("b.txt", "dog\ncow\ncat\n");
    ASSERT_EQ(run("words " + path("a.txt") + " " + path("a.fst")).status, 0);
    ASSERT_EQ(run("words " + path("b.txt") + " " + path("b.fst")).status, 0);
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }

  struct Run {
    int status;
    std::string out, err;
  };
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
  Run run(const std::string &args, const std::string &input = "") const {
    write("in", input);
    std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool " + args + " <" +
                          path("in") + " >" + path("out") + " 2>" + path("err");
    int raw = system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("out")), slurp(path("err"))};
  }
  Run make(const char *op) const {
    return run(std::string("dyn ") + op + " " + path("a.fst") + " " + path("b.fst") + " " +
               path(std::string(op) + ".fst"));
  }
  std::string dir;
};

TEST_F(DynTool, UnionIsWalkedByPathsAndLookup) {
  ASSERT_EQ(make("union").status, 0);
  EXPECT_EQ(run("paths " + path("union.fst")).out, "bird\ncat\ncow\ndog\n");
  EXPECT_EQ(run("lookup " + path("union.fst"), "cow\nbird\nfish\n").out, "5\n5\n100000000\n");
}

TEST_F(DynTool, IntersectionIsWalkedByPathsAndLookup) {
  ASSERT_EQ(make("inter").status, 0);
  EXPECT_EQ(run("paths " + path("inter.fst")).out, "cat\ndog\n");
  EXPECT_EQ(run("lookup " + path("inter.fst"), "cat\ncow\n").out, "5\n100000000\n");
}

TEST_F(DynTool, RefusedArguments) {
  Run missing = run("dyn union " + path("a.fst") + " " + path("none.fst") + " " + path("u.fst"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos) << missing.err;
  EXPECT_EQ(run("dyn minus " + path("a.fst") + " " + path("b.fst") + " " + path("u.fst")).status, 1);
}

}  // namespace
