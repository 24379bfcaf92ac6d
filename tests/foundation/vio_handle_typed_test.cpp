#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/vio_handle.h"

namespace {

// The typed operations must lay down the same bytes whichever back end is
// behind the handle, so each behaviour below runs over both.
struct Backend {
  const char *name;
  std::function<vio_handle *()> make;
};

void PrintTo(const Backend &b, std::ostream *os) { *os << b.name; }

class VioTyped : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    h_ = GetParam().make();
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override { close_vio_handle(h_); }
  // Everything written so far, position back at the start.
  std::vector<unsigned char> contents() {
    EXPECT_EQ(seek_vio_handle(h_, 0, VIO_SEEK_END), 0);
    int32_t n = tell_vio_handle(h_);
    EXPECT_EQ(seek_vio_handle(h_, 0, VIO_SEEK_START), 0);
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    if (n > 0) {
      EXPECT_EQ(read_vio_handle(h_, bytes.data(), bytes.size()), bytes.size());
    }
    EXPECT_EQ(seek_vio_handle(h_, 0, VIO_SEEK_START), 0);
    return bytes;
  }
  void put(const std::vector<unsigned char> &bytes) {
    ASSERT_EQ(write_vio_handle(h_, bytes.data(), bytes.size()), bytes.size());
    ASSERT_EQ(seek_vio_handle(h_, 0, VIO_SEEK_START), 0);
  }
  vio_handle *h_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(
    Backends, VioTyped,
    ::testing::Values(Backend{"memory", [] { return init_empty_mem_vio_handle(); }},
                      Backend{"stdio", [] { return impl_create_stdio_vio_handle(tmpfile(), 1); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(VioTyped, IntegersAreWrittenLowByteFirst) {
  EXPECT_EQ(write_le_int8_vio_handle(h_, 0x1FF), 1);
  EXPECT_EQ(write_le_int16_vio_handle(h_, -2), 1);
  EXPECT_EQ(write_le_int32_vio_handle(h_, 0x12345678), 1);
  EXPECT_EQ(write_le_int64_vio_handle(h_, INT64_C(0x0102030405060708)), 1);
  EXPECT_EQ(write_le_double_vio_handle(h_, 1.0), 1);
  std::vector<unsigned char> expected = {0xFF, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x08, 0x07,
                                         0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0,    0,    0,
                                         0,    0,    0,    0xF0, 0x3F};
  EXPECT_EQ(contents(), expected);
  EXPECT_EQ(read_le_int8_vio_handle(h_), 0xFF);
  EXPECT_EQ(read_le_int16_vio_handle(h_), 0xFFFE);
  EXPECT_EQ(read_le_int32_vio_handle(h_), 0x12345678);
  EXPECT_EQ(read_le_int64_vio_handle(h_), INT64_C(0x0102030405060708));
  EXPECT_EQ(read_le_double_vio_handle(h_), 1.0);
}

TEST_P(VioTyped, ExtremeValuesSurviveARoundTrip) {
  for (int32_t v : {INT32_MIN, -1, 0, 1, INT32_MAX}) write_le_int32_vio_handle(h_, v);
  for (int64_t v : {INT64_MIN, INT64_C(-1), INT64_MAX}) write_le_int64_vio_handle(h_, v);
  seek_vio_handle(h_, 0, VIO_SEEK_START);
  for (int32_t v : {INT32_MIN, -1, 0, 1, INT32_MAX}) EXPECT_EQ(read_le_int32_vio_handle(h_), v);
  for (int64_t v : {INT64_MIN, INT64_C(-1), INT64_MAX}) EXPECT_EQ(read_le_int64_vio_handle(h_), v);
}

// A byte that is missing counts as 0xFF and so do all bytes above it.
TEST_P(VioTyped, ReadsPastTheEndFillTheMissingHighBitsWithOnes) {
  struct Case {
    std::vector<unsigned char> bytes;
    int width;
    uint64_t expected;
  };
  for (const Case &c : {Case{{}, 1, 0xFF}, Case{{}, 2, 0xFFFF}, Case{{0x34}, 2, 0xFF34},
                        Case{{}, 4, 0xFFFFFFFF}, Case{{0x34, 0x12}, 4, 0xFFFF1234},
                        Case{{0x00, 0x00, 0x00}, 4, 0xFF000000},
                        Case{{0x01, 0x02, 0x03}, 8, 0xFFFFFFFFFF030201},
                        Case{{}, 8, ~uint64_t{0}}}) {
    TearDown();
    SetUp();
    put(c.bytes);
    uint64_t got = 0;
    switch (c.width) {
      case 1: got = read_le_int8_vio_handle(h_); break;
      case 2: got = read_le_int16_vio_handle(h_); break;
      case 4: got = static_cast<uint32_t>(read_le_int32_vio_handle(h_)); break;
      case 8: got = static_cast<uint64_t>(read_le_int64_vio_handle(h_)); break;
    }
    EXPECT_EQ(got, c.expected) << GetParam().name << " width " << c.width << " with "
                               << c.bytes.size() << " bytes";
  }
}

TEST_P(VioTyped, ArraysRoundTripAndShortDoubleReadsRepeatThePreviousValue) {
  const int32_t ints[] = {-7, 0, 1 << 30};
  const int16_t shorts[] = {-32768, -1, 0, 32767};
  const double doubles[] = {0.5, -3.25};
  EXPECT_EQ(write_le_int32_array_vio_handle(h_, ints, 3), 1);
  EXPECT_EQ(write_le_int16_array_vio_handle(h_, shorts, 4), 1);
  EXPECT_EQ(write_le_double_array_vio_handle(h_, doubles, 2), 1);
  EXPECT_EQ(contents().size(), 12u + 8u + 16u);

  int32_t ints_back[3] = {};
  int16_t shorts_back[4] = {};
  double doubles_back[4] = {9, 9, 9, 9};
  EXPECT_EQ(read_le_int32_array_vio_handle(h_, ints_back, 3), 1);
  EXPECT_EQ(read_le_int16_array_vio_handle(h_, shorts_back, 4), 1);
  EXPECT_EQ(read_le_double_array_vio_handle(h_, doubles_back, 4), 1);
  EXPECT_EQ(0, memcmp(ints_back, ints, sizeof ints));
  EXPECT_EQ(0, memcmp(shorts_back, shorts, sizeof shorts));
  EXPECT_EQ(doubles_back[0], 0.5);
  EXPECT_EQ(doubles_back[1], -3.25);
  EXPECT_EQ(doubles_back[2], -3.25);
  EXPECT_EQ(doubles_back[3], -3.25);
}

TEST_P(VioTyped, AShortDoubleArrayReadStartsFromZero) {
  put({1, 2, 3});
  double values[2] = {9, 9};
  EXPECT_EQ(read_le_double_array_vio_handle(h_, values, 2), 1);
  EXPECT_EQ(values[0], 0.0);
  EXPECT_EQ(values[1], 0.0);
}

TEST_P(VioTyped, CharactersAndLines) {
  EXPECT_EQ(puts_vio_handle(h_, ""), 1);
  EXPECT_EQ(puts_vio_handle(h_, "ab"), 1);
  EXPECT_EQ(putc_vio_handle(h_, 0x1C3), 1);  // only the low byte
  const char text[] = "xyz";
  EXPECT_EQ(write_vio_handle(h_, text, static_cast<size_t>(-1)), 3u);
  std::vector<unsigned char> expected = {'\n', 'a', 'b', '\n', 0xC3, 'x', 'y', 'z'};
  EXPECT_EQ(contents(), expected);
  EXPECT_EQ(getc_vio_handle(h_), '\n');
  EXPECT_EQ(getc_vio_handle(h_), 'a');
  seek_vio_handle(h_, 4, VIO_SEEK_START);
  EXPECT_EQ(getc_vio_handle(h_), 0xC3) << "bytes above 127 come back positive";
}

}  // namespace
