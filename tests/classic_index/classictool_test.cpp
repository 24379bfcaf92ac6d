// classictool: an index built from files and its postings printed; named
// paths and files that cannot be read are passed over and make the build
// fail after the index of the others is saved.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "classictool_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using classic_test::ToolRun;

ToolRun run(const std::string &args) { return classic_test::run_classictool(args); }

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

TEST_F(ClassicTool, MemoryImagesAnswerAsTheParsedIndex) {
  ASSERT_EQ(run("build -c '[a-z]' " + at("ix") + " " + at("a.txt") + " " + at("b.txt")).status, 0);
  ToolRun m = run("postings -m " + at("ix") + " the");
  EXPECT_EQ(m.status, 1);  // no image yet
  EXPECT_NE(m.out.find(at("ix") + ".sidx: cannot open file"), std::string::npos) << m.out;
  for (const char *form : {"", "-w "}) {
    SCOPED_TRACE(form);
    const ToolRun i = run(std::string("image ") + form + at("ix"));
    EXPECT_EQ(i.status, 0) << i.out;
    for (const char *word : {"the", "he", "mat", "absent"})
      EXPECT_EQ(run("postings -m " + at("ix") + " " + word).out, run("postings " + at("ix") + " " + word).out) << word;
  }
  EXPECT_EQ(run("image " + at("none")).status, 1);
  EXPECT_FALSE(fs::exists(at("none") + ".sidx"));
}

TEST_F(ClassicTool, DisabledDocumentsDeletedOrReversedIntoANewIndex) {
  std::ofstream(dir_ / "c.txt") << "cat and dog\n";
  ASSERT_EQ(run("build -c '[a-z]' " + at("ix") + " " + at("a.txt") + " " + at("b.txt") + " " + at("c.txt")).status, 0);
  std::ofstream(dir_ / "ids") << "0\nzero\n";
  const ToolRun d = run("disable " + at("ix") + " " + at("ids"));
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_NE(d.out.find(at("ids") + ":2: not a document id"), std::string::npos) << d.out;
  EXPECT_EQ(run("delete " + at("ix") + " " + at("del")).status, 0);
  EXPECT_EQ(run("postings " + at("del") + " dog").out, "0 1\n1 1\n");
  EXPECT_EQ(run("postings " + at("del") + " mat").out, "");
  EXPECT_EQ(run("postings " + at("ix") + " cat").out, "0 1\n2 1\n");  // the first index as it was
  EXPECT_EQ(run("reverse " + at("ix") + " " + at("rev")).status, 0);
  EXPECT_EQ(run("postings " + at("rev") + " cat").out, "0 1\n2 1\n");
  EXPECT_EQ(run("postings " + at("rev") + " mat").out, "2 1\n");
  const ToolRun own = run("delete " + at("ix") + " " + at("ix"));
  EXPECT_EQ(own.status, 1);
  EXPECT_NE(own.out.find(at("ix") + ".td: cannot open file for writing"), std::string::npos) << own.out;
  EXPECT_EQ(run("disable " + at("ix") + " " + at("none")).status, 1);
}

TEST_F(ClassicTool, BooleanTermsPatchesAndTheCheck) {
  ASSERT_EQ(run("build -c '[a-z]' " + at("ix") + " " + at("a.txt") + " " + at("b.txt")).status, 0);
  EXPECT_EQ(run("check " + at("ix")).out, "checking tdpos\nchecking ld\n");
  std::ofstream(dir_ / "bt") << "1,zzz\n0,zzz\n";
  EXPECT_EQ(run("bool-update " + at("ix") + " " + at("bt")).status, 0);
  const ToolRun d = run("display " + at("ix"));
  EXPECT_EQ(d.status, 0);
  EXPECT_NE(d.out.find("KX_INDEX:\n"), std::string::npos) << d.out;
  std::ofstream(dir_ / "terms") << "0,1\n";
  std::ofstream(dir_ / "types") << "1,9\n";
  EXPECT_EQ(run("patch " + at("ix") + " " + at("terms") + " " + at("types")).status, 0);
  EXPECT_TRUE(fs::exists(at("ix") + ".patch"));
  EXPECT_EQ(run("apply-patch " + at("ix")).status, 0);
  EXPECT_FALSE(fs::exists(at("ix") + ".patch"));
  std::ofstream(dir_ / "bad") << "7,1\n";
  const ToolRun bad = run("patch " + at("ix") + " " + at("bad"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("unknow doc id in the patch"), std::string::npos) << bad.out;
  EXPECT_FALSE(fs::exists(at("ix") + ".patch"));
  EXPECT_EQ(run("apply-mip " + at("ix")).status, 1);
  EXPECT_EQ(run("repair " + at("ix")).status, 0);
  EXPECT_EQ(run("check " + at("ix")).out, "checking tdpos\nchecking ld\n");
  EXPECT_EQ(run("postings " + at("ix") + " the").out, "0 2\n");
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
