// How a LEXORINE step ends: its code, its notes and SYSLEXORINE, through
// the real module run by the host.
#include "lexorine_fixture.h"

#include <fstream>

namespace {

class StepExits : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    docs();
  }
};

TEST_F(StepExits, AStartUpThatPassesEndsWithZeroAndSaysSo) {
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k; var text; run;"), 0);
  EXPECT_TRUE(saw(842, 300));
  EXPECT_TRUE(saw(842, 200)) << "DATA= names its data set";
  EXPECT_TRUE(saw(842, 304));
  EXPECT_FALSE(saw(842, 306)) << "the documents are parsed";
  EXPECT_FALSE(saw(842, 109));
  EXPECT_TRUE(saw(842, 301));
  EXPECT_FALSE(saw(842, 302));
  EXPECT_EQ(sys(), quvhost::return_code_text(0));
  EXPECT_EQ(session_->pools.live_blocks(), 0u);
}

TEST_F(StepExits, MissingKeyLogs107AndStoresItsText) {
  EXPECT_EQ(run("proc lexorine data=docs out=o; var text; run;"), kFailure);
  EXPECT_TRUE(saw(842, 107));
  EXPECT_TRUE(saw(842, 302));
  EXPECT_EQ(sys(), messageText(842, 107));
}

TEST_F(StepExits, MissingOutAndKeyStoreTheLastText) {
  EXPECT_EQ(run("proc lexorine data=docs; var text; run;"), kFailure);
  EXPECT_TRUE(saw(842, 108));
  EXPECT_TRUE(saw(842, 107));
  EXPECT_EQ(sys(), messageText(842, 107));
}

struct ExitCase {
  const char *name;
  const char *program;
  int32_t set, number;  // the message that explains the failure
  bool ownText;         // SYSLEXORINE holds that message's text
};

class FailingStartUps : public StepExits, public ::testing::WithParamInterface<ExitCase> {};

