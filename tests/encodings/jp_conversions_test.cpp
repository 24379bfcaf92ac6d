// Japanese text to UCS-2 and back through the built tables: byte classes,
// the CP932 switch, the JIS decoder's escape sequences, the replacement
// character, and the encoding guess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cjk_support.h"
#include "encodings/cjk/jp_ucs2.h"
#include "test_files.h"

namespace {

using cjk_test::Outputs;
using cjk_test::Units;

constexpr uint16_t kGeta = 0x3013;

const chmap &tables() {
  const chmap *map = cjk_test::built_chmap();
  EXPECT_NE(map, nullptr);
  return *map;
}

enum class From { kSjis, kCp932, kEuc, kJis };

struct ToUnitsCase {
  const char *name;
  From from;
  std::string bytes;
  int64_t length;  // -2: the size of `bytes`
  Units expected;
};

Units to_units(const ToUnitsCase &c) {
  const chmap &m = tables();
  Outputs out;
  const int64_t length = c.length == -2 ? static_cast<int64_t>(c.bytes.size()) : c.length;
  switch (c.from) {
    case From::kSjis: EXPECT_EQ(jp_sjs_to_uni_with_len(out.units, c.bytes.c_str(), length, m.sjs_to_uni), 1); break;
    case From::kCp932: jp_cp932_to_uni_with_len(out.units, c.bytes.c_str(), length, m.sjs_to_uni); break;
    case From::kEuc: EXPECT_EQ(jp_euc_to_uni_with_len(out.units, c.bytes.c_str(), length, m.euc_to_uni), 1); break;
    case From::kJis: EXPECT_EQ(jp_jis_to_uni_with_len(out.units, c.bytes.c_str(), length, m.jis_to_uni), 1); break;
  }
  return cjk_test::units_of(out.units);
}

class JpToUnits : public ::testing::TestWithParam<ToUnitsCase> {};

TEST_P(JpToUnits, Converts) { EXPECT_EQ(to_units(GetParam()), GetParam().expected); }

// 亜 is Shift-JIS 88 9F, EUC-JP B0 A1, JIS 30 21, U+4E9C.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpToUnits,
    ::testing::Values(
        ToUnitsCase{"SjisLetterThenKanjiKeepsThePairTogether", From::kSjis, "A\x88\x9F", 3, {0x41, 0x4E9C}},
        ToUnitsCase{"SjisLengthZeroStopsAtTheZeroByte", From::kSjis, std::string("\x88\x9F\0\x88\x9F", 5), 0, {0x4E9C}},
        ToUnitsCase{"SjisYenSignAndOverline", From::kSjis, "\\~", -2, {0x00A5, 0x203E}},
        ToUnitsCase{"SjisDelIsACharacter", From::kSjis, "\x7F\x88\x9F", -2, {0x7F, 0x4E9C}},
        ToUnitsCase{"SjisHalfWidthKatakana", From::kSjis, "\xB1", -2, {0xFF71}},
        ToUnitsCase{"SjisUnmappedPairIsTheGetaMark", From::kSjis, "\x85\x40", -2, {kGeta}},
        ToUnitsCase{"SjisLoneLeadByteAtTheEndEnds", From::kSjis, "ab\x88", -2, {0x61, 0x62}},
        ToUnitsCase{"SjisLeadCutByAZeroByteInTheCount", From::kSjis, std::string("\x88\0A", 3), -2, {kGeta, 0x41}},
        ToUnitsCase{"SjisNegativeLengthIsEmpty", From::kSjis, "A", -1, {}},
        // Wave dash 81 60: U+301C in Shift-JIS, U+FF5E in CP932; NEC 87 40 is
        // CP932 only, and switches the whole text to CP932.
        ToUnitsCase{"SjisWithoutCp932Characters", From::kSjis, "\x81\x60", -2, {0x301C}},
        ToUnitsCase{"SjisWithACp932CharacterGoesThroughCp932", From::kSjis, "\x81\x60\x87\x40", -2, {0xFF5E, 0x2460}},
        ToUnitsCase{"Cp932AsciiBackslash", From::kCp932, "\\\x87\x40", -2, {0x5C, 0x2460}},
        ToUnitsCase{"EucKanji", From::kEuc, "a\xB0\xA1", -2, {0x61, 0x4E9C}},
        ToUnitsCase{"EucC1ControlsAreSingle", From::kEuc, "\x85\xB0\xA1", -2, {0x85, 0x4E9C}},
        ToUnitsCase{"EucZeroByteInTheCountIsAUnit", From::kEuc, std::string("A\0B", 3), -2, {0x41, 0, 0x42}},
        ToUnitsCase{"EucLeadCutByAZeroByteInTheCount", From::kEuc, std::string("\xB0\0A", 3), -2, {kGeta, 0, 0x41}},
        ToUnitsCase{"EucHalfWidthKatakanaIsNotInTheTable", From::kEuc, "\x8E\xB1", -2, {kGeta}},
        ToUnitsCase{"EucLoneLeadByteAtTheEndEnds", From::kEuc, "a\xB0", -2, {0x61}},
        ToUnitsCase{"JisPairThenLetter", From::kJis, "\x1B$B\x30\x21\x1B(BA", -2, {0x4E9C, 0x41}},
        ToUnitsCase{"JisDesignationThenLineFeedStaysOneByte", From::kJis, "\x1B$B\nA", -2, {0x0A, 0x41}},
        ToUnitsCase{"JisRedundantAsciiDesignation", From::kJis, "\x1B(BA", -2, {0x41}},
        ToUnitsCase{"JisLastByteIsKept", From::kJis, "AB", -2, {0x41, 0x42}},
        ToUnitsCase{"JisOldDesignations", From::kJis, "\x1B$@\x30\x21\x1B&@\x1B$B\x30\x21", -2, {0x4E9C, 0x4E9C}},
        ToUnitsCase{"JisRomanYenAndOverline", From::kJis, "\x1B(J\\~a", -2, {0xA5, 0x203E, 0x61}},
        ToUnitsCase{"JisKatakana", From::kJis, "\x1B(I\x31", -2, {0xFF71}},
        ToUnitsCase{"JisBrokenDesignationKeepsTheByteThatBrokeIt", From::kJis, "\x1B$xA", -2, {0x78, 0x41}},
        ToUnitsCase{"JisUnknownAmpersandSequenceIsDropped", From::kJis, "\x1B&xA", -2, {0x41}},
        ToUnitsCase{"JisUnknownEscapeIsDropped", From::kJis, "\x1BxA", -2, {0x41}},
        ToUnitsCase{"JisUnknownOneByteDesignationKeepsItsLastByte", From::kJis, "\x1B(yA", -2, {0x79, 0x41}},
        ToUnitsCase{"JisEscapeBrokenInTwoByteMode", From::kJis, "\x1B$B\x30\x21\x1B$\x30\x21", -2, {0x4E9C, 0x4E9C}},
        ToUnitsCase{"JisLineFeedInTwoByteModeIsAPairByte", From::kJis, "\x1B$B\x30\x21\n\x1B(B", -2, {0x4E9C, kGeta, kGeta}},
        ToUnitsCase{"JisPairCutAtTheEnd", From::kJis, "\x1B$B\x30", -2, {kGeta}},
        ToUnitsCase{"JisUnmappedPair", From::kJis, "\x1B$B\x29\x21", -2, {kGeta}},
        ToUnitsCase{"JisZeroBytesSplitRuns", From::kJis, std::string("\x1B$B\x30\x21\0\x30\x21", 8), -2, {0x4E9C, 0, 0x30, 0x21}},
        ToUnitsCase{"JisLengthZeroStopsAtTheZeroByte", From::kJis, std::string("A\0B", 3), 0, {0x41}}),
    [](const ::testing::TestParamInfo<ToUnitsCase> &info) { return std::string(info.param.name); });

