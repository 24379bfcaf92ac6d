// A long step tells the log how far it has got, about once an interval;
// a short one writes nothing more than before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "host/dataset_routines.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

size_t notes(const quvhost::Log &log) {
  size_t n = 0;
  for (const auto &r : log.records()) n += r.set == 175 && r.number == 60;
  return n;
}

class StepProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.log.set_stderr(false);
    s_.make_current();
    work_ = quv_test::scratch_dir("quvprogress");
    s_.librefs["WORK"] = (work_ / "work.db").string();
    ASSERT_EQ(quvhost::make_dataset(s_, "docs", "x num", {{"1"}, {"2"}, {"3"}}), 0);
    // SLOW copies DOCS to OUT through the routine table, as a module
    // does, pausing between observations until the log shows a progress
    // note (or `limit` passes); FAST copies it once.
    s_.builtins["SLOW"] = [this](quvhost::StepContext &) { return copy(true); };
    s_.builtins["FAST"] = [this](quvhost::StepContext &) { return copy(false); };
  }
  void TearDown() override { std::filesystem::remove_all(work_); }

  int32_t copy(bool slow) {
    const quv_dataset_routines *r = s_.table.datasets;
    quv_dataset *in = nullptr, *out = nullptr;
    if (r->open("docs", 4, QUV_DS_INPUT, &in) || r->open("out", 3, QUV_DS_OUTPUT, &out))
      return QUV_RC_FAILURE;
    r->define(out, "x", 1, QUV_VAR_NUMERIC, 8, -1, "");
    r->define_end(out);
    const auto limit = Clock::now() + 10s;
    for (;;) {
      if (r->read_next(in) == QUV_DS_EOF) {
        if (!slow) break;
        r->rewind(in);
        continue;
      }
      double v = 0;
      r->get_num(in, 1, &v);
      r->put(out, 1, &v, 8);
      r->add(out);
      if (!slow) continue;
      if (s_.log.saw(175, 60) || Clock::now() > limit) break;
      std::this_thread::sleep_for(2ms);
    }
    r->close(in, QUV_DS_CLOSE_KEEP);
    return r->close(out, QUV_DS_CLOSE_KEEP);
  }

  int run(const std::string &text) {
    quvhost::ProgramRunner runner(s_);
    return runner.run(text);
  }

  std::filesystem::path work_;
  quvhost::Session s_;
};

TEST_F(StepProgress, ALongStepWritesWhatItHasDoneAndItsRate) {
  s_.progress->set_interval(50ms);
  ASSERT_EQ(run("proc slow; run;"), 0);
  ASSERT_GE(notes(s_.log), 1u);
  std::string note;
  for (const auto &rec : s_.log.records())
    if (rec.number == 60 && rec.set == 175) note = rec.text;
  EXPECT_EQ(note.rfind("NOTE: The SLOW step has run ", 0), 0u) << note;
  EXPECT_NE(note.find(" observations read ("), std::string::npos) << note;
  EXPECT_NE(note.find(" a second), "), std::string::npos) << note;
  EXPECT_GT(s_.progress->reads(), 0u);
  EXPECT_EQ(s_.progress->reads(), s_.progress->writes()) << "one observation written per read";
  EXPECT_TRUE(s_.log.saw(175, 36)) << "the step still ends normally";
}

TEST_F(StepProgress, NothingIsWrittenOnceTheStepHasEnded) {
  s_.progress->set_interval(30ms);
  ASSERT_EQ(run("proc slow; run;"), 0);
  const size_t after = notes(s_.log);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(notes(s_.log), after);
}

TEST_F(StepProgress, AShortStepWritesNoNote) {
  s_.progress->set_interval(2s);
  ASSERT_EQ(run("proc fast; run; proc print data=out; run;"), 0);
  EXPECT_EQ(notes(s_.log), 0u);
  EXPECT_EQ(s_.progress->writes(), 0u) << "PRINT, the latest step, wrote nothing";
  EXPECT_EQ(s_.progress->reads(), 3u) << "and read the three observations FAST wrote";
}

TEST_F(StepProgress, CountsStartAfreshWithEachStep) {
  ASSERT_EQ(run("proc fast; run;"), 0);
  EXPECT_EQ(s_.progress->reads(), 3u);
  EXPECT_EQ(s_.progress->writes(), 3u);
  ASSERT_EQ(run("proc fast; run;"), 0);
  EXPECT_EQ(s_.progress->reads(), 3u);
}

}  // namespace
