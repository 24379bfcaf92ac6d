// Reading lines and whole files into d_string, and writing its content.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "support/recording_hook.h"
#include "support/test_names.h"

namespace {

FILE *stream_of(const std::string &bytes) {
  FILE *f = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

// Reads every line with `reader` until it returns 0; the line is the
// recorded length's bytes, or the C string for a reader that does not clear.
std::vector<std::string> lines_of(const std::string &bytes, int (*reader)(d_string *, FILE *),
                                  bool c_string = false) {
  FILE *f = stream_of(bytes);
  d_string *s = init_d_string(10);
  std::vector<std::string> lines;
  while (reader(s, f))
    lines.push_back(c_string ? std::string(s->buffer) : std::string(s->buffer, s->length));
  free_d_string(s);
  fclose(f);
  return lines;
}

using Lines = std::vector<std::string>;

// A line end ends a line; it does not start one more. Empty lines inside
// the text are lines.
TEST(DStringFgets, StripsLineEndsAndNoEmptyLineFollowsTheLast) {
  EXPECT_EQ(lines_of("a\nb\r\n", d_string_fgets), (Lines{"a", "b"}));
  EXPECT_EQ(lines_of("a\n\nb", d_string_fgets), (Lines{"a", "", "b"}));
  EXPECT_EQ(lines_of("a\n\n", d_string_fgets), (Lines{"a", ""}));
  EXPECT_EQ(lines_of("\n", d_string_fgets), (Lines{""}));
  EXPECT_EQ(lines_of("", d_string_fgets), (Lines{}));
}

TEST(DStringFgets, ResultZeroAtTheEndWithTheStringCleared) {
  FILE *f = stream_of("a\nb\r\n");
  d_string *s = init_d_string(10);
  EXPECT_EQ(d_string_fgets(s, f), 1);
  EXPECT_STREQ(s->buffer, "a");
  EXPECT_EQ(d_string_fgets(s, f), 1);
  EXPECT_STREQ(s->buffer, "b");
  EXPECT_EQ(d_string_fgets(s, f), 0);
  EXPECT_STREQ(s->buffer, "");
  EXPECT_EQ(s->length, 0u);
  EXPECT_EQ(d_string_fgets(s, f), 0);
  free_d_string(s);
  fclose(f);
}

TEST(DStringFgets, LongLineDoublesTheBuffer) {
  std::string line(3000, 'x');
  FILE *f = stream_of(line + "\nnext\n");
  d_string *s = init_d_string(10);
  ASSERT_EQ(s->capacity, 11u);
  EXPECT_EQ(d_string_fgets(s, f), 1);
  EXPECT_EQ(s->capacity, 4096u);  // 1024, then 2048, then 4096
  EXPECT_EQ(s->length, 3000u);
  EXPECT_EQ(std::string(s->buffer), line);
  EXPECT_EQ(d_string_fgets(s, f), 1);
  EXPECT_STREQ(s->buffer, "next");
  EXPECT_EQ(s->capacity, 4096u);  // reused
  free_d_string(s);
  fclose(f);
}

TEST(DStringFgets, LinesAtTheBufferBoundaryAreReadWhole) {
  // 1022 bytes + LF fill the 1024-byte buffer exactly; 1023 bytes + LF
  // need the next step; a last line without LF that fills the buffer.
  for (size_t n : {1021u, 1022u, 1023u, 1024u, 2046u, 2047u}) {
    std::string line(n, 'y');
    EXPECT_EQ(lines_of(line + "\nz\n", d_string_fgets), (Lines{line, "z"})) << n;
    EXPECT_EQ(lines_of(line + "\n", d_string_fgets), (Lines{line})) << n;
    EXPECT_EQ(lines_of(line, d_string_fgets), (Lines{line})) << n;
  }
}

TEST(DStringFgets, StripZeroKeepsTheLineEnd) {
  FILE *f = stream_of("a\r\nb");
  d_string *s = init_d_string(10);
  EXPECT_EQ(d_string_fgets_strip(s, f, 0), 1);
  EXPECT_EQ(std::string(s->buffer, s->length), "a\r\n");
  EXPECT_EQ(d_string_fgets_strip(s, f, 0), 1);
  EXPECT_STREQ(s->buffer, "b");
  EXPECT_EQ(d_string_fgets_strip(s, f, 0), 0);
  free_d_string(s);
  fclose(f);
}

TEST(DStringFgets, Utf8ReaderDropsTheByteOrderMarkOnEveryLine) {
  EXPECT_EQ(lines_of("\xEF\xBB\xBF\n\xEF\xBB\xBFx\ny\xEF\xBB\xBF", d_string_utf8_fgets),
            (Lines{"", "x", "y\xEF\xBB\xBF"}));
}

TEST(DStringFgetsChomp, SkipsEmptyLines) {
  EXPECT_EQ(lines_of("\n\nab\r\nc", d_string_fgets_chomp, true), (Lines{"ab", "c"}));
  EXPECT_EQ(lines_of("\r\n\r\n", d_string_fgets_chomp, true), (Lines{}));
}

TEST(DStringFgetsChomp, UsesIndexWritesWithoutClearing) {
  FILE *f = stream_of("xy\n");
  d_string *s = strdup_d_string("longer");
  EXPECT_EQ(d_string_fgets_chomp(s, f), 1);
  EXPECT_STREQ(s->buffer, "xy");
  EXPECT_EQ(s->length, 6u);  // max(old length, line length)
  EXPECT_EQ(d_string_fgets_chomp(s, f), 0);
  free_d_string(s);
  fclose(f);
}

struct LastLineCase {
  std::string bytes;
  std::string last;
};

class DStringLastLine : public ::testing::TestWithParam<LastLineCase> {};

TEST_P(DStringLastLine, ReadsTheLastLineAndRestoresThePosition) {
  FILE *f = stream_of(GetParam().bytes);
  d_string *s = init_d_string(0);
  if (!GetParam().bytes.empty()) fgetc(f);
  long before = ftell(f);
  EXPECT_EQ(d_string_fgets_last_line(s, f), 1);
  EXPECT_EQ(std::string(s->buffer, s->length), GetParam().last);
  EXPECT_GE(s->capacity, 138u);
  EXPECT_EQ(ftell(f), before);
  free_d_string(s);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DStringLastLine,
    ::testing::Values(LastLineCase{"first\nsecond\nlast\n", "last"},
                      LastLineCase{"first\nsecond\nlast", "last"},
                      LastLineCase{"only line\n", "only line"}, LastLineCase{"only", "only"},
                      LastLineCase{"", ""}, LastLineCase{"a\r\nb\r\n", "b"},
                      LastLineCase{std::string(300, 'p') + "\n" + std::string(500, 'q') + "\n",
                                   std::string(500, 'q')},
                      LastLineCase{std::string(128, 'r') + "\n" + std::string(127, 's'),
                                   std::string(127, 's')},
                      LastLineCase{std::string(1000, 't'), std::string(1000, 't')}),
    quv_test::named_by<&LastLineCase::bytes>);

TEST(DStringLastLine, UnseekableStreamGivesZero) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE *r = fdopen(fds[0], "r");
  d_string *s = init_d_string(0);
  EXPECT_EQ(d_string_fgets_last_line(s, r), 0);
  free_d_string(s);
  fclose(r);
  close(fds[1]);
}

TEST(DStringGetLine, TakesOneLineAndDropsCarriageReturns) {
  d_string *s = strdup_d_string("old");
  const char *text = "a\rb\r\nrest";
  uint64_t used = d_string_get_line(s, text);
  EXPECT_EQ(used, 5u);
  EXPECT_STREQ(s->buffer, "ab");
  EXPECT_EQ(s->length, 2u);
  EXPECT_EQ(d_string_get_line(s, text + used), 4u);
  EXPECT_STREQ(s->buffer, "rest");
  EXPECT_EQ(d_string_get_line(s, ""), 0u);
  EXPECT_EQ(s->length, 0u);
  free_d_string(s);
}

// Files on disk for the loaders by path.
class DStringLoad : public ::testing::Test {
 protected:
  std::string file(const std::string &bytes) {
    std::string path = ::testing::TempDir() + "d_string_load_XXXXXX";
    int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    paths.push_back(path);
    return path;
  }
  std::string missing() { return ::testing::TempDir() + "d_string_no_such_file/x"; }
  void TearDown() override {
    for (const std::string &p : paths) unlink(p.c_str());
  }
  std::vector<std::string> paths;
};

TEST_F(DStringLoad, LoadFilenameRemovesCarriageReturns) {
  d_string *s = init_d_string(0);
  EXPECT_EQ(load_filename_d_string(s, file("a\r\nb").c_str()), 1);
  EXPECT_EQ(std::string(s->buffer, s->length), "a\nb");
  EXPECT_EQ(s->capacity, 5u);  // exactly size + 1
  // An empty file leaves the old content.
  EXPECT_EQ(load_filename_d_string(s, file("").c_str()), 0);
  EXPECT_EQ(std::string(s->buffer, s->length), "a\nb");
  free_d_string(s);
}

TEST_F(DStringLoad, LoadersThatReportAMissingFile) {
  RecordingHooks hooks;
  d_string *s = strdup_d_string("x\ry");
  EXPECT_EQ(load_filename_d_string(s, missing().c_str()), 0);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing() + "."));
  EXPECT_STREQ(s->buffer, "xy");  // CRs are removed whatever the string holds
  hooks.clear();
  EXPECT_EQ(load_flat_text_d_string(s, missing().c_str()), 0);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(s->length, 0u);  // cleared before opening
  free_d_string(s);
}

