// Binary form of d_string over C streams and vio handles, and what the
// readers do with damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

std::vector<unsigned char> written(const d_string *s) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_d_string(f, s), 1);
  long n = ftell(f);
  rewind(f);
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

FILE *stream_of(const std::vector<unsigned char> &bytes) {
  FILE *f = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

std::vector<unsigned char> header(int32_t capacity, int32_t length) {
  std::vector<unsigned char> b(8);
  write_int32_t_to_buffer(b.data(), capacity);
  write_int32_t_to_buffer(b.data() + 4, length);
  return b;
}

TEST(DStringBinary, WritesCapacityLengthAndTheWholeCapacity) {
  d_string *s = init_d_string(1023);
  strcpy_d_string(s, "abc");
  std::vector<unsigned char> bytes = written(s);
  ASSERT_EQ(bytes.size(), 8u + 1024u);
  EXPECT_EQ(read_int32_t_from_buffer(bytes.data()), 1024);
  EXPECT_EQ(read_int32_t_from_buffer(bytes.data() + 4), 3);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 11), "abc");

  FILE *f = stream_of(bytes);
  d_string *back = read_d_string(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->capacity, 1025u);
  EXPECT_EQ(back->length, 3u);
  EXPECT_STREQ(back->buffer, "abc");
  free_d_string(back);
  free_d_string(s);
}

TEST(DStringBinary, StaleBytesPastTheLengthAreWrittenAsZeros) {
  d_string *s = init_d_string(15);
  strcpy_d_string(s, "a secret value");
  strcpy_d_string(s, "ok");
  std::vector<unsigned char> bytes = written(s);
  ASSERT_EQ(bytes.size(), 8u + 16u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.end()), std::string("ok") + std::string(14, '\0'));
  free_d_string(s);
}

TEST(DStringBinary, NulSeparatedItemsWithinTheLengthAreKept) {
  d_string *s = init_d_string(10);
  strcat_sep_d_string(s, "a");
  strcat_sep_d_string(s, "bc");
  FILE *f = stream_of(written(s));
  d_string *back = read_d_string(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->buffer, 5), std::string("a\0bc\0", 5));
  EXPECT_EQ(back->length, 4u);
  free_d_string(back);
  free_d_string(s);
}

TEST(DStringBinary, LargeCapacityUsesTheSixtyFourBitForm) {
  const uint64_t capacity = 100000000;
  char *buffer = static_cast<char *>(calloc(capacity, 1));
  ASSERT_NE(buffer, nullptr);
  memcpy(buffer, "xyz", 3);
  d_string big{1, buffer, 3, capacity, nullptr};
  FILE *f = tmpfile();
  ASSERT_EQ(write_d_string(f, &big), 1);
  EXPECT_EQ(ftell(f), static_cast<long>(20 + capacity));
  rewind(f);
  unsigned char head[20];
  ASSERT_EQ(fread(head, 1, 20, f), 20u);
  const unsigned char *cursor = head;
  EXPECT_EQ(kx_mem_read_int32_t(&cursor), 100000000);
  EXPECT_EQ(kx_mem_read_int64_t(&cursor), 100000000);
  EXPECT_EQ(kx_mem_read_int64_t(&cursor), 3);
  rewind(f);
  d_string *back = read_d_string(f);
  fclose(f);
  free(buffer);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->capacity, capacity + 1);
  EXPECT_EQ(back->length, 3u);
  EXPECT_STREQ(back->buffer, "xyz");
  free_d_string(back);
}

struct BadForm {
  const char *name;
  std::vector<unsigned char> bytes;
};

class DStringBadForm : public ::testing::TestWithParam<BadForm> {};

std::vector<unsigned char> cat(std::vector<unsigned char> a, const std::string &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(DStringBadForm, StreamReaderReportsAndGivesNull) {
  RecordingHooks hooks;
  FILE *f = stream_of(GetParam().bytes);
  EXPECT_EQ(read_d_string(f), nullptr);
  fclose(f);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text, "Bad d_string in file.");
}

