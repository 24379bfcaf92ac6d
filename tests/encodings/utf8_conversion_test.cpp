#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

using Units = std::vector<uint16_t>;
using Cells = std::vector<int32_t>;

// Owns the outputs and maps a conversion writes into.
class Conversions : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = init_d_string(4);
    units_ = init_d_ustring(4);
    map_ = init_dl_tab(0);
  }
  void TearDown() override {
    free_d_string(bytes_);
    free_d_ustring(units_);
    free_dl_tab(map_);
  }

  Units to_ucs2(const std::string &utf8) {
    utf8_to_ucs2_d_ustring(units_, utf8.c_str());
    return units();
  }
  std::string to_utf8(const Units &u) {
    Units z = u;
    z.push_back(0);
    ucs2_to_utf8_d_string(bytes_, z.data());
    return bytes();
  }
  std::string to_latin1(const std::string &utf8) {
    utf8_to_iso_8859_1_d_string(bytes_, utf8.c_str());
    return bytes();
  }
  std::string latin1_to_utf8(const std::string &latin1) {
    iso_8859_1_to_utf8_d_string(bytes_, latin1.c_str());
    return bytes();
  }
  Units units() const { return Units(units_->units, units_->units + units_->length); }
  std::string bytes() const { return std::string(bytes_->buffer, bytes_->length); }
  Cells cells(size_t n) const { return Cells(map_->cells, map_->cells + n); }
  // A map whose cells all hold a marker, to see which cells are written.
  void mark_map(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(map_, i, -7);
  }

  d_string *bytes_ = nullptr;
  d_ustring *units_ = nullptr;
  dl_tab *map_ = nullptr;
};

TEST_F(Conversions, Utf8ToUcs2) {
  const std::pair<std::string, Units> cases[] = {
      {"", {}},
      {"caf\xE9", {0x63, 0x61, 0x66, 0xE9}},        // a stray Latin-1 byte reads as itself
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xC0\x80", {0x0000}},                         // overlong forms are decoded
      {"\xED\xA0\x80", {0xD800}},                     // an encoded surrogate gives the unit
      {"\xC3\x41", {0xC3, 0x41}},
      {"\xE2\x82", {0xE2, 0x82}},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},         // beyond the BMP: a surrogate pair
      {"\xF0\xA0\x80\x80", {0xD840, 0xDC00}},         // CJK Extension B
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"\xF0\x9F\x98", {0xF0, 0x9F, 0x98}},           // cut four-byte sequence
      {"\xF0\x80\x80\x80", {0xF0, 0x80, 0x80, 0x80}}, // overlong four-byte form
      {"\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}}, // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", {0xF8, 0x88, 0x80, 0x80, 0x80}},
  };
  for (const auto &[in, want] : cases) EXPECT_EQ(to_ucs2(in), want) << testing::PrintToString(in);
  EXPECT_EQ(units_->units[units_->length], 0);
}

TEST_F(Conversions, Ucs2ToUtf8) {
  const std::pair<Units, std::string> cases[] = {
      {{}, ""},
      {{0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
      {{0x0800}, "\xE0\xA0\x80"},
      {{0xFFFF}, "\xEF\xBF\xBF"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xD83D}, "\xED\xA0\xBD"},                     // lone surrogates stay three bytes
      {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"}, // wrong order is no pair
      {{0xD83D, 0x41}, "\xED\xA0\xBD" "A"},
  };
  for (const auto &[in, want] : cases) EXPECT_EQ(to_utf8(in), want);
}

// Every valid UTF-8 text comes back byte for byte through UCS-2.
TEST_F(Conversions, ValidUtf8SurvivesTheRoundTrip) {
  const std::string fixed[] = {
      "plain ASCII",
      "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xD0\x9C\xD0\xB8\xD1\x80",
      "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D \xF0\xA0\x80\x8B\xF0\xAA\x9A\xB2",
      "\xEF\xBF\xBD\xEF\xBB\xBF\xF4\x8F\xBF\xBF"};
  for (const auto &text : fixed) {
    to_ucs2(text);
    Units u = units();
    EXPECT_EQ(to_utf8(u), text);
  }
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> any(1, 0x10FFFF);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 50; ++i) {
      uint32_t c = any(rng);
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      char buf[4];
      text.append(buf, static_cast<size_t>(uni2utf8(buf, c)));
    }
    ASSERT_EQ(to_utf8(to_ucs2(text)), text) << round;
  }
}

