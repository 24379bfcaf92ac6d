#include <gtest/gtest.h>

#include "encodings/cjk/hex_digits.h"
#include "encodings/unicode/hex_fields.h"
#include "encodings/unicode/ucs2_stream.h"
#include "support/recording_hook.h"

namespace {

TEST(HexDigits, SingleDigitsInBothCases) {
  const std::pair<char, int> digits[] = {{'0', 0},  {'1', 1},  {'9', 9},  {'A', 10}, {'F', 15},
                                         {'a', 10}, {'f', 15}, {'c', 12}};
  for (const auto &[c, v] : digits) {
    EXPECT_EQ(char_to_int(c), v) << c;
    EXPECT_EQ(charex2_num(c), v) << c;
    EXPECT_EQ(ctoi(c), v) << c;
  }
  for (char c : {'g', 'G', 'x', ' ', '\0', '/'}) {
    EXPECT_EQ(char_to_int(c), 0) << c;
    EXPECT_EQ(charex2_num(c), -1) << c;
    EXPECT_EQ(ctoi(c), -1) << c;
  }
}

TEST(HexDigits, TwoDigitBytes) {
  EXPECT_EQ(Cal_hex("FF"), 255);
  EXPECT_EQ(Cal_hex("1f"), 31);
  EXPECT_EQ(Cal_hex("1F"), 31);
  EXPECT_EQ(Cal_hex("00"), 0);
  EXPECT_EQ(Cal_hex(""), 0);
}

TEST(HexDigits, FourDigitCodeFields) {
  RecordingHooks hooks;
  EXPECT_EQ(hexa3_to_decimal("00C0"), 0xC0u);
  EXPECT_EQ(hexa3_to_decimal("20ac"), 0x20ACu);
  EXPECT_EQ(hexa3_to_decimal("FFFF"), 0xFFFFu);
  EXPECT_EQ(hooks.count(), 0u);
  for (const char *bad : {"00C", "000C0", "0G00", "", " 041"}) {
    hooks.clear();
    EXPECT_EQ(hexa3_to_decimal(bad), 0u) << bad;
    EXPECT_TRUE(hooks.saw(std::string("Incorrect format in \"") + bad + "\".")) << bad;
  }
}

}  // namespace
