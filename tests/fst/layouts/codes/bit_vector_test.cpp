// Bit order, growth, numbers, the file bit stream and the stored forms of
// the bit_vector.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "foundation/binio.h"
#include "foundation/images.h"
#include "support/recording_hook.h"

namespace {

struct BitVectorTest : ::testing::Test {
  bit_vector *bv = init_bit_vector(0);
  ~BitVectorTest() override { free_bit_vector(bv); }
  void put_bits(uint32_t at, std::initializer_list<int> bits) {
    for (int b : bits) set_bit_at_bv(bv, at++, static_cast<unsigned char>(b));
  }
};

TEST_F(BitVectorTest, Bit3GivesByte0x10AndCount4EvenAfterClearing) {
  set_bit_at_bv(bv, 3, 1);
  EXPECT_EQ(bv->bytes[0], 0x10);
  EXPECT_EQ(bv->nb_bits, 4u);
  set_bit_at_bv(bv, 3, 0);
  EXPECT_EQ(bv->bytes[0], 0);
  EXPECT_EQ(bv->nb_bits, 4u);
}

TEST_F(BitVectorTest, GrowsByAtLeastThirtyPercent) {
  EXPECT_EQ(bv->byte_size, 1u);
  set_bit_at_bv(bv, 7, 1);
  EXPECT_EQ(bv->byte_size, 1u);
  set_bit_at_bv(bv, 8, 1);
  EXPECT_EQ(bv->byte_size, 2u);
  bit_vector *ten = init_bit_vector(72);
  ASSERT_EQ(ten->byte_size, 10u);
  set_bit_at_bv(ten, 80, 1);
  EXPECT_EQ(ten->byte_size, 13u);
  set_bit_at_bv(ten, 160, 1);
  EXPECT_EQ(ten->byte_size, 21u);
  free_bit_vector(ten);
}

TEST_F(BitVectorTest, BinaryNumbersMostSignificantFirst) {
  encode_ulong_binary_bv(bv, 6, 3, 5);
  EXPECT_EQ(bv->bytes[0], 0x02);
  EXPECT_EQ(bv->bytes[1], 0x80);
  EXPECT_EQ(decode_ulong_binary_bv(bv, 6, 3), 5u);
  encode_ulong_binary_bv(bv, 20, 2, 13);
  EXPECT_EQ(bit_at_bv(bv, 20), 0);
  EXPECT_EQ(bit_at_bv(bv, 21), 1);
  encode_ulong_binary_bv(bv, 33, 32, static_cast<int32_t>(0xDEADBEEF));
  EXPECT_EQ(decode_ulong_binary_bv(bv, 33, 32), 0xDEADBEEFu);
}

TEST_F(BitVectorTest, SignedNumbersCarryASignBit) {
  put_bits(0, {1, 0, 1, 1, 0, 0, 0, 0});
  EXPECT_EQ(decode_long_binary_bv(bv, 0, 4, 1), -3);
  EXPECT_EQ(decode_long_binary_bv(bv, 4, 4, 1), 0);
  EXPECT_EQ(decode_long_binary_bv(bv, 0, 4, 0), 11);
}

TEST_F(BitVectorTest, UnaryNumbers) {
  EXPECT_EQ(encode_long_unary_bv(bv, 0, 1), 1u);
  EXPECT_EQ(bit_at_bv(bv, 0), 0);
  put_bits(1, {1, 1, 0});
  uint32_t k = 0;
  EXPECT_EQ(decode_long_unary_bv(bv, 1, &k), 3u);
  EXPECT_EQ(k, 3u);
  encode_long_unary_bv(bv, 5, 40);
  EXPECT_EQ(decode_long_unary_bv(bv, 5, &k), 40u);
}

TEST_F(BitVectorTest, ReadsBeyondTheStorageGiveZeroBits) {
  bit_vector *ones = init_bit_vector(15);
  ones->bytes[0] = ones->bytes[1] = 0xFF;
  uint32_t k = 0;
  decode_long_unary_bv(ones, 0, &k);
  EXPECT_EQ(k, 17u);  // the run stops where the storage ends
  EXPECT_EQ(bit_at_bv(ones, 1u << 30), 0);
  EXPECT_EQ(decode_ulong_binary_bv(ones, 12, 8), 0xF0u);
  free_bit_vector(ones);
}

TEST(BitLog, FloorOfTheBinaryLogarithm) {
  EXPECT_EQ(my_log_2_floor_long(0), 0);
  EXPECT_EQ(my_log_2_floor_long(1), 0);
  EXPECT_EQ(my_log_2_floor_long(2), 1);
  EXPECT_EQ(my_log_2_floor_long(3), 1);
  EXPECT_EQ(my_log_2_floor_long(0x7FFFFFFF), 30);
  EXPECT_EQ(my_log_2_floor_long(-5), 31);
}

TEST(BitFile, FputBitLongEmitsB0AndNextbitReadsItBack) {
  FILE *f = tmpfile();
  unsigned char byte = 0;
  int32_t fill = 0;
  fput_bit_long(f, &byte, &fill, 5, 3);
  fput_bit_long(f, &byte, &fill, 1, 1);
  fput_bit_long(f, &byte, &fill, 0, 4);
  EXPECT_EQ(fill, 0);
  rewind(f);
  EXPECT_EQ(getc(f), 0xB0);
  rewind(f);
  unsigned char in = 0;
  uint32_t at = 0;
  std::vector<int> bits;
  for (int i = 0; i < 8; ++i) bits.push_back(nextbit_file(f, &in, &at));
  EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 1, 0, 0, 0, 0}));
  fclose(f);
}

