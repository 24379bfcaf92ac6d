// Setting a variable's label after its definition: on a data set being
// written (before and after the definitions end) and on an existing one.
// A numeric variable's display format, kept the same way and shown by
// PRINT and CONTENTS.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "host/dataset_routines.h"
#include "host/host.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/datasets_procs.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvlab");
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    s_->librefs["WORK"] = (dir_ / "work.db").string();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
  }
  void TearDown() override {
    quv_host_attach(nullptr, nullptr);
    s_.reset();
    fs::remove_all(dir_);
  }
  std::string label_of(const char *name, int32_t varnum) {
    quv_dataset *ds = nullptr;
    EXPECT_EQ(xoopen(name, -1, QUV_DS_INPUT, &ds), 0);
    quv_var_info vi;
    EXPECT_EQ(xvname(ds, varnum, &vi), 0);
    std::string l = vi.label;
    EXPECT_EQ(xoclose(ds, 0), 0);
    return l;
  }
  std::pair<int32_t, int32_t> format_of(const char *name, int32_t varnum) {
    quv_dataset *ds = nullptr;
    EXPECT_EQ(xoopen(name, -1, QUV_DS_INPUT, &ds), 0);
    quv_var_info vi{};
    EXPECT_EQ(xvname(ds, varnum, &vi), 0);
    EXPECT_EQ(xoclose(ds, 0), 0);
    return {vi.format_width, vi.format_decimals};
  }
  std::string stdout_of(const std::string &program) {
    ::testing::internal::CaptureStdout();
    quvhost::ProgramRunner r(*s_);
    EXPECT_EQ(r.run(program), 0) << program;
    return ::testing::internal::GetCapturedStdout();
  }
  fs::path dir_;
  std::unique_ptr<quvhost::Session> s_;
};

TEST_F(Labels, LabelsSetWhileWritingAreKept) {
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("work.key", -1, QUV_DS_OUTPUT, &ds), 0);
  ASSERT_EQ(xvputd(ds, "Term", -1, QUV_VAR_CHARACTER, 8, -1, nullptr), 0);
  ASSERT_EQ(xvputd(ds, "Freq", -1, QUV_VAR_NUMERIC, 8, -1, "old"), 0);
  ASSERT_EQ(xvlabel(ds, 1, "The term   ", 11), 0);  // before the definitions end
  ASSERT_EQ(xvpute(ds), 0);
  ASSERT_EQ(xvlabel(ds, 2, "Frequency", -1), 0);  // after
  quv_var_info vi;
  ASSERT_EQ(xvname(ds, 2, &vi), 0);
  EXPECT_STREQ(vi.label, "Frequency");
  EXPECT_EQ(xvlabel(ds, 3, "x", 1), QUV_DS_BAD_VARIABLE);
  EXPECT_EQ(xvlabel(ds, 0, "x", 1), QUV_DS_BAD_VARIABLE);
  ASSERT_EQ(xoadd(ds), 0);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(label_of("work.key", 1), "The term");
  EXPECT_EQ(label_of("work.key", 2), "Frequency");
}

TEST_F(Labels, AnExistingDataSetTakesANewLabelOrLosesIt) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "d", "x num, c char(3)", {{"1", "a"}}), 0);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("d", -1, QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(xvlabel(ds, 2, "Code", -1), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(label_of("d", 2), "Code");
  ASSERT_EQ(xoopen("d", -1, QUV_DS_UPDATE, &ds), 0);
  ASSERT_EQ(xvlabel(ds, 2, "", 0), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(label_of("d", 2), "");
  // A label with keep=: the right variable is labelled.
  ASSERT_EQ(xoopen("d(keep=c)", -1, QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(xvlabel(ds, 1, "Only c", -1), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(label_of("d", 1), "");
  EXPECT_EQ(label_of("d", 2), "Only c");
}

TEST_F(Labels, ADiscardedDataSetTakesItsLabelsWithIt) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "e", "x num", {{"1"}}), 0);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("e", -1, QUV_DS_OUTPUT, &ds), 0);
  ASSERT_EQ(xvputd(ds, "x", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvpute(ds), 0);
  ASSERT_EQ(xvlabel(ds, 1, "New", -1), 0);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_DISCARD), 0);
  EXPECT_EQ(label_of("e", 1), "");
}

