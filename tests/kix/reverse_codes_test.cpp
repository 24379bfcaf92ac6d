// Reverse alpha-byte codes: the bytes of each row, reading from the end,
// the row bounds and the mirror of the forward code.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "classic_index/alpha_byte.h"
#include "kix/reverse_alpha_byte.h"

namespace {

std::vector<unsigned char> reverse_bytes(uint64_t v) {
  unsigned char b[9];
  int n = reverse_compress_one_long_alpha_byte(b, v);
  return std::vector<unsigned char>(b, b + n);
}

struct Case {
  uint64_t value;
  std::vector<unsigned char> bytes;
};

TEST(ReverseCodes, WriteTheBytesOfTheirRow) {
  const std::vector<Case> cases = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x80}},
      {300, {0x2C, 0x81}},
      {16383, {0xFF, 0xBF}},
      {16384, {0x00, 0x40, 0xC0}},
      {74565, {0x45, 0x23, 0xC1}},
      {uint64_t{1} << 28, {0x00, 0x00, 0x00, 0x10, 0xF0}},
      {(uint64_t{1} << 32) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xF0}},
      {UINT64_MAX, std::vector<unsigned char>(9, 0xFF)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(reverse_bytes(c.value), c.bytes) << c.value;
    uint64_t back = 0;
    EXPECT_EQ(reverse_decompress_one_long_alpha_byte(&back, c.bytes.data() + c.bytes.size()),
              static_cast<int>(c.bytes.size()));
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(reverse_alpha_byte_length(c.bytes.back()), static_cast<int>(c.bytes.size()));
  }
}

TEST(ReverseCodes, RowBoundsKeepTheirLengthBothWaysAndMirrorTheForwardCode) {
  for (int row = 1; row <= 8; ++row) {
    const uint64_t bound = uint64_t{1} << (7 * row);
    for (uint64_t v : {bound - 1, bound}) {
      unsigned char fwd[9], rev[9];
      int nf = compress_one_long_alpha_byte(fwd, v);
      int nr = reverse_compress_one_long_alpha_byte(rev, v);
      EXPECT_EQ(nf, nr) << v;
      EXPECT_EQ(nr, v < bound ? row : row + 1) << v;
      for (int i = 0; i < nr; ++i) EXPECT_EQ(rev[i], fwd[nr - 1 - i]) << v << " byte " << i;
      uint64_t back = ~v;
      EXPECT_EQ(reverse_decompress_one_long_alpha_byte(&back, rev + nr), nr);
      EXPECT_EQ(back, v);
    }
  }
}

TEST(ReverseCodes, CodesBackToBackReadFromTheEnd) {
  const std::vector<uint64_t> values = {5, 300, 1u << 20, 0, uint64_t{1} << 40, 127};
  std::vector<unsigned char> stream;
  for (uint64_t v : values) {
    unsigned char b[9];
    int n = reverse_compress_one_long_alpha_byte(b, v);
    stream.insert(stream.end(), b, b + n);
  }
  const unsigned char *end = stream.data() + stream.size();
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    uint64_t v = 0;
    end -= reverse_decompress_one_long_alpha_byte(&v, end);
    EXPECT_EQ(v, *it);
  }
  EXPECT_EQ(end, stream.data());
}

TEST(ReverseCodes, ThirtyTwoBitFormAgreesBelowTwoToTheThirtyTwo) {
  for (uint32_t v : {0u, 127u, 128u, 16384u, (1u << 28) - 1, 1u << 28, 0xFFFFFFFFu}) {
    unsigned char a[9], b[5];
    int n64 = reverse_compress_one_long_alpha_byte(a, v);
    int n32 = reverse_compress_one_long_alpha_byte_32(b, v);
    ASSERT_EQ(n64, n32) << v;
    EXPECT_EQ(std::vector<unsigned char>(a, a + n64), std::vector<unsigned char>(b, b + n32));
    uint32_t back = 0;
    EXPECT_EQ(reverse_decompress_one_long_alpha_byte_32(&back, b + n32), n32);
    EXPECT_EQ(back, v);
  }
  // Every tag from F0 on is the five-byte form.
  const unsigned char odd[5] = {0x01, 0x02, 0x03, 0x04, 0xF7};
  uint32_t v = 0;
  EXPECT_EQ(reverse_decompress_one_long_alpha_byte_32(&v, odd + 5), 5);
  EXPECT_EQ(v, 0x04030201u);
}

}  // namespace
