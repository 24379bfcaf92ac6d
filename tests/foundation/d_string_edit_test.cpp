// Copy, concatenation and in-place editing semantics of d_string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "support/test_names.h"

namespace {

class DStringEdit : public ::testing::Test {
 protected:
  void SetUp() override { s = init_d_string(10); }
  void TearDown() override { free_d_string(s); }
  void set(const std::string &bytes, uint64_t length) {
    memcpy(s->buffer, bytes.data(), bytes.size());
    s->length = length;
  }
  std::string bytes(uint64_t n) const { return std::string(s->buffer, n); }
  d_string *s = nullptr;
};

TEST_F(DStringEdit, StrcatAppendsAtTheFirstNulFastStrcatAtTheLength) {
  set(std::string("ab\0cd", 5), 5);
  char *at = strcat_d_string(s, "x");
  EXPECT_EQ(at, s->buffer + 2);
  EXPECT_EQ(s->length, 3u);
  EXPECT_STREQ(s->buffer, "abx");

  set(std::string("ab\0cd", 5), 5);
  at = fast_strcat_d_string(s, "x");
  EXPECT_EQ(at, s->buffer + 5);
  EXPECT_EQ(s->length, 6u);
  EXPECT_EQ(bytes(7), std::string("ab\0cdx\0", 7));
}

TEST_F(DStringEdit, StrncpyPadsToTheCount) {
  strcpy_d_string(s, "zzzzzzzz");
  strncpy_d_string(s, "ab", 5);
  EXPECT_EQ(s->length, 5u);
  EXPECT_EQ(bytes(6), std::string("ab\0\0\0\0", 6));
}

TEST_F(DStringEdit, StrncatCountsTheWholeCount) {
  strcpy_d_string(s, "ab");
  strncat_d_string(s, "c", 3);
  EXPECT_EQ(s->length, 5u);
  EXPECT_EQ(bytes(6), std::string("abc\0\0\0", 6));
  // A longer text is cut at the count.
  strcpy_d_string(s, "ab");
  fast_strncat_d_string(s, "cdef", 2);
  EXPECT_STREQ(s->buffer, "abcd");
  EXPECT_EQ(s->length, 4u);
}

TEST_F(DStringEdit, NcpyClearsAndReturnsTheString) {
  strcpy_d_string(s, "longer text");
  EXPECT_EQ(ncpy_d_string(s, "hi", 2), s);
  EXPECT_STREQ(s->buffer, "hi");
  EXPECT_EQ(s->length, 2u);
}

TEST_F(DStringEdit, MemoryCopiesKeepNulBytes) {
  memcpy_d_string(s, "a\0b", 3);
  EXPECT_EQ(s->length, 3u);
  EXPECT_EQ(bytes(4), std::string("a\0b\0", 4));
  memcat_d_string(s, "\0c", 2);
  EXPECT_EQ(s->length, 5u);
  EXPECT_EQ(bytes(6), std::string("a\0b\0c\0", 6));
  // memcpy_pos touches neither the length nor the terminator.
  memcpy_pos_d_string(s, 1, "XY", 2);
  EXPECT_EQ(s->length, 5u);
  EXPECT_EQ(bytes(6), std::string("aXY\0c\0", 6));
}

TEST_F(DStringEdit, StrcatSepBuildsARunOfCStrings) {
  strcat_sep_d_string(s, "a");
  char *second = strcat_sep_d_string(s, "bc");
  EXPECT_EQ(second, s->buffer + 2);
  EXPECT_EQ(s->length, 4u);
  EXPECT_EQ(bytes(5), std::string("a\0bc\0", 5));
}

TEST_F(DStringEdit, AppendNumbers) {
  strcpy_d_string(s, "n=");
  append_int_d_string(s, -7);
  append_ulong_d_string(s, 4294967295u);
  fast_append_int_d_string(s, 0);
  fast_append_ulong_d_string(s, 12);
  append_long_d_string(s, 5);
  EXPECT_STREQ(s->buffer, "n=-74294967295012" "5");
  EXPECT_EQ(s->length, strlen(s->buffer));
}

TEST_F(DStringEdit, ReverseCopyDoesNotClearFirst) {
  strcpy_d_string(s, "0123456789");
  reverse_strcpy_d_string(s, "abc");
  EXPECT_STREQ(s->buffer, "cba");
  EXPECT_EQ(s->length, 10u);  // max(old length, 3)
  reverse_strncpy_d_string(s, "wxyz", 2);
  EXPECT_STREQ(s->buffer, "xw");
}

TEST_F(DStringEdit, ReverseCopyOfItself) {
  strcpy_d_string(s, "abc");
  reverse_strcpy_d_string(s, s->buffer);
  EXPECT_STREQ(s->buffer, "cba");
}

TEST_F(DStringEdit, SubstringCountsTheTrailingZero) {
  strcpy_d_string(s, "keep");
  EXPECT_EQ(get_substring_d_string(s, "hello", 1, 3), 1);
  EXPECT_STREQ(s->buffer, "ell");
  EXPECT_EQ(s->length, 4u);
  EXPECT_EQ(get_substring_d_string(s, "hello", 1, 5), 0);
  EXPECT_STREQ(s->buffer, "ell");
  EXPECT_EQ(get_substring_d_string(s, "hello", 3, 1), 1);
  EXPECT_EQ(s->length, 1u);
  EXPECT_STREQ(s->buffer, "");
}

TEST_F(DStringEdit, SubstringOfItself) {
  strcpy_d_string(s, "hello");
  EXPECT_EQ(get_substring_d_string(s, s->buffer, 2, 4), 1);
  EXPECT_STREQ(s->buffer, "llo");
}

TEST_F(DStringEdit, SelfAppendSurvivesGrowth) {
  strcpy_d_string(s, "abcdefgh");
  strcat_d_string(s, s->buffer);  // grows: the source moves with the buffer
  EXPECT_STREQ(s->buffer, "abcdefghabcdefgh");
  fast_strcat_d_string(s, s->buffer);
  EXPECT_STREQ(s->buffer, "abcdefghabcdefghabcdefghabcdefgh");
}

TEST_F(DStringEdit, SedcharAndLowerCaseStopAtTheFirstNul) {
  set(std::string("a-b-\0-C", 7), 7);
  EXPECT_EQ(sedchar_d_string(s, '-', '+'), 2u);
  EXPECT_EQ(bytes(7), std::string("a+b+\0-C", 7));
  set(std::string("AbC\xC9Z\0Q", 7), 7);
  to_lower_case_d_string(s);
  EXPECT_EQ(bytes(7), std::string("abc\xC9z\0Q", 7));
}

struct TrimCase {
  std::string in;
  std::string out;
};

class DStringTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(DStringTrim, RemovesSurroundingWhiteSpace) {
  d_string *s = strdup_d_string(GetParam().in.c_str());
  trim_d_string(s);
  EXPECT_EQ(std::string(s->buffer, s->length), GetParam().out);
  EXPECT_EQ(s->buffer[s->length], 0);
  free_d_string(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, DStringTrim,
                         ::testing::Values(TrimCase{"  a b  ", "a b"}, TrimCase{" \t\r\n\v\f", ""},
                                           TrimCase{"", ""}, TrimCase{"x", "x"},
                                           TrimCase{"\tx\n", "x"}),
    quv_test::named_by<&TrimCase::in>);

struct ReplaceCase {
  std::string in, pattern, replacement, out;
  uint64_t count;
};

class DStringReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(DStringReplace, ReplacesLeftToRightWithoutOverlap) {
  const ReplaceCase &c = GetParam();
  d_string *s = strdup_d_string(c.in.c_str());
  EXPECT_EQ(replace_d_string(s, c.pattern.c_str(), c.replacement.c_str()), c.count);
  EXPECT_EQ(std::string(s->buffer), c.out);
  EXPECT_EQ(s->length, c.out.size());
  free_d_string(s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DStringReplace,
    ::testing::Values(ReplaceCase{"a\r\nb\r\n", "\r", "", "a\nb\n", 2},
                      ReplaceCase{"aaaa", "aa", "b", "bb", 2},
                      ReplaceCase{"aaa", "aa", "aaaa", "aaaaa", 1},
                      ReplaceCase{"x.y.z", ".", "::", "x::y::z", 2},
                      ReplaceCase{"abc", "zz", "y", "abc", 0},
                      ReplaceCase{"abc", "", "y", "abc", 0},  // empty pattern: nothing to do
                      ReplaceCase{"", "a", "b", "", 0}),
    [](const auto &info) {
      return quv_test::case_name(info.param.pattern) + "_in_" + quv_test::case_name(info.param.in);
    });

TEST(DStringReplaceGrowth, LongerResultRegrowsTheString) {
  d_string *s = strdup_d_string("abab");
  EXPECT_EQ(replace_d_string(s, "b", "0123456789"), 2u);
  EXPECT_STREQ(s->buffer, "a0123456789a0123456789");
  EXPECT_EQ(s->capacity, 23u);  // copied back as strcpy_d_string
  free_d_string(s);
}

TEST(DStringInsertMark, InsertsBeforeTheByteWithTheOffsetAndShiftsTheMap) {
  d_string *s = strdup_d_string("hello world");
  dl_tab *map = init_dl_tab(12);
  for (uint32_t i = 0; i < 12; i++) set_at_dl_tab(map, i, static_cast<int32_t>(i));
  EXPECT_EQ(insert_mark_d_string(s, map, 6, "<b>"), 3);
  EXPECT_STREQ(s->buffer, "hello <b>world");
  EXPECT_EQ(s->capacity, 15u);
  EXPECT_EQ(s->length, 11u);  // not updated
  // The mark's bytes carry the offset of the byte they precede.
  EXPECT_EQ(get_at_dl_tab(map, 5), 5);
  EXPECT_EQ(get_at_dl_tab(map, 6), 6);
  EXPECT_EQ(get_at_dl_tab(map, 8), 6);
  EXPECT_EQ(get_at_dl_tab(map, 9), 6);
  EXPECT_EQ(get_at_dl_tab(map, 10), 7);
  EXPECT_EQ(get_at_dl_tab(map, 14), 11);
  // A second mark for the end offset lands after the first mark.
  EXPECT_EQ(insert_mark_d_string(s, map, 11, "</b>"), 4);
  EXPECT_STREQ(s->buffer, "hello <b>world</b>");
  // No position maps to the offset: nothing changes.
  EXPECT_EQ(insert_mark_d_string(s, map, 40, "!"), 0);
  EXPECT_STREQ(s->buffer, "hello <b>world</b>");
  free_dl_tab(map);
  free_d_string(s);
}

TEST(DStringSubstitute, DoesNothing) {
  d_string *s = strdup_d_string("abc");
  EXPECT_EQ(substitute_d_string(s, "a", "b"), 0);
  EXPECT_STREQ(s->buffer, "abc");
  free_d_string(s);
}

}  // namespace
