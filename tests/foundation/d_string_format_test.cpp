// Formatted output into d_string: the size estimate, the growth it drives,
// output beyond the estimate, and the two reporters built on it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdarg>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

uint64_t estimate(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  uint64_t n = printf_string_upper_bound(format, ap);
  va_end(ap);
  return n;
}

TEST(DStringFormatEstimate, CountsBytesConversionsAndWidths) {
  EXPECT_EQ(estimate("%s/%s", "ab", "c"), 5u);
  EXPECT_EQ(estimate(""), 1u);
  EXPECT_EQ(estimate("abc"), 4u);
  EXPECT_EQ(estimate("%10d", 1), 1u + 42u);
  EXPECT_EQ(estimate("%.3f", 1.0), 1u + 35u);
  EXPECT_EQ(estimate("%d", 1), 33u);
  EXPECT_EQ(estimate("%lld", 1LL), 65u);
  EXPECT_EQ(estimate("%ld", 1L), 33u);
  EXPECT_EQ(estimate("%Lf", 1.0L), 65u);
  EXPECT_EQ(estimate("%c", 'x'), 2u);
  EXPECT_EQ(estimate("%p", nullptr), 33u);
  EXPECT_EQ(estimate("100%%"), 5u);
  EXPECT_EQ(estimate("%s", static_cast<const char *>(nullptr)), 17u);
  EXPECT_EQ(estimate("%*d", 7, 1), 1u + 7u + 32u);
  EXPECT_EQ(estimate("%"), 1u);
}

// A text given with a precision need not end with a NUL: the estimate reads
// no further than the precision (found by the address sanitizer, through a
// path message printed with "%.*s").
TEST(DStringFormatEstimate, PrecisionBoundsWhatATextIsReadOf) {
  const char bytes[3] = {'a', 'b', 'c'};
  EXPECT_EQ(estimate("%.*s", 3, bytes), 1u + 3u + 3u);
  EXPECT_EQ(estimate("%.2s", "abcdef"), 1u + 2u + 2u);
  EXPECT_EQ(estimate("%.s", "abc"), 1u);
  EXPECT_EQ(estimate("%.*s", -1, "abc"), 1u + 3u);  // negative: no precision
  EXPECT_EQ(estimate("%5s", "abc"), 1u + 5u + 3u);  // a width bounds nothing
  d_string *s = init_sprintf_d_string("[%.*s]", 3, bytes);
  EXPECT_STREQ(s->buffer, "[abc]");
  free_d_string(s);
}

TEST(DStringFormatEstimate, TakesEveryArgumentWithItsOwnType) {
  // The walk must stay in step: the %s after each conversion still finds
  // its text (a wrong step would read a number as a pointer).
  EXPECT_EQ(estimate("%zu%s", size_t{1}, "abcd"), 1u + 32u + 4u);
  EXPECT_EQ(estimate("%a%s", 1.5, "abcd"), 1u + 32u + 4u);
  EXPECT_EQ(estimate("%hhd%s", 1, "abcd"), 1u + 32u + 4u);
  EXPECT_EQ(estimate("%Lg%s", 1.0L, "abcd"), 1u + 64u + 4u);
  EXPECT_EQ(estimate("%jd%s", intmax_t{1}, "abcd"), 1u + 32u + 4u);
}

TEST(DStringFormatEstimate, LeavesTheCallersArgumentsUntouched) {
  d_string *s = init_d_string(100);
  auto run = [](d_string *out, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    printf_string_upper_bound(format, ap);
    int32_t n = vsprintf_d_string(out, format, ap);
    va_end(ap);
    return n;
  };
  EXPECT_EQ(run(s, "%s-%d", "xy", 42), 5);
  EXPECT_STREQ(s->buffer, "xy-42");
  free_d_string(s);
}

TEST(DStringFormat, SprintfIntoAnEmptyStringNeedsNoGrowth) {
  d_string *s = init_d_string(100);
  strcpy_d_string(s, "old content");
  EXPECT_EQ(sprintf_d_string(s, "%s/%s", "ab", "c"), 4);
  EXPECT_STREQ(s->buffer, "ab/c");
  EXPECT_EQ(s->length, 4u);
  EXPECT_EQ(s->capacity, 101u);
  free_d_string(s);
}

TEST(DStringFormat, AppendGrowsFromTheEstimate) {
  d_string *s = init_d_string(10);
  strcpy_d_string(s, "0123456789");
  EXPECT_EQ(append_sprintf_d_string(s, "%d", 7), 1);
  EXPECT_EQ(s->capacity, 1090u);  // 2 * (33 + 10 + 2) + 1000
  EXPECT_STREQ(s->buffer, "01234567897");
  EXPECT_EQ(s->length, 11u);
  free_d_string(s);
}

TEST(DStringFormat, EmptyStringGrowsToEstimatePlus1002) {
  d_string *s = init_d_string(2);
  EXPECT_EQ(sprintf_d_string(s, "%d", 12345), 5);
  EXPECT_EQ(s->capacity, 33u + 1002u);
  free_d_string(s);
}

