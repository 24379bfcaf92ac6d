// Code selection, its display and text tools, and REG_MAPPING: the worked
// forms, look-up, file and image round trips, and the refusals of mappings
// whose entries leave their bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "foundation/binio.h"
#include "foundation/images.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

std::string text_of(FILE *f) {
  rewind(f);
  std::string s;
  for (int c; (c = getc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

FILE *file_with(const std::string &text) {
  FILE *f = tmpfile();
  fputs(text.c_str(), f);
  rewind(f);
  return f;
}

std::vector<int32_t> all_of(const reg_mapping *m) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < m->n; ++i) v.push_back(maps_reg_mapping(static_cast<uint32_t>(i), m));
  return v;
}

TEST(CodeSelection, OnesPickAlpha0AtEveryLevel) {
  const int32_t ones[] = {1, 1, 1, 1};
  for (int level : {0, 1, 2}) {
    code_o *c = build_best_code_nb_code_o_level(ones, 4, level);
    EXPECT_EQ(c->type_code, CODE_O_ALPHA0) << level;
    rm_code_o(c, 0);
  }
  code_o *empty = build_best_code_nb_code_o_level(nullptr, 0, 2);
  EXPECT_EQ(empty->type_code, CODE_O_ALPHA0);
  rm_code_o(empty, 0);
}

TEST(CodeSelection, LevelsGateAlphaNAndTheHundredWins) {
  // A long list over 60 frequent values with wide ones between: only a
  // table of 100 holds them all.
  std::vector<int32_t> v;
  for (int i = 0; i < 300000; ++i) v.push_back(i % 11 == 0 ? 1000000 + i : (i * 37) % 60 * 100003);
  const auto n = static_cast<uint32_t>(v.size());
  code_o *low = build_best_code_nb_code_o_level(v.data(), n, 0);
  EXPECT_NE(low->type_code, CODE_O_ALPHA_N);
  code_o *all = build_best_code_nb_code_o(v.data(), n);
  ASSERT_EQ(all->type_code, CODE_O_ALPHA_N);
  EXPECT_GT(static_cast<const alpha_n *>(all->inner)->k, 10u);
  rm_code_o(low, 0);
  rm_code_o(all, 0);
}

TEST(CodeSelection, DisplayListsEveryEstimate) {
  const int32_t v[] = {1, 2, 3};
  FILE *f = tmpfile();
  display_cost_num(f, v, 3);
  const std::string s = text_of(f);
  fclose(f);
  EXPECT_NE(s.find("ALPHA : "), std::string::npos);
  EXPECT_NE(s.find("GAMMA : 6.333333\n"), std::string::npos);  // 19 bits over 3 values
  EXPECT_NE(s.find("ALPHA_N (N=100) : "), std::string::npos);
}

TEST(NumberFiles, HistogramSlopesAndDeviations) {
  FILE *f = file_with("0\n1\n-5\n1000\n\n");
  dl_tab *t = init_dl_tab(1);
  EXPECT_EQ(histo_log2_file(t, f), 9);
  EXPECT_EQ(t->cells[0], 2);
  EXPECT_EQ(t->cells[2], 1);
  free_dl_tab(t);
  fclose(f);
  f = file_with("0 0\n1 10\n2 20\n3 31\n4 40\n");
  EXPECT_DOUBLE_EQ(find_approx_sub_linear_map_file(f), 10.0);
  rewind(f);
  FILE *out = tmpfile();
  linear_deviation_file(out, f);
  EXPECT_EQ(text_of(out), "1\t0\t10.000000\n2\t0\t10.000000\n3\t1\t10.333333\n");
  fclose(out);
  fclose(f);
}

struct Forms {
  const char *name;
  std::vector<uint32_t> values;
  int32_t type;
  int32_t width;
};

class RegMappingForms : public ::testing::TestWithParam<Forms> {};

TEST_P(RegMappingForms, ChosenFormWidthAndValues) {
  const Forms &f = GetParam();
  reg_mapping *m = build_from_utab_reg_mapping(f.values.data(), static_cast<uint32_t>(f.values.size()));
  EXPECT_EQ(m->type, f.type);
  EXPECT_EQ(m->width, f.width);
  EXPECT_EQ(all_of(m), std::vector<int32_t>(f.values.begin(), f.values.end()));
  EXPECT_EQ(maps_reg_mapping(static_cast<uint32_t>(f.values.size()), m), KX_ABSENT);
  free_reg_mapping(m);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, RegMappingForms,
    ::testing::Values(Forms{"SubLinear", {0, 10, 20, 31, 40}, 1, 1},
                      Forms{"IdentityOnTies", {5, 3, 7}, 0, 3}, Forms{"Zeros", {0, 0, 0}, 0, 1},
                      Forms{"SignedLinear", {0, 100, 150, 330, 380, 520, 580}, 1, 7}),
    [](const auto &info) { return std::string(info.param.name); });

// Long maps of each form are read in place away from the end of their
// entries and bit by bit near it: every value comes back either way.
TEST(RegMapping, LongMapsOfEachFormGiveBackEveryValue) {
  struct Case {
    const char *name;
    int32_t type;
    int32_t is_signed;
    reg_mapping *(*build)(const uint32_t *, uint32_t);
  };
  std::vector<uint32_t> values(3001);
  uint32_t at = 0;
  for (uint32_t i = 0; i < values.size(); ++i) {
    values[i] = at;
    at += 1 + (i * 7919u) % 97 + (i % 500 == 0 ? 4000 : 0);  // uneven steps, a few long ones
  }
  for (const Case &c : {Case{"identity", 0, 0, build_from_utab_identity_reg_mapping},
                        Case{"sub-linear", 1, 0, build_from_utab_sublinear_reg_mapping},
                        Case{"linear", 1, 1, build_from_utab_linear_reg_mapping}}) {
    reg_mapping *m = c.build(values.data(), static_cast<uint32_t>(values.size()));
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->type, c.type) << c.name;
    EXPECT_EQ(m->is_signed, c.is_signed) << c.name;
    EXPECT_EQ(all_of(m), std::vector<int32_t>(values.begin(), values.end())) << c.name;
    free_reg_mapping(m);
  }
}

