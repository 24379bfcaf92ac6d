// The host's own procedures run through programs: IMPORT, EXPORT, SORT,
// PRINT and CONTENTS, with their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/log_text.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using quv_test::log_text;

class Procs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvprocs");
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
  write("d.csv", "id,name,score,none\r\n1,\"Smith, J\",3.5,\r\n2,\"two\nlines \"\"q\"\"\",, \r\n3,x,-2e3,\r\n");
  ASSERT_EQ(run("proc import datafile='" + path("d.csv") + "' out=work.docs dbms=csv; run;"), 0);
  EXPECT_EQ(dump("docs"), "id=1 name=Smith, J score=3.5 none=.\nid=2 name=two\nlines \"q\" score=. none=.\n"
                          "id=3 name=x score=-2000 none=.\n");
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(s_, "docs", QUV_DS_INPUT, &ds), 0);
  EXPECT_EQ(ds->vars[0].type, QUV_VAR_NUMERIC);
  EXPECT_EQ(ds->vars[1].type, QUV_VAR_CHARACTER);
  EXPECT_EQ(ds->vars[1].length, 13) << "the longest value";
  EXPECT_EQ(ds->vars[2].type, QUV_VAR_NUMERIC) << "an empty field is missing";
  EXPECT_EQ(ds->vars[3].type, QUV_VAR_NUMERIC) << "a column of empty fields holds missing values";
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
      {"a,b\n1,2,3,4,5\n", "line 2 has more than 2 fields; the header has 2"},
      {"a,b\n1,\"x\"y\n", "Line 2: text follows a closing quote"},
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

// Values up to the limit are whole; one byte more is refused, naming the
// row, the line where the value starts, its variable and the limit, and
// how documents that long are read.
TEST_F(Procs, ImportRefusesAValuePastTheLimitWithItsLine) {
  ASSERT_EQ(quvhost::make_dataset(s_, "docs", "keep num", {{"1"}}), 0);
  const std::string limit(1048576, 'x');
  write("ok.csv", "a,b\n1,\"" + limit + "\"\n");
  ASSERT_EQ(run("proc import datafile='" + path("ok.csv") + "' out=full; run;"), 0);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(s_, "full", QUV_DS_INPUT, &ds), 0);
  EXPECT_EQ(ds->vars[1].length, 1048576);
  quvhost::DatasetStore::routines()->close(ds, 0);
  struct Case {
    std::string csv;
    const char *message;
  } cases[] = {
      {"a,b\n1,x\n2," + limit + "y\n",
       "row 2 (line 3): the value of b is longer than 1048576 bytes, the most a character value "
       "holds. Longer documents are read from files of their own: import their folder with "
       "DBMS=DIR and have LEXORINE read each file whole by its path, with NAMEDFILE."},
      {"a,b\n1,\"two\nlines\"\n2,\"x\n" + limit + "\"\n",
       "row 2 (line 4): the value of b is longer than 1048576 bytes, the most"},
      {"a,b\n" + limit + "y,1\n", "row 1 (line 2): the value of a is longer than 1048576 bytes"},
      {limit + "z\n1\n", "line 1: a name of the header is longer than 1048576 bytes."},
  };
  for (auto &c : cases) {
    s_.log.clear();
    write("long.csv", c.csv);
    EXPECT_EQ(run("proc import datafile='" + path("long.csv") + "' out=docs; run;"), 1) << c.message;
    EXPECT_TRUE(s_.log.contains("long.csv, " + std::string(c.message))) << c.message;
    EXPECT_EQ(dump("docs"), "keep=1\n") << c.message;
  }
}