TEST_F(Labels, ADisplayFormatIsKeptWithTheVariableAndCheckedWhenSet) {
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("work.r", -1, QUV_DS_OUTPUT, &ds), 0);
  ASSERT_EQ(xvputd(ds, "doc", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvputd(ds, "text", -1, QUV_VAR_CHARACTER, 8, -1, nullptr), 0);
  ASSERT_EQ(xvputd(ds, "rel", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvformat(ds, 3, 4, 3), 0);
  EXPECT_EQ(xvformat(ds, 2, 4, 3), QUV_DS_BAD_VARIABLE) << "a character variable";
  EXPECT_EQ(xvformat(ds, 1, 3, 3), QUV_DS_BAD_VARIABLE) << "decimals must be fewer than the width";
  EXPECT_EQ(xvformat(ds, 1, 33, 2), QUV_DS_BAD_VARIABLE);
  EXPECT_EQ(xvformat(ds, 1, -1, 0), QUV_DS_BAD_VARIABLE);
  EXPECT_EQ(xvformat(ds, 4, 4, 3), QUV_DS_BAD_VARIABLE);
  ASSERT_EQ(xvpute(ds), 0);
  ASSERT_EQ(xvformat(ds, 1, 6, 0), 0);  // after the definitions end
  ASSERT_EQ(xoadd(ds), 0);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(format_of("work.r", 3), std::make_pair(4, 3));
  EXPECT_EQ(format_of("work.r", 1), std::make_pair(6, 0));
  EXPECT_EQ(format_of("work.r", 2), std::make_pair(0, 0));
  // An existing data set: changed, cleared; keep= formats the right variable.
  ASSERT_EQ(xoopen("work.r(keep=rel)", -1, QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(xvformat(ds, 1, 8, 2), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(format_of("work.r", 3), std::make_pair(8, 2));
  ASSERT_EQ(xoopen("work.r", -1, QUV_DS_UPDATE, &ds), 0);
  ASSERT_EQ(xvformat(ds, 1, 0, 0), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(format_of("work.r", 1), std::make_pair(0, 0));
}

TEST_F(Labels, SortedCopiesKeepTheFormatsAndADiscardedDataSetLosesThem) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "d", "x num, y num", {{"2", "0.25"}, {"1", "0.5"}}), 0);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("d", -1, QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(xvformat(ds, 2, 4, 3), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  stdout_of("proc sort data=d out=e; by x; run;");
  EXPECT_EQ(format_of("e", 2), std::make_pair(4, 3));
  ASSERT_EQ(xoopen("d", -1, QUV_DS_OUTPUT, &ds), 0);
  ASSERT_EQ(xvputd(ds, "x", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvputd(ds, "y", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvpute(ds), 0);
  ASSERT_EQ(xvformat(ds, 2, 9, 1), 0);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_DISCARD), 0);
  EXPECT_EQ(format_of("d", 2), std::make_pair(4, 3));
}

TEST_F(Labels, PrintShowsFormattedValuesAndContentsTheFormat) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "r", "doc num, rel num",
                                  {{"7", "0.87654"}, {"2", "1.5"}, {"5", "12.5"}, {"3", "."}, {"9", "-0.0001"}}),
            0);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("r", -1, QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(xvformat(ds, 2, 4, 3), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(stdout_of("proc print data=r; run;"),
            "\n"
            "Obs  doc   rel\n"
            "  1    7  .877\n"
            "  2    2  1.50\n"
            "  3    5  12.5\n"
            "  4    3     .\n"
            "  5    9  .000\n");
  const std::string contents = stdout_of("proc contents data=r; run;");
  EXPECT_NE(contents.find("Pos  Format  Label\n"), std::string::npos) << contents;
  EXPECT_NE(contents.find("   2  rel       Num          8        8  4.3\n"), std::string::npos) << contents;
  EXPECT_NE(contents.find("   1  doc       Num          8        0\n"), std::string::npos) << contents;
}

struct Shown {
  const char *name;
  double value;
  int32_t width, decimals;
  const char *text;
};
class FormattedNumber : public Labels, public ::testing::WithParamInterface<Shown> {};

TEST_P(FormattedNumber, RoundsAndFitsTheWidthKeepingTheWholeDigits) {
  const Shown &c = GetParam();
  EXPECT_EQ(quvhost::format_number(*s_, c.value, c.width, c.decimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Quvhost, FormattedNumber,
    ::testing::Values(Shown{"Rounded", 0.87654, 4, 3, ".877"}, Shown{"WideEnoughKeepsTheZero", 0.87654, 5, 3, "0.877"},
                      Shown{"FewerDecimals", 1.5, 4, 3, "1.50"}, Shown{"NegativeLosesTheZeroFirst", -0.5, 4, 3, "-.50"},
                      Shown{"TooLargeShowsWhole", 123456.7, 4, 3, "123457"}, Shown{"Exact", 2.0, 8, 2, "2.00"},
                      Shown{"RoundsToZeroWithoutSign", -0.0001, 6, 3, "0.000"},
                      Shown{"NoFormat", 0.1, 0, 0, "0.1"}),
    [](const auto &info) { return std::string(info.param.name); });

// A library written before formats: its variables read as unformatted and
// take formats once it is opened again.
TEST_F(Labels, ALibraryFromBeforeFormatsIsBroughtUpToDate) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "old", "x num", {{"0.5"}}), 0);
  s_.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "work.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE quv_vars DROP COLUMN fmt_width; ALTER TABLE quv_vars DROP COLUMN fmt_decimals",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  s_ = std::make_unique<quvhost::Session>();
  s_->log.set_stderr(false);
  s_->make_current();
  s_->librefs["WORK"] = (dir_ / "work.db").string();
  quv_host_attach(&s_->anchor1, &s_->anchor2);
  EXPECT_EQ(format_of("old", 1), std::make_pair(0, 0));
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("old", -1, QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(xvformat(ds, 1, 4, 2), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(format_of("old", 1), std::make_pair(4, 2));
}

}  // namespace
