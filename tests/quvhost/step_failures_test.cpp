// Whatever a procedure throws ends its step with an error and exit status
// 1, never quv: the step's data sets are discarded and later steps run.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "host/dataset_routines.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"

namespace {

struct ThrowCase {
  const char *name;
  void (*raise)();
  int32_t message;  // number in set 175
  const char *text;
};

void PrintTo(const ThrowCase &c, std::ostream *os) { *os << c.name; }

class StepFailures : public ::testing::TestWithParam<ThrowCase> {
 protected:
  void SetUp() override {
    s_.log.set_stderr(false);
    s_.make_current();
    work_ = std::filesystem::temp_directory_path() /
            ("quvfail" + std::to_string(::getpid()) + "_" + GetParam().name);
    std::filesystem::create_directories(work_);
    s_.librefs["WORK"] = (work_ / "work.db").string();
    ASSERT_EQ(quvhost::make_dataset(s_, "out", "kept num", {{"7"}}), 0);
    // Replaces OUT, then fails halfway through.
    s_.builtins["THROWER"] = [](quvhost::StepContext &) -> int32_t {
      quv_dataset *ds = nullptr;
      quvhost::Session &s = quvhost::current_session();
      if (quvhost::ds_open(s, "out", QUV_DS_OUTPUT, &ds)) return QUV_RC_FAILURE;
      quvhost::ds_define(ds, "x", QUV_VAR_NUMERIC, 8);
      s.table.datasets->define_end(ds);
      quvhost::ds_put_num(ds, 1, 1);
      s.table.datasets->add(ds);
      GetParam().raise();
      return 0;
    };
  }
  void TearDown() override { std::filesystem::remove_all(work_); }
  std::filesystem::path work_;
  quvhost::Session s_;
};

TEST_P(StepFailures, EndTheStepNotTheProgram) {
  quvhost::ProgramRunner r(s_);
  EXPECT_EQ(r.run("proc thrower; run;\n%put after;\nproc print data=out; run;"), 1);
  ASSERT_EQ(r.results().size(), 2u);
  EXPECT_EQ(r.results()[0].code, QUV_RC_FAILURE);
  EXPECT_TRUE(s_.log.saw(175, GetParam().message));
  EXPECT_TRUE(s_.log.contains(GetParam().text));
  EXPECT_TRUE(s_.log.saw(175, 37)) << "the step's end is logged";
  EXPECT_TRUE(s_.log.contains("after"));
  EXPECT_EQ(r.results()[1].code, 0);
  EXPECT_EQ(quvhost::dump_dataset(s_, "out"), "kept=7\n") << "the earlier data set stays";
  EXPECT_EQ(s_.pools.live_blocks(), 0u) << "the step's pools are released";
}

INSTANTIATE_TEST_SUITE_P(
    Host, StepFailures,
    ::testing::Values(
        ThrowCase{"OutOfMemory", [] { throw std::bad_alloc(); }, 39,
                  "Procedure THROWER stopped: there was not enough memory."},
        ThrowCase{"StandardException", [] { throw std::runtime_error("disk on fire"); }, 38,
                  "Procedure THROWER stopped on an unexpected failure: disk on fire"},
        ThrowCase{"UnknownKind", [] { throw 42; }, 38, "an exception of an unknown kind"}),
    [](const ::testing::TestParamInfo<ThrowCase> &info) { return std::string(info.param.name); });

}  // namespace
