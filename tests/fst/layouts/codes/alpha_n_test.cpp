// ALPHA_N: the frequent-value table, the worked example, signs and widths,
// the choice of n, the file body and the image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/images.h"
#include "support/recording_hook.h"

namespace {

std::vector<int32_t> table_of(const std::vector<int32_t> &v, uint32_t n) {
  std::vector<int32_t> t(n);
  t.resize(m_most_frequent_l(t.data(), static_cast<uint32_t>(v.size()), v.data(), n));
  return t;
}

std::string bits_of(const bit_vector *bv, uint32_t from, uint32_t n) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) s += bit_at_bv(bv, from + i) ? '1' : '0';
  return s;
}

const std::vector<int32_t> kWorked = {5, 5, 7, 9, 9, 9, 5, 1};

// Encodes the list at consecutive positions; answers the bits written and
// checks that decoding gives it back with the same counts.
uint32_t round_trip(const alpha_n *a, const std::vector<int32_t> &v, bit_vector *bv,
                    const alpha_n *reader = nullptr) {
  if (reader == nullptr) reader = a;
  uint32_t p = 0;
  std::vector<int32_t> bits;
  for (int32_t x : v) {
    bits.push_back(encode_long_bv_alpha_n(bv, a, p, x));
    p += static_cast<uint32_t>(bits.back());
  }
  uint32_t q = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    int32_t n = 0;
    EXPECT_EQ(l_decode_bv_alpha_n(reader, bv, q, &n), v[i]) << i;
    EXPECT_EQ(n, bits[i]) << i;
    q += static_cast<uint32_t>(n);
  }
  return p;
}

