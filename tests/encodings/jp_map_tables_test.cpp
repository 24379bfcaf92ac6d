// Japanese map tables: the mapping texts, the kinds, the binary form and
// damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/cjk/jp_maptb.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

std::string le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

TEST(JpFieldConversions, HexAndJisFields) {
  EXPECT_EQ(Cal_hex_general(4, "0x21"), 0x21);
  EXPECT_EQ(Cal_hex_general(6, "0x2121"), 0x2121);
  EXPECT_EQ(Cal_hex_general(6, "0x81ac"), 0x81AC);  // either case
  EXPECT_EQ(Cal_hex_general(5, "0x212"), 0);
  EXPECT_EQ(Cal_jis_euc(4, "0x21"), 0);
  EXPECT_EQ(Cal_jis_euc(6, "0x2121"), 0xA1A1);
}

TEST(JpByteClasses, SingleBytesAndHalfWidthKatakana) {
  EXPECT_TRUE(One_byte_char(0x7F));  // DEL is a character, not a lead byte
  EXPECT_FALSE(One_byte_char(0x80));
  EXPECT_FALSE(HalfWidthKatakana(0xA0));
  EXPECT_TRUE(HalfWidthKatakana(0xA1));
  EXPECT_TRUE(HalfWidthKatakana(0xDF));
  EXPECT_FALSE(HalfWidthKatakana(0xE0));
}

class JpMapTables : public ::testing::Test {
 protected:
  void TearDown() override {
    for (jp_maptb *tb : tables_) rm_jp_maptb(tb);
  }
  jp_maptb *keep(jp_maptb *tb) {
    if (tb != nullptr) tables_.push_back(tb);
    return tb;
  }
  jp_maptb *from_text(int32_t kind, const std::string &text, const std::string &second = "") {
    FILE *a = stream_of(text);
    FILE *b = kind == SJS_TO_UNI ? stream_of(second) : nullptr;
    jp_maptb *tb = keep(read_jp_maptb(kind, a, b));
    fclose(a);
    if (b) fclose(b);
    return tb;
  }
  std::vector<jp_maptb *> tables_;
};

// The three-column line 亜: Shift-JIS 889F, JIS 3021, U+4E9C, in each kind.
TEST_F(JpMapTables, EachKindTakesItsKeyAndValue) {
  const std::string line = "0x889F\t0x3021\t0x4E9C\t# CJK\n";
  const struct {
    int32_t kind;
    uint32_t key;
    uint16_t value;
  } cases[] = {{SJS_TO_EUC, 0x889F, 0xB0A1}, {SJS_TO_JIS, 0x889F, 0x3021},
               {EUC_TO_SJS, 0xB0A1, 0x889F}, {EUC_TO_JIS, 0xB0A1, 0x3021},
               {EUC_TO_UNI, 0xB0A1, 0x4E9C}, {JIS_TO_EUC, 0x3021, 0xB0A1},
               {JIS_TO_SJS, 0x3021, 0x889F}, {JIS_TO_UNI, 0x3021, 0x4E9C},
               {UNI_TO_EUC, 0x4E9C, 0xB0A1}, {UNI_TO_JIS, 0x4E9C, 0x3021}};
  for (const auto &c : cases) {
    jp_maptb *tb = from_text(c.kind, line);
    ASSERT_NE(tb, nullptr) << c.kind;
    EXPECT_EQ(jp_map_cell(tb->table, c.key), c.value) << "kind " << c.kind;
    EXPECT_EQ(tb->cp932_table, nullptr);
  }
  jp_maptb *sjs = from_text(SJS_TO_UNI, "0x889F\t0x4E9C\n0xA1\t0xFF61\n", "0x8740\t0x2460\n");
  ASSERT_NE(sjs, nullptr);
  EXPECT_EQ(jp_map_cell(sjs->table, 0x889F), 0x4E9C);
  EXPECT_EQ(sjs->table[0][0xA1], 0xFF61);  // a two-digit code fills row 0
  EXPECT_EQ(jp_map_cell(sjs->cp932_table, 0x8740), 0x2460);
  jp_maptb *back = from_text(UNI_TO_SJS, "0x889F\t0x4E9C\n");
  EXPECT_EQ(jp_map_cell(back->table, 0x4E9C), 0x889F);
}

TEST_F(JpMapTables, LineFormat) {
  jp_maptb *tb = from_text(JIS_TO_UNI,
                           "# comment\n"
                           "0x8140\t0x2121\t0x3000\t# first\n"
                           "# a comment in the middle\n"
                           "0x8141\t\t0x2122\t\t0x3001\n"   // two tabs are one separator
                           "\n"                             // an empty line
                           "0x8142\t0x2123\t0x3002\r\n"     // a carriage return ends a field
                           "0x8143\t0x2124\t0x30fb\n"       // lower-case digits
                           "0x8144\t0x2125\t0x3003");       // no line feed at the end
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(jp_map_cell(tb->table, 0x2121), 0x3000);
  EXPECT_EQ(jp_map_cell(tb->table, 0x2122), 0x3001);
  EXPECT_EQ(jp_map_cell(tb->table, 0x2123), 0x3002);
  EXPECT_EQ(jp_map_cell(tb->table, 0x2124), 0x30FB);
  EXPECT_EQ(jp_map_cell(tb->table, 0x2125), 0x3003);
  // A later line for the same key wins; a field of another length gives 0.
  jp_maptb *later = from_text(JIS_TO_UNI, "0x0\t0x2121\t0x3000\n0x0\t0x2121\t0x3001\n0x0\t0x212\t0x3002\n");
  EXPECT_EQ(jp_map_cell(later->table, 0x2121), 0x3001);
  EXPECT_EQ(jp_map_cell(later->table, 0), 0x3002);
}