TEST_F(DStringLoad, SilentLoadersOnAMissingFile) {
  RecordingHooks hooks;
  d_string *s = strdup_d_string("keep");
  EXPECT_EQ(load_from_file_d_string(s, missing().c_str()), 0u);
  EXPECT_STREQ(s->buffer, "keep");
  EXPECT_EQ(load_filename_d_string_3(s, missing().c_str()), 0);
  EXPECT_STREQ(s->buffer, "keep");  // cleared only once sized
  EXPECT_EQ(load_filename_d_string_2(s, missing().c_str()), 0);
  EXPECT_EQ(s->length, 0u);
  EXPECT_EQ(hooks.count(), 0u);
  free_d_string(s);
}

TEST_F(DStringLoad, VariantsOnAnEmptyFile) {
  std::string empty = file("");
  d_string *s = strdup_d_string("old");
  EXPECT_EQ(load_filename_d_string_3(s, empty.c_str()), 1);  // the size was read
  EXPECT_EQ(s->length, 0u);
  strcpy_d_string(s, "old");
  EXPECT_EQ(load_filename_d_string_2(s, empty.c_str()), 0);
  EXPECT_EQ(s->length, 0u);
  strcpy_d_string(s, "old");
  EXPECT_EQ(load_from_file_d_string(s, empty.c_str()), 0u);
  EXPECT_STREQ(s->buffer, "old");
  free_d_string(s);
}

