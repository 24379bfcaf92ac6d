// fsttool dyn det: the lazy object saved by the tool answers lookup and
// paths as the determinised automaton; bad options and files end with
// status 1.
#include <string>

#include <gtest/gtest.h>

#include "fst/support/tool_run.h"

namespace {
using DynDetTool = fst_test::FstToolFixture;
}  // namespace

TEST_F(DynDetTool, TheLazyObjectAnswersLookupAndPaths) {
  write("list", "abc\nabd\nxbd\n");
  ASSERT_EQ(run("words " + path("list") + " " + path("w.fso")).status, 0);
  ASSERT_EQ(run("reverse " + path("w.fso") + " " + path("r.fso")).status, 0);
  write("queries", "cba\ndbx\ndba\nabc\n\n");
  for (const char *options : {"", "--access 0 ", "--access 1 --reset 3 ", "--reset 2 --bound 1 "}) {
    ASSERT_EQ(run(std::string("dyn det ") + options + path("r.fso") + " " + path("d.fso")).status, 0)
        << options;
    EXPECT_EQ(run("paths " + path("d.fso")).out, "cba\ndba\ndbx\n") << options;
    EXPECT_EQ(run("lookup " + path("d.fso"), path("queries")).out,
              "5\n5\n5\n100000000\n100000000\n")
        << options;
  }
}

TEST_F(DynDetTool, BadArgumentsEndWithStatusOne) {
  write("list", "ab\n");
  ASSERT_EQ(run("words " + path("list") + " " + path("w.fso")).status, 0);
  for (const std::string &args :
       {"dyn det " + path("none.fso") + " " + path("d.fso"),
        "dyn det --access 9 " + path("w.fso") + " " + path("d.fso"),
        "dyn det --reset 0 " + path("w.fso") + " " + path("d.fso"),
        "dyn det --bound x " + path("w.fso") + " " + path("d.fso"),
        "dyn det " + path("w.fso"), "dyn frob " + path("w.fso") + " " + path("d.fso")})
    EXPECT_EQ(run(args).status, 1) << args;
}
