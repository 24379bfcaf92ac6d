// The tables of CJK language guessing: character-set files, frequency
// lists, the escape table and the binary file, on small crafted inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/cjk/cjk_langmap.h"
#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

// 0-terminated units over a string of bytes (one unit per byte) or units.
struct Text {
  std::vector<uint16_t> units;
  d_ustring text{1, nullptr, 0, 0};
  explicit Text(const std::string &bytes) {
    for (unsigned char b : bytes) units.push_back(b);
    close();
  }
  explicit Text(std::vector<uint16_t> u) : units(std::move(u)) { close(); }
  void close() {
    units.push_back(0);
    text = {1, units.data(), static_cast<uint32_t>(units.size() - 1), static_cast<uint32_t>(units.size())};
  }
};

class GuessTables : public ::testing::Test {
 protected:
  void SetUp() override { tables_ = init_cjk_langmaptab(); }
  void TearDown() override { rm_cjk_langmaptab(tables_); }
  void chartab(const std::string &text, int32_t language, int32_t value) {
    FILE *fp = stream_of(text);
    read_chartab(tables_, fp, language, value);
    fclose(fp);
  }
  cjk_langmaptab *tables_ = nullptr;
};

TEST_F(GuessTables, CharacterSetFiles) {
  testing::internal::CaptureStderr();
  chartab("# Big5\n0xA4A4\n0x41\t# a single byte\n0xa4a1\n", 0, 4);
  chartab("GB2312\n0x2421\n", 0, 5);     // entered at A4 A1
  chartab("JIS0208\n0x2421\n", 1, 2);    // value 1 at A4 A1
  chartab("0x2422\n", 1, 2);             // without the header: value 2, own place
  chartab("0xA4A1\n0xB0A1\n\n", 2, 9);   // Korean, and a blank line
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad format table\n");
  EXPECT_EQ(tables_->chinese[0xA4][0xA4], 4);
  EXPECT_EQ(tables_->chinese[0][0x41], 4);
  EXPECT_EQ(tables_->chinese[0xA4][0xA1], 18);  // Big5 and GB both: entered twice
  EXPECT_EQ(tables_->japanese[0xA4][0xA1], 1);
  EXPECT_EQ(tables_->japanese[0x24][0x22], 2);
  EXPECT_EQ(tables_->korean[0xA4][0xA1], 9);
  EXPECT_EQ(tables_->membership[0xA4][0xA4], 0);
  EXPECT_EQ(tables_->membership[0xA4][0xA1], 6);  // all three languages
  EXPECT_EQ(tables_->membership[0xB0][0xA1], 2);
  EXPECT_EQ(tables_->membership[0x24][0x22], 1);
  EXPECT_EQ(tables_->membership[0x41][0x41], 7);
}

TEST_F(GuessTables, FrequencyLists) {
  ScratchFile b5("freq.B5"), ksc("freq.KSC"), ksx("freq.KSX");
  b5.write("\xA4\xA4\xB0\xA1");
  ksc.write("# frequent\n176 161 \n300 161 \n161 999999999 \n0 0 \n177 161 \n");
  ksx.write("176 162 \n");
  read_freqchar(tables_, 0, b5.path(), "/nonexistent/freq.GB");
  read_freqchar(tables_, 1, nullptr, nullptr);
  testing::internal::CaptureStderr();
  read_freqchar(tables_, 2, ksc.path(), ksx.path());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(tables_->frequency[0xA4][0xA4], 0);
  EXPECT_EQ(tables_->frequency[0xB0][0xA1], 7);  // Chinese and Korean both
  EXPECT_EQ(tables_->frequency[0xB1][0xA1], 7);  // after the 0 line: not read
  EXPECT_EQ(tables_->frequency[0xB0][0xA2], 2);
  EXPECT_EQ(tables_->frequency[0x83][0x40], 1);
  EXPECT_EQ(tables_->frequency[0x83][0x56], 7);
  EXPECT_EQ(tables_->frequency[0xA5][0xF6], 1);
}

