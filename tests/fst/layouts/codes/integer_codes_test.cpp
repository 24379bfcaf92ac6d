// GAMMA, DELTA and ALPHA0: the worked code words, fitting, closed-form
// lengths, long round trips, and their file bodies.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/elias_codes.h"
#include "foundation/binio.h"
#include "foundation/hash_long.h"
#include "support/recording_hook.h"

namespace {

std::string bits_of(const bit_vector *bv, uint32_t from, uint32_t n) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) s += bit_at_bv(bv, from + i) ? '1' : '0';
  return s;
}

struct Worked {
  int32_t value;
  const char *gamma;
  const char *delta;
};

class WorkedCodeWords : public ::testing::TestWithParam<Worked> {};

TEST_P(WorkedCodeWords, EncodeAndDecodeAsTabled) {
  const Worked w = GetParam();
  const int32_t positives[] = {1};
  gamma_code *g = build_gamma(positives, 1);
  delta_code *d = build_delta(positives, 1);
  bit_vector *bv = init_bit_vector(8);
  const int32_t gb = encode_long_bv_gamma(bv, g, 3, w.value);
  EXPECT_EQ(bits_of(bv, 3, static_cast<uint32_t>(gb)), w.gamma);
  EXPECT_EQ(gb, length_gamma_ulong(static_cast<uint32_t>(w.value)));
  int32_t read = 0;
  EXPECT_EQ(decode_long_bv_gamma(bv, g, 3, &read), w.value);
  EXPECT_EQ(read, gb);
  clear_bit_vector(bv);
  const int32_t db = encode_long_bv_delta(bv, d, 5, w.value);
  EXPECT_EQ(bits_of(bv, 5, static_cast<uint32_t>(db)), w.delta);
  EXPECT_EQ(db, length_delta_ulong(static_cast<uint32_t>(w.value)));
  EXPECT_EQ(decode_long_bv_delta(bv, d, 5, &read), w.value);
  EXPECT_EQ(read, db);
  free_bit_vector(bv);
  rm_gamma(g, 0);
  rm_delta(d, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkedCodeWords,
    ::testing::Values(Worked{1, "0", "0"}, Worked{2, "100", "1000"}, Worked{3, "101", "1001"},
                      Worked{4, "11000", "10100"}, Worked{5, "11001", "10101"},
                      Worked{8, "1110000", "11000000"}, Worked{9, "1110001", "11000001"},
                      Worked{16, "111100000", "110010000"},
                      Worked{100, "1111110100100", "11011100100"}),
    [](const auto &info) { return "v" + std::to_string(info.param.value); });

TEST(EliasFit, SignAndZeroOptions) {
  const int32_t a[] = {0, 5, 9};
  gamma_code *g = build_gamma(a, 3);
  EXPECT_EQ(g->zero_shift, 1);
  EXPECT_EQ(g->one_sign, 1);
  EXPECT_EQ(g->sign, 1);
  rm_gamma(g, 0);
  const int32_t b[] = {-4, -1};
  g = build_gamma(b, 2);
  EXPECT_EQ(g->one_sign, 1);
  EXPECT_EQ(g->sign, 0);
  bit_vector *bv = init_bit_vector(8);
  EXPECT_EQ(encode_long_bv_gamma(bv, g, 0, -4), 5);
  EXPECT_EQ(bits_of(bv, 0, 5), "11000");
  int32_t n = 0;
  EXPECT_EQ(decode_long_bv_gamma(bv, g, 0, &n), -4);
  rm_gamma(g, 0);
  const int32_t c[] = {0, -2};
  g = build_gamma(c, 2);
  EXPECT_EQ(g->one_sign, 0);
  rm_gamma(g, 0);
  g = build_gamma(nullptr, 0);
  EXPECT_EQ(g->sign, 2);
  clear_bit_vector(bv);
  encode_long_bv_gamma(bv, g, 0, 7);
  EXPECT_EQ(decode_long_bv_gamma(bv, g, 0, &n), 7);
  rm_gamma(g, 0);
  free_bit_vector(bv);
}

TEST(EliasFit, TwoSignsAndShiftWords) {
  gamma_code *g = init_gamma();  // two signs, no shift
  delta_code *d = init_delta();
  bit_vector *bv = init_bit_vector(8);
  const std::pair<int32_t, const char *> gw[] = {{-1, "10"}, {1, "00"}, {-3, "1101"}, {3, "0101"}};
  for (auto [v, word] : gw) {
    clear_bit_vector(bv);
    const int32_t n = encode_long_bv_gamma(bv, g, 0, v);
    EXPECT_EQ(bits_of(bv, 0, static_cast<uint32_t>(n)), word) << v;
  }
  clear_bit_vector(bv);
  EXPECT_EQ(bits_of(bv, 0, static_cast<uint32_t>(encode_long_bv_delta(bv, d, 0, -3))), "11001");
  g->zero_shift = d->zero_shift = 1;
  clear_bit_vector(bv);
  EXPECT_EQ(bits_of(bv, 0, static_cast<uint32_t>(encode_long_bv_gamma(bv, g, 0, 0))), "00");
  clear_bit_vector(bv);
  EXPECT_EQ(bits_of(bv, 0, static_cast<uint32_t>(encode_long_bv_delta(bv, d, 0, 0))), "00");
  free_bit_vector(bv);
  rm_gamma(g, 0);
  rm_delta(d, 0);
}

TEST(EliasCost, GammaOfOneTwoThreeIs19) {
  const int32_t v[] = {1, 2, 3};
  EXPECT_EQ(bitcost_gamma(v, 3), 19u);
  EXPECT_DOUBLE_EQ(gamma_average_length(v, 3), 19.0 / 3);
}

TEST(EliasCost, ClosedFormsHoldForEveryMagnitude) {
  for (uint32_t v = 1; v < (1u << 20); v = v * 3 / 2 + 1) {
    const int32_t f = my_log_2_floor_long(static_cast<int32_t>(v));
    EXPECT_EQ(length_gamma_ulong(v), 2 * f + 1);
    EXPECT_EQ(length_delta_ulong(v), f + 2 * my_log_2_floor_long(f + 1) + 1);
    EXPECT_EQ(length_gamma_signed_long(-static_cast<int32_t>(v)), 2 * f + 2);
  }
}

// Values at consecutive positions of one vector, decoded back with the
// same bit counts; a million of them for each kind and sign option.
template <class R, class Enc, class Dec>
void round_trip_million(const std::vector<int32_t> &values, R *r, Enc enc, Dec dec) {
  bit_vector *bv = init_bit_vector(1024);
  std::vector<int32_t> widths(values.size());
  uint32_t p = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    widths[i] = enc(bv, r, p, values[i]);
    p += static_cast<uint32_t>(widths[i]);
  }
  p = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    int32_t n = 0;
    const int32_t v = dec(bv, r, p, &n);
    ASSERT_EQ(v, values[i]) << i;
    ASSERT_EQ(n, widths[i]) << i;
    p += static_cast<uint32_t>(n);
  }
  free_bit_vector(bv);
}

