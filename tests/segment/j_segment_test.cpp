// The greedy Japanese segmenter, its word table, the file tool, the line
// reader and the small UCS-2 helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "j_fixtures.h"
#include "segment/j_mdic.h"
#include "segment/j_segment.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"

namespace {

using seg_test::str;
using seg_test::u;

struct Word {
  std::u16string text;
  int32_t code, first, last;
  std::u16string info;
  bool operator==(const Word &) const = default;
};

void PrintTo(const Word &w, std::ostream *os) {
  *os << "{len " << w.text.size() << " code " << w.code << " " << w.first << "-" << w.last << "}";
}

std::vector<Word> segment(const std::u16string &s, const j_mdic *dic) {
  d_ustring *text = init_d_ustring(16);
  strcpy_d_ustring(text, u(s));
  dl_tab *table = init_dl_tab(8);
  std::vector<Word> out;
  const uint32_t n = j_segment_ustring(table, text, dic);
  for (uint32_t k = 0; k < n; ++k) {
    d_ustring *w = init_d_ustring(8), *info = init_d_ustring(8);
    get_wdstr_j_segment_ustring(w, text, table, k);
    get_wddicinfo_j_segment_ustring(info, text, table, k, dic);
    EXPECT_EQ(static_cast<size_t>(get_wdlen_j_segment_ustring(table, k)), w->length);
    out.push_back({str(w), get_at_dl_tab(table, 4 * k + 1), get_wdspos_j_segment_ustring(table, k),
                   get_wdepos_j_segment_ustring(table, k), str(info)});
    free_d_ustring(w);
    free_d_ustring(info);
  }
  free_dl_tab(table);
  free_d_ustring(text);
  return out;
}

struct SegmentCase {
  const char *name;
  std::vector<std::u16string> words, infos;
  std::u16string text;
  std::vector<Word> expected;
};

class JapaneseGreedySegmenter : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(JapaneseGreedySegmenter, CutsTheString) {
  j_mdic *dic = jp_test::dictionary(GetParam().words, GetParam().infos);
  EXPECT_EQ(segment(GetParam().text, dic), GetParam().expected);
  rm_j_mdic(dic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JapaneseGreedySegmenter,
    ::testing::Values(
        SegmentCase{"HalfWidthKatakanaOneByOneThenLatinRun", {}, {}, u"\uFF76\uFF80\uFF76\uFF85ABC",
                    {{u"\uFF76", 0, 0, 0, u"UNKN"}, {u"\uFF80", 0, 1, 1, u"UNKN"}, {u"\uFF76", 0, 2, 2, u"UNKN"},
                     {u"\uFF85", 0, 3, 3, u"UNKN"}, {u"ABC", 0, 4, 6, u"UNKN"}}},
        SegmentCase{"KatakanaRunOutrunsTheWord", {u"\u30AB\u30BF", u"\u3067\u3059"}, {u":K", u"0:X,1:Y"},
                    u"\u30AB\u30BF\u30AB\u30CA\u3067\u3059",
                    {{u"\u30AB\u30BF\u30AB\u30CA", 0, 0, 3, u"UNKN"},
                     {u"\u3067\u3059", 3, 4, 5, u"\u3067\u3059:X \u3067:Y"}}},
        SegmentCase{"CutAboveTheLengthAppendsOnlyTheEntry", {u"\u66F8\u3044\u305F"}, {u"5:V"},
                    u"\u66F8\u3044\u305F", {{u"\u66F8\u3044\u305F", 2, 0, 2, u":V"}}},
        SegmentCase{"LatinRunLosesToALongerWord", {u"ab\u6F22"}, {u":M"}, u"ab\u6F22",
                    {{u"ab\u6F22", 2, 0, 2, u"ab\u6F22:M"}}},
        // A character of two units is one unknown word; 😁 shares the first
        // unit of the listed 😀 and is not cut after it.
        SegmentCase{"PairIsOneWord", {u"\U0001F600"}, {u":S"}, u"\U0001F601\U0001F600",
                    {{u"\U0001F601", 0, 0, 1, u"UNKN"}, {u"\U0001F600", 2, 2, 3, u"\U0001F600:S"}}}),
    [](const ::testing::TestParamInfo<SegmentCase> &i) { return std::string(i.param.name); });

struct LineCase {
  const char *name;
  std::vector<uint16_t> units;  // written big-endian
  uint16_t delimiter;
  std::vector<std::u16string> lines;
};

class JapaneseLineReader : public ::testing::TestWithParam<LineCase> {};

TEST_P(JapaneseLineReader, ReadsLinesWithinTheBuffer) {
  const LineCase &c = GetParam();
  // The buffer holds exactly the units: no terminating zero to lean on.
  std::vector<unsigned char> bytes;
  for (uint16_t x : c.units) {
    bytes.push_back(static_cast<unsigned char>(x >> 8));
    bytes.push_back(static_cast<unsigned char>(x & 0xFF));
  }
  auto *buffer = static_cast<unsigned char *>(malloc(bytes.size() + 1));
  std::copy(bytes.begin(), bytes.end(), buffer);
  d_ustring *out = init_d_ustring(4);
  uint64_t position = 0;
  std::vector<std::u16string> got;
  while (got.size() < 10 && j_d_ustring_gets(out, buffer, bytes.size(), &position, c.delimiter, 0)) got.push_back(str(out));
  EXPECT_EQ(got, c.lines);
  EXPECT_LE(position, bytes.size());
  free_d_ustring(out);
  free(buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, JapaneseLineReader,
    ::testing::Values(LineCase{"LeadingCrLfSkipped", {0x0D, 0x0A, 'a', 'b', ';', 'c'}, ';', {u"ab;", u"c"}},
                      LineCase{"DelimiterAtStartEnds", {';', 'a'}, ';', {}},
                      LineCase{"LineFeedsNeverStored", {'a', 0x0A, 'b', 0x0A}, 0x0A, {u"a", u"b"}},
                      LineCase{"MarkEndsTheLineWithItsDelimiter", {'a', 0xFEFF, ';', 'b'}, ';',
                               {u"a\uFEFF;", u"b"}},
                      LineCase{"OddByteAtTheEnd", {'a', 'b'}, ';', {u"ab"}}, LineCase{"Empty", {}, ';', {}}),
    [](const ::testing::TestParamInfo<LineCase> &i) { return std::string(i.param.name); });

TEST(JapaneseUcs2Helpers, WhitespaceAndNumerals) {
  EXPECT_EQ(if_j_uni_whitespace(u(u"\u3000")), 1);
  EXPECT_EQ(if_j_uni_whitespace(u(u"")), 1);
  EXPECT_EQ(if_j_uni_whitespace(u(u" \t\r\n\u3000")), 1);
  EXPECT_EQ(if_j_uni_whitespace(u(u" a")), 0);
  const uint16_t stops[] = {' ', 0xFFFF, 'a', 0};
  EXPECT_EQ(if_j_uni_whitespace(stops), 1);
  EXPECT_EQ(is_jp_full_width_numeral(0x5104), 1);
  EXPECT_EQ(is_jp_full_width_numeral(0xFF19), 1);
  EXPECT_EQ(is_jp_full_width_numeral('9'), 0);
}

TEST(JapaneseUcs2Helpers, PrintsInEitherByteOrder) {
  for (int32_t order : {0, 1}) {
    FILE *f = tmpfile();
    fprintf_jp_ustring(f, u(u"\u6771a"), order);
    std::string bytes = jp_test::file_bytes(f);
    p_fclose(f);
    EXPECT_EQ(bytes, order == 0 ? std::string("\x67\x71\x00\x61", 4) : std::string("\x71\x67\x61\x00", 4));
  }
}

// The tool finds its dictionary under the installation root only, and
// writes nothing without it.
TEST(JapaneseFileTool, DictionaryComesFromTheInstallationRoot) {
  RecordingHooks hooks;
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("jseg_root_" + std::to_string(getpid()));
  fs::create_directories(root / "misc" / "zxine");
  const char *saved = getenv("QUVROOT");
  std::string saved_root = saved != nullptr ? saved : "";
  setenv("QUVROOT", root.c_str(), 1);
  FILE *in = tmpfile();
  const unsigned char line[] = {0xFE, 0xFF, 0x6D, 0x77, 0x30, 0x02, 0x00, 0x0A};
  fwrite(line, 1, sizeof line, in);
  d_ustring *out = init_d_ustring(8);
  // A jm.jmd in the current directory is not looked at.
  const fs::path here = fs::current_path();
  fs::current_path(root);
  j_mdic *dic = jp_test::dictionary({u"\u6D77"}, {u":N"});
  save_j_mdic("jm.jmd", dic);
  rewind(in);
  EXPECT_EQ(jp_segment_uni_file(out, in), 0);
  EXPECT_EQ(out->length, 0u);
  EXPECT_TRUE(hooks.saw("Unable to open " + (root / "misc/zxine/jm.jmd").string() + "."));
  save_j_mdic((root / "misc/zxine/jm.jmd").c_str(), dic);
  rewind(in);
  EXPECT_EQ(jp_segment_uni_file(out, in), 1);
  EXPECT_EQ(str(out), u"\u6D77\n\u6D77:N\n\u3002\nUNKN\n");
  fs::current_path(here);
  if (saved != nullptr) setenv("QUVROOT", saved_root.c_str(), 1); else unsetenv("QUVROOT");
  fs::remove_all(root);
  p_fclose(in);
  free_d_ustring(out);
  rm_j_mdic(dic);
}

}  // namespace
