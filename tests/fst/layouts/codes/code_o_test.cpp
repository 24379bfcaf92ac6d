// The generic integer code: one behaviour suite run against every kind
// (file round trips at a million values, images that relocate, release and
// shrinking), then the reader's and the image's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/images.h"
#include "support/recording_hook.h"

namespace {

struct Kind {
  const char *name;
  int32_t type;
  // Values the code is built for; a code built over them.
  std::function<std::vector<int32_t>()> values;
  std::function<code_o *(const std::vector<int32_t> &)> build;
};

std::vector<int32_t> skewed_bytes() {
  std::mt19937 rng(5);
  std::geometric_distribution<int> g(0.08);
  std::vector<int32_t> v(1000000);
  for (auto &x : v) x = std::min(g(rng), 255);
  return v;
}

std::vector<int32_t> mixed_ints() {
  std::mt19937 rng(23);
  std::vector<int32_t> v(1000000);
  for (auto &x : v) {
    const uint32_t r = rng();
    if (r % 3 == 0)
      x = 7;  // a frequent value
    else
      x = static_cast<int32_t>(rng() >> (1 + r % 31)) * ((r & 8) ? -1 : 1);
  }
  v[1] = 0;
  return v;
}

uint32_t n_of(const std::vector<int32_t> &v) { return static_cast<uint32_t>(v.size()); }

std::vector<Kind> kinds() {
  return {
      {"HfAscii", CODE_O_HF_ASCII, skewed_bytes,
       [](const std::vector<int32_t> &v) {
         int32_t freq[256] = {};
         for (int32_t x : v) ++freq[x & 0xFF];
         return hf_ascii_to_code_o(make_hf_code_hf_ascii(freq));
       }},
      {"Alpha0", CODE_O_ALPHA0, mixed_ints,
       [](const std::vector<int32_t> &v) {
         return alpha0_to_code_o(build_code_nb_alpha0(v.data(), n_of(v)));
       }},
      {"Delta", CODE_O_DELTA, mixed_ints,
       [](const std::vector<int32_t> &v) { return delta_to_code_o(build_delta(v.data(), n_of(v))); }},
      {"Gamma", CODE_O_GAMMA, mixed_ints,
       [](const std::vector<int32_t> &v) { return gamma_to_code_o(build_gamma(v.data(), n_of(v))); }},
      {"AlphaN", CODE_O_ALPHA_N, mixed_ints,
       [](const std::vector<int32_t> &v) {
         return alpha_n_to_code_o(build_given_n_alpha_n(n_of(v), v.data(), 10));
       }},
  };
}

// Encodes the values at consecutive positions with `a`, decodes them with
// `b`, and checks values and bit counts.
void expect_same_decoding(const code_o *a, const code_o *b, const std::vector<int32_t> &v) {
  bit_vector *bv = init_bit_vector(8 * n_of(v));
  std::vector<int32_t> bits(v.size());
  uint32_t p = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    bits[i] = a->ul_encode_bv(a, bv, p, v[i]);
    p += static_cast<uint32_t>(bits[i]);
  }
  p = 0;
  size_t wrong = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    int32_t n = 0;
    const int32_t x = b->ul_decode_bvO(b, bv, p, &n);
    if (x != v[i] || n != bits[i]) ++wrong;
    p += static_cast<uint32_t>(n);
  }
  EXPECT_EQ(wrong, 0u);
  free_bit_vector(bv);
}

class EveryKind : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    values = GetParam().values();
    code = GetParam().build(values);
    ASSERT_NE(code, nullptr);
  }
  void TearDown() override { rm_code_o(code, 0); }
  std::vector<int32_t> values;
  code_o *code = nullptr;
};

TEST_P(EveryKind, WriteThenReadDecodesAMillionValuesAlike) {
  FILE *f = tmpfile();
  code->writeO(code, f);
  rewind(f);
  code_o *back = read_code_o(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type_code, GetParam().type);
  expect_same_decoding(code, back, values);
  rm_code_o(back, 0);
}

