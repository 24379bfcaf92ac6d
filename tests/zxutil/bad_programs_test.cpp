// ZXUTIL programs that used to crash, lose data or end with status 0 after
// failed work, run by quv itself: each case gives its message and the exit
// status the README gives, and leaves the data sets and the scoring code
// file of the step before it as they were.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "quvhost/datasets_literal.h"
#include "zxutil_host.h"

namespace {

struct Outcome {
  int status = -1;
  std::string log;
};

Outcome quv(const std::string &args) {
  Outcome o;
  FILE *p = popen((std::string(QUV_BUILD_ROOT) + "/bin/quv " + args + " 2>&1").c_str(), "r");
  if (!p) return o;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) o.log += buf.data();
  const int st = pclose(p);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

struct BadProgram {
  const char *name;
  const char *step;  // "@" stands for the scratch folder
  int status;
  const char *says;  // a line of the log, whole
  const char *closing;  // the failure the closing line names; "" when the step ends normally
};
void PrintTo(const BadProgram &c, std::ostream *os) { *os << c.name; }

class BadPrograms : public ZxutilHost, public ::testing::WithParamInterface<BadProgram> {
 protected:
  // 60 documents of three of 40 words each, so that the Lanczos road has
  // room; damaged KEY, CONFIG and projection data sets beside them.
  void SetUp() override {
    ZxutilHost::SetUp();
    std::ofstream docs(dir_ / "docs.csv");
    docs << "_document_,text\n";
    auto word = [](int i) { return std::string("w") + char('a' + i / 26) + char('a' + i % 26); };
    for (int d = 1; d <= 60; ++d)
      docs << d << "," << word(d % 40) << " " << word((d * 7 + 3) % 40) << " " << word((d * 13 + 5) % 40) << "\n";
    docs.close();
    const std::pair<const char *, const char *> damaged[] = {
        {"keyfraction", "term,key\nwaa,1.5\n"},
        {"keynokey", "term,number\nwaa,1\n"},
        {"cfgnumber", "language,termwgt\nenglish,3\n"},
        {"cfgempty", "language,termwgt\n"},
        {"ufraction", "index,col1,col2\n1.5,0.1,0.2\n"}};
    std::string imports;
    for (const auto &[name, text] : damaged) {
      std::ofstream(dir_ / (std::string(name) + ".csv")) << text;
      imports += "proc import datafile=\"" + (dir_ / name).string() + ".csv\" out=work." + name + " dbms=csv; run;";
    }
    std::ofstream(dir_ / "setup.quv")
        << "proc import datafile=\"" << (dir_ / "docs.csv").string() << "\" out=work.docs dbms=csv; run;"
        << "proc lexorine data=work.docs out=work.out key=work.key config=work.cfg; var text _document_; run;"
        << imports << earlier();
    const Outcome set = quv("--work " + dir_.string() + " " + (dir_ / "setup.quv").string());
    ASSERT_EQ(set.status, 0) << set.log;
  }
  // The step whose outputs the bad step must leave alone.
  std::string earlier() const {
    return "proc zxutil key=work.key data=work.out config=work.cfg; control init memloc='zs';"
           " factor type=zsvd k=2; topic topnterms=3;"
           " output key=work.terms doc=work.docsout topics=work.top; code file='" +
           (dir_ / "code.txt").string() + "'; run;";
  }
  // What the earlier step left: its data sets and its code file.
  std::string state() {
    std::string s;
    for (const char *name : {"work.terms", "work.docsout", "work.top"}) s += quvhost::dump_dataset(*session_, name);
    std::ifstream in(dir_ / "code.txt");
    return s + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_P(BadPrograms, GiveTheirMessageAndStatusAndKeepWhatWasThere) {
  const BadProgram &c = GetParam();
  const std::string before = state();
  ASSERT_NE(before.find("_TOPICID=3"), std::string::npos) << before.substr(0, 300);
  auto here = [this](std::string text) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir_.string());
    return text;
  };
  std::ofstream(dir_ / "bad.quv") << earlier() << here(c.step);
  const Outcome o = quv("--work " + dir_.string() + " " + (dir_ / "bad.quv").string());
  EXPECT_EQ(o.status, c.status) << o.log;
  EXPECT_NE(o.log.find("\n" + here(c.says) + "\n"), std::string::npos) << o.log;
  if (*c.closing) {
    EXPECT_NE(o.log.find("step ended with code " + here(c.closing) + "\n"), std::string::npos) << o.log;
  }
  EXPECT_EQ(o.log.find("ended with code 1012: The statements of the step have errors."), std::string::npos)
      << o.log;
  EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, BadPrograms,
    ::testing::Values(
        BadProgram{"FilterUndoWithNothingToUndo", "proc zxutil; control memloc='zs'; filter undo; run;", 0,
                   "NOTE: There is no filter to undo.", ""},
        BadProgram{"SearchUndoWithNothingToUndo", "proc zxutil; control memloc='zs'; search undo; run;", 0,
                   "NOTE: There is no search to undo.", ""},
        BadProgram{"FilterReduceNBeyondTheTerms",
                   "proc zxutil; control memloc='zs'; filter reducen=2000000000; output key=work.other; run;", 0,
                   "NOTE: Fewer terms than REDUCEN=2000000000 are available; all are kept.", ""},
        BadProgram{"ALaterStepWithoutTopic", "proc zxutil; control memloc='zs'; output doc=work.other; run;", 0,
                   "NOTE: The ZXUTIL step ended normally.", ""},
        BadProgram{"TopicsAskedForAgain",
                   "proc zxutil; control memloc='zs'; topic topnterms=2; output topics=work.top; run;", 1,
                   "ERROR: Topics are already stored in the session.",
                   "1012: Topics are already stored in the session."},
        BadProgram{"CodeWithoutConfig",
                   "proc zxutil; control memloc='zs'; output key=work.terms doc=work.docsout;"
                   " code file='@/code.txt'; run;",
                   1, "ERROR: Scoring code needs the configuration data set.",
                   "1012: Scoring code needs the configuration data set."},
        BadProgram{"CodeFileInAMissingFolder",
                   "proc zxutil config=work.cfg; control memloc='zs'; output key=work.terms doc=work.docsout;"
                   " code file='@/nosuch/code.txt'; run;",
                   1, "ERROR: The scoring code cannot be written to the file @/nosuch/code.txt: No such file or directory.",
                   "1012: The scoring code cannot be written to the file @/nosuch/code.txt: No such file or directory."},
        BadProgram{"TooManyFactorsInACreatingStep",
                   "proc zxutil key=work.key data=work.out; control init memloc='z2';"
                   " factor type=spsvd k=36; output key=work.terms doc=work.docsout; run;",
                   1, "NOTE: The session was released.",
                   "3000: The number of factors is too large for the number of documents and terms."},
        BadProgram{"MemlocNamesSyszxutil",
                   "proc zxutil key=work.key data=work.out; control init memloc='syszxutil';"
                   " output key=work.terms; run;",
                   1, "ERROR: MEMLOC= names a macro variable that the procedure sets itself (SYSZXUTIL or SYSRANDOM).",
                   "1012: MEMLOC= names a macro variable that the procedure sets itself (SYSZXUTIL or SYSRANDOM)."},
        BadProgram{"KeyNotWhole",
                   "proc zxutil key=work.keyfraction data=work.out; control init memloc='z2';"
                   " output key=work.terms doc=work.docsout; run;",
                   1, "NOTE: The session was released.",
                   "1012: The KEY data set has a key that is missing, not a whole number, below 1 or too large."},
        BadProgram{"KeyWithoutAKeyVariable",
                   "proc zxutil key=work.keynokey data=work.out; control init memloc='z2';"
                   " output key=work.terms; run;",
                   1, "ERROR: None of the variables KEY, INDEX, OR _TERMNUM_ is in the KEY data set.",
                   "1012: The data set could not be read: it lacks variables or its information is not available."},
        BadProgram{"ConfigWeightingNotText",
                   "proc zxutil key=work.key data=work.out config=work.cfgnumber; control init memloc='z2';"
                   " output key=work.terms; run;",
                   1, "NOTE: The session was released.", "1012: The configuration data set could not be read."},
        BadProgram{"ConfigWithoutObservations",
                   "proc zxutil key=work.key data=work.out config=work.cfgempty; control init memloc='z2';"
                   " output key=work.terms; run;",
                   1, "NOTE: The session was released.", "1012: The configuration data set could not be read."},
        BadProgram{"ConfigThatDoesNotExist",
                   "proc zxutil key=work.key data=work.out config=work.nosuch; control init memloc='z2';"
                   " output key=work.terms; run;",
                   1, "NOTE: The session was released.", "1012: The data set WORK.NOSUCH does not exist."},
        BadProgram{"ProjectionKeyNotWhole",
                   "proc zxutil; control memloc='zs'; score docs in_u=work.ufraction;"
                   " output doc=work.docsout; run;",
                   1, "ERROR: Observation 1 of the factor data set has a key that is not a whole number.",
                   "1012: A data set could not be read."}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
