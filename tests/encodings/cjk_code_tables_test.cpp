// Big5, GB and KSC tables: building from text, conversions in both
// directions, stream characters, the pair file and the typed file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cjk_support.h"
#include "encodings/cjk/cjk_code_tab.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

using cjk_test::Outputs;
using cjk_test::Units;

using Builder = cjk_code_tab *(*)(FILE *);

class CjkCodeTables : public ::testing::Test {
 protected:
  void TearDown() override {
    for (cjk_code_tab *t : tabs_) rm_big5_tab(t);
  }
  cjk_code_tab *keep(cjk_code_tab *t) {
    if (t != nullptr) tabs_.push_back(t);
    return t;
  }
  cjk_code_tab *build(Builder builder, const std::string &text) {
    FILE *fp = stream_of(text);
    cjk_code_tab *t = keep(builder(fp));
    fclose(fp);
    return t;
  }
  // 中 is Big5 A4 A4, GB D6 D0 (7-bit 5650), U+4E2D; the KSC table maps F1 DF.
  cjk_code_tab *big5() { return build(build_big5_tab, "0xA4A4 0x4E2D\n0xA440\t0x4E00\n"); }
  cjk_code_tab *gb() { return build(build_gb_tab, "0x5650 0x4E2D\n0x2121 0x3000\n"); }
  cjk_code_tab *ksc() { return build(build_ksc_tab, "0xF1DF 0x4E2D\n0xB0A1 0xAC00\n"); }
  Units to_units(const std::string &bytes, uint64_t length, const cjk_code_tab *t,
                 int (*convert)(d_ustring *, const char *, uint64_t, const cjk_code_tab *)) {
    Outputs out;
    EXPECT_EQ(convert(out.units, bytes.c_str(), length, t), 1);
    return cjk_test::units_of(out.units);
  }
  std::string to_bytes(Units units, uint64_t count, const cjk_code_tab *t,
                       int (*convert)(d_string *, const uint16_t *, uint64_t, const cjk_code_tab *)) {
    units.push_back(0);
    Outputs out;
    EXPECT_EQ(convert(out.bytes, units.data(), count, t), 0);
    EXPECT_EQ(out.bytes->buffer[out.bytes->length], 0);
    return cjk_test::bytes_of(out.bytes);
  }
  std::vector<cjk_code_tab *> tabs_;
};

TEST_F(CjkCodeTables, TextNamesCodesAndTheRestMapToThemselves) {
  cjk_code_tab *b = big5();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 65536u);
  EXPECT_EQ(big52uni(0xA4A4, b), 0x4E2Du);
  EXPECT_EQ(uni2big5(0x4E2D, b), 0xA4A4u);
  EXPECT_EQ(big52uni(0xA3E1, b), 0xA3E1u);  // not named: itself
  EXPECT_EQ(uni2big5(0x1234, b), 0x1234u);
  EXPECT_EQ(uni2big5(0x14E2D, b), 0xA4A4u);  // modulo 65536
  cjk_code_tab *g = gb();
  EXPECT_EQ(gb2uni(0xA1A1, g), 0x3000u);  // 7-bit 2121 gains 0x8080
  EXPECT_EQ(uni2gb(0x4E2D, g), 0xD6D0u);
  EXPECT_EQ(ksc2uni(0xB0A1, ksc()), 0xAC00u);
  // Short lines and non-digits are skipped; lower-case digits are digits.
  cjk_code_tab *odd = build(build_big5_tab, "0xA4A4\n0xZZZZ 0x4E2D\n0xa440 0x4e00 rest\n");
  EXPECT_EQ(big52uni(0xA4A4, odd), 0xA4A4u);
  EXPECT_EQ(big52uni(0xA440, odd), 0x4E00u);
}

TEST_F(CjkCodeTables, LeadBytesOfEachFamily) {
  // 0x9F is a single byte in Big5 and KSC, a lead byte in GB.
  EXPECT_EQ(to_units("\x9F\x41", 2, big5(), big52uni_string), (Units{0x9F, 0x41}));
  EXPECT_EQ(to_units("\x9F\x41", 2, gb(), gb2uni_string), (Units{0x9F41}));
  EXPECT_EQ(to_units("\x9F\x41", 2, ksc(), ksc2uni_string), (Units{0x9F, 0x41}));
  EXPECT_EQ(to_units("a\xA4\xA4", 3, big5(), big52uni_string), (Units{0x61, 0x4E2D}));
}

TEST_F(CjkCodeTables, LengthZeroReadsToTheZeroByteAndALastLeadEnds) {
  cjk_code_tab *b = big5();
  EXPECT_EQ(to_units("a\xA4\xA4", 0, b, big52uni_string), (Units{0x61, 0x4E2D}));
  EXPECT_EQ(to_units("a\xA4\xA4", 2, b, big52uni_string), (Units{0x61}));
  EXPECT_EQ(to_units("", 0, b, big52uni_string), (Units{}));
}

TEST_F(CjkCodeTables, UnitsWithoutACodeGiveAQuestionMark) {
  cjk_code_tab *b = big5();
  EXPECT_EQ(to_bytes({0x61, 0x4E2D}, 0, b, uni2big5_string_with_len), "a\xA4\xA4");
  // A code that is not well formed (U+00A5 would be the lead byte A5), a
  // code that converts back to another unit (A4A4 for U+A4A4), a code the
  // text never named (U+A3E1), a surrogate pair.
  EXPECT_EQ(to_bytes({0xA5, 0xA4A4, 0xA3E1, 0xD83D, 0xDE00, 0x62}, 0, b, uni2big5_string_with_len), "????b");
  // A count converts 0 units too.
  EXPECT_EQ(to_bytes({0x61, 0, 0x62}, 3, b, uni2big5_string_with_len), std::string("a\0b", 3));
  EXPECT_EQ(to_bytes({0x4E2D}, 0, gb(), uni2gb_string_with_len), "\xD6\xD0");
  EXPECT_EQ(to_bytes({0xAC00, 0x85}, 0, ksc(), uni2ksc_string_with_len), "\xB0\xA1\x85");
}

