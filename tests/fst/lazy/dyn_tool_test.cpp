// fsttool dyn union|inter: lazy objects saved by the tool and read back by
// lookup and paths; refused arguments.
#include <string>

#include <gtest/gtest.h>

#include "fst/support/tool_run.h"

namespace {

class DynOpsTool : public fst_test::FstToolFixture {
 protected:
  void SetUp() override {
    FstToolFixture::SetUp();
    write("a.txt", "cat\ndog\nbird\n");
    write("b.txt", "dog\ncow\ncat\n");
    ASSERT_EQ(run("words " + path("a.txt") + " " + path("a.fst")).status, 0);
    ASSERT_EQ(run("words " + path("b.txt") + " " + path("b.fst")).status, 0);
  }
  fst_test::ToolRun make(const std::string &op) const {
    return run("dyn " + op + " " + path("a.fst") + " " + path("b.fst") + " " + path(op + ".fst"));
  }
  fst_test::ToolRun lookup(const std::string &object, const std::string &lines) const {
    write("in", lines);
    return run("lookup " + path(object), path("in"));
  }
};

TEST_F(DynOpsTool, UnionIsWalkedByPathsAndLookup) {
  ASSERT_EQ(make("union").status, 0);
  EXPECT_EQ(run("paths " + path("union.fst")).out, "bird\ncat\ncow\ndog\n");
  EXPECT_EQ(lookup("union.fst", "cow\nbird\nfish\n").out, "5\n5\n100000000\n");
}

TEST_F(DynOpsTool, IntersectionIsWalkedByPathsAndLookup) {
  ASSERT_EQ(make("inter").status, 0);
  EXPECT_EQ(run("paths " + path("inter.fst")).out, "cat\ndog\n");
  EXPECT_EQ(lookup("inter.fst", "cat\ncow\n").out, "5\n100000000\n");
}

TEST_F(DynOpsTool, RefusedArguments) {
  fst_test::ToolRun missing =
      run("dyn union " + path("a.fst") + " " + path("none.fst") + " " + path("u.fst"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos) << missing.err;
  EXPECT_EQ(make("minus").status, 1);
}

}  // namespace
