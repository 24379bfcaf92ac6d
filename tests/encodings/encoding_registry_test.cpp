#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "encodings/kx_encoding.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"

namespace {

struct NameCase {
  const char *name;
  kx_encoding id;
};

TEST(EncodingRegistry, NamesGiveTheirIds) {
  const NameCase cases[] = {
      {"UTF-8", 85},        {"utf8", 85},        {"Utf-8", 85},          {" utf-8", 0},
      {"latin1", 3},        {"ISO-8859-1", 3},   {"iso88591", 3},        {"windows-1252", 4},
      {"cp1252", 4},        {"latin-NO_LATIN_NUM", 10}, {"latinNO_LATIN_NUM", 10},
      {"latin10", 0},       {"Latin-10", 0},     {"cp878", 12},          {"cp932", 77},
      {"cp10004", 15},      {"arabic", 13},      {"latin-7", 25},        {"greek", 16},
      {"hebrew", 18},       {"tis-620", 23},     {"TIS620", 23},         {"ascii", 1},
      {"sjs", 76},          {"SJIS", 76},        {"euc-jp", 75},         {"jis", 67},
      {"unicode", 84},      {"UCS-2", 84},       {"big5", 58},           {"gb", 59},
      {"cns", 63},          {"ks", 79},          {"EUC-KR", 79},         {"koi8", 54},
      {"KOI8R", 54},        {"koi8-r", 0},       {"cp037", 28},          {"cp37", 0},
      {"cp424", 31},        {"cp875", 50},       {"windows-1258", 83},   {"cp10081", 57},
      {"iso8859-15", 27},   {"latin9", 27},      {"iso-8859-11", 23},    {"iso8859-12", 0},
      {"", 0},              {"utf-8 ", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(str_to_id_kx_encoding(c.name), c.id) << c.name;
}

// The parsing procedure's default session encoding is named "cp_1252".
TEST(EncodingRegistry, HostStyleCodePageNamesAreAccepted) {
  EXPECT_EQ(str_to_id_kx_encoding("cp_1252"), KX_ENC_CP1252);
  EXPECT_EQ(str_to_id_kx_encoding("CP_1252"), KX_ENC_CP1252);
  EXPECT_EQ(str_to_id_kx_encoding("cp_1251"), 11u);
  EXPECT_EQ(str_to_id_kx_encoding("cp_"), 0u);
}

TEST(EncodingRegistry, CanonicalNames) {
  const std::pair<kx_encoding, const char *> cases[] = {
      {0, "xx"},        {1, "ascii"},      {2, "xx"},          {3, "iso8859-1"},
      {4, "cp1252"},    {10, "iso8859-5"}, {12, "xx"},         {23, "iso8859-11"},
      {24, "xx"},       {27, "iso8859-15"}, {28, "xx"},        {54, "koi8r"},
      {58, "big5"},     {59, "gb"},        {63, "xx"},         {67, "jis"},
      {75, "eucjp"},    {76, "sjis"},      {77, "xx"},         {79, "euckr"},
      {80, "euckr"},    {81, "euckr"},     {82, "euckr"},      {83, "cp1258"},
      {84, "ucs2"},     {85, "utf8"},      {86, "xx"},         {1000000, "xx"}};
  d_string *out = init_d_string(10);
  for (const auto &[id, name] : cases) {
    EXPECT_STREQ(id_to_iso_char_kx_encoding(id), name) << id;
    EXPECT_STREQ(id_to_iso_kx_encoding(out, id), name) << id;
  }
  free_d_string(out);
}

// Every canonical name that the table gives reads back to its id (except
// the extra Korean ids, which share one name).
TEST(EncodingRegistry, CanonicalNamesReadBack) {
  for (kx_encoding id = 1; id <= 85; ++id) {
    std::string name = id_to_iso_char_kx_encoding(id);
    if (name == "xx" || (id >= 80 && id <= 82)) continue;
    EXPECT_EQ(str_to_id_kx_encoding(name.c_str()), id) << name;
  }
}

TEST(EncodingRegistry, PrintedListIsTheFixedText) {
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  list_all_kx_encoding(fp);
  rewind(fp);
  std::vector<std::string> lines;
  char buffer[64];
  while (fgets(buffer, sizeof(buffer), fp)) lines.emplace_back(buffer);
  fclose(fp);
  ASSERT_EQ(lines.size(), 79u);
  EXPECT_EQ(lines.front(), "ASCII\n");
  EXPECT_EQ(lines[28], "CP1252\n");
  EXPECT_EQ(lines[72], "Latin-10\n");
  EXPECT_EQ(lines.back(), "UTF-8\n");
}

TEST(EncodingRegistry, SkipTableByLeadByte) {
  EXPECT_EQ(utf8_skip[0x00], 1);
  EXPECT_EQ(utf8_skip[0x7F], 1);
  EXPECT_EQ(utf8_skip[0xBF], 1);
  EXPECT_EQ(utf8_skip[0xC0], 2);
  EXPECT_EQ(utf8_skip[0xDF], 2);
  EXPECT_EQ(utf8_skip[0xE0], 3);
  EXPECT_EQ(utf8_skip[0xEF], 3);
  EXPECT_EQ(utf8_skip[0xF0], 4);
  EXPECT_EQ(utf8_skip[0xF7], 4);
  EXPECT_EQ(utf8_skip[0xF8], 5);
  EXPECT_EQ(utf8_skip[0xFC], 6);
  EXPECT_EQ(utf8_skip[0xFD], 6);
  EXPECT_EQ(utf8_skip[0xFE], 1);
  EXPECT_EQ(utf8_skip[0xFF], 1);
}

std::vector<int32_t> positions(const char *text, uint32_t cells) {
  dl_tab *table = init_dl_tab(cells);
  for (uint32_t i = 0; i < cells; ++i) table->cells[i] = 77;
  generate_utf8_byte_offset_to_abstract_character_position_table(text, table);
  std::vector<int32_t> out(table->cells, table->cells + cells);
  free_dl_tab(table);
  return out;
}

TEST(EncodingRegistry, ByteOffsetToCharacterTable) {
  // a, e with acute accent, euro sign.
  EXPECT_EQ(positions("a\xC3\xA9\xE2\x82\xAC", 8), (std::vector<int32_t>{0, 1, 1, 2, 2, 2, 0, 0}));
  EXPECT_EQ(positions("", 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(positions(nullptr, 2), (std::vector<int32_t>{0, 0}));
  // A lead byte announcing more bytes than remain stops at the terminator.
  EXPECT_EQ(positions("ab\xE2\x82", 6), (std::vector<int32_t>{0, 1, 2, 2, 0, 0}));
  EXPECT_EQ(positions("\xF0", 3), (std::vector<int32_t>{0, 0, 0}));
}

TEST(EncodingRegistry, QuotationMarks) {
  d_strings *marks = init_d_strings(10);
  EXPECT_EQ(generate_quote_strs_encoding(marks, KX_ENC_UTF8), 12);
  EXPECT_STREQ(get_at_d_strings(nullptr, marks, 0), "\"");
  EXPECT_STREQ(get_at_d_strings(nullptr, marks, 1), "'");
  EXPECT_STREQ(get_at_d_strings(nullptr, marks, 2), "\xC2\xAB");
  EXPECT_STREQ(get_at_d_strings(nullptr, marks, 9), "\xE2\x80\x99");
  EXPECT_STREQ(get_at_d_strings(nullptr, marks, 11), "\xE2\x80\x9E");
  clear_d_strings(marks);
  EXPECT_EQ(generate_quote_strs_encoding(marks, KX_ENC_CP1252), 4);
  EXPECT_STREQ(get_at_d_strings(nullptr, marks, 3), "\xBB");
  EXPECT_EQ(generate_quote_strs_encoding(marks, KX_ENC_UCS2), 2);
  rm_d_strings(marks, 0);
}

}  // namespace
