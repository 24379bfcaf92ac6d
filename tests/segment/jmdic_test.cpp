// The Japanese segmentation dictionary: its file in all versions, the reader
// checks, information texts, walks and the half-width katakana normaliser.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "encodings/cjk/euc_table.h"
#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include <unistd.h>
#include "j_fixtures.h"
#include "segment/j_mdic.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"
#include "tokenize/u_classifier.h"

namespace {

using jp_test::dictionary;
using jp_test::file_bytes;
using jp_test::stream_of;
using seg_test::str;
using seg_test::u;

std::string le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

std::string written(const j_mdic *dic) {
  FILE *f = tmpfile();
  write_j_mdic(f, dic);
  std::string bytes = file_bytes(f);
  p_fclose(f);
  return bytes;
}

j_mdic *read_bytes(const std::string &bytes) {
  FILE *f = stream_of(bytes);
  j_mdic *dic = read_j_mdic(f);
  p_fclose(f);
  return dic;
}

// The EUC table and the automaton of a dictionary as they are stored.
std::string euc_and_automaton(const j_mdic *dic) {
  FILE *f = tmpfile();
  write_euc_table(f, dic->euc);
  kx_write_int32_t(f, JMDIC_FSO_MARK);
  write_fsobject(dic->dic_fso, f);
  std::string bytes = file_bytes(f);
  p_fclose(f);
  return bytes;
}

std::string counted(const std::u16string &s) {
  std::string out = le32(static_cast<int32_t>(s.size()));
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string be_line(const std::u16string &s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out + std::string("\0\n", 2);
}

struct OlderVersion {
  const char *name;
  bool type_code;
  int32_t version;
};

class JapaneseDictionaryVersions : public ::testing::TestWithParam<OlderVersion> {};

// Each version's layout built by hand reads back its strings and slots.
TEST_P(JapaneseDictionaryVersions, ReadsItsLayout) {
  const OlderVersion &c = GetParam();
  j_mdic *model = dictionary({u"\u66F8\u304F", u"\u8AAD\u3080"}, {u"1\u304F:V", u":N"});
  std::string bytes = c.type_code ? le32(JMDIC_FILE_TYPE) : "";
  bytes += le32(c.version) + euc_and_automaton(model) + le32(2);
  if (c.version == 1) {
    bytes += be_line(u"1\u304F:V") + be_line(u":N");
  } else {
    bytes += counted(u"1\u304F:V") + counted(u":N");
    int slots = c.version == 2 ? 2 : 5;
    for (int i = 0; i < slots; ++i) bytes += le32(JMDIC_ABSENT);
  }
  bytes += "tail";
  FILE *f = stream_of(bytes);
  j_mdic *back = read_j_mdic(f);
  ASSERT_NE(back, nullptr);
  // Exactly the version's slots were consumed.
  char tail[5] = {};
  EXPECT_EQ(fread(tail, 1, 4, f), 4u);
  EXPECT_STREQ(tail, "tail");
  p_fclose(f);
  ASSERT_EQ(back->nb_infos, 2u);
  EXPECT_EQ(str(back->infos[0]), u"1\u304F:V");
  EXPECT_EQ(str(back->infos[1]), u":N");
  EXPECT_EQ(back->weight_cls, nullptr);
  EXPECT_EQ(back->ascii_tkzo, nullptr);
  d_ustring *out = init_d_ustring(8);
  EXPECT_EQ(morpho_analyze_j_mdic(out, u(u"\u8AAD\u3080"), back, nullptr), 1);
  EXPECT_EQ(str(out), u"\u8AAD\u3080:N");
  free_d_ustring(out);
  rm_j_mdic(back);
  rm_j_mdic(model);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JapaneseDictionaryVersions,
    ::testing::Values(OlderVersion{"Version1BareStart", false, 1}, OlderVersion{"Version1Typed", true, 1},
                      OlderVersion{"Version2TwoAbsentSlots", true, 2},
                      OlderVersion{"Version2BareStart", false, 2},
                      OlderVersion{"Version3FiveSlots", true, 3}, OlderVersion{"Version3BareStart", false, 3}),
    [](const ::testing::TestParamInfo<OlderVersion> &i) { return std::string(i.param.name); });

TEST(JapaneseDictionaryFile, Version3WrittenReadAndWrittenAgainByteForByte) {
  j_mdic *dic = dictionary({u"\u66F8\u304F", u"\u30AB"}, {u"1\u304F:V,3:X", u""});
  dic->weight_cls = seg_test::string_classifier("\xE6\x9B\xB8\xE3\x81\x8F,7000\n");
  dic->weight_cls->ref_count = 1;
  std::string first = written(dic);
  j_mdic *back = read_bytes(first);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->weight_cls, nullptr);
  EXPECT_EQ(back->compound_cls, nullptr);
  EXPECT_EQ(written(back), first);
  rm_j_mdic(back);
  rm_j_mdic(dic);
}

TEST(JapaneseDictionaryFile, SavedFileLoadsAndForeignFilesAreRefused) {
  RecordingHooks hooks;
  j_mdic *dic = dictionary({u"\u66F8"}, {u":V"});
  char path[] = "/tmp/jmdic_loadXXXXXX";
  close(mkstemp(path));
  save_j_mdic(path, dic);
  j_mdic *back = load_j_mdic(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_infos, 1u);
  rm_j_mdic(back);
  FILE *f = fopen(path, "wb");
  write_file_type(f, KX_FAMILY_ENGINE, 12345);
  p_fclose(f);
  EXPECT_EQ(load_j_mdic(path), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Incorrect file type in ") + path + "."));
  unlink(path);
  EXPECT_EQ(load_j_mdic(path), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Unable to open ") + path + "."));
  rm_j_mdic(dic);
}

struct BadStart {
  const char *name;
  std::vector<int32_t> words;
  const char *report;
};

class JapaneseDictionaryBadStart : public ::testing::TestWithParam<BadStart> {};

TEST_P(JapaneseDictionaryBadStart, IsRefusedWithItsReport) {
  RecordingHooks hooks;
  std::string bytes;
  for (int32_t w : GetParam().words) bytes += le32(w);
  bytes += std::string(64, '\0');
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().report)) << (hooks.count() ? hooks.reports()[0].text : "");
}

INSTANTIATE_TEST_SUITE_P(
    Starts, JapaneseDictionaryBadStart,
    ::testing::Values(BadStart{"ForeignType", {100}, "Incorrect file type (100)\n"},
                      BadStart{"ForeignLargeType", {252342357}, "Incorrect file type (252342357)\n"},
                      BadStart{"VersionZero", {0}, "Unknown version (0)\n"},
                      BadStart{"VersionFourAfterType", {252342356, 4}, "Unknown version (4)\n"}),
    [](const ::testing::TestParamInfo<BadStart> &i) { return std::string(i.param.name); });

// A dictionary without automaton cannot be walked: it is reported and
// dropped rather than handed back.
TEST(JapaneseDictionaryFile, MissingAutomatonIsReportedAndDropped) {
  RecordingHooks hooks;
  j_mdic *model = dictionary({u"\u66F8"}, {u":V"});
  FILE *f = tmpfile();
  write_euc_table(f, model->euc);
  std::string table = file_bytes(f);
  p_fclose(f);
  std::string bytes = le32(JMDIC_FILE_TYPE) + le32(2) + table + le32(544) + le32(0);
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("This version 2 J_MDIC does not contain a dictionary FSOBJECT\n"));
  rm_j_mdic(model);
}