TEST(DStringFormat, OutputBeyondTheEstimateIsWrittenWhole) {
  // "%f" of DBL_MAX prints 316 characters, far more than the 32 counted
  // for it; a negative '*' width (left-justify) counts nothing.
  const char *format = "%f%f%f%f|%*d|";
  char expected[2048];
  snprintf(expected, sizeof expected, format, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, -40, 5);
  d_string *s = init_d_string(0);
  int32_t n = sprintf_d_string(s, format, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, -40, 5);
  EXPECT_EQ(n, static_cast<int32_t>(strlen(expected)));
  EXPECT_STREQ(s->buffer, expected);
  EXPECT_EQ(s->length, strlen(expected));
  EXPECT_LT(s->length, s->capacity);
  // The same when appending past the estimate.
  uint64_t before = s->length;
  n = append_sprintf_d_string(s, "%f%f%f%f", DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX);
  EXPECT_EQ(n, 4 * 316);
  EXPECT_EQ(s->length, before + 4 * 316);
  EXPECT_EQ(s->length, strlen(s->buffer));
  EXPECT_EQ(std::string(s->buffer, before), expected);
  EXPECT_LT(s->length, s->capacity);
  free_d_string(s);
}

TEST(DStringFormat, AppendKeepsEarlierContent) {
  d_string *s = init_d_string(4);
  for (int i = 0; i < 200; i++) append_sprintf_d_string(s, "%d,", i % 10);
  EXPECT_EQ(s->length, 400u);
  EXPECT_EQ(std::string(s->buffer, 6), "0,1,2,");
  EXPECT_EQ(std::string(s->buffer + 394, 6), "7,8,9,");
  free_d_string(s);
}

TEST(DStringFormat, FailedGrowthAppendsNothing) {
  RecordingHooks hooks;
  d_string *s = init_d_string(4);
  strcpy_d_string(s, "ab");
  set_extern_malloc([](size_t) -> void * { return nullptr; }, nullptr, nullptr);
  int32_t n = append_sprintf_d_string(s, "%s", "a text longer than the buffer");
  reset_extern_malloc();
  EXPECT_EQ(n, -1);
  EXPECT_STREQ(s->buffer, "ab");
  EXPECT_EQ(s->length, 2u);
  EXPECT_GE(hooks.count(), 1u);
  free_d_string(s);
}

TEST(DStringFormat, InitSprintfMakesANewHeapString) {
  d_string *s = init_sprintf_d_string("Unable to open %s.", "/no/such");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->buffer, "Unable to open /no/such.");
  EXPECT_EQ(s->capacity, 101u);
  EXPECT_EQ(s->region, nullptr);
  free_d_string(s);
}

TEST(DStringReport, ThrowExceptionPassesLevelAndTextThenFreesTheMessage) {
  RecordingHooks hooks;
  EXPECT_EQ(PUP_THROW_EXCEPTION(KX_LEVEL_WARNING, init_sprintf_d_string("w %d", 3)), 1);
  EXPECT_EQ(pup_throw_exception(KX_LEVEL_ERROR, "f.cpp", 12, "fn", init_sprintf_d_string("e")), 1);
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
  EXPECT_EQ(hooks.reports()[0].text, "w 3");
  EXPECT_EQ(hooks.reports()[1].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[1].text, "e");
  // Freed message: the sanitizer build catches a leak or a double free.
}

TEST(DStringReport, MessageIsFreedWhenTheHookLeavesByAnException) {
  struct Leave {};
  set_pcatch([](int32_t, const char *) { throw Leave{}; });
  EXPECT_THROW(pup_throw_exception(KX_LEVEL_ERROR, "f", 1, "g", init_sprintf_d_string("bye")), Leave);
  unset_pcatch();
}

TEST(DStringReport, DefaultHookEndsTheProcessOnAnError) {
  EXPECT_EXIT(pup_throw_exception(KX_LEVEL_ERROR, "f", 1, "g", init_sprintf_d_string("fatal %d", 9)),
              ::testing::ExitedWithCode(1), "ERROR: fatal 9");
}

TEST(DStringReport, PrintfVioHandleWritesTheFormattedBytes) {
  vio_handle *h = init_empty_mem_vio_handle();
  EXPECT_EQ(printf_vio_handle(h, "%s=%d;", "k", 12), 5u);
  EXPECT_EQ(printf_vio_handle(h, "%f", DBL_MAX), 316u);
  size_t n = 0;
  unsigned char *bytes = get_bytes_mem_vio_handle(h, &n);
  ASSERT_EQ(n, 321u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 5), "k=12;");
  close_vio_handle(h);
}

TEST(DStringReport, PrintfVioHandleOnAReadOnlyHandleGivesZero) {
  const char data[] = "abc";
  vio_handle *h = init_mem_vio_handle(data, 3);
  EXPECT_EQ(printf_vio_handle(h, "%d", 5), 0u);
  close_vio_handle(h);
}

}  // namespace