TEST_F(GuessTables, EscapeTableAndScan) {
  ScratchFile file("cjkencdct.tab");
  file.write("1 $B\n2 $)C\n0 $)A\nx\n");
  std::string dir(file.path());
  dir.resize(dir.rfind('/') + 1);
  hash_string *hash = init_hash_string(8, 0);
  testing::internal::CaptureStderr();
  read_hash_escstr(hash, dir.c_str());
  // Each character where a line should start prints the message: "x" and
  // its line feed.
  const std::string bad = "Bad format, " + dir + "cjkencdct.tab\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), bad + bad);
  static_hash_string *escapes = hash_string_to_static_hash_string(hash);
  free_hash_string(hash);
  const struct {
    std::string text;
    int32_t code;
  } cases[] = {{"a\x1B$B\x24\x22", CJK_ENC_ESC_JAPANESE}, {"\x1B$)C\x0E", CJK_ENC_KSC},
               {"x\x1B(Bab\x1B$)A", CJK_ENC_ESC_CHINESE}, {"\x1B(B", CJK_ENC_NOTHING_FOUND},
               {"\x1B$", CJK_ENC_NOTHING_FOUND},        {"", CJK_ENC_NOTHING_FOUND}};
  for (const auto &c : cases) {
    Text t(c.text);
    EXPECT_EQ(find_escape_sequence(&t.text, escapes), c.code) << c.text;
    int32_t code = -1;
    if (c.code != CJK_ENC_NOTHING_FOUND) {
      EXPECT_EQ(get_lang(&code, &t.text, tables_, escapes, 0), CJK_LANG_UNDECIDED);
      EXPECT_EQ(code, c.code);
    }
  }
  rm_static_hash_string(escapes, 0);
}

TEST_F(GuessTables, ByteStatisticsOnCraftedTables) {
  chartab("0xB0A1\n", 2, 9);
  ScratchFile ksc("freq.KSC");
  ksc.write("176 161 \n");
  read_freqchar(tables_, 2, ksc.path(), nullptr);
  // k dominates with a frequent Korean pair: Korean, KSC.
  Text korean("\xB0\xA1 \xB0\xA1");
  int32_t code = CJK_ENC_NOTHING_FOUND;
  EXPECT_EQ(find_lang_with_charmap(&code, &korean.text, tables_, 0), CJK_LANG_KOREAN);
  EXPECT_EQ(code, CJK_ENC_KSC);
  // Units above 0xFF (without a byte-order mark) are single characters.
  Text wide(std::vector<uint16_t>{0x4E00, 0xB0, 0xA1, 0x3042});
  code = CJK_ENC_NOTHING_FOUND;
  EXPECT_EQ(find_lang_with_charmap(&code, &wide.text, tables_, 0), CJK_LANG_KOREAN);
  // A lead byte last in the text pairs with the closing 0.
  Text last("a\xB0");
  code = CJK_ENC_NOTHING_FOUND;
  EXPECT_EQ(find_lang_with_charmap(&code, &last.text, tables_, 0), CJK_LANG_UNDECIDED);
  EXPECT_EQ(code, CJK_ENC_NO_PAIR_KNOWN);
  // The statistics of debug 1.
  testing::internal::CaptureStdout();
  code = CJK_ENC_NOTHING_FOUND;
  find_lang_with_charmap(&code, &korean.text, tables_, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nTOTAL CHARACTERS --- 5\n2-byte character pairs 2\n   consisting of 4 1-byte characters\n"
            "   space letters 0\n\n1-byte characters      5\n   space letters 1\n\n"
            "c0 j0 k2 cj0 ck0 jk0 cjk0\nfc0 fj0 fk2\ncgb0 cbig0 jeuc0 jsjs0 kksc2 kksx0\nhiragana0\n");
}

