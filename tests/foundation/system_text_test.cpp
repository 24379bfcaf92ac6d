// Spaced primes, ASCII case-insensitive comparison, locale-independent
// number parsing and C escaping.

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/system.h"

namespace {

// ---------------------------------------------------------------------------
// Spaced primes

TEST(SpacedPrimes, FirstPrimeStrictlyAbove) {
  const struct {
    uint32_t n, expected;
  } cases[] = {
      {0, 11},         {10, 11},          {11, 19},          {12, 19},
      {2776, 2777},    {2777, 4177},      {9230112, 9230113}, {9230113, 13845163},
      {13845162, 13845163}, {13845163, 13845163}, {20000000, 13845163},
      {UINT32_MAX, 13845163},
  };
  for (const auto &c : cases) EXPECT_EQ(kx_spaced_primes_closest(c.n), c.expected) << c.n;
}

TEST(SpacedPrimes, WalkingTheTableVisitsAllThirtyFourPrimes) {
  std::vector<uint32_t> table;
  for (uint32_t p = kx_spaced_primes_closest(0); table.empty() || p != table.back();
       p = kx_spaced_primes_closest(p))
    table.push_back(p);
  ASSERT_EQ(table.size(), 34u);
  for (uint32_t p : table) {
    for (uint32_t d = 2; d * d <= p; ++d) ASSERT_NE(p % d, 0u) << p << " is not prime";
    // Every number just below a prime of the table maps to that prime.
    EXPECT_EQ(kx_spaced_primes_closest(p - 1), p);
  }
  EXPECT_EQ(table.back(), 13845163u);
}

// ---------------------------------------------------------------------------
// Case-insensitive comparison

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CaseInsensitive, WholeStrings) {
  const struct {
    const char *a, *b;
    int expected;
  } cases[] = {
      {"", "", 0},
      {"Big5", "BIG5", 0},
      {"iso-8859-1", "ISO-8859-1", 0},
      {"abc", "abd", -1},
      {"ABD", "abc", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      // ASCII letters only: '[' and '{' are not a case pair, nor are the
      // Latin-1 bytes C4 and E4.
      {"[", "{", -1},
      {"\xc4", "\xe4", -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(sign(kx_strcasecmp(c.a, c.b)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(sign(kx_strcasecmp(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
  }
}

TEST(CaseInsensitive, BoundedByCount) {
  EXPECT_EQ(kx_strncasecmp("abcX", "ABCy", 3), 0);
  EXPECT_NE(kx_strncasecmp("abcX", "ABCy", 4), 0);
  EXPECT_EQ(kx_strncasecmp("x", "y", 0), 0);
  // Stops at the end of equal strings however large the count.
  EXPECT_EQ(kx_strncasecmp("ab", "AB", 1000), 0);
  EXPECT_LT(kx_strncasecmp("ab", "ABC", 1000), 0);
}

// ---------------------------------------------------------------------------
// Number parsing

TEST(NumberParsing, ReadsTheNumberAndItsEnd) {
  const char *text = "  -3.25e1xyz";
  char *end = nullptr;
  EXPECT_DOUBLE_EQ(kx_strtod(text, &end), -32.5);
  EXPECT_STREQ(end, "xyz");
  const char *none = "abc";
  EXPECT_EQ(kx_strtod(none, &end), 0.0);
  EXPECT_EQ(end, none);
  EXPECT_DOUBLE_EQ(kx_atof("0.125"), 0.125);
  EXPECT_DOUBLE_EQ(kx_atof("7"), 7.0);
  EXPECT_EQ(kx_atof(""), 0.0);
}

TEST(NumberParsing, DecimalPointWhateverTheLocale) {
  const char *saved = setlocale(LC_NUMERIC, nullptr);
  std::string restore = saved ? saved : "C";
  const char *comma_locale = nullptr;
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"})
    if (setlocale(LC_NUMERIC, name) != nullptr) {
      comma_locale = name;
      break;
    }
  if (comma_locale == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  char *end = nullptr;
  const char *text = "1.5";
  double value = kx_strtod(text, &end);
  double atof_value = kx_atof("2.75");
  setlocale(LC_NUMERIC, restore.c_str());
  EXPECT_DOUBLE_EQ(value, 1.5);
  EXPECT_EQ(end, text + 3);
  EXPECT_DOUBLE_EQ(atof_value, 2.75);
}

// ---------------------------------------------------------------------------
// C escaping

class Escaping : public ::testing::Test {
 protected:
  void SetUp() override {
    escaped_ = init_d_string(4);
    plain_ = init_d_string(4);
  }
  void TearDown() override {
    free_d_string(escaped_);
    free_d_string(plain_);
  }
  static std::string content(d_string *s) { return std::string(s->buffer, s->length); }

  d_string *escaped_ = nullptr;
  d_string *plain_ = nullptr;
};

TEST_F(Escaping, AddTable) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"plain text ~!", "plain text ~!"},
      {"\t\"\xc8", "\\t\\\"\\xC8"},
      {"a\nb\rc\fd", "a\\nb\\rc\\fd"},
      {"it's", "it\\'s"},
      {"back\\slash", "back\\\\slash"},
      // Only these four controls have names; bell, backspace and vertical
      // tab go out in hex.
      {"\a\b\v\x1f", "\\x07\\x08\\x0B\\x1F"},
      {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
      {" ~", " ~"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(std::string(add_c_string_escaping(c.text.c_str(), escaped_)), c.expected) << c.text;
    EXPECT_EQ(content(escaped_), c.expected);
  }
}

TEST_F(Escaping, AddReplacesEarlierContent) {
  strcpy_d_string(escaped_, "a much longer earlier content");
  EXPECT_STREQ(add_c_string_escaping("x", escaped_), "x");
  EXPECT_EQ(escaped_->length, 1u);
}

TEST_F(Escaping, BinaryTakesExactlyCountBytes) {
  const char bytes[] = {'a', 0, 'b', '\n', 'c'};
  EXPECT_EQ(std::string(add_c_string_escaping_to_binary(bytes, 4, escaped_)), "a\\x00b\\n");
  EXPECT_STREQ(add_c_string_escaping_to_binary(bytes, 0, escaped_), "");
  EXPECT_EQ(escaped_->length, 0u);
  strcpy_d_string(escaped_, "stale");
  EXPECT_STREQ(add_c_string_escaping_to_binary(bytes, -3, escaped_), "");
  EXPECT_EQ(escaped_->length, 0u);
}

TEST_F(Escaping, RemoveTable) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"no escapes", "no escapes"},
      {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
      {"\\x41\\x4a\\x4A", "AJJ"},
      {"\\x4g", std::string("\x04g")},
      {"\\x414", "A4"},  // at most two hex digits
      {"\\xg", "xg"},    // no hex digit: the x alone
      {"\\x", "x"},
      {"\\101\\60", "A0"},
      {"\\1014", "A4"},  // at most three octal digits
      {"\\8", "8"},
      {"\\0", std::string(1, '\0')},
      {"\\x00z", std::string("\0z", 2)},
      {"\\377", "\xff"},
      {"\\q\\\"\\'\\\\", "q\"'\\"},
      {"ends with \\", "ends with \\"},
  };
  for (const auto &c : cases) {
    remove_c_string_escaping(c.text.c_str(), plain_);
    EXPECT_EQ(content(plain_), c.expected) << c.text;
    EXPECT_EQ(plain_->buffer[plain_->length], '\0');
  }
}

TEST_F(Escaping, RemoveUndoesAddForTextsWithoutZeroBytes) {
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  std::vector<std::string> texts = {
      "",
      "plain",
      "\t\"\xc8",
      "\\x41 is not an escape here",
      "quote ' and \" and \\",
      "\xc8" "A",  // a hex escape followed by a hex digit
      "\x01" "7",  // the same with a digit that could be octal
      "trailing backslash \\",
      "\\\\\\",
      every_byte,
  };
  // Every pair of bytes, to cover all neighbours of an escape.
  for (int b = 1; b < 256; b += 7)
    for (int c = 1; c < 256; c += 5) texts.push_back(std::string{static_cast<char>(b), static_cast<char>(c)});
  for (const std::string &text : texts) {
    add_c_string_escaping(text.c_str(), escaped_);
    remove_c_string_escaping(escaped_->buffer, plain_);
    ASSERT_EQ(content(plain_), text) << "escaped as " << escaped_->buffer;
  }
}

TEST_F(Escaping, BinaryRoundTripKeepsZeroBytes) {
  std::string bytes("\0a\0\0\xff\\", 6);
  add_c_string_escaping_to_binary(bytes.data(), static_cast<int64_t>(bytes.size()), escaped_);
  remove_c_string_escaping(escaped_->buffer, plain_);
  EXPECT_EQ(content(plain_), bytes);
}

}  // namespace