// Any UCS-2 text without a 0 unit survives UCS-2 -> UTF-8 -> UCS-2.
TEST_F(Conversions, Ucs2SurvivesTheRoundTrip) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<uint32_t> unit(1, 0xFFFF);
  for (int round = 0; round < 200; ++round) {
    Units u(40);
    for (auto &x : u) x = static_cast<uint16_t>(unit(rng));
    ASSERT_EQ(to_ucs2(to_utf8(u)), u) << round;
  }
}

TEST_F(Conversions, Latin1SurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(to_latin1(latin1_to_utf8(all)), all);
  EXPECT_EQ(latin1_to_utf8("\xE9"), "\xC3\xA9");
}

TEST_F(Conversions, Utf8ToLatin1) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\xC3\xA9", "\xE9"},
      {"\xC4\x80", "  "},                      // U+0100: one blank per byte
      {"\xE2\x82\xAC", "   "},
      {"\xF0\x9F\x98\x80", "    "},
      {"\xE0\x83\xA9", "\xE9"},                // overlong form of a Latin-1 letter
      // A malformed sequence gives one blank and the next character is kept.
      {"\xC3\x41", " A"},
      {"\xC3\xC3\xA9", " \xE9"},
      {"\xE2\x82\x41", " A"},
      {"\xE2\x82", " "},
      {"\xE2", " "},
      {"\x80" "a", " a"},
      {"\xFF" "b", " b"},
      {"x\xF0\x9F\x98y", "x y"},
  };
  for (const auto &[in, want] : cases) EXPECT_EQ(to_latin1(in), want) << testing::PrintToString(in);
}

TEST_F(Conversions, Latin1StepFunction) {
  struct Step {
    const char *text;
    unsigned char byte;
    int32_t length;
  };
  const Step steps[] = {{"A", 'A', 1},          {"\xC3\xA9", 0xE9, 2}, {"\xC4\x80", ' ', 0},
                        {"\xC3\x41", ' ', 0},   {"\xC3", ' ', 0},      {"\xE2\x82\xAC", ' ', 0},
                        {"\x80", ' ', 0},       {"\xE0\x83\xA9", 0xE9, 3}};
  for (const auto &s : steps) {
    int32_t length = -1;
    EXPECT_EQ(utf8_iso_8859_1(&length, s.text), s.byte) << s.text;
    EXPECT_EQ(length, s.length) << s.text;
  }
}

TEST_F(Conversions, Ucs2StepFunctions) {
  struct Step {
    const char *text;
    uint32_t value;
    int32_t length;
  };
  const Step steps[] = {{"A", 0x41, 1},
                        {"\xC3\xA9", 0xE9, 2},
                        {"\xE2\x82\xAC", 0x20AC, 3},
                        {"\xC3\x41", 0xC3, 1},
                        {"\xE2\x82", 0xE2, 1},
                        {"\xF0\x9F\x98\x80", 0x1F600, 4},  // one step beyond the BMP
                        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                        {"\xF0\x9F\x98", 0xF0, 1},         // cut: a stray byte
                        {"\xF0\x80\x80\x80", 0xF0, 1},     // overlong four-byte form
                        {"\xF4\x90\x80\x80", 0xF4, 1},     // beyond U+10FFFF
                        {"\xED\xA0\xBD", 0xD83D, 3},       // an encoded surrogate
                        {"\xBF", 0xBF, 1},
                        {"", 0, 1}};
  for (const auto &s : steps) {
    int32_t length = -1;
    EXPECT_EQ(utf8_uni(&length, s.text), s.value) << testing::PrintToString(s.text);
    EXPECT_EQ(length, s.length) << testing::PrintToString(s.text);
  }
  const std::pair<uint32_t, int32_t> lengths[] = {
      {0x7F, 1},   {0x80, 2},    {0x7FF, 2},    {0x800, 3},    {0xFFFF, 3},
      {0xD83D, 4}, {0xDE00, 0},  {0x1F600, 4},  {0x10FFFF, 4}, {0x110041, 1},  // low 16 bits
  };
  for (const auto &[value, length] : lengths) EXPECT_EQ(uni_utf8_len(value), length) << value;
  const std::pair<uint32_t, std::string> encoded[] = {
      {0x41, "A"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD83D, "\xED\xA0\xBD"},  // a unit on its own, as a lone surrogate is written
      {0x120041, "A"},
  };
  for (const auto &[value, bytes] : encoded) {
    char buf[4];
    EXPECT_EQ(std::string(buf, static_cast<size_t>(uni2utf8(buf, value))), bytes) << value;
  }
  char buf[4];
  EXPECT_EQ(iso88591toutf8(buf, 0xE9), 2);
  EXPECT_EQ(std::string(buf, 2), "\xC3\xA9");
  uint16_t pair[2] = {0, 0};
  EXPECT_EQ(uni2ucs2(pair, 0x1F600), 2);
  EXPECT_EQ(Units(pair, pair + 2), (Units{0xD83D, 0xDE00}));
  EXPECT_EQ(uni2ucs2(pair, 0xE9), 1);
  EXPECT_EQ(pair[0], 0xE9);
}

