// The step driver through quv programs (the entry linked into the test):
// timing lines, filter levels, failures and the release-cancel rule.
#include <gtest/gtest.h>

#include "zxutil/zx_levels.h"
#include "zxutil_host.h"

namespace {

class StepDriver : public ZxutilHost {
 protected:
  void SetUp() override {
    ZxutilHost::SetUp();
    inProcess();
    collection();
  }
  void init() {
    ASSERT_EQ(run("proc zxutil key=work.key data=work.out; control init memloc='zs'; run;"), 0);
  }
  // The labels of the timing lines of the log, in order.
  std::vector<std::string> timingLabels() const {
    std::vector<std::string> out;
    for (const auto &r : session_->log.records()) {
      if (r.set != 710 || r.number != 856) continue;
      std::string text = r.text.substr(r.text.find(": ") + 2);
      out.push_back(text.substr(0, text.find(':')));
    }
    return out;
  }
};

const std::vector<std::string> kAfterReading = {
    "Applying Undos", "Applying Synonyms", "Keep and Drop",        "Filters",
    "Update All",     "Weightings",        "Factorization",        "Output Factors",
    "Read for Projections", "General Output", "all functions"};

TEST_F(StepDriver, TimingLinesFollowTheStepsInOrder) {
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out doc=work.docs TIME$;"
                "control init memloc='zs'; run;"),
            0);
  std::vector<std::string> expected = {"Reading Key", "Reading Data", "Reading Docs"};
  expected.insert(expected.end(), kAfterReading.begin(), kAfterReading.end());
  EXPECT_EQ(timingLabels(), expected);
}

TEST_F(StepDriver, ALaterStepTimesNoReading) {
  init();
  clearLog();
  ASSERT_EQ(run("proc zxutil TIME$; control memloc='zs'; output key=work.k; run;"), 0);
  EXPECT_EQ(timingLabels(), kAfterReading);
  clearLog();
  ASSERT_EQ(run("proc zxutil; control memloc='zs'; output key=work.k; run;"), 0);
  EXPECT_TRUE(timingLabels().empty()) << "without TIME$";
}

TEST_F(StepDriver, AFilterStatementPushesOneFilterLevel) {
  init();
  struct {
    const char *filter;
    int32_t levels;
  } cases[] = {{"filter doclist=1 2; filter reducen=3;", 1},
               {"filter reducen=3;", 1},
               {"filter termlist=4 complement reducep=50;", 1},
               {"filter undo;", -1},
               {"output key=work.k;", 0}};
  for (const auto &c : cases) {
    int32_t before = zxu()->filter.filterLevel;
    ASSERT_EQ(run(std::string("proc zxutil; control memloc='zs'; ") + c.filter + " run;"), 0)
        << c.filter;
    const filterState &f = zxu()->filter;
    EXPECT_EQ(f.filterLevel, before + c.levels) << c.filter;
    if (c.levels) {
      EXPECT_EQ(levelKind(&f, f.filterLevel), ZXU_LEVEL_FILTER) << c.filter;
    }
  }
}

// Large blocks of the session's own pool cannot be had (the statement's
// small copies still can).
quv_pool *g_failing_pool = nullptr;
void *(*g_pool_alloc)(quv_pool *, size_t, int32_t) = nullptr;
void *failInOnePool(quv_pool *pool, size_t size, int32_t flags) {
  if (pool == g_failing_pool && size >= 400) return nullptr;
  return g_pool_alloc(pool, size, flags);
}

