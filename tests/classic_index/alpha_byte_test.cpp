// The alpha-byte integer code: its byte forms, round trips in both codes,
// streams read across the codes, and the table forms.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "classic_index/alpha_byte.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string hex(const Bytes &b) {
  std::string s;
  char buf[4];
  for (unsigned char c : b) {
    std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", c);
    s += buf;
  }
  return s;
}

Bytes encode64(uint64_t v) {
  unsigned char out[9];
  int n = compress_one_long_alpha_byte(out, v);
  return Bytes(out, out + n);
}

Bytes encode32(uint32_t v) {
  unsigned char out[5];
  int n = compress_one_long_alpha_byte_32(out, v);
  return Bytes(out, out + n);
}

struct FormCase {
  const char *name;
  uint64_t value;
  const char *bytes;  // the code in both codes below 2^32, the 64-bit code above
};

class Forms : public ::testing::TestWithParam<FormCase> {};

TEST_P(Forms, AreTheShortestOfTheTable) {
  const FormCase &c = GetParam();
  Bytes b = encode64(c.value);
  EXPECT_EQ(hex(b), c.bytes);
  uint64_t back = 0;
  EXPECT_EQ(decompress_one_long_alpha_byte(&back, b.data()), static_cast<int>(b.size()));
  EXPECT_EQ(back, c.value);
  EXPECT_EQ(alpha_byte_length(b[0]), static_cast<int>(b.size()));
  if (c.value <= UINT32_MAX) {
    Bytes b32 = encode32(static_cast<uint32_t>(c.value));
    EXPECT_EQ(hex(b32), c.bytes) << "the 32-bit code writes the same bytes";
    uint32_t v32 = 0;
    EXPECT_EQ(decompress_one_long_alpha_byte_32(&v32, b32.data()), static_cast<int>(b32.size()));
    EXPECT_EQ(v32, c.value);
    EXPECT_EQ(size_long_alpha_byte(static_cast<uint32_t>(c.value)), static_cast<int>(b32.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    AlphaByte, Forms,
    ::testing::Values(
        FormCase{"Zero", 0, "00"}, FormCase{"V127", 127, "7F"}, FormCase{"V128", 128, "80 80"},
        FormCase{"V300", 300, "81 2C"}, FormCase{"V16383", 16383, "BF FF"},
        FormCase{"V16384", 16384, "C0 40 00"}, FormCase{"V2097151", 2097151, "DF FF FF"},
        FormCase{"V2097152", 2097152, "E0 20 00 00"},
        FormCase{"V268435455", 268435455, "EF FF FF FF"},
        FormCase{"V268435456", 268435456, "F0 10 00 00 00"},
        FormCase{"Max32", 4294967295u, "F0 FF FF FF FF"},
        FormCase{"Pow32", uint64_t{1} << 32, "F1 00 00 00 00"},
        FormCase{"Pow35Less1", (uint64_t{1} << 35) - 1, "F7 FF FF FF FF"},
        FormCase{"Pow35", uint64_t{1} << 35, "F8 08 00 00 00 00"},
        FormCase{"Pow42", uint64_t{1} << 42, "FC 04 00 00 00 00 00"},
        FormCase{"Pow49", uint64_t{1} << 49, "FE 02 00 00 00 00 00 00"},
        FormCase{"Pow56", uint64_t{1} << 56, "FF 01 00 00 00 00 00 00 00"},
        FormCase{"Max64", UINT64_MAX, "FF FF FF FF FF FF FF FF FF"}),
    [](const ::testing::TestParamInfo<FormCase> &info) { return info.param.name; });

// The smallest value of each length of the 64-bit code (index = length).
const uint64_t kFirst64[] = {0,
                             0,
                             uint64_t{1} << 7,
                             uint64_t{1} << 14,
                             uint64_t{1} << 21,
                             uint64_t{1} << 28,
                             uint64_t{1} << 35,
                             uint64_t{1} << 42,
                             uint64_t{1} << 49,
                             uint64_t{1} << 56};

TEST(AlphaByte, RandomValuesOfEveryLengthComeBack) {
  std::mt19937_64 rng(20240601);
  for (int length = 1; length <= 9; ++length) {
    uint64_t lo = kFirst64[length];
    uint64_t hi = length == 9 ? UINT64_MAX : kFirst64[length + 1] - 1;
    std::uniform_int_distribution<uint64_t> pick(lo, hi);
    for (int i = 0; i < 2000; ++i) {
      uint64_t v = i == 0 ? lo : i == 1 ? hi : pick(rng);
      unsigned char buf[9];
      ASSERT_EQ(compress_one_long_alpha_byte(buf, v), length) << v;
      uint64_t back = ~v;
      ASSERT_EQ(decompress_one_long_alpha_byte(&back, buf), length) << v;
      ASSERT_EQ(back, v);
      if (v > UINT32_MAX) continue;
      int length32 = length < 5 ? length : 5;
      ASSERT_EQ(compress_one_long_alpha_byte_32(buf, static_cast<uint32_t>(v)), length32) << v;
      uint32_t back32 = 0;
      ASSERT_EQ(decompress_one_long_alpha_byte_32(&back32, buf), length32) << v;
      ASSERT_EQ(back32, v);
    }
  }
}

// A stream of values below 2^32 written by either encoder reads alike
// with either decoder.
TEST(AlphaByte, StreamsBelow2To32ReadAcrossTheCodes) {
  std::mt19937_64 rng(7);
  std::vector<uint32_t> values(5000);
  for (auto &v : values) v = static_cast<uint32_t>(rng() >> (rng() % 33));
  values[0] = 0;
  values[1] = UINT32_MAX;
  Bytes by64(values.size() * 9), by32(values.size() * 5);
  size_t n64 = 0, n32 = 0;
  for (uint32_t v : values) {
    n64 += compress_one_long_alpha_byte(by64.data() + n64, v);
    n32 += compress_one_long_alpha_byte_32(by32.data() + n32, v);
  }
  ASSERT_EQ(n64, n32);
  EXPECT_EQ(std::memcmp(by64.data(), by32.data(), n32), 0);
  size_t a = 0, b = 0;
  for (uint32_t v : values) {
    uint32_t x = 0;
    uint64_t y = 0;
    a += decompress_one_long_alpha_byte_32(&x, by64.data() + a);
    b += decompress_one_long_alpha_byte(&y, by32.data() + b);
    ASSERT_EQ(x, v);
    ASSERT_EQ(y, v);
  }
  EXPECT_EQ(a, n64);
  EXPECT_EQ(b, n32);
}

TEST(AlphaByte, The32BitDecoderIgnoresTheLowBitsOfAFiveByteForm) {
  const unsigned char in[] = {0xF7, 0xFF, 0xFF, 0xFF, 0xFF};
  uint32_t v = 0;
  EXPECT_EQ(decompress_one_long_alpha_byte_32(&v, in), 5);
  EXPECT_EQ(v, 4294967295u);
  for (unsigned first = 0xF0; first <= 0xFF; ++first) {
    const unsigned char form[] = {static_cast<unsigned char>(first), 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(decompress_one_long_alpha_byte_32(&v, form), 5) << first;
    EXPECT_EQ(v, 0x01020304u) << first;
    EXPECT_EQ(alpha_byte_length_32(static_cast<unsigned char>(first)), 5);
  }
  uint64_t wide = 0;
  EXPECT_EQ(decompress_one_long_alpha_byte(&wide, in), 5);
  EXPECT_EQ(wide, (uint64_t{1} << 35) - 1) << "the 64-bit code reads its own value";
}

TEST(AlphaByte, LongerFormsThanNeededDecodeToTheirBits) {
  struct {
    Bytes in;
    uint64_t value;
  } cases[] = {{{0x80, 0x05}, 5},
               {{0xC0, 0x00, 0x05}, 5},
               {{0xE0, 0x00, 0x00, 0x05}, 5},
               {{0xF0, 0x00, 0x00, 0x00, 0x05}, 5},
               {{0xFF, 0, 0, 0, 0, 0, 0, 0, 0x05}, 5}};
  for (const auto &c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(decompress_one_long_alpha_byte(&v, c.in.data()), static_cast<int>(c.in.size()))
        << hex(c.in);
    EXPECT_EQ(v, c.value) << hex(c.in);
    if (c.in.size() <= 5) {
      uint32_t w = 0;
      EXPECT_EQ(decompress_one_long_alpha_byte_32(&w, c.in.data()), static_cast<int>(c.in.size()));
      EXPECT_EQ(w, c.value);
    }
  }
}

TEST(AlphaByte, DatedEntryPointsWriteThe32BitCode) {
  unsigned char a[5], b[5];
  EXPECT_EQ(compress_one_long_alpha_byte_8_3_00(a, 300), 2);
  EXPECT_EQ(hex(Bytes(a, a + 2)), "81 2C");
  EXPECT_EQ(compress_one_long_alpha_byte_20050105(b, (uint64_t{1} << 32) + 300), 2)
      << "the low 32 bits are coded";
  EXPECT_EQ(std::memcmp(a, b, 2), 0);
}

// ---- Tables ---------------------------------------------------------------------------

TEST(AlphaByteTables, DecodingZeroValuesReadsNothing) {
  dl_tab *t = init_dl_tab(4);
  set_at_dl_tab(t, 0, 42);
  uint32_t size = t->size;
  const unsigned char in[] = {0x05};
  EXPECT_EQ(decompress_alpha_byte(t, 0, in), 0u);
  EXPECT_EQ(t->size, size);
  EXPECT_EQ(get_at_dl_tab(t, 0), 42);
  free_dl_tab(t);
}

TEST(AlphaByteTables, DecodingGrowsASmallTableFirst) {
  std::vector<uint32_t> values = {0, 127, 128, 300, 16384, 268435456, 4294967295u, 7};
  d_string *s = init_d_string(0);
  uint64_t n = compress_long_alpha_byte_32(s, values.data(), static_cast<uint32_t>(values.size()));
  EXPECT_EQ(n, 1u + 1 + 2 + 2 + 3 + 5 + 5 + 1);
  dl_tab *t = init_dl_tab(2);
  EXPECT_EQ(decompress_alpha_byte(t, static_cast<uint32_t>(values.size()),
                                  reinterpret_cast<unsigned char *>(s->buffer)),
            n);
  ASSERT_GE(t->size, values.size());
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(t, static_cast<uint32_t>(i))), values[i]) << i;
  free_dl_tab(t);
  free_d_string(s);
}

TEST(AlphaByteTables, EncodingWritesFromTheStartAndLeavesTheLength) {
  d_string *s = init_d_string(0);
  const char text[] = "already here";
  ASSERT_TRUE(d_string_adjust_size(s, sizeof text));
  std::memcpy(s->buffer, text, sizeof text);
  s->length = sizeof text - 1;
  const uint32_t values[] = {300, 1};
  EXPECT_EQ(compress_long_alpha_byte_32(s, values, 2), 3u);
  EXPECT_EQ(s->length, sizeof text - 1);
  EXPECT_GE(s->capacity, 10u) << "room for five bytes a value";
  EXPECT_EQ(hex(Bytes(s->buffer, s->buffer + 3)), "81 2C 01");
  EXPECT_EQ(s->buffer[3], 'e') << "nothing past the codes is touched";
  free_d_string(s);
}

TEST(AlphaByteTables, The64BitTableForm) {
  const uint64_t values[] = {5, uint64_t{1} << 49, UINT64_MAX, 128};
  d_string *s = init_d_string(0);
  uint64_t n = compress_long_alpha_byte(s, values, 4);
  EXPECT_EQ(n, 1u + 8 + 9 + 2);
  EXPECT_GE(s->capacity, 36u);
  uint64_t at = 0;
  for (uint64_t v : values) {
    uint64_t back = 0;
    at += decompress_one_long_alpha_byte(&back, reinterpret_cast<unsigned char *>(s->buffer) + at);
    EXPECT_EQ(back, v);
  }
  EXPECT_EQ(at, n);
  EXPECT_EQ(compress_long_alpha_byte(s, values, 0), 0u);
  EXPECT_EQ(compress_long_alpha_byte(s, values, UINT64_MAX), 0u) << "no room for so many";
  free_d_string(s);
}

TEST(AlphaByteTables, DatedTableFormsAreThe32BitForm) {
  const uint32_t values[] = {1, 300, 4294967295u};
  d_string *a = init_d_string(0), *b = init_d_string(0), *c = init_d_string(0);
  uint64_t n = compress_long_alpha_byte_32(a, values, 3);
  EXPECT_EQ(compress_long_alpha_byte_8_3_00(b, values, 3), n);
  EXPECT_EQ(compress_long_alpha_byte_20040105(c, values, 3), n);
  EXPECT_EQ(std::memcmp(a->buffer, b->buffer, n), 0);
  EXPECT_EQ(std::memcmp(a->buffer, c->buffer, n), 0);
  free_d_string(a);
  free_d_string(b);
  free_d_string(c);
}

}  // namespace
