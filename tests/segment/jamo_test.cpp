// Hangul syllables, their jamo and the one-byte jamo code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "segment/jamo.h"
#include "segment_fixtures.h"

namespace {

using seg_test::str;
using seg_test::u;

class JamoCode : public ::testing::Test {
 protected:
  void SetUp() override { create_jamo_to_byte_map(&forward, &reverse); }
  void TearDown() override {
    kx_free(forward);
    kx_free(reverse);
  }
  std::string code(const std::u16string &text) {
    d_ustring *jamo = init_d_ustring(8);
    d_string *bytes = init_d_string(8);
    decompose_str_korean(jamo, u(text));
    simplify_onebyte_korean(bytes, jamo->units, forward);
    std::string out(bytes->buffer, bytes->length);
    free_d_ustring(jamo);
    free_d_string(bytes);
    return out;
  }
  uint8_t *forward = nullptr;
  uint16_t *reverse = nullptr;
};

struct SyllableCase {
  const char *name;
  std::u16string syllable;
  std::u16string jamo;
  std::string bytes;  // ended by the 0 the coder writes
};

class JamoSyllables : public JamoCode, public ::testing::WithParamInterface<SyllableCase> {};

TEST_P(JamoSyllables, DecomposeAndCode) {
  const SyllableCase &c = GetParam();
  d_ustring *jamo = init_d_ustring(8);
  decompose_str_korean(jamo, u(c.syllable));
  EXPECT_EQ(str(jamo), c.jamo);
  free_d_ustring(jamo);
  std::string coded = code(c.syllable);
  coded.push_back('\0');
  EXPECT_EQ(coded, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, JamoSyllables,
                         ::testing::Values(SyllableCase{"gak", u"\uAC01", u"\u1100\u1161\u11A8",
                                                        std::string("\x01\x69\xAB\x00", 4)},
                                           SyllableCase{"a", u"\uC544", u"\u110B\u1161",
                                                        std::string("\xFD\x69\x00", 3)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(JamoCode, EveryCodedUnitDecodesToItself) {
  for (uint32_t unit : {0x0Au, 0x2Cu, 0x30u, 0x39u, 0x1100u, 0x110Au, 0x110Bu, 0x1113u, 0x111Au, 0x1122u,
                        0x1124u, 0x1159u, 0x115Fu, 0x1194u, 0x11A2u, 0x11A8u, 0x11F9u}) {
    uint8_t b = forward[unit];
    ASSERT_NE(b, 0) << std::hex << unit;
    EXPECT_EQ(reverse[b], unit) << std::hex << unit;
  }
  for (uint32_t unit : {0x115Au, 0x115Eu, 0x11A3u, 0x11A7u, 0x41u, 0xAC00u}) EXPECT_EQ(forward[unit], 0) << unit;
  for (uint32_t b : {0u, 13u, 254u, 255u}) EXPECT_EQ(reverse[b], 0) << b;
}

TEST_F(JamoCode, AUnitWithoutCodeEndsTheCodedString) {
  std::string coded = code(u"\uAC00A\uAC00");
  EXPECT_EQ(std::string(coded.c_str()), std::string("\x01\x69", 2));
}

TEST(JamoCompose, RecomposesEverySyllable) {
  std::u16string all;
  for (uint32_t s = 0xAC00; s <= 0xD7A3; s += 37) all.push_back(static_cast<char16_t>(s));
  all.push_back(0xD7A3);
  d_ustring *jamo = init_d_ustring(8), *back = init_d_ustring(8);
  decompose_str_korean(jamo, u(all));
  compose_str_korean(back, jamo->units);
  EXPECT_EQ(str(back), all);
  free_d_ustring(jamo);
  free_d_ustring(back);
}

TEST(JamoCompose, CopiesWhatIsNoSyllable) {
  struct Case {
    std::u16string in, out;
  };
  for (const Case &c : {Case{u"\u1100x", u"\u1100x"}, Case{u"\u1100", u"\u1100"}, Case{u"\u1100\u1176", u"\u1100\u1176"},
                        Case{u"a\u1100\u1161b", u"a\uAC00b"}, Case{u"\u1100\u1161\u11A7", u"\uAC00"}}) {
    d_ustring *out = init_d_ustring(4);
    compose_str_korean(out, u(c.in));
    EXPECT_EQ(str(out), c.out);
    free_d_ustring(out);
  }
}

TEST(JamoDecompose, LeavesOtherUnitsAndOutputsAlone) {
  uint16_t l = 9, v = 9, t = 9;
  EXPECT_EQ(decompose_character_korean(&l, &v, &t, 'A'), 0);
  EXPECT_EQ(l + v + t, 27);
  EXPECT_EQ(decompose_character_korean(&l, &v, &t, 0xAC00), 1);
  EXPECT_EQ(t, 0);
}

}  // namespace
