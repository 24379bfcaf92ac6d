// classictool: an index built from files and its postings printed; named
// paths and files that cannot be read are passed over and make the build
// fail after the index of the others is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
};

ToolRun run(const std::string &args) {
  const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/classictool " + args + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  ToolRun r{-1, ""};
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class ClassicTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classictool_");
    std::ofstream(dir_ / "a.txt") << "the cat sat on the mat\n";
    std::ofstream(dir_ / "b.txt") << "The dog\n";
    fs::create_directory(dir_ / "docs");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const char *name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(ClassicTool, BuildsAndPrintsPostings) {
  const ToolRun b = run("build -c '[a-z]' " + at("ix") + " " + at("a.txt") + " " + at("b.txt"));
  EXPECT_EQ(b.status, 0) << b.out;
  ToolRun p = run("postings " + at("ix") + " the");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, "0 2\n");
  EXPECT_EQ(run("postings " + at("ix") + " he").out, "1 1\n");  // "The" cut by the class
  p = run("postings " + at("ix") + " absent");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, "");
}

TEST_F(ClassicTool, PassedOverFilesFailTheBuildButTheRestIsSaved) {
  const ToolRun b = run("build " + at("ix") + " " + at("a.txt") + " " + at("docs") + " " + at("b.txt") + " " +
                    at("missing.txt"));
  EXPECT_EQ(b.status, 1) << b.out;
  EXPECT_NE(b.out.find(at("docs") + ": is a directory"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find(at("missing.txt") + ": cannot open file"), std::string::npos) << b.out;
  EXPECT_EQ(run("postings " + at("ix") + " dog").out, "1 1\n");
  std::ofstream(dir_ / "list") << at("a.txt") << "\n\n" << at("gone.txt") << "\n";
  const ToolRun l = run("build -l " + at("list") + " " + at("ix2"));
  EXPECT_EQ(l.status, 1) << l.out;
  EXPECT_NE(l.out.find("can't open " + at("gone.txt")), std::string::npos) << l.out;
  EXPECT_EQ(run("postings " + at("ix2") + " mat").out, "0 1\n");
}

TEST_F(ClassicTool, AnswersQueries) {
  std::ofstream(dir_ / "c.txt") << "a bird and the cat\n";
  ASSERT_EQ(run("build -c '[a-z]' " + at("ix") + " " + at("a.txt") + " " + at("b.txt") + " " + at("c.txt"))
                .status,
            0);
  struct Case {
    std::string args;
    std::string out;
  };
  const Case cases[] = {
      {"query " + at("ix") + " bird", "Number of documents: 1\nDoc: 2\t1.921812\n"},
      {"query " + at("ix") + " zebra", "Number of documents: 0\n"},
      {"or " + at("ix") + " 'dog \"the cat\"'", "0\n1\n2\n"},
      {"or " + at("ix") + " '\"cat the\"'", ""},
      {"bool " + at("ix") + " zebra", "Number of documents: 0\n"},
      {"related " + at("ix") + " " + at("c.txt"), "a\nbird\nand\nthe\ncat\n"},
  };
  for (const auto &c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.out;
    if (c.args.rfind("related", 0) == 0) {
      // Equal frequencies come in no set order: compare the lines as a set.
      std::vector<std::string> got, want;
      for (std::string *s : {const_cast<std::string *>(&r.out), const_cast<std::string *>(&c.out)}) {
        std::vector<std::string> &v = s == &r.out ? got : want;
        size_t from = 0, nl;
        while ((nl = s->find('\n', from)) != std::string::npos) {
          v.push_back(s->substr(from, nl - from));
          from = nl + 1;
        }
        std::sort(v.begin(), v.end());
      }
      EXPECT_EQ(got, want) << r.out;
      continue;
    }
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // Fielded: "the" is in a.txt twice and c.txt once, "cat" in both.
  const ToolRun any = run("fsearch " + at("ix") + " the bird");
  EXPECT_EQ(any.status, 0);
  EXPECT_EQ(any.out.rfind("Total: 2\nDoc: 0\t", 0), 0u) << any.out;
  EXPECT_NE(any.out.find("\nDoc: 2\t"), std::string::npos) << any.out;
  EXPECT_EQ(run("fsearch " + at("ix") + " -all the bird").out.rfind("Total: 1\nDoc: 2\t", 0), 0u);
  EXPECT_EQ(run("fsearch " + at("ix") + " -all the zebra").out, "Total: 0\n");
  const ToolRun missing = run("related " + at("ix") + " " + at("absent.txt"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot open file"), std::string::npos) << missing.out;
  EXPECT_EQ(run("query " + at("ix")).status, 2);
}

TEST_F(ClassicTool, UsageAndMissingIndex) {
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("build " + at("ix")).status, 2);
  const ToolRun p = run("postings " + at("nothing") + " word");
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.out.find("ERROR: no index under"), std::string::npos) << p.out;
}

}  // namespace