TEST(GuessUnicode, RangesAndShares) {
  const struct {
    const char *what;
    std::vector<uint16_t> units;
    int32_t lang, code;
  } cases[] = {
      {"kana", {0xFEFF, 0x3042, 0x3044, 0x4E00}, CJK_LANG_JAPANESE, CJK_ENC_UCS2_JAPANESE},
      {"half-width kana", {0xFEFF, 0xFF71, 0xFF72}, CJK_LANG_JAPANESE, CJK_ENC_UCS2_JAPANESE},
      {"hangul", {0xFEFF, 0xAC00, 0xB098}, CJK_LANG_KOREAN, CJK_ENC_UCS2_KOREAN},
      {"frequent Chinese", {0xFEFF, 0x7684, 0x662F}, CJK_LANG_CHINESE, CJK_ENC_UCS2_CHINESE},
      // D601 to D6FF count only as wide characters.
      {"hangul gap", {0xFEFF, 0xD650, 0xD650}, CJK_LANG_UNDECIDED, CJK_ENC_UCS2_UNDECIDED},
      {"kana below ten per cent",
       {0xFEFF, 0x3042, 0x4E01, 0x4E01, 0x4E01, 0x4E01, 0x4E01, 0x4E01, 0x4E01, 0x4E01, 0x4E01, 0x4E01},
       CJK_LANG_UNDECIDED, CJK_ENC_UCS2_UNDECIDED},
      {"only the mark", {0xFEFF}, CJK_LANG_UNDECIDED, CJK_ENC_UCS2_UNDECIDED},
  };
  for (const auto &c : cases) {
    Text t(c.units);
    int32_t code = -1;
    EXPECT_EQ(get_lang(&code, &t.text, nullptr, nullptr, 0), c.lang) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
  EXPECT_EQ(check_freq_c_uni(0x7684), 1);
  EXPECT_EQ(check_freq_c_uni(0x7685), 0);
  int32_t code = -1;
  EXPECT_EQ(find_lang_of_unicode(&code, nullptr), CJK_LANG_UNDECIDED);
}

TEST_F(GuessTables, BinaryFileRoundTripAndDamage) {
  chartab("0xB0A1\n", 2, 9);
  const std::string stored = bytes_written([&](FILE *fp) { write_cjk_langmap_tab(fp, tables_); });
  ASSERT_EQ(stored.size(), 8u + 5 * 256 * 256 * 4);
  FILE *fp = stream_of(stored);
  cjk_langmaptab *back = read_cjk_langmap_tab(fp);
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->korean[0xB0][0xA1], 9);
  EXPECT_EQ(back->membership[0xB0][0xA1], 2);
  rm_cjk_langmaptab(back);
  auto patched = [&](size_t at, uint32_t v) { return stored.substr(0, at) + le32(v) + stored.substr(at + 4); };
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } damaged[] = {{"type", patched(0, 1), "Incorrect file type"},
                 {"version", patched(4, 2), "Unknown version"},
                 {"cut", stored.substr(0, 100000), KX_BAD_CJK_LANGMAP},
                 {"membership value", patched(8, 9), KX_BAD_CJK_LANGMAP},
                 {"code value", patched(8 + 4 * 256 * 4, 3), KX_BAD_CJK_LANGMAP}};
  for (const auto &d : damaged) {
    RecordingHooks hooks;
    FILE *f = stream_of(d.bytes);
    EXPECT_EQ(read_cjk_langmap_tab(f), nullptr) << d.what;
    fclose(f);
    EXPECT_TRUE(hooks.saw(d.message)) << d.what;
  }
}

TEST(GuessLoading, MissingFilesAreReportedAndSkipped) {
  testing::internal::CaptureStderr();
  cjk_langmaptab *tables = load_cjk_langmaptab("/nonexistent");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(tables, nullptr);
  EXPECT_NE(err.find("Unable to open /nonexistent/big5enc.tab.\n"), std::string::npos);
  EXPECT_NE(err.find("Unable to open /nonexistent/freq.KSX.\n"), std::string::npos);
  EXPECT_EQ(tables->frequency[0x83][0x40], 1);  // the built-in Japanese list
  rm_cjk_langmaptab(tables);
}

}  // namespace