// Every failure of the start-up ends the step with a failure code (never
// with whatever the last host call answered), logs 842/302 and leaves a
// failure text in SYSLEXORINE.
TEST_P(FailingStartUps, EndWithAFailureCode) {
  const ExitCase &c = GetParam();
  table("work.list", "term char(10)", {{"bank"}});
  EXPECT_EQ(run(c.program), kFailure) << c.name;
  EXPECT_TRUE(saw(c.set, c.number)) << c.name;
  EXPECT_TRUE(saw(842, 302)) << c.name;
  EXPECT_FALSE(saw(842, 301)) << c.name;
  if (c.ownText) {
    bool found = false;
    for (const auto &r : session_->log.records())
      if (r.set == c.set && r.number == c.number) found = r.text.find(sys()) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": " << sys();
  } else
    EXPECT_EQ(sys(), quvhost::return_code_text(kFailure)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, FailingStartUps,
    ::testing::Values(
        ExitCase{"newkey without inkey", "proc lexorine data=docs out=o key=k newkey=n; var text; run;",
                 842, 153, false},
        ExitCase{"ignore and retain",
                 "proc lexorine data=docs out=o key=k ignore=list retain=list; var text; run;", 842,
                 318, true},
        ExitCase{"stop and start",
                 "proc lexorine data=docs out=o key=k stop=list start=list; var text; run;", 842,
                 319, true},
        ExitCase{"no var", "proc lexorine data=docs out=o key=k; run;", 842, 101, false},
        ExitCase{"three vars", "proc lexorine data=docs out=o key=k; var text id text; run;", 842,
                 101, false},
        ExitCase{"unknown variable", "proc lexorine data=docs out=o key=k; var body; run;", 842, 123,
                 false},
        ExitCase{"both multiterm forms",
                 "filename mt '/tmp/mt.txt'; proc lexorine data=docs out=o key=k multiterm=mt "
                 "compounds='/tmp/c.txt'; var text; run;",
                 842, 103, false},
        ExitCase{"unknown language",
                 "proc lexorine data=docs out=o key=k language='klingon'; var text; run;", 842, 119,
                 false},
        ExitCase{"nothing to do",
                 "proc lexorine data=docs out=o key=k nopos ng=off entities=no; var text; run;", 842,
                 120, false},
        ExitCase{"select without values",
                 "proc lexorine data=docs out=o key=k; var text; select ' ' / keep; run;", 842, 122,
                 true},
        ExitCase{"select with a bad group",
                 "proc lexorine data=docs out=o key=k; var text; select 'x' / group='verbs' keep; run;",
                 842, 112, true},
        ExitCase{"multiterm path not assignable",
                 "proc lexorine data=docs out=o key=k multiterm=''; var text; run;", 842, 104,
                 false},
        ExitCase{"select without keep or drop",
                 "proc lexorine data=docs out=o key=k; var text; select 'x'; run;", 842, 114, true}),
    [](const ::testing::TestParamInfo<ExitCase> &i) {
      std::string n = i.param.name;
      for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

struct VarTypeCase {
  const char *name;
  const char *var;
  const char *text;  // the step's message and SYSLEXORINE
};
void PrintTo(const VarTypeCase &c, std::ostream *os) { *os << c.name; }

class VarTypes : public StepExits, public ::testing::WithParamInterface<VarTypeCase> {};

// The text variable must be character, the document-number variable
// numeric: the step says which is wrong and replaces nothing.
TEST_P(VarTypes, AVariableOfTheWrongTypeEndsTheStepWithAClearMessage) {
  const VarTypeCase &c = GetParam();
  table("work.docs2", "text char(40), id num, title char(10)", {{"the bank", "1", "t"}});
  table("work.k", "x num", {{"1"}});
  EXPECT_EQ(run(std::string("proc lexorine data=docs2 out=o key=k; var ") + c.var + "; run;"),
            kFailure);
  EXPECT_TRUE(logged(std::string("ERROR: ") + c.text));
  EXPECT_EQ(sys(), c.text);
  EXPECT_EQ(dump("work.k"), "x=1\n");
  EXPECT_EQ(xoexist("work.o", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, VarTypes,
    ::testing::Values(
        VarTypeCase{"numeric_text", "id",
                    "The text variable id of WORK.DOCS2 is numeric; it must be character."},
        VarTypeCase{"character_document_number", "text title",
                    "The document-number variable title of WORK.DOCS2 is character; it must be "
                    "numeric."}),
    [](const ::testing::TestParamInfo<VarTypeCase> &i) { return std::string(i.param.name); });

using StepWithoutData = LexorineHost;

TEST_F(StepWithoutData, MissingDataEndsWithAFailureCodeAndSaysWhy) {
  // No DATA= and no data set created earlier in the session.
  EXPECT_EQ(run("proc lexorine out=o key=k; var text; run;"), kFailure);
  EXPECT_TRUE(saw(842, 106));
  EXPECT_TRUE(saw(842, 302));
}

TEST_F(StepExits, BothIndexPathFormsEndWithAFailureCode) {
  EXPECT_EQ(run("filename ip '/tmp'; proc lexorine data=docs out=o key=k indexpath=ip "
                "indexpath='/tmp'; var text; run;"),
            kFailure);
  EXPECT_TRUE(logged("cannot have both line 245 of lexorine"));
  EXPECT_EQ(sys(), quvhost::return_code_text(kFailure));
}

TEST_F(StepExits, AnIndexPathThatCannotBeAssignedEndsWithAFailureCode) {
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k indexname=''; var text; run;"), kFailure);
  EXPECT_TRUE(logged("bad assign line 301 of lexorine"));
  EXPECT_TRUE(saw(842, 302));
}

TEST_F(StepExits, ADataSetThatDoesNotExistEndsWithTheHostsCode) {
  int32_t code = run("proc lexorine data=nosuch out=o key=k; var text; run;");
  EXPECT_LT(code, 0);
  EXPECT_NE(code, kFailure);
  EXPECT_EQ(sys(), "The data set WORK.NOSUCH does not exist.") << "the code's text names it";
}

TEST_F(StepExits, AFailedStepLeavesNoOutputDataSets) {
  table("work.k", "x num", {{"1"}});
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k language='klingon'; var text; run;"), kFailure);
  EXPECT_EQ(dump("work.k"), "x=1\n") << "the earlier KEY= data set stays";
}

// Runs a step whose every output data set exists from an earlier step and
// checks that a failing second step leaves them all as they were.
class FailedStepOutputs : public StepExits {
 protected:
  static constexpr const char *kNames[] = {"work.k", "work.nk", "work.o", "work.off", "work.cfg"};
  void earlierOutputs(const std::string &program) {
    table("work.docs2", "text char(40), id num", {{"a bank by the sea", "1"}});
    ASSERT_EQ(run("proc lexorine data=docs out=ino key=ink; var text; run;"), 0);
    ASSERT_EQ(run(program + " inkey=ink newkey=nk; var text; run;"), 0);
    for (const char *n : kNames) before_.push_back(dump(n));
    keyNotes_ = keyNotes();
  }
  int keyNotes() const {
    int n = 0;
    for (const auto &r : session_->log.records()) n += r.text.find("WORK.K has") != std::string::npos;
    return n;
  }
  void expectUnchanged() {
    for (size_t i = 0; i < before_.size(); ++i)
      EXPECT_EQ(dump(kNames[i]), before_[i]) << kNames[i] << " was replaced";
    EXPECT_EQ(keyNotes(), keyNotes_) << "no note about a data set that is not kept";
  }
  const std::string program_ = "proc lexorine data=docs out=o key=k config=cfg outoffset=off";
  // The same outputs from other documents.
  const std::string other_ = "proc lexorine data=docs2 out=o key=k config=cfg outoffset=off";
  std::vector<std::string> before_;
  int keyNotes_ = 0;
};

struct SelectionCase {
  const char *name;
  const char *options;     // on the procedure statement
  const char *statements;  // after VAR
};
void PrintTo(const SelectionCase &c, std::ostream *os) { *os << c.name; }

class SelectionsThatKeepNothing : public FailedStepOutputs,
                                  public ::testing::WithParamInterface<SelectionCase> {};

// A step that finds no term to keep fails with 842/109 after parsing every
// document, when KEY= has been written: it becomes visible no more than the
// rest.
TEST_P(SelectionsThatKeepNothing, FailWithoutReplacingAnyDataSet) {
  const SelectionCase &c = GetParam();
  table("work.list", "term char(10)", {{"absent"}});
  earlierOutputs(program_);
  EXPECT_EQ(run(program_ + " " + c.options + "; var text; " + c.statements + " run;"), kFailure);
  EXPECT_TRUE(saw(842, 109));
  expectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, SelectionsThatKeepNothing,
    ::testing::Values(// The simple parser's words have no role.
                      SelectionCase{"role_keep_list", "language=dutch", "select 'Noun' / keep;"},
                      SelectionCase{"retain_list", "retain=list", ""},
                      SelectionCase{"attribute_keep_list", "",
                                    "select 'Num' / group='attributes' keep;"}),
    [](const ::testing::TestParamInfo<SelectionCase> &i) { return std::string(i.param.name); });

// The configuration is written last: when that fails, KEY=, NEWKEY=, OUT=
// and OUTOFFSET= are all complete, and are still dropped.
TEST_F(FailedStepOutputs, AFailingConfigurationUpdateKeepsNoOutput) {
  earlierOutputs(program_);
  quv_dataset_routines failing = *session_->table.datasets;
  failing.update = [](quv_dataset *) -> int32_t { return QUV_DS_BAD_MODE; };
  quv_dataset_routines *saved = session_->table.datasets;
  session_->table.datasets = &failing;
  EXPECT_EQ(run(other_ + " inkey=ink newkey=nk; var text; run;"), QUV_DS_BAD_MODE);
  session_->table.datasets = saved;
  expectUnchanged();
}

TEST_F(StepExits, NotesOfTheOptions) {
  // With NAMEDFILE the text variable names a file to read.
  std::string path = (dir_ / "doc.txt").string();
  { std::ofstream(path) << "the bank of the river\n"; }
  table("work.files", "text char(200)", {{path}});
  EXPECT_EQ(run("proc lexorine data=files out=o key=k plugin=other nomulti namedfile addtag "
                "addparent; var text; run;"),
            0);
  EXPECT_TRUE(saw(710, 955)) << "PLUGIN=";
  EXPECT_TRUE(saw(710, 958)) << "NOMULTI";
  EXPECT_TRUE(saw(842, 303)) << "NAMEDFILE";
  EXPECT_FALSE(saw(842, 304));
  EXPECT_TRUE(saw(842, 308)) << "ADDTAG without tagging";
  EXPECT_TRUE(saw(842, 307)) << "ADDPARENT without stemming";
}

TEST_F(StepExits, ChineseTurnsStemmingOffWithANote) {
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k language='Chinese' stemming=yes; var text; "
                "run;"),
            0);
  EXPECT_TRUE(saw(710, 961));
}

}  // namespace