TEST_F(DStringLoad, LoadFromFileGivesTheSizeOrTheNewLength) {
  d_string *s = init_d_string(0);
  EXPECT_EQ(load_from_file_d_string(s, file("ab\rcd").c_str()), 4u);
  EXPECT_STREQ(s->buffer, "abcd");
  EXPECT_EQ(load_from_file_d_string(s, file("abcde").c_str()), 5u);
  EXPECT_EQ(load_filename_d_string_2(s, file("x\r\n").c_str()), 1);
  EXPECT_STREQ(s->buffer, "x\n");
  free_d_string(s);
}

TEST_F(DStringLoad, FlatTextTurnsLineEndsAndNulIntoSpaces) {
  d_string *s = init_d_string(0);
  EXPECT_EQ(load_flat_text_d_string(s, file(std::string("a\nb\0c\r", 6)).c_str()), 1);
  EXPECT_EQ(std::string(s->buffer, s->length), "a b c ");
  free_d_string(s);
}

TEST(DStringStreamLoad, FilePointerReadsEverythingAndCountsCarriageReturns) {
  std::string text;
  for (int i = 0; i < 700; i++) text += "line\r\n";  // 4200 bytes, 700 CRs
  FILE *f = stream_of(text);
  d_string *s = strdup_d_string("old");
  EXPECT_EQ(load_file_pointer_d_string(s, f), 700u);
  EXPECT_EQ(s->length, 3500u);
  EXPECT_EQ(std::string(s->buffer, 10), "line\nline\n");
  fclose(f);
  f = stream_of("");
  EXPECT_EQ(load_file_pointer_d_string(s, f), 0u);
  EXPECT_EQ(s->length, 0u);
  fclose(f);
  free_d_string(s);
}