// Quoted text is read in runs up to the next quote: a doubled quote, a line
// break or the closing quote falling on the reader's 64 KiB boundary keeps
// every byte, and the lines counted inside quoted fields still name the
// right line of a later error.
TEST_F(Procs, ImportQuotedTextAcrossTheReadBufferKeepsBytesAndLines) {
  constexpr size_t kBuffer = 65536;
  const std::string head = "a,b\n1,\"";
  for (int shift = -3; shift <= 3; ++shift) {
    // The doubled quote starts one byte before the boundary, plus `shift`.
    const std::string filler(static_cast<size_t>(static_cast<int>(kBuffer - head.size()) - 1 + shift), 'x');
    const std::string text = filler + "\"\"q\"\"\nline\n" + "end";
    const std::string good = head + text + "\"\n2,\"p\nq\"\n";
    write("edge.csv", good);
    ASSERT_EQ(run("proc import datafile='" + path("edge.csv") + "' out=edge; run;"), 0) << shift;
    quv_dataset *ds = nullptr;
    ASSERT_EQ(quvhost::ds_open(s_, "edge", QUV_DS_INPUT, &ds), 0);
    const quv_dataset_routines *r = quvhost::DatasetStore::routines();
    ASSERT_EQ(r->read_next(ds), 0);
    EXPECT_EQ(quvhost::ds_get_char(ds, 2), filler + "\"q\"\nline\nend") << shift;
    ASSERT_EQ(r->read_next(ds), 0);
    EXPECT_EQ(quvhost::ds_get_char(ds, 2), "p\nq") << shift;
    r->close(ds, 0);
    s_.log.clear();
    write("edge.csv", good + "3\n");
    EXPECT_EQ(run("proc import datafile='" + path("edge.csv") + "' out=edge; run;"), 1) << shift;
    EXPECT_TRUE(s_.log.contains("line 7 has 1 fields; the header has 2")) << shift;
  }
}

// A file of more columns than a table of SQLite holds: IMPORT, SORT,
// EXPORT, PRINT and CONTENTS take the data set of several tables whole.
TEST_F(Procs, AWideFileGoesThroughEveryProcedureWhole) {
  const int columns = 2500, rows = 12;
  auto value = [](int r, int c) {
    return c % 9 == 0 ? "w" + std::to_string(r * c) : std::to_string(r * 10000 + c);
  };
  std::string csv;
  for (int c = 1; c <= columns; ++c) csv += (c > 1 ? ",v" : "v") + std::to_string(c);
  csv += "\n";
  std::vector<std::string> lines;
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 1; c <= columns; ++c) line += (c > 1 ? "," : "") + (c == 2222 ? std::to_string(r % 4) : value(r, c));
    lines.push_back(line + "\n");
    csv += lines.back();
  }
  write("wide.csv", csv);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(run("proc import datafile='" + path("wide.csv") + "' out=work.wide dbms=csv; run;"
                "proc export data=work.wide outfile='" + path("back.csv") + "' dbms=csv; run;"
                "proc sort data=work.wide out=work.sorted; by descending v2222; run;"
                "proc export data=work.sorted outfile='" + path("sorted.csv") + "' dbms=csv; run;"
                "proc contents data=work.sorted; run;"
                "proc print data=work.sorted(obs=2 keep=v1 v2222 v2500); run;"),
            0)
      << log_text(s_.log);
  const std::string shown = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read("back.csv"), csv);
  // Descending v2222 (r % 4), equal keys in stored order.
  std::string sorted = csv.substr(0, csv.find('\n') + 1);
  for (int key = 3; key >= 0; --key)
    for (int r = 1; r <= rows; ++r)
      if (r % 4 == key) sorted += lines[static_cast<size_t>(r - 1)];
  EXPECT_EQ(read("sorted.csv"), sorted);
  EXPECT_NE(shown.find("Variables     2500\n"), std::string::npos) << shown.substr(0, 200);
  EXPECT_NE(shown.find("2500  v2500     Num"), std::string::npos);
  EXPECT_NE(shown.find("Obs     v1  v2222  v2500\n  1  30001      3  32500\n  2  70001      3  72500\n"),
            std::string::npos)
      << shown.substr(shown.size() - 200);
}