// Text walked one character at a time gives what the string conversions give:
// the same units, byte offsets that match their position maps, and lengths
// that add up to the bytes they write.
TEST_F(Conversions, StepsAgreeWithTheConversions) {
  const std::string texts[] = {
      "a\xF0\x9F\x98\x80" "b",
      "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\xA0\x80\x8B\xE6\x97\xA5 \xF4\x8F\xBF\xBFz",
      "x\xF0\x9F\x98" "y",                       // cut four-byte sequence
      "\xF0\x80\x80\x80\xF4\x90\x80\x80",         // overlong and out of range
      "\xC3\x41\xE2\x82 \xBF\xF0\x9F\x98\x80",    // stray bytes before a pair
  };
  for (const auto &text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // Step by step: units, the byte where each unit's character starts, and
    // the unit each input byte belongs to.
    Units units;
    Cells unit_starts, byte_units;
    std::string reencoded;
    for (size_t i = 0; i < text.size();) {
      int32_t length;
      const uint32_t value = utf8_uni(&length, text.c_str() + i);
      uint16_t u[2];
      const int32_t n = uni2ucs2(u, value);
      for (int32_t j = 0; j < length; ++j) byte_units.push_back(static_cast<int32_t>(units.size()));
      for (int32_t j = 0; j < n; ++j) {
        units.push_back(u[j]);
        unit_starts.push_back(static_cast<int32_t>(i));
      }
      char buf[4];
      reencoded.append(buf, static_cast<size_t>(uni2utf8(buf, value)));
      i += static_cast<size_t>(length);
    }
    unit_starts.push_back(static_cast<int32_t>(text.size()));
    byte_units.push_back(static_cast<int32_t>(units.size()));

    utf8_to_ucs2_map_d_ustring(units_, map_, text.c_str());
    EXPECT_EQ(this->units(), units);
    EXPECT_EQ(cells(units.size() + 1), unit_starts);
    utf8_to_ucs2_revmap_d_ustring(units_, map_, text.c_str());
    EXPECT_EQ(cells(text.size() + 1), byte_units);

    // Back to UTF-8: the steps re-encode to the conversion's bytes, and the
    // lengths summed over the units before each unit give the first output
    // byte that the conversion's map assigns to it.
    Units z = units;
    z.push_back(0);
    ucs2_to_utf8_map_d_string(map_, bytes_, z.data());
    const std::string written = bytes();
    EXPECT_EQ(reencoded, written);
    int32_t sum = 0;
    for (size_t k = 0; k < units.size(); ++k) {
      if (uni_utf8_len(units[k]) > 0) {
        ASSERT_LT(static_cast<size_t>(sum), written.size()) << k;
        EXPECT_EQ(map_->cells[sum], static_cast<int32_t>(k)) << k;
      }
      sum += uni_utf8_len(units[k]);
    }
    EXPECT_EQ(static_cast<size_t>(sum), written.size());
  }
}

// On valid UTF-8 the offsets counted from the lengths are offsets into the
// text itself: at each character's first unit the sum equals the unit-to-byte
// map, and the whole sum is the text's length.
TEST_F(Conversions, SummedLengthsAreTheUnitToByteMap) {
  const std::string text = "a\xF0\x9F\x98\x80" "b\xC3\xA9\xF0\xA0\x80\x8B\xE2\x82\xAC";
  utf8_to_ucs2_map_d_ustring(units_, map_, text.c_str());
  const Units u = units();
  ASSERT_EQ(u, (Units{0x61, 0xD83D, 0xDE00, 0x62, 0xE9, 0xD840, 0xDC0B, 0x20AC}));
  Cells sums;
  int32_t sum = 0;
  for (uint16_t unit : u) {
    sums.push_back(sum);
    sum += uni_utf8_len(unit);
  }
  EXPECT_EQ(sum, static_cast<int32_t>(text.size()));
  // Units 2 and 6 are trails: the map gives them their pair's start.
  EXPECT_EQ(sums, (Cells{0, 1, 5, 5, 6, 8, 12, 12}));
  EXPECT_EQ(cells(u.size()), (Cells{0, 1, 1, 5, 6, 8, 8, 12}));
}

