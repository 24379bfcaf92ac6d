// Setting a variable's label after its definition: on a data set being
// written (before and after the definitions end) and on an existing one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "host/dataset_routines.h"
#include "host/host.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/session.h"

namespace {

namespace fs = std::filesystem;

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quvlab" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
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

}  // namespace