// Input that is not a CSV file: each gets its own clear error, and the
// earlier data set stays.
TEST_F(Procs, ImportOfEndlessMissingOrFolderInputIsAClearError) {
  ASSERT_EQ(quvhost::make_dataset(s_, "docs", "keep num", {{"1"}}), 0);
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {"/dev/zero", "/dev/zero, line 1: a name of the header is longer than 1048576 bytes."},
      {path("folder"), "The file " + path("folder") +
                           " is a directory; DBMS=DIR imports a folder of text files."},
      {path("none.csv"), "The file " + path("none.csv") +
                             " cannot be read: No such file or directory."},
  };
  for (auto &c : cases) {
    s_.log.clear();
    EXPECT_EQ(run("proc import datafile='" + c.file + "' out=docs dbms=csv; run;"), 1) << c.file;
    EXPECT_TRUE(s_.log.contains(c.message)) << c.file;
    EXPECT_EQ(dump("docs"), "keep=1\n") << c.file;
  }
}

// A pipe is read once: its bytes are kept aside for the second pass.
TEST_F(Procs, ImportReadsAPipe) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream out(path("pipe"), std::ios::binary);
    out << "\xEF\xBB\xBFn,t\r\n";
    for (int i = 1; i <= 3000; ++i) out << i << ",\"line " << i << "\"\r\n";
  });
  int rc = run("proc import datafile='" + path("pipe") + "' out=piped; run;");
  writer.join();
  ASSERT_EQ(rc, 0);
  std::string all = dump("piped");
  EXPECT_EQ(all.substr(0, 28), "n=1 t=line 1\nn=2 t=line 2\nn=");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3000);
  EXPECT_TRUE(s_.log.contains("The data set WORK.PIPED has 3000 observations and 2 variables."));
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
  // One variable: an empty value must not become a blank line, which
  // reading skips.
  ASSERT_EQ(quvhost::make_dataset(s_, "one", "n num", {{"1"}, {"."}, {"3"}}), 0);
  ASSERT_EQ(run("proc export data=one outfile='" + path("one.csv") + "'; run;"), 0);
  EXPECT_EQ(read("one.csv"), "n\n1\n\"\"\n3\n");
  ASSERT_EQ(run("proc import datafile='" + path("one.csv") + "' out=back; run;"), 0);
  EXPECT_EQ(dump("back"), "n=1\nn=.\nn=3\n");
}

// SORT holds texts without their trailing blanks: they compare as if padded
// to their width, and a short value written after a long one is not left
// with the long one's tail.
TEST_F(Procs, SortComparesTextsAsPaddedAndWritesEachValueWhole) {
  ASSERT_EQ(quvhost::make_dataset(s_, "t", "t char(8), id num",
                                  {{"abcdefg", "1"}, {"a!", "2"}, {"a", "3"}, {"a\t", "4"}, {"zz", "5"}}),
            0);
  ASSERT_EQ(run("proc sort data=t out=u; by t; run;"), 0);
  EXPECT_EQ(dump("u(keep=id)"), "id=4\nid=3\nid=2\nid=1\nid=5\n");
  ASSERT_EQ(run("proc sort data=t out=d; by descending t; run;"), 0);
  EXPECT_EQ(dump("d"), "t=zz id=5\nt=abcdefg id=1\nt=a! id=2\nt=a id=3\nt=a\t id=4\n");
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

// PRINT rounds a number without a display format as BEST12. does; the
// data set and EXPORT keep every digit, so the CSV file reads back exact.
TEST_F(Procs, PrintRoundsWhileExportKeepsEveryDigit) {
  ASSERT_EQ(quvhost::make_dataset(s_, "r", "x num", {{"0.08239585114372891"}, {"1234567890123456.7"}}), 0);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(run("proc print data=r; run;"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nObs             x\n  1  0.0823958511\n  2  1.2345679E15\n");
  ASSERT_EQ(run("proc export data=r outfile='" + path("r.csv") + "'; run;"), 0);
  EXPECT_EQ(read("r.csv"), "x\n0.08239585114372891\n1234567890123456.8\n");
  ASSERT_EQ(run("proc import datafile='" + path("r.csv") + "' out=back; run;"), 0);
  EXPECT_EQ(dump("back"), dump("r"));
}

TEST_F(Procs, UnknownOptionsAndDataSetsAreErrors) {
  for (const char *prog : {"proc print data=nosuch; run;", "proc print data=p color=red; run;",
                           "proc import out=x; run;", "proc export data=x; run;"}) {
    EXPECT_EQ(run(prog), 1) << prog;
  }
}

}  // namespace