TEST_F(Conversions, EmptyInputWritesOnlyTheClosingCell) {
  mark_map(3);
  utf8_to_ucs2_map_d_ustring(units_, map_, "");
  EXPECT_EQ(cells(3), (Cells{0, -7, -7}));
  mark_map(3);
  utf8_to_ucs2_revmap_d_ustring(units_, map_, "");
  EXPECT_EQ(cells(3), (Cells{0, -7, -7}));
  mark_map(3);
  utf8_to_iso_8859_1_map_d_string(bytes_, map_, "");
  EXPECT_EQ(cells(3), (Cells{0, -7, -7}));
  mark_map(3);
  const uint16_t none[] = {0};
  ucs2_to_utf8_map_d_string(map_, bytes_, none);
  EXPECT_EQ(cells(3), (Cells{-7, -7, -7}));
  iso_8859_1_to_utf8_map_d_string(bytes_, map_, "");
  EXPECT_EQ(cells(3), (Cells{-7, -7, -7}));
  EXPECT_EQ(bytes_->length, 0u);
}

TEST_F(Conversions, PositionMaps) {
  mark_map(8);
  utf8_to_ucs2_map_d_ustring(units_, map_, "a\xC3\xA9");
  EXPECT_EQ(cells(4), (Cells{0, 1, 3, -7}));
  mark_map(8);
  utf8_to_ucs2_revmap_d_ustring(units_, map_, "a\xC3\xA9");
  EXPECT_EQ(cells(5), (Cells{0, 1, 1, 2, -7}));
  mark_map(8);
  utf8_to_iso_8859_1_map_d_string(bytes_, map_, "a\xC3\xA9");
  EXPECT_EQ(bytes(), "a\xE9");
  EXPECT_EQ(cells(4), (Cells{0, 1, 3, -7}));
  mark_map(8);
  const uint16_t ae[] = {0x61, 0xE9, 0};
  ucs2_to_utf8_map_d_string(map_, bytes_, ae);
  EXPECT_EQ(cells(4), (Cells{0, 1, 1, -7}));
  mark_map(8);
  iso_8859_1_to_utf8_map_d_string(bytes_, map_, "a\xE9");
  EXPECT_EQ(cells(4), (Cells{0, 1, 1, -7}));
}

TEST_F(Conversions, PositionMapsOfSurrogatePairs) {
  const char *text = "a\xF0\x9F\x98\x80" "b";
  mark_map(8);
  utf8_to_ucs2_map_d_ustring(units_, map_, text);
  EXPECT_EQ(units(), (Units{0x61, 0xD83D, 0xDE00, 0x62}));
  EXPECT_EQ(cells(6), (Cells{0, 1, 1, 5, 6, -7}));
  mark_map(8);
  utf8_to_ucs2_revmap_d_ustring(units_, map_, text);
  EXPECT_EQ(cells(8), (Cells{0, 1, 1, 1, 1, 3, 4, -7}));
  mark_map(8);
  const uint16_t pair[] = {0x61, 0xD83D, 0xDE00, 0x62, 0};
  ucs2_to_utf8_map_d_string(map_, bytes_, pair);
  EXPECT_EQ(bytes(), text);
  EXPECT_EQ(cells(7), (Cells{0, 1, 1, 1, 1, 3, -7}));
}

