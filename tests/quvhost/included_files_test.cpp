// %INCLUDE: the statements of a file run where the statement stands, its
// lines are numbered as its own in messages, and a file that cannot be
// included is an error that keeps the step around it from running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct IncludeCase {
  const char *name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path, text
  std::string program;
  int status;
  std::vector<std::string> log;  // lines the log holds, in this order
  std::string printed;           // what standard output holds
};

void PrintTo(const IncludeCase &c, std::ostream *os) { *os << c.name; }

// Each case runs in a scratch folder of its own, which is the working
// folder: relative paths are taken from there.
class IncludedFiles : public ::testing::TestWithParam<IncludeCase> {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvinclude");
    before_ = fs::current_path();
    fs::current_path(dir_);
    s_.log.set_stderr(false);
    s_.make_current();
    s_.librefs["WORK"] = (dir_ / "work.db").string();
  }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(dir_);
  }
  fs::path dir_, before_;
  quvhost::Session s_;
};

TEST_P(IncludedFiles, RunWhereTheStatementStands) {
  const IncludeCase &c = GetParam();
  for (const auto &[path, text] : c.files) {
    fs::create_directories((dir_ / path).parent_path());
    std::ofstream(dir_ / path, std::ios::binary) << text;
  }
  ::testing::internal::CaptureStdout();
  quvhost::ProgramRunner r(s_);
  const int status = r.run(c.program);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, c.status);
  std::string log;
  for (const auto &rec : s_.log.records()) log += rec.text + "\n";
  size_t at = 0;
  for (const std::string &line : c.log) {
    const size_t found = log.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "the log lacks, in this order:\n" << line << "\n--- the log:\n" << log;
    at = found + line.size();
  }
  EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
}

const char kNumbers[] = "proc import datafile='in.csv' out=work.in; run;\n";

INSTANTIATE_TEST_SUITE_P(
    Host, IncludedFiles,
    ::testing::Values(
        IncludeCase{"RelativePath",
                    {{"code/put.txt", "%let seen = yes;\n%put included &seen;\n"}},
                    "%include 'code/put.txt';\n%put after;",
                    0,
                    {"included yes", "after"}, ""},
        IncludeCase{"FileReference",
                    {{"code.txt", "%put by reference;"}},
                    "filename code 'code.txt';\n%include code;",
                    0,
                    {"by reference"}, ""},
        IncludeCase{"Nested",
                    {{"a.txt", "%put a1;\n%include \"b.txt\";\n%put a2;"},
                     {"b.txt", "%put b;\n%inc 'c.txt';"},
                     {"c.txt", "%put c;"}},
                    "%include 'a.txt';\n%put end;",
                    0,
                    {"a1", "b", "c", "a2", "end"}, ""},
        IncludeCase{"StatementsOfADataStep",
                    {{"in.csv", "x\n1\n"}, {"code.txt", "* the scoring code;\ny = 2;\nz = 'text';\n"}},
                    std::string(kNumbers) +
                        "data work.out; set work.in;\n  %include 'code.txt';\nrun;\nproc print data=work.out; run;",
                    0,
                    {"NOTE: The DATA step ended normally."},
                    "  1  1  2  text\n"},
        IncludeCase{"WholeSteps",
                    {{"in.csv", "x\n1\n"}, {"steps.txt", "proc print data=work.in;\nrun;\n"}},
                    std::string(kNumbers) + "%include 'steps.txt';",
                    0,
                    {"NOTE: The PRINT step ended normally."},
                    "Obs  x\n  1  1\n"},
        IncludeCase{"MissingFile",
                    {},
                    "%put before;\n%include 'nosuch.txt';\n%put after;",
                    1,
                    {"before", "ERROR: Line 2: The file nosuch.txt cannot be included: No such file or directory.",
                     "after"}, ""},
        IncludeCase{"MissingFileKeepsItsStepFromRunning",
                    {{"in.csv", "x\n1\n"}},
                    std::string(kNumbers) + "data work.out; set work.in;\n  %include 'nosuch.txt';\n  y = 2;\nrun;\n"
                                            "proc print data=work.out; run;",
                    1,
                    {"ERROR: Line 3: The file nosuch.txt cannot be included: No such file or directory.",
                     "ERROR: The DATA step was not run because of the errors in its statements.",
                     "ERROR: The PRINT step was not run: its input WORK.OUT does not exist, as the "
                     "DATA step of line 2, which was to write it, was not run."}, ""},
        IncludeCase{"AFolder",
                    {{"sub/x.txt", ""}},
                    "%include 'sub';",
                    1,
                    {"ERROR: Line 1: The file sub cannot be included: it is a folder."}, ""},
        IncludeCase{"UnassignedReference",
                    {},
                    "%include nosuch;",
                    1,
                    {"ERROR: Line 1: The file reference NOSUCH is not assigned; nothing was included."}, ""},
        IncludeCase{"NoPath",
                    {},
                    "%include;\n%include 'a' 'b';",
                    1,
                    {"ERROR: Line 1: %INCLUDE needs one quoted path or one file reference.",
                     "ERROR: Line 2: %INCLUDE needs one quoted path or one file reference."}, ""},
        IncludeCase{"IncludeOfItself",
                    {{"self.txt", "%put again;\n%include 'self.txt';\n"}},
                    "%include 'self.txt';\n%put after;",
                    1,
                    {"again", "ERROR: Line 2 of self.txt: %INCLUDE files nest more than 10 deep; self.txt was not "
                              "included.",
                     "after"}, ""},
        IncludeCase{"AnIncludedStepFails",
                    {{"step.txt", "%put in the file;\n\nproc print data=work.nosuch;\nrun;\n"}},
                    "%include 'step.txt';\n%put after;",
                    1,
                    {"in the file", "ERROR: Line 3 of step.txt: DATA=work.nosuch cannot be read.",
                     "ERROR: The PRINT step ended with code 0x80000000: The step failed.", "after"}, ""},
        IncludeCase{"ABadStatementInAFileNamesItsLine",
                    {{"in.csv", "x\n1\n"}, {"code.txt", "y = 2;\n\nif y then z = 1;\n"}},
                    std::string(kNumbers) + "data work.out; set work.in;\n  %include 'code.txt';\nrun;",
                    1,
                    {"ERROR: Line 3 of code.txt: IF is not a statement of this data step; the DATA step was not "
                     "run."}, ""},
        IncludeCase{"AnOpenCommentInAFile",
                    {{"open.txt", "%put a;\n/* never closed\n%put b;"}},
                    "%include 'open.txt';",
                    1,
                    {"ERROR: Line 1: The file open.txt cannot be included: its line 2 opens a /* comment that is "
                     "not closed."}, ""}),
    [](const ::testing::TestParamInfo<IncludeCase> &info) { return std::string(info.param.name); });

// The numbers of included lines: a file included again keeps its range,
// and the numbers end with an error rather than run over.
TEST(SourceLines, AFileKeepsItsRangeAndTheNumbersEnd) {
  quvhost::SourceLines lines;
  const int a = lines.range("a.txt", 10);
  EXPECT_EQ(a, quvhost::SourceLines::kFirstIncluded);
  EXPECT_EQ(lines.range("b.txt", 1 << 30), a + 11);
  EXPECT_EQ(lines.range("a.txt", 4), a) << "long enough: used again";
  EXPECT_EQ(lines.range("c.txt", 1 << 30), -1);
  EXPECT_EQ(lines.label(a + 3), "Line 3 of a.txt");
  EXPECT_EQ(lines.label(12), "Line 12");
}

}  // namespace