TEST(DStringStreamLoad, FilePointerGrowsByChunks) {
  FILE *f = stream_of(std::string(1024, 'a'));
  d_string *s = init_d_string(0);
  EXPECT_EQ(load_file_pointer_d_string(s, f), 0u);
  EXPECT_EQ(s->length, 1024u);
  EXPECT_EQ(s->capacity, 2048u);  // length + 1024 before the read that finds the end
  fclose(f);
  free_d_string(s);
}

TEST(DStringStreamLoad, FilePointerReadsALargeStreamWhole) {
  // Hundreds of kilobytes cross many growth steps; every byte must land in order.
  std::string text;
  for (int i = 0; text.size() < (640u << 10); i++) text += "row " + std::to_string(i) + std::string(90, 'x') + "\r\n";
  size_t rows = 0;
  std::string expected;
  for (char c : text)
    if (c == '\r') rows++; else expected += c;
  FILE *f = stream_of(text);
  d_string *s = init_d_string(0);
  EXPECT_EQ(load_file_pointer_d_string(s, f), rows);
  ASSERT_EQ(s->length, expected.size());
  EXPECT_EQ(std::string(s->buffer, s->length), expected);
  EXPECT_EQ(s->buffer[s->length], 0);
  EXPECT_LE(s->capacity, 2 * text.size() + 2048);  // grown by doubling, not far beyond
  fclose(f);
  free_d_string(s);
}

TEST(DStringStreamLoad, FreadReadsUpToTheCount) {
  FILE *f = stream_of("abcdef");
  d_string *s = init_d_string(0);
  EXPECT_EQ(fread_d_string(s, 4, f), 4u);
  EXPECT_STREQ(s->buffer, "abcd");
  EXPECT_EQ(s->capacity, 5u);
  EXPECT_EQ(fread_d_string(s, 4, f), 2u);
  EXPECT_STREQ(s->buffer, "ef");
  fclose(f);
  free_d_string(s);
}

TEST(DStringWrite, WritesTheFirstLengthBytes) {
  d_string *s = init_d_string(10);
  memcpy_d_string(s, "a\0b", 3);
  FILE *f = tmpfile();
  EXPECT_EQ(fwrite_d_string(f, s), 3u);
  fflush(f);
  EXPECT_EQ(fdfwrite_d_string(fileno(f), s), 3);
  EXPECT_EQ(lseek(fileno(f), 0, SEEK_END), 6);
  std::string back(6, 'x');
  EXPECT_EQ(pread(fileno(f), back.data(), 6, 0), 6);
  EXPECT_EQ(back, std::string("a\0ba\0b", 6));
  fclose(f);
  free_d_string(s);
}

}  // namespace
