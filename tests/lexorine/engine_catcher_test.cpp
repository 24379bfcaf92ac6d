// Engine errors and memory reports during the loop end the step through
// the catcher: the message is logged, the step fails, and nothing it was
// writing is left. An engine warning is logged once for its document,
// naming it, and the step goes on.
#include <string>

#include "documents_fixture.h"
#include "driver/simple_provider.h"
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
        CatchCase{"error", [] { pup_exeption(KX_LEVEL_ERROR, "tagger lost its file"); }},
        CatchCase{"memory", [] { imem_catch(KX_LEVEL_MEMORY, "tagger lost 99 bytes"); }}),
    [](const ::testing::TestParamInfo<CatchCase> &i) { return std::string(i.param.name); });

TEST_F(Documents, TheCatcherKeepsOnlyTheFirst128BytesOfAMessage) {
  table("work.docs", "text char(40), id num", {{"one", "1"}});
  g_report = [] { pup_exeption(KX_LEVEL_ERROR, (std::string(200, 'm') + "END").c_str()); };
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text;"), 0);
  rc_ = lexorineLoop(&st_, {reportingProvider, nullptr});
  EXPECT_EQ(rc_, kFailure);
  EXPECT_TRUE(logged(std::string(128, 'm')));
  EXPECT_FALSE(logged(std::string(129, 'm')));
}

// The stand-in parser, but over a document holding WARN the engine warns
// twice first (the first warning with the document's text, cut to 200
// bytes of it).
termNode *warningSentence(const char *text, int32_t length, const char *language,
                          const char *encoding, uint32_t flags) {
  const std::string t(text, static_cast<size_t>(length));
  if (t.find("WARN") != std::string::npos) {
    pup_exeption(KX_LEVEL_WARNING, ("walk stopped over " + t).c_str());
    pup_exeption(KX_LEVEL_WARNING, "a second warning");
  }
  return KXsimpleSentence(text, length, language, encoding, flags);
}
int32_t warningProvider(engineProvider *p) {
  const int32_t rc = KXload(p);
  p->plainSentence = p->tagSentence = p->stemSentence = p->stemTagSentence = warningSentence;
  return rc;
}
// The same, and its load warns before any document is read.
int32_t warningLoad(engineProvider *p) {
  pup_exeption(KX_LEVEL_WARNING, "an old table was loaded");
  return warningProvider(p);
}

TEST_F(Documents, AnEngineWarningIsLoggedOnceNamingItsDocumentAndTheStepGoesOn) {
  table("work.docs", "text char(300), id num",
        {{"one", "1"}, {"WARN two", "2"}, {"three", "3"}, {"WARN four " + std::string(200, 'm'), "7"}});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text id;"), 0);
  rc_ = lexorineLoop(&st_, {warningProvider, nullptr});
  EXPECT_EQ(rc_, 0);
  EXPECT_EQ(count(710, 965), 0);
  EXPECT_EQ(count(710, 980), 2);
  EXPECT_TRUE(logged("WARNING: The linguistic engine warned on document 2: walk stopped over WARN two"));
  // At most 128 bytes of the text.
  const std::string kept = "walk stopped over WARN four " + std::string(100, 'm');
  EXPECT_TRUE(logged("on document 7: " + kept));
  EXPECT_FALSE(logged(kept + "m"));
  EXPECT_FALSE(logged("a second warning"));
  endStartup();
  const auto key = keyRows();
  EXPECT_EQ(key.count("two"), 1u);
  EXPECT_EQ(key.count("four"), 1u);
}

TEST_F(Documents, AnEngineWarningOutsideADocumentIsLoggedAtOnce) {
  table("work.docs", "text char(40), id num", {{"one", "1"}});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text id;"), 0);
  rc_ = lexorineLoop(&st_, {warningLoad, nullptr});
  EXPECT_EQ(rc_, 0);
  EXPECT_EQ(count(710, 981), 1);
  EXPECT_TRUE(logged("WARNING: The linguistic engine warned: an old table was loaded"));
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