TEST_F(JpMapTables, UnknownKindAndMissingSecondText) {
  FILE *fp = stream_of("0x889F\t0x4E9C\n");
  EXPECT_EQ(read_jp_maptb(9, fp, nullptr), nullptr);
  EXPECT_EQ(read_jp_maptb(SJS_TO_UNI, fp, nullptr), nullptr);
  fclose(fp);
  EXPECT_EQ(load_jp_maptb("", 13), nullptr);
}

TEST_F(JpMapTables, LoadByKindFromADirectory) {
  ScratchFile dir("jpconv_jis2.tab");
  dir.write("0x889F\t0x3021\t0x4E9C\n");
  std::string folder(dir.path());
  folder.resize(folder.rfind('/'));
  for (const std::string &d : {folder, folder + "/"}) {
    jp_maptb *tb = keep(load_jp_maptb(d.c_str(), JIS_TO_UNI));
    ASSERT_NE(tb, nullptr) << d;
    EXPECT_EQ(jp_map_cell(tb->table, 0x3021), 0x4E9C);
  }
  RecordingHooks hooks;
  EXPECT_EQ(load_jp_maptb(folder.c_str(), SJS_TO_UNI), nullptr);
  EXPECT_TRUE(hooks.saw(folder + "/jpconv_sjs.tab: cannot open file\n"));
}

TEST_F(JpMapTables, BinaryFormBytes) {
  jp_maptb *tb = from_text(EUC_TO_UNI, "0x889F\t0x3021\t0x4E9C\n");
  const std::string stored = bytes_written([&](FILE *fp) { write_bin_jp_maptb(fp, tb); });
  EXPECT_EQ(stored.substr(0, 16), std::string("\xaa\x98\x24\x00\x01\x00\x00\x00\x5f\xf8\xa1\x04\x01\x00\x00\x00", 16));
  ASSERT_EQ(stored.size(), 16u + 2 * 65536 + 4);
  EXPECT_EQ(stored.substr(16 + 2 * 0xB0A1, 2), le16(0x4E9C));
  EXPECT_EQ(stored.substr(16 + 2 * 65536), le32(0));

  jp_maptb *sjs = from_text(SJS_TO_UNI, "0x889F\t0x4E9C\n", "0x8740\t0x2460\n");
  const std::string two = bytes_written([&](FILE *fp) { write_bin_jp_maptb(fp, sjs); });
  ASSERT_EQ(two.size(), 16u + 2 * 65536 + 4 + 8 + 2 * 65536);
  EXPECT_EQ(two.substr(16 + 2 * 65536, 12), le32(1) + le32(77723743) + le32(1));
  FILE *fp = stream_of(two);
  jp_maptb *back = keep(read_bin_jp_maptb(fp));
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(jp_map_cell(back->table, 0x889F), 0x4E9C);
  EXPECT_EQ(jp_map_cell(back->cp932_table, 0x8740), 0x2460);
  EXPECT_EQ(bytes_written([&](FILE *f) { write_bin_jp_maptb(f, back); }), two);
}

TEST_F(JpMapTables, DamagedBinaryFormsAreRefused) {
  jp_maptb *sjs = from_text(SJS_TO_UNI, "0x889F\t0x4E9C\n", "0x8740\t0x2460\n");
  const std::string good = bytes_written([&](FILE *fp) { write_bin_jp_maptb(fp, sjs); });
  auto patched = [&](size_t at, uint32_t v) { return good.substr(0, at) + le32(v) + good.substr(at + 4); };
  const size_t flag = 16 + 2 * 65536;
  const struct {
    const char *what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", KX_BAD_JP_MAPTB},
      {"cut in the header", good.substr(0, 6), KX_BAD_JP_MAPTB},
      {"cut in the cells", good.substr(0, 1000), KX_BAD_JP_MAPTB},
      {"cut before the flag", good.substr(0, flag), KX_BAD_JP_MAPTB},
      {"cut in the second table", good.substr(0, flag + 20), KX_BAD_JP_MAPTB},
      {"file type", patched(0, 7), "unknown file type (7)\n"},
      {"version", patched(4, 2), "unknown version (2)\n"},
      {"block type", patched(8, 5), "incorrect file type (5)\n"},
      {"block version", patched(12, 3), "unknown version (3)\n"},
      {"flag", patched(flag, 2), KX_BAD_JP_MAPTB},
      {"second block type", patched(flag + 4, 5), "incorrect file type (5)\n"},
  };
  for (const auto &c : cases) {
    RecordingHooks hooks;
    FILE *fp = stream_of(c.bytes);
    EXPECT_EQ(keep(read_bin_jp_maptb(fp)), nullptr) << c.what;
    fclose(fp);
    EXPECT_TRUE(hooks.saw(c.message)) << c.what;
  }
}

}  // namespace
