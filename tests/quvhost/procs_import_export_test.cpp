// The host's own procedures run through programs: IMPORT, EXPORT, SORT,
// PRINT and CONTENTS, with their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"

namespace {

namespace fs = std::filesystem;

class Procs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quvprocs" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    s_.log.set_stderr(false);
    s_.make_current();
    s_.librefs["WORK"] = (dir_ / "work.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string &name) { return (dir_ / name).string(); }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string &name) {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int run(const std::string &text) {
    quvhost::ProgramRunner r(s_);
    return r.run(text);
  }
  std::string dump(const std::string &spec) { return quvhost::dump_dataset(s_, spec); }
  fs::path dir_;
  quvhost::Session s_;
};

TEST_F(Procs, ImportCsvTypesLengthsAndQuotedFields) {
  write("d.csv", "id,name,score\r\n1,\"Smith, J\",3.5\r\n2,\"two\nlines \"\"q\"\"\",\r\n3,x,-2e3\r\n");
  ASSERT_EQ(run("proc import datafile='" + path("d.csv") + "' out=work.docs dbms=csv; run;"), 0);
  EXPECT_EQ(dump("docs"),
            "id=1 name=Smith, J score=3.5\nid=2 name=two\nlines \"q\" score=.\nid=3 name=x score=-2000\n");
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(s_, "docs", QUV_DS_INPUT, &ds), 0);
  EXPECT_EQ(ds->vars[0].type, QUV_VAR_NUMERIC);
  EXPECT_EQ(ds->vars[1].type, QUV_VAR_CHARACTER);
  EXPECT_EQ(ds->vars[1].length, 13) << "the longest value";
  EXPECT_EQ(ds->vars[2].type, QUV_VAR_NUMERIC) << "an empty field is missing";
  quvhost::DatasetStore::routines()->close(ds, 0);
}

TEST_F(Procs, BadInputFailsWithTheLineAndLeavesTheEarlierDataSet) {
  ASSERT_EQ(quvhost::make_dataset(s_, "docs", "keep num", {{"1"}}), 0);
  struct Case {
    const char *csv, *message;
  } cases[] = {
      {"a,b\n1,2\n3\n", "line 3 has 1 fields; the header has 2"},
      {"a,b c\n1,2\n", "\"b c\" is not a valid variable name"},
      {"a,A\n1,2\n", "named twice"},
      {"a\n\"open\n", "Line 2: a quoted field is not closed"},
  };
  for (auto &c : cases) {
    s_.log.clear();
    write("bad.csv", c.csv);
    EXPECT_EQ(run("proc import datafile='" + path("bad.csv") + "' out=docs; run;"), 1) << c.csv;
    EXPECT_TRUE(s_.log.contains(c.message)) << c.csv;
    EXPECT_EQ(dump("docs"), "keep=1\n") << c.csv;
  }
  s_.log.clear();
  EXPECT_EQ(run("proc import datafile='" + path("none.csv") + "' out=docs; run;"), 1);
  EXPECT_TRUE(s_.log.contains("cannot be read"));
}

TEST_F(Procs, ImportDirMakesOneObservationPerFile) {
  fs::create_directories(dir_ / "texts");
  write("texts/b.txt", "second");
  write("texts/a.txt", "first doc");
  ASSERT_EQ(run("proc import datafile='" + path("texts") + "' out=t dbms=dir; run;"), 0);
  EXPECT_EQ(dump("t(keep=name text)"), "name=a.txt text=first doc\nname=b.txt text=second\n");
}

TEST_F(Procs, ExportWritesCsvThatImportsBack) {
  ASSERT_EQ(quvhost::make_dataset(s_, "e", "n num, t char(12)",
                                  {{"1.5", "a,b"}, {".", "say \"hi\""}, {"-3", ""}}),
            0);
  ASSERT_EQ(run("proc export data=e outfile='" + path("e.csv") + "'; run;"), 0);
  EXPECT_EQ(read("e.csv"), "n,t\n1.5,\"a,b\"\n,\"say \"\"hi\"\"\"\n-3,\n");
  ASSERT_EQ(run("proc import datafile='" + path("e.csv") + "' out=back; run;"), 0);
  EXPECT_EQ(dump("back"), dump("e"));
}

TEST_F(Procs, SortIsStableWithDescendingKeysAndMissingLowest) {
  ASSERT_EQ(quvhost::make_dataset(s_, "s", "g char(2), v num, id num",
                                  {{"b", "1", "1"}, {"a", ".", "2"}, {"b", "3", "3"},
                                   {"a", "2", "4"}, {"b", "1", "5"}}),
            0);
  ASSERT_EQ(run("proc sort data=s out=o; by g descending v; run;"), 0);
  EXPECT_EQ(dump("o(keep=id)"), "id=4\nid=2\nid=3\nid=1\nid=5\n");
  ASSERT_EQ(run("proc sort data=s(firstobs=2 drop=g); by v; run;"), 0);
  EXPECT_EQ(dump("s"), "v=. id=2\nv=1 id=5\nv=2 id=4\nv=3 id=3\n") << "sorted in place";
  EXPECT_EQ(run("proc sort data=o; by nosuch; run;"), 1);
  EXPECT_TRUE(s_.log.contains("The BY variable NOSUCH is not on"));
}

TEST_F(Procs, PrintAndContentsListTheDataSet) {
  ASSERT_EQ(quvhost::make_dataset(s_, "p", "name char(5), x num", {{"ab", "1"}, {"cd", "."}}), 0);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(run("proc print data=p(obs=1); run; proc contents data=p; run;"), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Obs  name  x\n  1  ab    1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("cd"), std::string::npos);
  EXPECT_NE(out.find("Observations  2"), std::string::npos) << out;
  EXPECT_NE(out.find("name      Char         5        0"), std::string::npos) << out;
}

TEST_F(Procs, UnknownOptionsAndDataSetsAreErrors) {
  for (const char *prog : {"proc print data=nosuch; run;", "proc print data=p color=red; run;",
                           "proc import out=x; run;", "proc export data=x; run;"}) {
    EXPECT_EQ(run(prog), 1) << prog;
  }
}

}  // namespace