TEST_F(StepDriver, AFailingFilterCancelsTheReleaseAndKeepsTheSession) {
  init();
  zxuSession *z = zxu();
  // A hundred levels fill the stack's first room; the next one needs
  // memory, which the session's pool refuses.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(pushFilterLevel(&z->filter, ZXU_LEVEL_FILTER, z->proc.optionPool), 0);
  g_pool_alloc = session_->table.pool_alloc;
  g_failing_pool = z->proc.optionPool;
  session_->table.pool_alloc = failInOnePool;
  clearLog();
  EXPECT_EQ(run("proc zxutil; control memloc='zs' release; filter doclist=1; run;"), kRefused);
  session_->table.pool_alloc = g_pool_alloc;
  EXPECT_TRUE(saw(710, 800));
  EXPECT_TRUE(saw(710, 830)) << "RELEASE is cancelled";
  EXPECT_EQ(sys(), messageText(800));
  ASSERT_EQ(zxu(), z) << "the session survives";
  EXPECT_EQ(z->filter.filterLevel, 100);
  EXPECT_EQ(z->proc.release, 0);
  ASSERT_NE(macro("ZS"), nullptr);
  // Run again once memory is there: the 101st level is pushed and the
  // session released.
  EXPECT_EQ(run("proc zxutil; control memloc='zs'; filter doclist=1; run;"), 0);
  EXPECT_EQ(zxu()->filter.filterLevel, 101);
  EXPECT_EQ(run("proc zxutil; control memloc='zs' release; run;"), 0);
  EXPECT_EQ(zxu(), nullptr);
}

TEST_F(StepDriver, TheBridgeStandInsEndTheStepClearly) {
  // A creating step that builds an index: the session goes with the step.
  EXPECT_EQ(run("proc zxutil key=work.key data=work.out doc=work.docs text=text;"
                "control init memloc='zs'; search build$ load; output doc=work.hits; run;"),
            kRefused);
  EXPECT_TRUE(saw(710, 599));
  EXPECT_TRUE(saw(710, 855));
  EXPECT_EQ(sys(), messageText(599));
  EXPECT_EQ(macro("ZS"), nullptr);
  // An existing session asked to load an index: it stays.
  init();
  clearLog();
  EXPECT_EQ(run("proc zxutil; control memloc='zs'; search load; run;"), kRefused);
  EXPECT_TRUE(saw(710, 599));
  EXPECT_FALSE(saw(710, 855));
  EXPECT_NE(zxu(), nullptr);
}

TEST_F(StepDriver, NoFactorisationOnAMatrixWithoutTerms) {
  init();
  // Every term is in fewer than 1000 documents: none keeps a row.
  ASSERT_EQ(run("proc zxutil; control memloc='zs'; filter reducef=1000; run;"), 0);
  ASSERT_EQ(zxu()->matrix.termRows, 0);
  clearLog();
  EXPECT_EQ(run("proc zxutil; control memloc='zs'; factor type=spsvd k=3 out_v=work.v s=work.s;"
                "run;"),
            0);
  EXPECT_TRUE(saw(710, 875));
  EXPECT_TRUE(saw(710, 846)) << "no singular values without a method";
  EXPECT_EQ(zxu()->factors.factorMethod, ZXU_METHOD_NONE);
}

TEST_F(StepDriver, WeightingsMarkTheWeightsDirty) {
  init();
  zxu()->matrix.weightsDirty = 0;
  ASSERT_EQ(run("proc zxutil; control memloc='zs'; weight cellwgt=log; run;"), 0);
  EXPECT_EQ(zxu()->matrix.weightsDirty, 0) << "the term weighting did not change";
  ASSERT_EQ(run("proc zxutil; control memloc='zs'; weight termwgt=entropy; run;"), 0);
  EXPECT_EQ(zxu()->matrix.weightsDirty, 0) << "the weighting ran";
  const termDocMatrix &m = zxu()->matrix;
  bool weighed = false;
  for (int64_t i = 0; i < m.numTerms; ++i) weighed |= m.terms[i].row >= 0 && m.terms[i].weight < 1.0;
  EXPECT_TRUE(weighed);
  EXPECT_EQ(zxu()->weighting.termWeighting, ZXU_TW_ENTROPY);
  EXPECT_EQ(zxu()->weighting.cellWeighting, ZXU_CW_NONE) << "a WEIGHT statement writes all its fields";
}

}  // namespace