TEST(RegMapping, WorkedLookUpAndDisplay) {
  const uint32_t v[] = {0, 10, 20, 31, 40};
  reg_mapping *m = build_from_utab_reg_mapping(v, 5);
  EXPECT_EQ(maps_reg_mapping(3, m), 31);
  EXPECT_EQ(cost_from_utab_identity_reg_mapping(v, 5), 30u);
  EXPECT_EQ(cost_from_utab_sublinear_reg_mapping(v, 5), 5u);
  EXPECT_EQ(cost_from_utab_linear_reg_mapping(v, 5), 5u);
  FILE *f = tmpfile();
  display_reg_mapping(f, m, 2);
  EXPECT_EQ(text_of(f),
            "Nb elements: 5\nMapping type: 1 (linear)\nElement length (in bits): 1\n"
            "The list of corrections is not signed\n0,0\n1,10\n2,20\n3,31\n4,40\n");
  fclose(f);
  free_reg_mapping(m);
  const uint32_t z[] = {0, 0};
  m = build_from_utab_reg_mapping(z, 2);
  f = tmpfile();
  display_reg_mapping(f, m, 3);
  EXPECT_EQ(text_of(f),
            "Nb elements: 2\nMapping type: 0 (Identity)\nElement length (in bits): 1\n"
            "The list of corrections is not signed\n");
  fclose(f);
  free_reg_mapping(m);
}

TEST(RegMapping, TextFileInputAndItsRefusal) {
  FILE *f = file_with("0 0\n1 10\n2 20\n3 31\n4 40\n");
  reg_mapping *m = build_from_file_reg_mapping(f);
  fclose(f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(all_of(m), (std::vector<int32_t>{0, 10, 20, 31, 40}));
  free_reg_mapping(m);
  RecordingHooks hooks;
  f = file_with("0 0\n2 10\n");
  dl_tab *t = init_dl_tab(4);
  EXPECT_EQ(put_map_file_in_tab(t, f), 0u);
  EXPECT_TRUE(hooks.saw("put_map_file_in_tab: the input numbers should be from 0 to N\n"));
  rewind(f);
  EXPECT_EQ(build_from_file_reg_mapping(f), nullptr);
  free_dl_tab(t);
  fclose(f);
}

std::vector<unsigned char> file_bytes(const reg_mapping *m) {
  FILE *f = tmpfile();
  write_reg_mapping(f, m);
  std::vector<unsigned char> b(static_cast<size_t>(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(b.data(), 1, b.size(), f), b.size());
  fclose(f);
  return b;
}

reg_mapping *read_bytes(const std::vector<unsigned char> &b) {
  FILE *f = tmpfile();
  fwrite(b.data(), 1, b.size(), f);
  rewind(f);
  reg_mapping *m = read_reg_mapping(f);
  fclose(f);
  return m;
}

TEST(RegMappingFile, ReadsBackAndRefusesEntriesOutsideItsBits) {
  const uint32_t v[] = {0, 100, 150, 330, 380, 520, 580};
  reg_mapping *m = build_from_utab_reg_mapping(v, 7);
  const std::vector<unsigned char> b = file_bytes(m);
  reg_mapping *back = read_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->reserved, 0);
  EXPECT_EQ(all_of(back), all_of(m));
  free_reg_mapping(back);
  // version, type, count, slope, n at 20, width at 24, signed at 28.
  RecordingHooks hooks;
  struct Damage {
    size_t at;
    uint32_t word;
  };
  for (Damage d : {Damage{20, 1000}, Damage{24, 31}, Damage{24, 40}, Damage{4, 7}, Damage{8, 9999},
                   Damage{28, 2}}) {
    hooks.clear();
    std::vector<unsigned char> bad = b;
    kx_put_le32(bad.data() + d.at, d.word);
    EXPECT_EQ(read_bytes(bad), nullptr) << d.at;
    EXPECT_TRUE(hooks.saw("Bad REG_MAPPING in file.")) << d.at;
  }
  hooks.clear();
  std::vector<unsigned char> cut(b.begin(), b.end() - 1);
  EXPECT_EQ(read_bytes(cut), nullptr);
  EXPECT_TRUE(hooks.saw("Bad bit_vector in file."));
  free_reg_mapping(m);
}

TEST(RegMappingImage, RelocatesAndRefusesEntriesOutsideItsBits) {
  const uint32_t v[] = {0, 10, 20, 31, 40, 52, 60};
  reg_mapping *m = build_from_utab_reg_mapping(v, 7);
  const uint64_t size = mem_reg_mapping(m);
  std::vector<uint64_t> a(size / 8), b(size / 8);
  ASSERT_EQ(serialize_reg_mapping(a.data(), m), size);
  b = a;
  uint64_t delta = 0;
  int sign = 1;
  am_delta_sign(b.data(), am_bits(a.data()), &delta, &sign);
  am_relocation_window window(b.data(), size);
  reg_mapping *moved = offset_pointers_reg_mapping(b.data(), delta, sign);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(all_of(moved), all_of(m));
  free_reg_mapping(moved);
  kx_put_le32(reinterpret_cast<unsigned char *>(b.data()) + 24, 5000);  // n beyond the bits
  EXPECT_EQ(offset_pointers_reg_mapping(b.data(), delta, sign), nullptr);
  free_reg_mapping(m);
}

}  // namespace
