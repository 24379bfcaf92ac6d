#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/hooks.h"
#include "support/recording_hook.h"

namespace {

TEST(ErrorHook, FailedConditionIsReportedAsWarningWithItsText) {
  RecordingHooks hooks;
  void *handle = nullptr;
  EXPECT_EQ(pup_failed(1, "handle != NULL", __FILE__, __LINE__, __func__), 0);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_TRUE(PUP_FAILED(handle != NULL));
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 1);
  EXPECT_EQ(hooks.reports()[0].text, "Condition failed: handle != NULL");
}

void hook_a(int32_t, const char *) {}
void hook_b(int32_t, const char *) {}

TEST(ErrorHook, UnsetRestoresTheDefaultNotThePreviousHook) {
  set_pcatch(hook_a);
  set_pcatch(hook_b);
  unset_pcatch();
  EXPECT_EQ(pup_catch, &p_catch);
  set_pmemcatch(hook_a);
  set_pmemcatch(hook_b);
  unset_pmemcatch();
  EXPECT_EQ(imem_catch, &imem_catch_default);
}

TEST(ErrorHook, DefaultHookPrintsByLevel) {
  struct Case {
    int level;
    const char *expected;
  } cases[] = {
      {1, "WARNING: careful\n"},
      {4, "MESSAGE: careful\n"},
      {3, "p_catch(): unrecognized exception code (3)\n"},
      {7, "p_catch(): unrecognized exception code (7)\n"},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    p_catch(c.level, "careful");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.level;
  }
}

TEST(ErrorHookDeathTest, LevelsZeroAndTwoEndTheProcess) {
  EXPECT_EXIT(p_catch(0, "bad"), testing::ExitedWithCode(1), "ERROR: bad\n");
  EXPECT_EXIT(p_catch(2, "secret"), testing::ExitedWithCode(1), "^MEMORY LIMIT\n$");
  EXPECT_DEATH(imem_catch_default(2, "Unable to allocate 9 bytes"),
               "Caught mem exception, code 2:\nUnable to allocate 9 bytes\n");
}

TEST(ErrorHookDeathTest, EndProcessGoesThroughTheHook) {
  EXPECT_EXIT(kx_end_process("no way on"), testing::ExitedWithCode(1), "ERROR: no way on");
  RecordingHooks hooks;
  EXPECT_EQ(kx_end_process("no way on"), 1);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
}

TEST(ErrorHook, AssertPrintsFourLinesThenReportsAnError) {
  RecordingHooks hooks;
  testing::internal::CaptureStderr();
  new_pup_assert(0, "broken", "x > 0", "f.cpp", 12, "fn");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "****\n**** In f.cpp:12, fn():\n**** ASSERT FAILED: x > 0\n****\n");
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_EQ(hooks.reports()[0].text, "broken");
}

// Outside allocator that records the sizes asked for and can fail.
std::vector<size_t> g_asked;
bool g_fail = false;
void *rec_alloc(size_t n) {
  g_asked.push_back(n);
  return g_fail ? nullptr : malloc(n);
}
void *rec_realloc(void *p, size_t n) { return g_fail ? nullptr : realloc(p, n); }
void rec_free(void *p) { free(p); }

TEST(Allocation, OutsideAllocatorServesStrdup) {
  g_asked.clear();
  g_fail = false;
  set_extern_malloc(rec_alloc, rec_realloc, rec_free);
  char *s = kx_strdup("abc");
  reset_extern_malloc();
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], 4u);
  EXPECT_STREQ(s, "abc");
  free(s);
}

TEST(Allocation, FailuresGoToTheMemoryHookAndGiveNull) {
  RecordingHooks hooks;
  g_fail = true;
  set_extern_malloc(rec_alloc, rec_realloc, rec_free);
  EXPECT_EQ(kx_alloc0(100), nullptr);
  EXPECT_EQ(kx_strdup("abc"), nullptr);
  char block[8] = "keep";
  EXPECT_EQ(kx_realloc(block, 77), nullptr);
  reset_extern_malloc();
  g_fail = false;
  ASSERT_EQ(hooks.count(), 3u);
  EXPECT_EQ(hooks.reports()[0].level, 2);
  EXPECT_EQ(hooks.reports()[0].text, "Unable to allocate 100 bytes");
  EXPECT_EQ(hooks.reports()[1].text, "Unable to allocate 4 bytes");
  EXPECT_EQ(hooks.reports()[2].text, "Unable to reallocate 77 bytes");
  EXPECT_STREQ(block, "keep");
}

TEST(Allocation, BoundaryAlign) {
  EXPECT_EQ(kx_boundary_align(10, 4), 12u);
  EXPECT_EQ(kx_boundary_align(12, 4), 12u);
  EXPECT_EQ(kx_boundary_align(0, 8), 0u);
  EXPECT_EQ(kx_boundary_align(1, 8), 8u);
}

}  // namespace