TEST(JapaneseDictionaryFile, EveryCutShortStreamIsRefused) {
  RecordingHooks hooks;
  j_mdic *dic = dictionary({u"\u66F8\u304F"}, {u"1\u304F:V"});
  dic->weight_cls = seg_test::string_classifier("\xE6\x9B\xB8,5\n");
  dic->weight_cls->ref_count = 1;
  std::string bytes = written(dic);
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 110400 ? 997 : 1)) {
    j_mdic *back = read_bytes(bytes.substr(0, cut));
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
    rm_j_mdic(back);
  }
  rm_j_mdic(dic);
}

struct BadCount {
  const char *name;
  int32_t version;
  std::string after_automaton;
};

class JapaneseDictionaryBadCounts : public ::testing::TestWithParam<BadCount> {};

// Counts, lengths and slot marks that do not fit the bytes are refused.
TEST_P(JapaneseDictionaryBadCounts, AreRefused) {
  RecordingHooks hooks;
  j_mdic *model = dictionary({u"\u66F8"}, {u":V"});
  std::string bytes = le32(JMDIC_FILE_TYPE) + le32(GetParam().version) + euc_and_automaton(model) +
                      GetParam().after_automaton;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad j_mdic in file."));
  rm_j_mdic(model);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, JapaneseDictionaryBadCounts,
    ::testing::Values(BadCount{"NegativeCount", 3, le32(-1)}, BadCount{"HugeCount", 2, le32(0x7FFFFFFF)},
                      BadCount{"HugeVersion1Count", 1, le32(1 << 30) + "ab"},
                      BadCount{"NegativeLength", 3, le32(1) + le32(-5)},
                      BadCount{"LengthPastTheEnd", 3, le32(1) + le32(1000) + "abcd"},
                      BadCount{"UnknownSlotMark", 2, le32(0) + le32(77) + le32(JMDIC_ABSENT)},
                      BadCount{"MissingTokenizerSlot", 3,
                               le32(0) + le32(JMDIC_ABSENT) + le32(JMDIC_ABSENT) + le32(JMDIC_ABSENT) +
                                   le32(JMDIC_ABSENT)}),
    [](const ::testing::TestParamInfo<BadCount> &i) { return std::string(i.param.name); });

