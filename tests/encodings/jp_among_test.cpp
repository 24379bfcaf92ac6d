// Direct conversions among Shift-JIS, EUC-JP and JIS through the built
// tables.
#include <gtest/gtest.h>

#include <string>

#include "cjk_support.h"
#include "encodings/cjk/jp_among.h"
#include "test_files.h"

namespace {

using cjk_test::Outputs;

const chmap &tables() {
  const chmap *map = cjk_test::built_chmap();
  EXPECT_NE(map, nullptr);
  return *map;
}

struct AmongCase {
  const char *name;
  int32_t kind;
  std::string bytes;
  int64_t length;  // -2: the size of `bytes`
  std::string expected;
};

const jp_maptb *table_of(int32_t kind) {
  const chmap &m = tables();
  switch (kind) {
    case SJS_TO_EUC: return m.sjs_to_euc;
    case SJS_TO_JIS: return m.sjs_to_jis;
    case EUC_TO_SJS: return m.euc_to_sjs;
    case EUC_TO_JIS: return m.euc_to_jis;
    case JIS_TO_EUC: return m.jis_to_euc;
    case JIS_TO_SJS: return m.jis_to_sjs;
    default: return m.sjs_to_euc;
  }
}

class JpAmong : public ::testing::TestWithParam<AmongCase> {};

TEST_P(JpAmong, Converts) {
  const AmongCase &c = GetParam();
  Outputs out;
  const int64_t length = c.length == -2 ? static_cast<int64_t>(c.bytes.size()) : c.length;
  EXPECT_EQ(jp_conv_among_jpencoding_with_len(out.bytes, c.bytes.c_str(), length, c.kind, table_of(c.kind)), 1);
  EXPECT_EQ(cjk_test::hex(cjk_test::bytes_of(out.bytes)), cjk_test::hex(c.expected));
  EXPECT_EQ(out.bytes->buffer[out.bytes->length], 0);
}

// 亜: Shift-JIS 88 9F, EUC-JP B0 A1, JIS 30 21. Half-width ｱ: Shift-JIS B1,
// EUC-JP 8E B1.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpAmong,
    ::testing::Values(
        AmongCase{"SjisToEuc", SJS_TO_EUC, "a\x88\x9F", -2, "a\xB0\xA1"},
        AmongCase{"SjisHalfWidthKatakanaToEuc", SJS_TO_EUC, "\xB1", -2, "\x8E\xB1"},
        AmongCase{"SjisUnmappedPairToEuc", SJS_TO_EUC, "\x85\x40", -2, "\xA2\xAE"},
        AmongCase{"SjisZeroBytesAreDropped", SJS_TO_EUC, std::string("a\0b", 3), -2, "ab"},
        AmongCase{"SjisLoneLeadToEucEnds", SJS_TO_EUC, "a\x88", -2, "a"},
        AmongCase{"EucToSjis", EUC_TO_SJS, "a\xB0\xA1", -2, "a\x88\x9F"},
        AmongCase{"EucHalfWidthKatakanaToSjis", EUC_TO_SJS, "\x8E\xB1", -2, "\xB1"},
        AmongCase{"EucC1ControlToSjisIsReplaced", EUC_TO_SJS, "\x85" "a", -2, "\x81\xAC" "a"},
        AmongCase{"EucAsciiThenKanjiToJis", EUC_TO_JIS, "ab\xB0\xA1", -2, "ab\x1B$B\x30\x21"},
        AmongCase{"EucBackToAsciiInJis", EUC_TO_JIS, "\xB0\xA1" "a", -2, "\x1B$B\x30\x21\x1B(Ba"},
        // A lone lead byte at the end keeps all that was converted before it.
        AmongCase{"SjisLoneLeadToJisKeepsTheText", SJS_TO_JIS, "ab\nc\x88", 0, "ab\nc"},
        AmongCase{"SjisLoneLeadAtTheCountToJis", SJS_TO_JIS, "\x88\x9F" "c\x88\x9F", 4, "\x1B$B\x30\x21\x1B(Bc"},
        AmongCase{"EucLoneLeadToJisKeepsTheText", EUC_TO_JIS, "x\xB0", 0, "x"},
        AmongCase{"SjisYenSignToJisRoman", SJS_TO_JIS, "\\a", -2, "\x1B(J\\\x1B(Ba"},
        AmongCase{"SjisHalfWidthKatakanaToJisIsReplaced", SJS_TO_JIS, "\xB1", -2, "\x1B$B\x22\x2E"},
        AmongCase{"JisToEuc", JIS_TO_EUC, "a\x1B$B\x30\x21\x1B(Bb", -2, "a\xB0\xA1" "b"},
        AmongCase{"JisToSjis", JIS_TO_SJS, "\x1B$B\x30\x21", -2, "\x88\x9F"},
        AmongCase{"JisUnmappedPairToEuc", JIS_TO_EUC, "\x1B$B\x29\x21", -2, "\xA2\xAE"},
        AmongCase{"JisUnmappedPairToSjis", JIS_TO_SJS, "\x1B$B\x29\x21", -2, "\x81\xAC"},
        AmongCase{"JisLastByteIsKept", JIS_TO_SJS, "AB", -2, "AB"},
        AmongCase{"JisKatakanaToEuc", JIS_TO_EUC, "\x1B(I\x31", -2, "\x8E\xB1"},
        AmongCase{"JisKatakanaToSjis", JIS_TO_SJS, "\x1B(I\x31", -2, "\xB1"},
        AmongCase{"JisZeroByteBetweenRuns", JIS_TO_EUC, std::string("\x1B$B\x30\x21\0\x30\x21", 8), -2,
                  std::string("\xB0\xA1\0\x30\x21", 5)}),
    [](const ::testing::TestParamInfo<AmongCase> &info) { return std::string(info.param.name); });

TEST(JpAmongKinds, OtherKindsConvertNothing) {
  Outputs out;
  strcpy_d_string(out.bytes, "left over");
  EXPECT_EQ(jp_conv_among_jpencoding_with_len(out.bytes, "a", 1, SJS_TO_UNI, table_of(0)), 0);
  EXPECT_EQ(out.bytes->length, 0u);
  EXPECT_EQ(jp_conv_among_jpencoding(out.bytes, "a", JIS_TO_EUC, table_of(JIS_TO_EUC)), 0);
  EXPECT_EQ(jp_conv_among_jpencoding(out.bytes, "a\x88\x9F", SJS_TO_EUC, table_of(SJS_TO_EUC)), 1);
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "a\xB0\xA1");
}

TEST(JpAmongKinds, EscapeSequencesAndPrinting) {
  Outputs out;
  int64_t position = 1;
  set_at_d_string(out.bytes, 0, 'x');
  EXPECT_EQ(set_escape_sequence_d_string(out.bytes, &position, 3), 1);
  EXPECT_EQ(set_escape_sequence_d_string(out.bytes, &position, 1), 1);
  EXPECT_EQ(set_escape_sequence_d_string(out.bytes, &position, 2), 0);
  EXPECT_EQ(position, 7);
  EXPECT_EQ(std::string(out.bytes->buffer, 7), "x\x1B$B\x1B(B");
  EXPECT_EQ(bytes_written([](FILE *fp) { EXPECT_EQ(jp_printf_sej(fp, "a\xB0\xA1"), 0); }), "a\xB0\xA1");
}

}  // namespace
