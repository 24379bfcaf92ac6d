// Work files: a builder that fails part way, and a LEXORINE and a ZXUTIL
// step run by quv, leave their temporary folder (TMPDIR) as empty as they
// found it, on success and on failure. (Every builder's successful run and
// its failures to write are checked by the output-path suite.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/tool_process.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A folder of the test's own with an empty TMPDIR below it.
class WorkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char &c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("quv_work_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    tools_test::open_to_all(dir_);
    tools_test::open_to_all(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string &name) const { return (dir_ / name).string(); }
  void put(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  tools_test::tool_result run(const std::string &program, const std::vector<std::string> &args) const {
    return tools_test::run_tool(program, args, at("tmp"), at("err"), dir_.string());
  }
  void expect_no_work_file() const {
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "work files left: "
                                            << testing::PrintToString(names_in(dir_ / "tmp"));
  }
  fs::path dir_;
};

// ---------------------------------------------------------------------------
// Builders that fail after making work files

struct failing_build {
  const char *name;
  const char *program;
  std::vector<std::string> args;  // "{D}" stands for the test's folder
  std::vector<std::pair<std::string, std::string>> files;  // name, text ("{D}" too)
  int status;
};

std::string with_folder(std::string text, const std::string &dir) {
  for (size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

const std::string kConditional = "new/york,__KXIF:{(OR,\"york\")}:CITY\n";

const failing_build kFailing[] = {
    // The partial automata go to temporary files; a line without its
    // separator stops the build after three of them.
    {"FstDicnumKeepingPartsOnDisk", "fsttool",
     {"dicnum", "--save-ram", "--block", "1", "{D}/list", "{D}/out.fso"},
     {{"list", "a,1\nb,2\nc,3\nd\n"}}, 1},
    // Entries under a condition, whose rules the category compiler would
    // build, and a tokenizer that cannot be used.
    {"TxConditionsWithAnUnusableTokenizer", "txtool",
     {"build", "{D}/tx.conf", "{D}/out.tx"},
     {{"cities", kConditional},
      {"tx.conf", "NBP=2\nP_1=CL\nNAME=places/city\nTT={D}/cities\nTOKENIZER={D}/cities\n"}},
     1},
    {"TxConditionsWithAMissingSource", "txtool",
     {"build", "{D}/tx.conf", "{D}/out.tx"},
     {{"cities", kConditional},
      {"tx.conf", "NBP=3\nP_1=CL\nNAME=places/city\nTT={D}/cities\nP_2=CL\nNAME=x/y\nTT={D}/none\n"}},
     1},
    // The dictionary is built, then the loops option is found wrong.
    {"MorphMdicWithAWrongLoopsOption", "morphtool",
     {"mdic", "--loops", "nonsense", "{D}/forms", "{D}/out.mdic"}, {{"forms", "walks,walk:V\n"}}, 2},
    {"MorphMdicWithAMissingAccentTable", "morphtool",
     {"mdic", "--accents", "{D}/none", "{D}/forms", "{D}/out.mdic"}, {{"forms", "walks,walk:V\n"}}, 1},
    {"SpellBuildWithABadPhase", "spelltool",
     {"build", "{D}/words", "{D}/phase", "{D}/out.speller"}, {{"words", "cat\n"}, {"phase", "nonsense\n"}}, 1},
};

void PrintTo(const failing_build &b, std::ostream *os) { *os << b.name; }

class FailingBuild : public WorkFiles, public ::testing::WithParamInterface<failing_build> {};

TEST_P(FailingBuild, LeavesNoWorkFile) {
  const failing_build &b = GetParam();
  for (const auto &[name, text] : b.files) put(name, with_folder(text, dir_.string()));
  std::vector<std::string> args;
  for (const std::string &a : b.args) args.push_back(with_folder(a, dir_.string()));
  const tools_test::tool_result r = run(b.program, args);
  EXPECT_EQ(r.status, b.status) << r.err;
  expect_no_work_file();
}

INSTANTIATE_TEST_SUITE_P(Builders, FailingBuild, ::testing::ValuesIn(kFailing),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A LEXORINE and a ZXUTIL step

struct step_case {
  const char *name;
  const char *factor;  // the ZXUTIL factorisation: two factors of six documents, or one that fails
  bool own_work;       // --work names a folder; else quv makes one in TMPDIR
  int status;
};

const step_case kSteps[] = {
    {"StepsThatSucceed", "type=zsvd k=2", true, 0},
    {"StepsThatSucceedInATemporaryWorkFolder", "type=zsvd k=2", false, 0},
    {"ZxutilStepThatFails", "type=spsvd k=2", true, 1},
    {"ZxutilStepThatFailsInATemporaryWorkFolder", "type=spsvd k=2", false, 1},
};

void PrintTo(const step_case &c, std::ostream *os) { *os << c.name; }

class Steps : public WorkFiles, public ::testing::WithParamInterface<step_case> {};

TEST_P(Steps, LeaveNoWorkFile) {
  const step_case &c = GetParam();
  std::ifstream docs(std::string(QUV_SOURCE_DIR) + "/examples/docs.csv", std::ios::binary);
  ASSERT_TRUE(docs.good());
  put("docs.csv", std::string(std::istreambuf_iterator<char>(docs), {}));
  put("p.quv", std::string("proc import datafile=\"docs.csv\" out=work.docs dbms=csv;\nrun;\n") +
                   "proc lexorine data=work.docs out=work.terms key=work.keys config=work.config;\n"
                   "  var text id;\nrun;\n"
                   "proc zxutil key=work.keys data=work.terms config=work.config;\n"
                   "  control init release;\n  weight termwgt=entropy cellwgt=log;\n"
                   "  factor " + c.factor + ";\n  output key=work.termscores;\n  code file=\"code.txt\";\nrun;\n");
  std::vector<std::string> args;
  if (c.own_work) {
    fs::create_directory(dir_ / "work");
    tools_test::open_to_all(dir_ / "work");
    args = {"--work", at("work")};
  }
  args.push_back("p.quv");
  const tools_test::tool_result r = run("quv", args);
  EXPECT_EQ(r.status, c.status) << r.err;
  expect_no_work_file();
}

INSTANTIATE_TEST_SUITE_P(LexorineAndZxutil, Steps, ::testing::ValuesIn(kSteps),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