TEST(JapaneseDictionaryFile, BareVersion1BodyReadsAndOtherStartsAreNone) {
  RecordingHooks hooks;
  j_mdic *model = dictionary({u"\u66F8"}, {u":V"});
  std::string body = euc_and_automaton(model) + le32(1) + be_line(u"\n:V");
  FILE *f = stream_of(le32(1) + body);
  j_mdic *back = read_j_mdic_new(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(str(back->infos[0]), u":V");  // leading line feeds skipped
  rm_j_mdic(back);
  f = stream_of(le32(2) + body);
  EXPECT_EQ(read_j_mdic_new(f), nullptr);
  p_fclose(f);
  EXPECT_EQ(hooks.count(), 0u);
  rm_j_mdic(model);
}

struct InfoCase {
  const char *name;
  std::u16string word;
  std::u16string info;
  std::u16string text;
};

class JapaneseInformationText : public ::testing::TestWithParam<InfoCase> {};

TEST_P(JapaneseInformationText, CutsAndJoinsEntries) {
  const InfoCase &c = GetParam();
  j_mdic *dic = dictionary({c.word}, {c.info});
  d_ustring *out = init_d_ustring(8);
  get_wddicinfo_j_state_ustring(out, u(c.word), 2, dic);
  EXPECT_EQ(str(out), c.text);
  clear_d_ustring(out);
  EXPECT_GT(morpho_analyze_j_mdic(out, u(c.word), dic, nullptr), 0);
  EXPECT_EQ(str(out), c.text);
  free_d_ustring(out);
  rm_j_mdic(dic);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, JapaneseInformationText,
    ::testing::Values(InfoCase{"CutPerEntry", u"\u66F8\u3044\u305F", u"2\u304F:V,3:X", u"\u66F8\u304F:V,:X"},
                      InfoCase{"CutAboveLengthAppendsNone", u"\u66F8", u"5:X", u":X"},
                      InfoCase{"NoDigitKeepsPreviousCut", u"\u66F8\u3044", u"1\u304F:V,:N", u"\u66F8\u304F:V,\u66F8:N"},
                      InfoCase{"TwoDigitsKeepPreviousCut", u"\u66F8\u3044", u"1a,12b", u"\u66F8a,\u66F8b"},
                      InfoCase{"ZeroCutTakesWholeWord", u"\u66F8\u3044", u"1a,0b", u"\u66F8a,\u66F8\u3044b"},
                      InfoCase{"LineFeedEndsTheString", u"\u66F8", u"0:V\n0:X", u"\u66F8:V"}),
    [](const ::testing::TestParamInfo<InfoCase> &i) { return std::string(i.param.name); });

TEST(JapaneseInformationText, ReservedCodesGiveFixedTexts) {
  j_mdic *dic = dictionary({u"\u66F8"}, {u":V"});
  const std::pair<int32_t, std::u16string> cases[] = {
      {0, u"UNKN"},           {JMDIC_CODE_ASCII, u"ASCII"},       {JMDIC_CODE_UNKNOWN, u"UNKNOWN"},
      {JMDIC_CODE_KATAKANA, u"KATAKANA"}, {JMDIC_CODE_FW_ASCII, u"ASCII"}, {JMDIC_CODE_NUM, u"NUM"},
      {JMDIC_CODE_HIRAGANA, u"HIRAGANA"}, {99, u""}};
  d_ustring *out = init_d_ustring(8);
  for (const auto &[code, text] : cases) {
    get_wddicinfo_j_state_ustring(out, u(u"\u66F8"), code, dic);
    EXPECT_EQ(str(out), text) << code;
  }
  free_d_ustring(out);
  rm_j_mdic(dic);
}

TEST(JapaneseDictionaryWalks, PrefixesLongestAndWholeWord) {
  j_mdic *dic = dictionary({u"\u6771", u"\u6771\u4EAC", u"\u6771\u4EAC\u90FD\u5E81"}, {u":A", u":B", u":C"});
  dl_tab *lengths = init_dl_tab(4), *codes = init_dl_tab(4);
  const std::u16string words = u"\u6771\u4EAC\u90FD\u306B";
  const uint16_t *text = u(words);
  ASSERT_EQ(prefixes_in_num_j_mdic_fso(lengths, text, dic, codes), 2u);
  EXPECT_EQ(get_at_dl_tab(lengths, 0), 1);
  EXPECT_EQ(get_at_dl_tab(codes, 1), 3);
  EXPECT_EQ(prefixes_in_num_j_mdic_fso_fast(lengths, text, dic, codes), 2u);
  int32_t code = -1;
  EXPECT_EQ(j_longest_prefixes_ustring_fso(text, dic, &code), 2u);
  EXPECT_EQ(code, 3);
  code = -1;
  EXPECT_EQ(j_longest_prefixes_ustring_fso(u(u"\u4EAC"), dic, &code), 0u);
  EXPECT_EQ(code, -1);
  d_ustring *out = init_d_ustring(8);
  strcpy_ascii_d_ustring(out, "kept");
  // A prefix of a word and a word with more after it are not whole words.
  EXPECT_EQ(morpho_analyze_j_mdic(out, u(u"\u6771\u4EAC\u90FD"), dic, nullptr), 0);
  EXPECT_EQ(morpho_analyze_j_mdic(out, u(u""), dic, nullptr), 0);
  EXPECT_EQ(str(out), u"kept");
  free_d_ustring(out);
  free_dl_tab(lengths);
  free_dl_tab(codes);
  rm_j_mdic(dic);
}

// A state type that names no information string is a word without one.
TEST(JapaneseDictionaryWalks, TypeWithoutInformationIsCodeZero) {
  FSOBJECT *fso = seg_test::word_automaton({{u"\u6771", 60}});
  j_mdic *dic = build_j_mdic(fso, nullptr, 0, nullptr);
  int32_t code = -1;
  EXPECT_EQ(j_longest_prefixes_ustring_fso(u(u"\u6771"), dic, &code), 1u);
  EXPECT_EQ(code, 0);
  dl_tab *lengths = init_dl_tab(2), *codes = init_dl_tab(2);
  ASSERT_EQ(prefixes_in_num_j_mdic_fso(lengths, u(u"\u6771"), dic, codes), 1u);
  EXPECT_EQ(get_at_dl_tab(codes, 0), 0);
  free_dl_tab(lengths);
  free_dl_tab(codes);
  rm_j_mdic(dic);
}

TEST(HalfWidthKatakana, MapsToFullWidthAndLeavesMarks) {
  const std::pair<uint16_t, uint16_t> cases[] = {{0xFF66, 0x30F2}, {0xFF67, 0x30A1}, {0xFF70, 0x30FC},
                                                 {0xFF76, 0x30AB}, {0xFF9D, 0x30F3}, {0xFF9E, 0xFF9E},
                                                 {0xFF9F, 0xFF9F}, {0xFF65, 0xFF65}, {0x30AB, 0x30AB}};
  for (const auto &[in, out] : cases) EXPECT_EQ(jp_char_normalize(in), out) << std::hex << in;
}

}  // namespace
