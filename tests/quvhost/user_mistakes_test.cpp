// The mistakes a user makes on the road from a CSV file to factors, run by
// quv itself: each program gives its exit status and says what to do in
// its log. Every ERROR and WARNING line is compared whole and in order, so
// that a message that stops naming what is wrong, or one that repeats,
// shows; the other lines listed (notes, %PUT lines) must be there too.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Mistake {
  const char *name;
  const char *program;
  int status;
  std::vector<std::string> problems;  // every ERROR and WARNING line
  std::vector<std::string> also;      // other lines that must be there
};
void PrintTo(const Mistake &c, std::ostream *os) { *os << c.name; }

class UserMistakes : public ::testing::TestWithParam<Mistake> {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvmistakes");
    write("docs.csv", "id,text\n1,\"The train was late again, and the station was cold.\"\n"
                      "2,\"A quiet train with clean seats and a friendly guard.\"\n");
    write("empty.csv", "id,text\n1,\n2,\n");
    write("long.csv", "id,text\n1,short\n2," + std::string(1048577, 'x') + "\n");
    fs::create_directories(dir_ / "notes");
    write("notes/a.txt", "Rain again today.");
    write("paths.csv", "path\nnotes/a.txt\nnotes/gone.txt\nnotes/lost.txt\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Runs the program in the scratch folder: exit status and the log.
  int run(const std::string &program, std::string &log) {
    write("program.quv", program);
    const std::string cmd = "cd '" + dir_.string() + "' && '" + QUV_BUILD_ROOT +
                            "/bin/quv' --work work program.quv 2>&1 >/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) log.append(buf.data(), n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  fs::path dir_;
};

TEST_P(UserMistakes, GiveTheirStatusAndSayWhatToDo) {
  const Mistake &c = GetParam();
  std::string log;
  EXPECT_EQ(run(c.program, log), c.status) << log;
  std::vector<std::string> problems, others;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ERROR: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0) problems.push_back(line);
    else others.push_back(line);
  }
  EXPECT_EQ(problems, c.problems) << log;
  for (const auto &want : c.also)
    EXPECT_NE(std::find(others.begin(), others.end(), want), others.end()) << want << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Road, UserMistakes,
    ::testing::Values(
        Mistake{"MisspeltLexorineValue",
                "proc lexorine data=work.docs out=work.out key=work.key\n  tagging=yse; var text; run;",
                1,
                {"ERROR: Line 2: TAGGING= takes YES or NO; \"yse\" is not one of them.",
                 "ERROR: The LEXORINE procedure stopped because of an error.",
                 "ERROR: The statements of the step have errors.",
                 "ERROR: The LEXORINE step ended with code 1012: The statements of the step have errors."},
                {}},
        Mistake{"MisspeltZxutilValue",
                "proc zxutil key=work.key data=work.out;\n  control init release;\n"
                "  weight termwgt=entropyy cellwgt=log; run;",
                1,
                {"ERROR: Line 3: TERMWGT= takes NONE, NORMAL, GFIDF, IDF, ENTROPY, MI, IG or CHI; "
                 "\"entropyy\" is not one of them.",
                 "ERROR: The ZXUTIL step ended with code 1012: The statements of the step have errors."},
                {}},
        Mistake{"UnknownImportFormat", "proc import datafile=\"docs.csv\" out=work.docs dbms=xls; run;", 1,
                {"ERROR: Line 1: DBMS= takes CSV or DIR; \"xls\" is not one of them.",
                 "ERROR: The IMPORT step ended with code 0x80000000: The step failed."},
                {}},
        Mistake{"DataSetThatDoesNotExist",
                "proc lexorine data=work.nodocs out=work.out key=work.key; var text; run;\n"
                "%put &syslexorine;",
                1,
                {"ERROR: The data set WORK.NODOCS does not exist.",
                 "ERROR: The LEXORINE procedure stopped because of an error.",
                 "ERROR: The LEXORINE step ended with code 0x80011001: The data set WORK.NODOCS does not exist."},
                {"The data set WORK.NODOCS does not exist."}},
        Mistake{"EmptyTextColumn",
                "proc import datafile=\"empty.csv\" out=work.docs; run;\n"
                "proc lexorine data=work.docs out=work.out key=work.key; var text; run;",
                1,
                {"ERROR: The text variable text of WORK.DOCS is empty in every observation (IMPORT reads "
                 "a column without values as numeric); there is no text to parse.",
                 "ERROR: The LEXORINE procedure stopped because of an error.",
                 "ERROR: The step failed.",
                 "ERROR: The LEXORINE step ended with code 0x80000000: The step failed."},
                {}},
        Mistake{"CsvValueOverTheLimitAndTheStepsAfter",
                "proc import datafile=\"long.csv\" out=work.docs; run;\n"
                "proc lexorine data=work.docs out=work.out key=work.key; var text; run;\n"
                "proc zxutil key=work.key data=work.out; control init release;\n"
                "  output key=work.terms; run;\n"
                "proc print data=work.terms; run;\n"
                "%put &syslexorine;",
                1,
                {"ERROR: Line 1: long.csv, row 2 (line 3): the value of text is longer than 1048576 "
                 "bytes, the most a character value holds. Longer documents are read from files of "
                 "their own: import their folder with DBMS=DIR and have LEXORINE read each file whole "
                 "by its path, with NAMEDFILE.",
                 "ERROR: The IMPORT step ended with code 0x80000000: The step failed.",
                 "ERROR: The LEXORINE step was not run: its input WORK.DOCS does not exist, as the "
                 "IMPORT step of line 1, which was to write it, failed.",
                 "ERROR: The ZXUTIL step was not run: its input WORK.KEY does not exist, as the "
                 "LEXORINE step of line 2, which was to write it, was not run.",
                 "ERROR: The PRINT step was not run: its input WORK.TERMS does not exist, as the "
                 "ZXUTIL step of line 3, which was to write it, was not run."},
                {"The step was not run: its input WORK.DOCS does not exist, as the IMPORT step of "
                 "line 1, which was to write it, failed."}},
        Mistake{"ADataSetWrittenAfterAFailureIsRead",
                "proc import datafile=\"long.csv\" out=work.docs; run;\n"
                "proc import datafile=\"docs.csv\" out=work.docs; run;\n"
                "proc sort data=work.docs out=work.sorted; by descending id; run;",
                1,
                {"ERROR: Line 1: long.csv, row 2 (line 3): the value of text is longer than 1048576 "
                 "bytes, the most a character value holds. Longer documents are read from files of "
                 "their own: import their folder with DBMS=DIR and have LEXORINE read each file whole "
                 "by its path, with NAMEDFILE.",
                 "ERROR: The IMPORT step ended with code 0x80000000: The step failed."},
                {"NOTE: The data set WORK.SORTED has 2 observations and 2 variables.",
                 "NOTE: The SORT step ended normally."}},
        Mistake{"DataStepRefusedAndTheStepAfter",
                "proc import datafile=\"docs.csv\" out=work.docs; run;\n"
                "data work.scored; set work.docs; if id then x = 1; run;\n"
                "proc print data=work.scored; run;",
                1,
                {"ERROR: Line 2: IF is not a statement of this data step; the DATA step was not run.",
                 "ERROR: The DATA step ended with code 0x80000000: The step failed.",
                 "ERROR: The PRINT step was not run: its input WORK.SCORED does not exist, as the DATA "
                 "step of line 2, which was to write it, failed."},
                {}},
        Mistake{"NamedFilesThatDoNotExist",
                "proc import datafile=\"paths.csv\" out=work.paths; run;\n"
                "proc lexorine data=work.paths out=work.out key=work.key namedfile; var path; run;",
                0,
                {"WARNING: The file notes/gone.txt named by observation 2 does not exist; its document "
                 "is empty.",
                 "WARNING: The file notes/lost.txt named by observation 3 does not exist; its document "
                 "is empty."},
                {"NOTE: 2 of the 3 documents were not read: the files their observations name do not exist.",
                 "NOTE: The LEXORINE step ended normally."}}),
    [](const ::testing::TestParamInfo<Mistake> &info) { return std::string(info.param.name); });

}  // namespace