TEST_P(EveryKind, ImageMovedElsewhereRelocatesAndDecodesAlike) {
  const uint64_t size = mem_code_o(code);
  ASSERT_GT(size, CODE_O_IMAGE_RECORD);
  if (GetParam().type == CODE_O_ALPHA0) {
    EXPECT_EQ(size, 136u);
  }
  std::vector<uint64_t> a(size / 8), b(size / 8);
  ASSERT_EQ(serialize_code_o(a.data(), code), size);
  b = a;
  std::fill(a.begin(), a.end(), 0xFFFFFFFFFFFFFFFFull);  // the old place is gone
  uint64_t delta = 0;
  int sign = 1;
  am_delta_sign(b.data(), am_bits(a.data()), &delta, &sign);
  code_o *moved = nullptr;
  {
    am_relocation_window window(b.data(), size);
    moved = offset_pointers_code_o(b.data(), delta, sign);
  }
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->type_code, GetParam().type);
  EXPECT_EQ(moved->ref_count, 0);
  const std::vector<int32_t> some(values.begin(), values.begin() + 20000);
  expect_same_decoding(code, moved, some);
  rm_code_o(moved, 0);
}

TEST_P(EveryKind, ImageWithItsInnerPointerOutsideIsRefused) {
  RecordingHooks hooks;
  const uint64_t size = mem_code_o(code);
  std::vector<uint64_t> a(size / 8);
  ASSERT_EQ(serialize_code_o(a.data(), code), size);
  am_relocation_window window(a.data(), size);
  kx_put_le64(reinterpret_cast<unsigned char *>(a.data()) + 96, am_bits(a.data()) + size);
  EXPECT_EQ(offset_pointers_code_o(a.data(), 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("ADD MESSAGE."));
}

TEST_P(EveryKind, ShrinkKeepsDecodingAndIntegerKindsAnswerThemselves) {
  code_o *slim = code->shrinkForDecode(code);
  ASSERT_NE(slim, nullptr);
  if (GetParam().type != CODE_O_HF_ASCII) {
    EXPECT_EQ(slim, code);
    return;
  }
  EXPECT_NE(slim, code);
  EXPECT_LT(slim->bitModelCost(slim), code->bitModelCost(code));
  const std::vector<int32_t> some(values.begin(), values.begin() + 20000);
  expect_same_decoding(code, slim, some);
  // Written in its decode form, it still reads back.
  FILE *f = tmpfile();
  slim->writeO(slim, f);
  rewind(f);
  code_o *back = read_code_o(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  expect_same_decoding(code, back, some);
  rm_code_o(back, 0);
  EXPECT_EQ(slim->shrinkForDecode(slim), slim);
  rm_code_o(slim, 0);
}

TEST_P(EveryKind, ReleaseCountsDownBeforeFreeing) {
  code->ref_count = 3;
  rm_code_o(code, 0);
  EXPECT_EQ(code->ref_count, 2);
  code->ref_count = 1;  // TearDown frees it with its inner object
}

TEST_P(EveryKind, TruncatedBodiesAreRefusedWithTheKindsMessage) {
  RecordingHooks hooks;
  FILE *f = tmpfile();
  code->writeO(code, f);
  const long full = ftell(f);
  std::vector<unsigned char> bytes(static_cast<size_t>(full));
  rewind(f);
  ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  for (size_t cut : {size_t{4}, size_t{6}, bytes.size() - 1}) {
    hooks.clear();
    FILE *g = tmpfile();
    fwrite(bytes.data(), 1, cut, g);
    rewind(g);
    EXPECT_EQ(read_code_o(g), nullptr) << cut;
    EXPECT_EQ(hooks.count(), 1u) << cut;
    fclose(g);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(kinds()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CodeO, EmptyRecordsAndTheirTypeCodes) {
  code_o *plain = init_code_o();
  EXPECT_EQ(plain->type_code, KX_ABSENT);
  EXPECT_EQ(plain->writeO, nullptr);
  free_code_o_surface(plain);
  code_o *a = init_code_o_alpha0();
  EXPECT_EQ(a->type_code, KX_ABSENT);
  free_code_o_surface(a);
  code_o *h = init_code_o_hf_ascii();
  EXPECT_EQ(h->type_code, KX_ABSENT);
  EXPECT_EQ(h->l_encode_bv, nullptr);
  free_code_o_surface(h);
  code_o *d = init_code_o_delta();
  EXPECT_EQ(d->type_code, CODE_O_DELTA);
  free_code_o_surface(d);
  code_o *g = init_code_o_gamma();
  EXPECT_EQ(g->type_code, CODE_O_GAMMA);
  free_code_o_surface(g);
}

TEST(CodeO, GammaRecordWithoutOwnerGainsAReferenceAndGoesWithTheCode) {
  gamma_code *g = init_gamma();
  code_o *code = gamma_to_code_o(g);
  EXPECT_EQ(g->ref_count, 1);
  EXPECT_EQ(assert_struct_code_o(code), 1);
  rm_code_o(code, 0);  // frees both (checked by the sanitizer builds)
}

TEST(CodeO, ModelCosts) {
  const int32_t v[] = {1, 2, 3};
  code_o *a = alpha0_to_code_o(build_code_nb_alpha0(v, 3));
  EXPECT_EQ(a->byteModelCost(a), 136u);
  EXPECT_EQ(a->bitModelCost, nullptr);
  code_o *d = delta_to_code_o(build_delta(v, 3));
  EXPECT_EQ(d->byteModelCost(d), 12u);
  rm_code_o(a, 0);
  rm_code_o(d, 0);
}

TEST(CodeO, UnknownTypeCodeIsRefused) {
  RecordingHooks hooks;
  FILE *f = tmpfile();
  kx_write_int32_t(f, 12345);
  kx_write_int32_t(f, 2);
  rewind(f);
  EXPECT_EQ(read_code_o(f), nullptr);
  EXPECT_TRUE(hooks.saw("ADD MESSAGE."));
  EXPECT_EQ(ftell(f), 4);
  fclose(f);
  hooks.clear();
  FILE *empty = tmpfile();
  EXPECT_EQ(read_code_o(empty), nullptr);
  EXPECT_TRUE(hooks.saw("ADD MESSAGE."));
  fclose(empty);
}

TEST(CodeO, ImagesOfUnknownKindsAndFileImagesAreRefused) {
  RecordingHooks hooks;
  const int32_t v[] = {4, 4, 9};
  code_o *a = alpha0_to_code_o(build_code_nb_alpha0(v, 3));
  std::vector<uint64_t> img(136 / 8);
  ASSERT_EQ(serialize_code_o(img.data(), a), 136u);
  auto *bytes = reinterpret_cast<unsigned char *>(img.data());
  {
    am_relocation_window window(img.data(), 136);
    kx_put_le32(bytes + 120 + 8, 50);  // a width no fitted record has
    EXPECT_EQ(offset_pointers_code_o(img.data(), 0, 1), nullptr);
    kx_put_le32(bytes + 120 + 8, 4);
    kx_put_le32(bytes + 104, 777);
    EXPECT_EQ(offset_pointers_code_o(img.data(), 0, 1), nullptr);
    EXPECT_TRUE(hooks.saw("ADD MESSAGE."));
  }
  hooks.clear();
  serialize_to_file_code_o(stdout, a);
  EXPECT_TRUE(hooks.saw("Function not implemented"));
  hooks.clear();
  code_o *empty = init_code_o_gamma();
  EXPECT_EQ(serialize_code_o(img.data(), empty), 0u);
  EXPECT_TRUE(hooks.saw("ADD MESSAGE."));
  free_code_o_surface(empty);
  rm_code_o(a, 0);
}

}  // namespace