enum class To { kSjis, kEuc, kJis };

struct FromUnitsCase {
  const char *name;
  To to;
  Units units;
  int64_t count;  // -2: the size of `units`
  std::string expected;
};

class JpFromUnits : public ::testing::TestWithParam<FromUnitsCase> {};

TEST_P(JpFromUnits, Converts) {
  const chmap &m = tables();
  const FromUnitsCase &c = GetParam();
  Units units = c.units;
  units.push_back(0);
  const int64_t count = c.count == -2 ? static_cast<int64_t>(c.units.size()) : c.count;
  Outputs out;
  const int32_t kind = c.to == To::kSjis ? UNI_TO_SJS : c.to == To::kEuc ? UNI_TO_EUC : UNI_TO_JIS;
  const jp_maptb *tb = c.to == To::kSjis ? m.uni_to_sjs : c.to == To::kEuc ? m.uni_to_euc : m.uni_to_jis;
  EXPECT_EQ(jp_uni_str_to_sej_with_len(out.bytes, units.data(), count, kind, tb), 1);
  EXPECT_EQ(cjk_test::hex(cjk_test::bytes_of(out.bytes)), cjk_test::hex(c.expected));
  EXPECT_EQ(out.bytes->buffer[out.bytes->length], 0);
}

// U+4E02 is in no Japanese table.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpFromUnits,
    ::testing::Values(
        FromUnitsCase{"SjisKanji", To::kSjis, {0x41, 0x4E9C}, 0, "A\x88\x9F"},
        FromUnitsCase{"ByteOrderMarksAreSkipped", To::kSjis, {0xFEFF, 0x41, 0xFFFE}, -2, "A"},
        FromUnitsCase{"CountZeroStopsAtFFFF", To::kSjis, {0x41, 0xFFFF, 0x42}, 0, "A"},
        FromUnitsCase{"CountedZeroUnitIsAZeroByte", To::kEuc, {0x41, 0, 0x42}, -2, std::string("A\0B", 3)},
        FromUnitsCase{"SjisUnmappedLatin1IsReplaced", To::kSjis, {0xE9, 0x41}, -2, "\x81\xAC" "A"},
        FromUnitsCase{"EucUnmappedLatin1IsReplaced", To::kEuc, {0xE9, 0x41}, -2, "\xA2\xAE" "A"},
        FromUnitsCase{"EucC1ControlReadsBack", To::kEuc, {0x85}, -2, "\x85"},
        FromUnitsCase{"EucSingleShiftIsReplaced", To::kEuc, {0x8E}, -2, "\xA2\xAE"},
        FromUnitsCase{"LowByteZeroIsReplaced", To::kEuc, {0x0100, 0x3400, 0x4E00}, -2, "\xA2\xAE\xA2\xAE\xB0\xEC"},
        FromUnitsCase{"SurrogatePairIsOneReplacement", To::kSjis, {0xD83D, 0xDE00, 0x41}, -2, "\x81\xAC" "A"},
        FromUnitsCase{"JisLetterThenUnmappedKanji", To::kJis, {0x41, 0x4E02}, -2, "A\x1B$B\x22\x2E"},
        FromUnitsCase{"JisSwitchesBackForLetters", To::kJis, {0x4E9C, 0x41}, -2, "\x1B$B\x30\x21\x1B(BA"},
        FromUnitsCase{"JisYenSignInRoman", To::kJis, {0xA5, 0x41}, -2, "\x1B(J\\\x1B(BA"},
        FromUnitsCase{"JisEscapeIsReplaced", To::kJis, {0x1B}, -2, "\x1B$B\x22\x2E"}),
    [](const ::testing::TestParamInfo<FromUnitsCase> &info) { return std::string(info.param.name); });