TEST(AlphaNTable, FrequentValuesInIncreasingCountOrder) {
  EXPECT_EQ(table_of(kWorked, 2), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(table_of({3, 1, 2}, 5), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(table_of({4, 4, 4, 6, 6, 8}, 5), (std::vector<int32_t>{8, 6, 4}));
  EXPECT_TRUE(table_of({}, 5).empty());
}

TEST(AlphaNWorked, NineteenBitsAndTotal9267) {
  alpha_n *a = build_given_n_alpha_n(8, kWorked.data(), 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->k, 2u);
  EXPECT_EQ(a->positive, 1);
  EXPECT_EQ(a->width, 3);
  EXPECT_EQ(a->state, 1);
  bit_vector *bv = init_bit_vector(8);
  EXPECT_EQ(round_trip(a, kWorked, bv), 19u);
  // 5 = 00, 9 = 1, escape = 01: 7 is 01 111 and 1 is 01 001.
  EXPECT_EQ(bits_of(bv, 0, 19), "0000" "01111" "111" "00" "01001");
  EXPECT_EQ(bitcost_model_alpha_n(a), 9200u + 8 + 40);
  EXPECT_EQ(bitcost_given_n_alpha_n(8, kWorked.data(), 2), 9267u);
  uint32_t bad = 99;
  EXPECT_EQ(is_exact_on_array_alpha_n(kWorked.data(), 8, a, &bad), 1);
  free_bit_vector(bv);
  free_alpha_n(a);
}

TEST(AlphaNSigns, NegativeEscapesCarryASignBitAndZeroDecodes) {
  const std::vector<int32_t> v = {4, 4, 4, -3, 0, 6, 4};
  alpha_n *a = build_given_n_alpha_n(static_cast<uint32_t>(v.size()), v.data(), 1);
  EXPECT_EQ(a->positive, 0);
  EXPECT_EQ(a->width, 3);
  bit_vector *bv = init_bit_vector(8);
  round_trip(a, v, bv);
  // An escaped 0 is written with the sign bit 1 and still reads as 0.
  clear_bit_vector(bv);
  const int32_t n = encode_long_bv_alpha_n(bv, a, 0, 0);
  const int32_t word = n - 1 - a->width;
  EXPECT_EQ(bit_at_bv(bv, static_cast<uint32_t>(word)), 1);
  free_bit_vector(bv);
  free_alpha_n(a);
}

TEST(AlphaNBuild, AllValuesInTheTableGiveWidthZero) {
  const std::vector<int32_t> v = {3, 8, 3, 8, 3};
  alpha_n *a = build_given_n_alpha_n(5, v.data(), 5);
  EXPECT_EQ(a->width, 0);
  bit_vector *bv = init_bit_vector(8);
  round_trip(a, v, bv);
  free_bit_vector(bv);
  free_alpha_n(a);
  // One repeated value: the code adds byte 1, which is the escape.
  const std::vector<int32_t> same = {9, 9, 9};
  a = build_given_n_alpha_n(3, same.data(), 2);
  EXPECT_EQ(a->k, 1u);
  EXPECT_NE(a->hf->index[1], static_cast<uint32_t>(KX_ABSENT));
  free_alpha_n(a);
}

TEST(AlphaNBuild, CheapestNWinsAndTiesKeepTheSmaller) {
  // Two distinct values: every n gives the same code, so n = 2 stays.
  const std::vector<int32_t> two = {1, 2, 1, 2, 1};
  alpha_n *a = build_alpha_n(5, two.data());
  EXPECT_EQ(a->k, 2u);
  free_alpha_n(a);
  // Many values of ten kinds, long enough to pay for the model: n = 10.
  std::vector<int32_t> ten;
  for (int i = 0; i < 200000; ++i) ten.push_back((i * 7919) % 10 * 1000003);
  a = build_alpha_n(static_cast<uint32_t>(ten.size()), ten.data());
  EXPECT_EQ(a->k, 10u);
  EXPECT_EQ(bitcost_alpha_n(ten.data(), static_cast<uint32_t>(ten.size())),
            bitcost_given_n_alpha_n(static_cast<uint32_t>(ten.size()), ten.data(), 10));
  free_alpha_n(a);
}

TEST(AlphaNFiles, TextListsAndTheBodyReadBack) {
  FILE *text = tmpfile();
  for (int32_t x : kWorked) fprintf(text, "%d\n", x);
  fprintf(text, "\n");
  rewind(text);
  uint32_t count = 0;
  EXPECT_EQ(bitcost_file_given_n_alpha_n(text, 2, &count), 9267u);
  EXPECT_EQ(count, 8u);
  rewind(text);
  alpha_n *a = build_file_given_n_alpha_n(text, 2);
  fclose(text);
  FILE *f = tmpfile();
  write_for_decode_alpha_n(f, a);
  rewind(f);
  alpha_n *back = read_alpha_n(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->state, 2);
  bit_vector *bv = init_bit_vector(8);
  EXPECT_EQ(round_trip(a, kWorked, bv, back), 19u);
  free_bit_vector(bv);
  free_alpha_n(back);
  free_alpha_n(a);
}

TEST(AlphaNFiles, DamagedBodiesAreRefused) {
  RecordingHooks hooks;
  alpha_n *a = build_given_n_alpha_n(8, kWorked.data(), 2);
  FILE *f = tmpfile();
  write_for_decode_alpha_n(f, a);
  free_alpha_n(a);
  std::vector<unsigned char> body(static_cast<size_t>(ftell(f)));
  rewind(f);
  ASSERT_EQ(fread(body.data(), 1, body.size(), f), body.size());
  fclose(f);
  struct Damage {
    size_t at;
    uint32_t word;
    size_t cut;
    const char *message;
  };
  const Damage cases[] = {
      {0, 2, 0, "Unknown version number."},
      {4, 256, 0, "Bad ALPHA_N code in file."},      // k above 255
      {4, 70000000, 0, "Bad ALPHA_N code in file."},  // k beyond the file
      {20, 40, 0, "Bad ALPHA_N code in file."},      // width above 32
      {16, 3, 0, "Bad ALPHA_N code in file."},       // positive not 0 or 1
      {0, 1, 10, "Bad ALPHA_N code in file."},       // cut in the table
      {0, 1, 40, "Bad HF_ASCII code in file."},      // cut in the code
  };
  for (const Damage &d : cases) {
    hooks.clear();
    std::vector<unsigned char> b = body;
    kx_put_le32(b.data() + d.at, d.word);
    if (d.cut != 0) b.resize(d.cut);
    FILE *g = tmpfile();
    fwrite(b.data(), 1, b.size(), g);
    rewind(g);
    EXPECT_EQ(read_alpha_n(g), nullptr) << d.at << " " << d.word;
    EXPECT_TRUE(hooks.saw(d.message)) << d.at << " " << d.word;
    fclose(g);
  }
}

TEST(AlphaNImage, FileImageMappedAndRelocatedDecodesAlike) {
  alpha_n *a = build_given_n_alpha_n(8, kWorked.data(), 2);
  FILE *f = tmpfile();
  const uint64_t size = serialize_to_file_alpha_n(f, a);
  ASSERT_EQ(size, mem_alpha_n(a));
  fflush(f);
  std::vector<uint64_t> mapped(size / 8);
  rewind(f);
  ASSERT_EQ(fread(mapped.data(), 1, size, f), size);
  fclose(f);
  alpha_n *moved = nullptr;
  {
    am_relocation_window window(mapped.data(), size);
    moved = offset_pointers_alpha_n(mapped.data(), am_bits(mapped.data()), 1);
  }
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->owner, -1);
  bit_vector *bv = init_bit_vector(8);
  EXPECT_EQ(round_trip(a, kWorked, bv, moved), 19u);
  free_bit_vector(bv);
  free_alpha_n(moved);
  // A table pointer beyond the image is refused.
  {
    am_relocation_window window(mapped.data(), size);
    kx_put_le64(reinterpret_cast<unsigned char *>(mapped.data()) + 16, size);
    EXPECT_EQ(offset_pointers_alpha_n(mapped.data(), am_bits(mapped.data()), 1), nullptr);
  }
  free_alpha_n(a);
}

}  // namespace