TEST(BitVectorArray, CallersArrayStaysWithTheCaller) {
  unsigned char bytes[2] = {0xA5, 0x5A};
  bit_vector *bv = init_from_array_bit_vector(bytes, 2);
  EXPECT_EQ(decode_ulong_binary_bv(bv, 0, 16), 0xA55Au);
  free_without_array_bit_vector(bv);
  EXPECT_EQ(bytes[0], 0xA5);
}

TEST(BitVectorSize, ShrinkingThroughAdjustIsRefused) {
  RecordingHooks hooks;
  bit_vector *bv = init_bit_vector(80);
  adjust_size_bv(bv, 3);
  EXPECT_TRUE(hooks.saw("the new size 3 is smaller than the original size 11"));
  EXPECT_EQ(bv->byte_size, 11u);
  free_bit_vector(bv);
}

TEST(BitVectorFile, CutStorageReadsBackWithItsBitCount) {
  bit_vector *bv = init_bit_vector(100);
  encode_ulong_binary_bv(bv, 60, 8, 0xC3);
  cut_size_bv(bv, 5);
  FILE *f = tmpfile();
  write_bit_vector(f, bv);
  rewind(f);
  bit_vector *back = read_bit_vector(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_bits, 68u);
  EXPECT_EQ(back->byte_size, 5u);
  fclose(f);
  free_bit_vector(bv);
  free_bit_vector(back);
}

TEST(BitVectorFile, ShortOrOversizedBodiesAreRefused) {
  RecordingHooks hooks;
  const std::vector<std::vector<unsigned char>> bad = {
      {},
      {8, 0, 0, 0},
      {8, 0, 0, 0, 2, 0, 0, 0, 0xFF},
      {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
      {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const auto &bytes : bad) {
    FILE *f = tmpfile();
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    EXPECT_EQ(read_bit_vector(f), nullptr);
    fclose(f);
  }
  EXPECT_EQ(hooks.count(), bad.size());
  EXPECT_TRUE(hooks.saw("Bad bit_vector in file."));
}

TEST(BitVectorImage, RelocatesAndRefusesPointersOutsideTheWindow) {
  bit_vector *bv = init_bit_vector(20);
  encode_ulong_binary_bv(bv, 0, 16, 0xBEEF);
  const uint64_t size = mem_bit_vector(bv);
  EXPECT_EQ(size, 24u + 8u);
  std::vector<unsigned char> a(size), b(size);
  ASSERT_EQ(serialize_bit_vector(a.data(), bv), size);
  b = a;
  uint64_t delta = 0;
  int sign = 1;
  am_delta_sign(b.data(), am_bits(a.data()), &delta, &sign);
  {
    am_relocation_window window(b.data(), size);
    bit_vector *moved = offset_pointers_bit_vector(b.data(), delta, sign);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(decode_ulong_binary_bv(moved, 0, 16), 0xBEEFu);
    free_without_array_bit_vector(moved);
    // A byte size that runs past the image.
    kx_put_le32(b.data() + 16, 4096);
    EXPECT_EQ(offset_pointers_bit_vector(b.data(), delta, sign), nullptr);
  }
  free_bit_vector(bv);
}

}  // namespace