TEST_P(DStringBadForm, VioReaderReportsAndGivesNull) {
  RecordingHooks hooks;
  const std::vector<unsigned char> &b = GetParam().bytes;
  vio_handle *h = init_mem_vio_handle(b.data(), b.size());
  EXPECT_EQ(vio_read_d_string(h, nullptr), nullptr);
  close_vio_handle(h);
  EXPECT_TRUE(hooks.saw("Bad d_string in file."));
}

std::vector<unsigned char> wide_header(int64_t capacity, int64_t length) {
  std::vector<unsigned char> b(20);
  unsigned char *cursor = b.data();
  kx_mem_write_int32_t(&cursor, 100000000);
  kx_mem_write_int64_t(&cursor, capacity);
  kx_mem_write_int64_t(&cursor, length);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DStringBadForm,
    ::testing::Values(BadForm{"empty", {}},
                      BadForm{"half_header", {4, 0, 0, 0, 1}},
                      BadForm{"length_beyond_capacity", cat(header(4, 5), "abcd")},
                      BadForm{"negative_capacity", cat(header(-4, 0), "abcd")},
                      BadForm{"negative_length", cat(header(4, -1), "abcd")},
                      BadForm{"short_bytes", cat(header(10, 2), "abc")},
                      BadForm{"huge_capacity", cat(header(99999999, 2), "abc")},
                      BadForm{"huge_wide_capacity", cat(wide_header(INT64_MAX, 1), "abc")},
                      BadForm{"short_wide_header", {0, 0xE1, 0xF5, 0x05, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<BadForm> &info) { return std::string(info.param.name); });

TEST(DStringBinary, VioFormIsTheSameBytesAsTheStreamForm) {
  d_string *s = init_d_string(20);
  strcpy_d_string(s, "hello");
  vio_handle *h = init_empty_mem_vio_handle();
  EXPECT_EQ(vio_write_d_string(s, h), 1);
  size_t n = 0;
  unsigned char *bytes = get_bytes_mem_vio_handle(h, &n);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + n), written(s));

  vio_handle *in = init_mem_vio_handle(bytes, n);
  d_string *back = vio_read_d_string(in, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->capacity, 22u);
  EXPECT_EQ(back->length, 5u);
  EXPECT_STREQ(back->buffer, "hello");
  close_vio_handle(in);

  // A given string is filled and grown to the stored capacity + 1.
  d_string *given = strdup_d_string("previous content");
  in = init_mem_vio_handle(bytes, n);
  EXPECT_EQ(vio_read_d_string(in, given), given);
  EXPECT_EQ(given->capacity, 22u);
  EXPECT_EQ(given->length, 5u);
  EXPECT_STREQ(given->buffer, "hello");
  close_vio_handle(in);

  free_d_string(given);
  free_d_string(back);
  close_vio_handle(h);
  free_d_string(s);
}

TEST(DStringBinary, VioWriteToAReadOnlyHandleFails) {
  d_string *s = strdup_d_string("x");
  const char data[] = "abc";
  vio_handle *h = init_mem_vio_handle(data, 3);
  EXPECT_EQ(vio_write_d_string(s, h), 0);
  close_vio_handle(h);
  free_d_string(s);
}

TEST(DStringBinary, VioReadIntoAGivenStringLeavesItOnBadInput) {
  RecordingHooks hooks;
  d_string *given = strdup_d_string("keep");
  std::vector<unsigned char> bad = cat(header(4, 9), "abcd");
  vio_handle *in = init_mem_vio_handle(bad.data(), bad.size());
  EXPECT_EQ(vio_read_d_string(in, given), nullptr);
  EXPECT_STREQ(given->buffer, "keep");
  close_vio_handle(in);
  free_d_string(given);
}

}  // namespace