TEST(JpConversions, OtherKindsConvertNothing) {
  const chmap &m = tables();
  Outputs out;
  const uint16_t units[] = {0x41, 0};
  EXPECT_EQ(jp_uni_str_to_sej_with_len(out.bytes, units, 0, SJS_TO_EUC, m.uni_to_sjs), 0);
  EXPECT_EQ(out.bytes->length, 0u);
  jp_uni_to_sej(out.bytes, out.units, UNI_TO_SJS, m.uni_to_sjs);
  EXPECT_EQ(out.bytes->length, 0u);
}

TEST(JpConversions, LastUnmappedByteIsKept) {
  // A table that maps nothing below 0x80: every single byte is itself, the
  // last one too.
  FILE *a = stream_of("0x889F\t0x4E9C\n");
  FILE *b = stream_of("");
  jp_maptb *tb = read_jp_maptb(SJS_TO_UNI, a, b);
  fclose(a);
  fclose(b);
  ASSERT_NE(tb, nullptr);
  Outputs out;
  jp_sjs_to_uni(out.units, "xA", tb);
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0x78, 0x41}));
  jp_sjs_to_uni(out.units, "\n", tb);
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0x0A}));
  jp_sjs_to_uni(out.units, "\xB1", tb);  // unmapped half-width katakana
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{kGeta}));
  rm_jp_maptb(tb);
}

struct GuessCase {
  const char *name;
  std::string text;  // ends with two 0 bytes
  int32_t expected;
};

class JpGuess : public ::testing::TestWithParam<GuessCase> {};

TEST_P(JpGuess, Guesses) { EXPECT_EQ(which_encoding_buff_to_uni(GetParam().text.c_str()), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JpGuess,
    ::testing::Values(GuessCase{"ShiftJisHiragana", std::string("\x82\xA0\x82\xA2\0\0", 6), JP_GUESS_SJIS},
                      GuessCase{"EucJpHiragana", std::string("\xA4\xA2\xA4\xA4\0\0", 6), JP_GUESS_EUC},
                      GuessCase{"Jis", std::string("\x1B$B\x24\x22\x24\x24\x1B(B\0\0", 12), JP_GUESS_JIS},
                      GuessCase{"Ucs2", std::string("\x30\x42\x30\x44\0\0", 6), JP_GUESS_UCS2},
                      GuessCase{"Ascii", std::string("plain\0\0", 7), JP_GUESS_ASCII},
                      GuessCase{"AsciiAfterASingleZero", std::string("ab\0cd\0\0", 7), JP_GUESS_ASCII},
                      GuessCase{"Nothing", std::string("\x80\x80\0\0", 4), JP_GUESS_NONE}),
    [](const ::testing::TestParamInfo<GuessCase> &info) { return std::string(info.param.name); });

TEST(JpGuessText, LoadsTheGuessedTableAndClosesWithAZeroUnit) {
  Outputs out;
  // A text with a single 0 byte after it: the guess reads a copy that ends
  // with two.
  jp_sej_to_uni_text(out.units, "\x82\xA0" "A", JP_GUESS_ENCODING, cjk_test::cjk_dir().c_str());
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0x3042, 0x41, 0}));
  jp_sej_to_uni_text(out.units, "plain", JP_GUESS_ENCODING, "");
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{'p', 'l', 'a', 'i', 'n', 0}));
  jp_sej_to_uni_text(out.units, "\xB0\xA1", EUC_TO_UNI, cjk_test::cjk_dir().c_str());
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0x4E9C, 0}));
  jp_sej_to_uni_text(out.units, "x", UNI_TO_SJS, "");
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0}));
}

}  // namespace