std::vector<int32_t> million(bool with_negatives) {
  std::mt19937 rng(23);
  std::vector<int32_t> v(1000000);
  for (auto &x : v) {
    const int shift = static_cast<int>(rng() % 31);
    x = static_cast<int32_t>(rng() >> (1 + shift));
    if (with_negatives && (rng() & 1)) x = -x;
  }
  v[7] = 0;
  v[8] = INT32_MAX;
  if (with_negatives) v[9] = INT32_MIN + 1;
  return v;
}

TEST(IntegerRoundTrip, MillionValuesEveryKind) {
  for (bool neg : {false, true}) {
    const std::vector<int32_t> v = million(neg);
    gamma_code *g = build_gamma(v.data(), static_cast<uint32_t>(v.size()));
    round_trip_million(v, g, encode_long_bv_gamma, decode_long_bv_gamma);
    delta_code *d = build_delta(v.data(), static_cast<uint32_t>(v.size()));
    round_trip_million(v, d, encode_long_bv_delta, decode_long_bv_delta);
    alpha0 *a = build_code_nb_alpha0(v.data(), static_cast<uint32_t>(v.size()));
    round_trip_million(v, a, encode_long_alpha0_bv,
                       [](const bit_vector *bv, const alpha0 *r, uint32_t p, int32_t *n) {
                         return l_decode_bv_alpha0(r, bv, p, n);
                       });
    rm_gamma(g, 0);
    rm_delta(d, 0);
    free_alpha0(a);
  }
}

TEST(EliasDecode, DamagedPrefixStaysInsideTheStorage) {
  bit_vector *bv = init_bit_vector(63);
  for (uint32_t i = 0; i < bv->byte_size; ++i) bv->bytes[i] = 0xFF;
  int32_t n = 0;
  EXPECT_EQ(decode_sulong_gamma_bv(bv, 0, &n), 0u);
  EXPECT_EQ(decode_sulong_delta_bv(bv, 0, &n), 0u);
  free_bit_vector(bv);
}