TEST_F(Conversions, CountedFormsStayInsideTheCount) {
  // The input is exactly `count` bytes long: nothing after it may be read.
  auto exact = [](const std::string &bytes) {
    std::unique_ptr<char[]> p(new char[bytes.size()]);
    memcpy(p.get(), bytes.data(), bytes.size());
    return p;
  };
  auto two = exact("\xC3\xA9");
  mark_map(4);
  utf8_to_ucs2_map_d_ustring_with_len(units_, map_, two.get(), 1);
  EXPECT_EQ(units(), (Units{0xC3}));
  EXPECT_EQ(cells(3), (Cells{0, 1, -7}));
  auto cut = exact("a\xE2");
  utf8_to_ucs2_map_d_ustring_with_len(units_, map_, cut.get(), 2);
  EXPECT_EQ(units(), (Units{0x61, 0xE2}));
  EXPECT_EQ(map_->cells[2], 2);
  mark_map(4);
  utf8_to_iso_8859_1_map_d_string_with_len(bytes_, map_, cut.get(), 2);
  EXPECT_EQ(bytes(), "a ");
  EXPECT_EQ(cells(3), (Cells{0, 1, 2}));
  auto emoji = exact("\xF0\x9F\x98\x80");
  utf8_to_ucs2_map_d_ustring_with_len(units_, nullptr, emoji.get(), 3);
  EXPECT_EQ(units(), (Units{0xF0, 0x9F, 0x98}));
  utf8_to_ucs2_map_d_ustring_with_len(units_, nullptr, emoji.get(), 4);
  EXPECT_EQ(units(), (Units{0xD83D, 0xDE00}));
  auto latin = exact("a\xE9");
  iso_8859_1_to_utf8_map_d_string_with_len(bytes_, nullptr, latin.get(), 2);
  EXPECT_EQ(bytes(), "a\xC3\xA9");
}

TEST_F(Conversions, CountedFormsTakeZeroBytesAsCharacters) {
  const char text[] = {'a', 0, 'b'};
  utf8_to_ucs2_map_d_ustring_with_len(units_, nullptr, text, 3);
  EXPECT_EQ(units(), (Units{0x61, 0, 0x62}));
  utf8_to_iso_8859_1_map_d_string_with_len(bytes_, nullptr, text, 3);
  EXPECT_EQ(bytes(), std::string("a\0b", 3));
  const uint16_t u[] = {0x61, 0, 0x62};
  ucs2_to_utf8_d_string_with_len(bytes_, u, 3);
  EXPECT_EQ(bytes(), std::string("a\0b", 3));
  EXPECT_EQ(bytes_->buffer[3], 0);
  // A count of 0 means up to the terminator.
  utf8_to_ucs2_map_d_ustring_with_len(units_, nullptr, "xy", 0);
  EXPECT_EQ(units(), (Units{0x78, 0x79}));
}

TEST_F(Conversions, CallerBuffers) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82";
  std::vector<uint16_t> u(text.size() + 1, 0xAAAA);
  utf8_to_ucs2_string(u.data(), text.c_str());
  EXPECT_EQ(Units(u.begin(), u.begin() + 6), (Units{0x61, 0xE9, 0xD83D, 0xDE00, 0xE2, 0x82}));
  EXPECT_EQ(u[6], 0);
  std::vector<char> back(3 * 6 + 1, 'Z');
  ucs2_to_utf8_string(back.data(), u.data());
  // The cut sequence at the end came in as two Latin-1 characters.
  EXPECT_EQ(std::string(back.data()), "a\xC3\xA9\xF0\x9F\x98\x80\xC3\xA2\xC2\x82");
  std::vector<char> latin(text.size() + 1, 'Z');
  utf8_to_iso_8859_1_string(latin.data(), text.c_str());
  EXPECT_EQ(std::string(latin.data()), "a\xE9     ");
  std::vector<char> utf8(2 * 2 + 1, 'Z');
  iso_8859_1_to_utf8_string(utf8.data(), "\xE9" "a");
  EXPECT_EQ(std::string(utf8.data()), "\xC3\xA9" "a");
}

// Latin-1 output never outgrows its input, whatever the bytes.
TEST_F(Conversions, Latin1OutputIsBoundedByTheInput) {
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 300; ++round) {
    std::string text(static_cast<size_t>(round % 37), 'x');
    for (auto &c : text) c = static_cast<char>(byte(rng));
    std::vector<char> out(text.size() + 1, 'Z');
    utf8_to_iso_8859_1_string(out.data(), text.c_str());
    ASSERT_LE(strlen(out.data()), text.size());
  }
}

TEST_F(Conversions, MapFormsOfUcs2NeedTheirMap) {
  RecordingHooks hooks;
  const uint16_t u[] = {0x41, 0};
  ucs2_to_utf8_map_d_string(nullptr, bytes_, u);
  EXPECT_TRUE(hooks.saw("Condition failed: map != NULL"));
}

}  // namespace