TEST_F(CjkCodeTables, StreamCharacters) {
  FILE *fp = stream_of("a\xA4\xA4\xA4");
  const int32_t big_endian = 0, little_endian = 1;
  EXPECT_EQ(get_big5c(fp, &big_endian), 'a');
  EXPECT_EQ(get_big5c(fp, &little_endian), 0xA4A4);
  EXPECT_EQ(get_big5c(fp, &big_endian), -1);  // a lead byte, then the end
  fclose(fp);
  EXPECT_EQ(bytes_written([](FILE *f) {
              put_big5c(f, 'a', 0);
              put_big5c(f, 0xA4B1, 0);
              put_big5c(f, 0xA4B1, 1);
            }),
            "a\xA4\xB1\xB1\xA4");
  FILE *gbf = stream_of("\x9F\x41");
  EXPECT_EQ(get_gbc(gbf, &big_endian), 0x9F41);
  fclose(gbf);
}

TEST_F(CjkCodeTables, PairFileRoundTripAndDamage) {
  cjk_code_tab *b = big5();
  const std::string pairs = bytes_written([&](FILE *fp) { write_big5_tab(fp, b); });
  ASSERT_EQ(pairs.size(), 524288u);
  EXPECT_EQ(pairs.substr(8 * 0xA4A4, 4), le32(0x4E2D));
  FILE *fp = stream_of(pairs);
  cjk_code_tab *back = keep(read_ksc_tab(fp));
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bytes_written([&](FILE *f) { write_ksc_tab(f, back); }), pairs);
  EXPECT_FALSE(is_empty_cjk_code_tab(back));
  const struct {
    const char *what;
    std::string bytes;
  } damaged[] = {{"cut", pairs.substr(0, 1000)},
                 {"value beyond 16 bits", pairs.substr(0, 8) + le32(0x10000) + pairs.substr(12)}};
  for (const auto &d : damaged) {
    RecordingHooks hooks;
    FILE *f = stream_of(d.bytes);
    EXPECT_EQ(keep(read_gb_tab(f)), nullptr) << d.what;
    fclose(f);
    EXPECT_TRUE(hooks.saw(KX_BAD_GB_TAB)) << d.what;
  }
}

TEST_F(CjkCodeTables, TypedFiles) {
  cjk_code_tab *b = big5();
  const std::string typed = bytes_written([&](FILE *fp) { write_bin_c_big5_maptb(fp, b); });
  ASSERT_EQ(typed.size(), 36u + 4 * 65536 + 2 * 65536);
  EXPECT_EQ(typed.substr(0, 28), le32(38920819) + le32(1) + le32(28948909) + le32(1) + le32(65536) +
                                     le32(18925890) + le32(1));
  FILE *fp = stream_of(typed);
  cjk_code_tab *back = keep(read_bin_c_big5_maptb(fp));
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(big52uni(0xA4A4, back), 0x4E2Du);
  const std::string gb_typed = bytes_written([&](FILE *f) { write_bin_c_gb_maptb(f, gb()); });
  EXPECT_EQ(gb_typed.substr(0, 4), le32(34891098));
  FILE *gf = stream_of(gb_typed);
  EXPECT_NE(keep(read_bin_c_gb_maptb(gf)), nullptr);
  fclose(gf);

  auto patched = [&](size_t at, uint32_t v) { return typed.substr(0, at) + le32(v) + typed.substr(at + 4); };
  const std::string pairs = bytes_written([&](FILE *f) { write_big5_tab(f, b); });
  const struct {
    const char *what;
    std::string bytes;
    std::string message;
  } damaged[] = {
      {"a pair file", pairs, "Incorrect file type (0)\n"},
      {"version", patched(4, 2), "Unknown version (2)\n"},
      {"count block type", patched(8, 9), "Unknown file type (9)\n"},
      {"count", patched(16, 70000), KX_BAD_BIG5_TAB},
      {"array block type", patched(20, 9), "Incorrect file type (9)\n"},
      {"cut", typed.substr(0, 5000), KX_BAD_BIG5_TAB},
      {"unit beyond 16 bits", patched(28, 0x10000), KX_BAD_BIG5_TAB},
  };
  for (const auto &d : damaged) {
    RecordingHooks hooks;
    FILE *f = stream_of(d.bytes);
    EXPECT_EQ(keep(read_bin_c_big5_maptb(f)), nullptr) << d.what;
    fclose(f);
    EXPECT_TRUE(hooks.saw(d.message)) << d.what;
  }
}

TEST_F(CjkCodeTables, GbBig5CrossTable) {
  gb_big5_tab *cross = build_gb_big5_tab(big5(), gb());
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(big52gb(0xA4A4, cross), 0xD6D0);
  EXPECT_EQ(gb2big5(0xD6D0, cross), 0xA4A4);
  EXPECT_EQ(gb2big5(0xA1A1, cross), 0);  // U+3000 is not named in this Big5 text
  rm_gb_big5_tab(cross);
}

}  // namespace