TEST(Alpha0, FittedWordsAndTies) {
  const int32_t a[] = {3, 3, 5, 3, 1};
  alpha0 *r = build_code_nb_alpha0(a, 5);
  EXPECT_EQ(r->positive, 1);
  EXPECT_EQ(r->most_frequent, 3);
  EXPECT_EQ(r->width, 3);
  bit_vector *bv = init_bit_vector(8);
  EXPECT_EQ(bits_of(bv, 0, static_cast<uint32_t>(encode_long_alpha0_bv(bv, r, 0, 5))), "0101");
  free_alpha0(r);
  const int32_t b[] = {-2, 4, 4};
  r = build_code_nb_alpha0(b, 3);
  EXPECT_EQ(r->positive, 0);
  EXPECT_EQ(r->most_frequent, 4);
  EXPECT_EQ(r->width, 4);
  clear_bit_vector(bv);
  EXPECT_EQ(bits_of(bv, 0, static_cast<uint32_t>(encode_long_alpha0_bv(bv, r, 0, -2))), "01010");
  free_alpha0(r);
  const int32_t c[] = {5, 7, 7, 5};
  r = build_code_nb_alpha0(c, 4);
  EXPECT_EQ(r->most_frequent, 7);
  free_alpha0(r);
  r = build_code_nb_alpha0(nullptr, 0);
  EXPECT_EQ(r->most_frequent, KX_ABSENT);
  free_alpha0(r);
  free_bit_vector(bv);
}

TEST(Alpha0, IncrementalUpdateTurnsSigned) {
  alpha0 *r = init_alpha0();
  hash_long *counts = init_hash_long(16);
  uint32_t max = 0;
  update_with_num_alpha0(r, 3, &max, counts);
  EXPECT_EQ(r->width, 2);
  update_with_num_alpha0(r, -1, &max, counts);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->positive, 0);
  free_hash_long(counts);
  free_alpha0(r);
}

TEST(AlphaCost, Classes) {
  RecordingHooks hooks;
  EXPECT_EQ(length_alpha_signed_long(1), 1);
  EXPECT_EQ(length_alpha_signed_long(63), 9);
  EXPECT_EQ(length_alpha_signed_long(-63), 9);
  EXPECT_EQ(length_alpha_signed_long(64), 17);
  EXPECT_EQ(length_alpha_signed_long(8191), 17);
  EXPECT_EQ(length_alpha_signed_long(8192), 25);
  EXPECT_EQ(length_alpha_signed_long(1048576), 25);
  EXPECT_EQ(length_alpha_signed_long(1048577), 33);
  EXPECT_EQ(length_alpha_signed_long(268435456), 33);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(length_alpha_signed_long(268435457), 0);
  EXPECT_TRUE(hooks.saw("error cost_offset: n = 268435457 is too big\n"));
}

std::vector<unsigned char> file_bytes(FILE *f) {
  std::vector<unsigned char> out;
  rewind(f);
  for (int c; (c = getc(f)) != EOF;) out.push_back(static_cast<unsigned char>(c));
  return out;
}

TEST(IntegerFiles, BodiesReadBackAndBadOnesAreRefused) {
  RecordingHooks hooks;
  delta_code *d = init_delta();
  d->one_sign = 1;
  d->sign = 0;
  d->zero_shift = 1;
  FILE *f = tmpfile();
  write_delta(f, d);
  EXPECT_EQ(file_bytes(f), (std::vector<unsigned char>{2, 0, 0, 0, 1, 0, 1}));
  rewind(f);
  delta_code *back = read_delta(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->one_sign, 1);
  EXPECT_EQ(back->sign, 0);
  EXPECT_EQ(back->zero_shift, 1);
  rm_delta(back, 0);
  rm_delta(d, 0);
  fclose(f);

  auto refused = [](std::vector<unsigned char> bytes, auto reader) {
    FILE *g = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), g);
    rewind(g);
    auto *r = reader(g);
    fclose(g);
    return r == nullptr;
  };
  EXPECT_TRUE(refused({3, 0, 0, 0, 1, 0, 1}, read_delta));
  EXPECT_TRUE(hooks.saw("Uknown version."));
  EXPECT_TRUE(refused({2, 0, 0, 0, 1}, read_delta));
  EXPECT_TRUE(refused({101, 0, 0, 0, 0, 1, 1}, read_gamma));
  EXPECT_TRUE(hooks.saw("Unknown object version."));
  EXPECT_TRUE(refused({106, 0, 0, 0, 0, 9, 1}, read_gamma));
  EXPECT_TRUE(refused({1, 0, 0, 0, 5, 0, 0, 0, 40, 0, 0, 0}, read_alpha0));
  EXPECT_TRUE(refused({1, 0, 0, 0}, read_alpha0));
  EXPECT_TRUE(hooks.saw("Bad ALPHA0 code in file."));
}

}  // namespace
