// Engine reports during the loop end the step through the catcher: the
// message is logged, the step fails, and nothing it was writing is left.
#include <string>

#include "documents_fixture.h"
#include "foundation/hooks.h"
#include "lexorine/observation_loop.h"

namespace {

struct CatchCase {
  const char *name;
  void (*report)();
};

termNode *reporting(const char *, int32_t, const char *, const char *, uint32_t);
void (*g_report)() = nullptr;
termNode *reporting(const char *, int32_t, const char *, const char *, uint32_t) {
  g_report();
  return nullptr;
}
int32_t reportingProvider(engineProvider *p) {
  p->stemTagSentence = p->stemSentence = p->tagSentence = p->plainSentence = reporting;
  p->freeList = KXfreeList;
  return 0;
}
termNode *quiet(const char *, int32_t, const char *, const char *, uint32_t) { return nullptr; }
int32_t quietProvider(engineProvider *p) {
  p->plainSentence = quiet;
  return 0;
}

int hookCalls = 0;
void countingHook(int32_t, const char *) { ++hookCalls; }

class EngineCatcher : public Documents, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(EngineCatcher, AnEngineReportEndsTheStepAndLeavesNoOutput) {
  table("work.docs", "text char(40), id num", {{"one", "1"}, {"two", "2"}});
  table("work.k", "x num", {{"1"}});
  table("work.o", "y num", {{"2"}});
  g_report = GetParam().report;
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text;"), 0);
  rc_ = lexorineLoop(&st_, {reportingProvider, nullptr});
  EXPECT_EQ(rc_, kFailure);
  EXPECT_EQ(count(710, 965), 1);
  EXPECT_TRUE(logged("The linguistic engine failed: tagger lost"));
  endStartup();
  EXPECT_EQ(dump("work.k"), "x=1\n");
  EXPECT_EQ(dump("work.o"), "y=2\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, EngineCatcher,
    ::testing::Values(
        CatchCase{"warning", [] { pup_exeption(KX_LEVEL_WARNING, "tagger lost its way"); }},
        CatchCase{"error", [] { pup_exeption(KX_LEVEL_ERROR, "tagger lost its file"); }},
        CatchCase{"memory", [] { imem_catch(KX_LEVEL_MEMORY, "tagger lost 99 bytes"); }}),
    [](const ::testing::TestParamInfo<CatchCase> &i) { return std::string(i.param.name); });

TEST_F(Documents, TheCatcherKeepsOnlyTheFirst128BytesOfAMessage) {
  table("work.docs", "text char(40), id num", {{"one", "1"}});
  g_report = [] { pup_exeption(KX_LEVEL_WARNING, (std::string(200, 'm') + "END").c_str()); };
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text;"), 0);
  rc_ = lexorineLoop(&st_, {reportingProvider, nullptr});
  EXPECT_EQ(rc_, kFailure);
  EXPECT_TRUE(logged(std::string(128, 'm')));
  EXPECT_FALSE(logged(std::string(129, 'm')));
}

TEST_F(Documents, TheHooksInForceBeforeTheLoopAreBackAfterIt) {
  table("work.docs", "text char(40), id num", {{"one", "1"}});
  const kx_hook error = pup_catch, memory = imem_catch;
  set_pcatch(countingHook);
  set_pmemcatch(countingHook);
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text;"), 0);
  rc_ = lexorineLoop(&st_, {quietProvider, nullptr});
  EXPECT_EQ(rc_, kFailure) << "no terms";
  EXPECT_EQ(pup_catch, countingHook);
  EXPECT_EQ(imem_catch, countingHook);
  pup_exeption(KX_LEVEL_MESSAGE, "after the loop");
  EXPECT_EQ(hookCalls, 1) << "a report after the loop no longer reaches the catcher";
  EXPECT_FALSE(logged("after the loop"));
  set_pcatch(error);
  set_pmemcatch(memory);
}

}  // namespace
