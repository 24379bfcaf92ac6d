// The Japanese match lattice: the edges of the three matchers, the weight of
// an edge and the whole-text cheapest segmentation.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "j_fixtures.h"
#include "segment/j_mdic.h"
#include "segment/j_mdic_graph.h"
#include "segment_fixtures.h"
#include "tokenize/u_classifier.h"

namespace {

using seg_test::u;
using Edge = std::array<int32_t, 4>;

enum class Matcher { Main, Second, Katakana };

std::vector<Edge> edges_of(Matcher which, const std::u16string &text, const j_mdic *dic,
                           std::vector<int> *flags = nullptr) {
  dl_tab *edges = init_dl_tab(8);
  d_string *f = init_d_string(8);
  uint32_t n = which == Matcher::Main     ? matches_in_buff_j_mdic_fso(edges, u(text), dic, f)
               : which == Matcher::Second ? matches_in_buff_j_mdic_fso_2(edges, u(text), dic, f)
                                          : matches_in_katakana_buff_j_mdic_fso(edges, u(text), dic, f);
  std::vector<Edge> out;
  for (uint32_t k = 0; k < n; ++k)
    out.push_back({edges->cells[4 * k], edges->cells[4 * k + 1], edges->cells[4 * k + 2], edges->cells[4 * k + 3]});
  if (flags != nullptr)
    for (uint32_t k = 0; k < n; ++k) flags->push_back(f->buffer[k]);
  free_dl_tab(edges);
  free_d_string(f);
  return out;
}

constexpr int32_t A = JMDIC_CODE_ASCII, U = JMDIC_CODE_UNKNOWN, K = JMDIC_CODE_KATAKANA, H = JMDIC_CODE_HIRAGANA,
                  N = JMDIC_CODE_NUM, F = JMDIC_CODE_FW_ASCII;

struct LatticeCase {
  const char *name;
  Matcher matcher;
  std::vector<std::u16string> words;  // word i has type i + 2
  std::u16string text;
  std::vector<Edge> expected;
};

class JapaneseLattice : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(JapaneseLattice, FindsItsEdges) {
  const LatticeCase &c = GetParam();
  j_mdic *dic = jp_test::dictionary(c.words);
  EXPECT_EQ(edges_of(c.matcher, c.text, dic), c.expected);
  rm_j_mdic(dic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JapaneseLattice,
    ::testing::Values(
        LatticeCase{"LatinRunThenUnknownKanji", Matcher::Main, {}, u"ab\u6F22", {{0, 1, 2, A}, {2, 2, 1, U}}},
        LatticeCase{"KatakanaRunAtEveryPosition", Matcher::Main, {}, u"\u30AB\u30BF\u30AB",
                    {{0, 2, 3, K}, {1, 2, 2, K}, {2, 2, 1, K}}},
        LatticeCase{"EqualKatakanaWordStandsAlone", Matcher::Main, {u"\u30AB\u30BF\u30AB"}, u"\u30AB\u30BF\u30AB",
                    {{0, 2, 3, 2}, {1, 2, 2, K}, {2, 2, 1, K}}},
        LatticeCase{"ShorterKatakanaWordThenRun", Matcher::Main, {u"\u30AB\u30BF"}, u"\u30AB\u30BF\u30AB",
                    {{0, 1, 2, 2}, {0, 2, 3, K}, {1, 2, 2, K}, {2, 2, 1, K}}},
        LatticeCase{"ParenthesisedHiragana", Matcher::Main, {}, u"\uFF08\u3072\u3089\u304C\u306A\uFF09",
                    {{0, 0, 1, U}, {1, 4, 4, H}, {2, 2, 1, U}, {3, 3, 1, U}, {4, 4, 1, U}, {5, 5, 1, U}}},
        LatticeCase{"BareHiraganaIsNotSpecial", Matcher::Main, {}, u"\u3072\u3089",
                    {{0, 0, 1, U}, {1, 1, 1, U}}},
        LatticeCase{"UnknownBeforeLongerWord", Matcher::Main, {u"\u6771\u4EAC"}, u"\u6771\u4EAC",
                    {{0, 0, 1, U}, {0, 1, 2, 2}, {1, 1, 1, U}}},
        LatticeCase{"KanjiNumeralStopsAtAsciiDigit", Matcher::Main, {}, u"\u4E8C\u3007\u3007\u516B" u"9",
                    {{0, 3, 4, N}, {1, 3, 3, N}, {2, 3, 2, N}, {3, 3, 1, N}, {4, 4, 1, A}}},
        LatticeCase{"FullWidthLatinRun", Matcher::Main, {}, u"\uFF21\uFF22",
                    {{0, 1, 2, F}, {1, 1, 1, F}}},
        LatticeCase{"SecondMatcherDigitsRunOverComma", Matcher::Second, {}, u"2,008",
                    {{0, 4, 5, N}, {1, 1, 1, A}, {2, 4, 3, N}, {3, 4, 2, N}, {4, 4, 1, N}}},
        LatticeCase{"SecondMatcherWordCancelsKatakanaRun", Matcher::Second, {u"\u30AB"}, u"\u30AB\u30BF",
                    {{0, 0, 1, 2}, {1, 1, 1, K}}},
        LatticeCase{"KatakanaMatcherWordsAndUnknowns", Matcher::Katakana, {u"\u30AB\u30BF"},
                    u"\u30AB\u30BF\u30CA", {{0, 1, 2, 2}, {1, 1, 1, U}, {2, 2, 1, U}}}),
    [](const ::testing::TestParamInfo<LatticeCase> &i) { return std::string(i.param.name); });

TEST(JapaneseLattice, WordEdgesAreFlaggedOnlyWithWeights) {
  j_mdic *dic = jp_test::dictionary({u"\u6771"});
  std::vector<int> flags;
  edges_of(Matcher::Main, u"\u6771a", dic, &flags);
  EXPECT_EQ(flags, (std::vector<int>{0, 0}));
  dic->weight_cls = seg_test::string_classifier("x,1\n");
  flags.clear();
  edges_of(Matcher::Main, u"\u6771a", dic, &flags);
  EXPECT_EQ(flags, (std::vector<int>{1, 0}));
  rm_j_mdic(dic);
}

struct WeightCase {
  const char *name;
  std::u16string text;
  Edge edge;
  uint8_t flag;
  uint32_t weight;
};

class JapaneseEdgeWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(JapaneseEdgeWeight, FollowsTheListedWeight) {
  const WeightCase &c = GetParam();
  j_mdic *dic = jp_test::dictionary({u"\u30AB"});
  dic->weight_cls = seg_test::string_classifier("カ,3000\n漢字,3000\n漢,3000\n字字,20000\n");
  EXPECT_EQ(edge_weight_j_mdic(c.edge.data(), c.flag, u(c.text), dic), c.weight);
  rm_j_mdic(dic);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, JapaneseEdgeWeight,
    ::testing::Values(WeightCase{"OneKatakana", u"\u30AB", {0, 0, 1, 2}, 1, 17000},
                      WeightCase{"TwoKanji", u"\u6F22\u5B57", {0, 1, 2, 2}, 1, 3500},
                      WeightCase{"OneKanji", u"\u6F22", {0, 0, 1, 2}, 1, 9700},
                      WeightCase{"UnlistedInside", u"x\u5C71", {1, 1, 1, 2}, 1, 10000},
                      WeightCase{"UnlistedAtStart", u"\u5C71", {0, 0, 1, 2}, 1, 20000},
                      WeightCase{"FlagZero", u"\u6F22", {0, 0, 1, 2}, 0, 20000},
                      WeightCase{"ListedAtOrAboveLimit", u"x\u5B57\u5B57", {1, 2, 2, 2}, 1, 0},
                      WeightCase{"KatakanaRunCode", u"\u6F22\u5B57", {0, 1, 2, JMDIC_CODE_KATAKANA}, 1, 13500}),
    [](const ::testing::TestParamInfo<WeightCase> &i) { return std::string(i.param.name); });

// Weights are remembered per thread between calls: an answer must stay tied
// to the dictionary and classifier it came from, also when a freed
// dictionary's memory comes back for the next one, and hold for words too
// long to remember.
TEST(JapaneseEdgeWeight, RemembersNoWeightOfAnotherDictionary) {
  const Edge one_katakana{0, 0, 1, 2};
  for (int32_t listed : {3000, 5000, 3000, 7000}) {
    j_mdic *dic = jp_test::dictionary({u"\u30AB"});
    dic->weight_cls = seg_test::string_classifier("\u30AB," + std::to_string(listed) + "\n");
    for (int call = 0; call < 2; ++call)
      EXPECT_EQ(edge_weight_j_mdic(one_katakana.data(), 1, u(u"\u30AB"), dic), static_cast<uint32_t>(20000 - listed))
          << "listed " << listed << ", call " << call;
    rm_j_mdic(dic);
  }
}

TEST(JapaneseEdgeWeight, ASwappedClassifierIsLookedUpAfresh) {
  const Edge one_katakana{0, 0, 1, 2};
  j_mdic *dic = jp_test::dictionary({u"\u30AB"});
  dic->weight_cls = seg_test::string_classifier("\u30AB,3000\n");
  EXPECT_EQ(edge_weight_j_mdic(one_katakana.data(), 1, u(u"\u30AB"), dic), 17000u);
  u_classifier *first = dic->weight_cls;
  dic->weight_cls = seg_test::string_classifier("\u30AB,4000\n");
  EXPECT_EQ(edge_weight_j_mdic(one_katakana.data(), 1, u(u"\u30AB"), dic), 16000u);
  rm_u_classifier(first, 0);
  rm_j_mdic(dic);
}

TEST(JapaneseEdgeWeight, LongWordsWeighTheSameOnEveryCall) {
  // Lengths about the longest word kept between calls.
  struct Row {
    int32_t units, listed;
  };
  const Row rows[] = {{10, 1000}, {11, 1100}, {12, 1200}, {40, 4000}};
  std::string lines;
  for (const Row &r : rows) {
    for (int32_t k = 0; k < r.units; ++k) lines += "\u6F22";
    lines += "," + std::to_string(r.listed) + "\n";
  }
  j_mdic *dic = jp_test::dictionary({u"\u30AB"});
  dic->weight_cls = seg_test::string_classifier(lines);
  const std::u16string text = u"x" + std::u16string(40, u'\u6F22');
  for (int call = 0; call < 2; ++call)
    for (const Row &r : rows) {
      const Edge edge{1, r.units, r.units, 2};
      EXPECT_EQ(edge_weight_j_mdic(edge.data(), 1, u(text), dic), static_cast<uint32_t>((10000 - r.listed) / r.units))
          << r.units << " units, call " << call;
    }
  rm_j_mdic(dic);
}

TEST(JapaneseWholeText, PathThroughTenThousandUnknownCharacters) {
  // Every edge weighs 30000: the whole text costs 3e8, past a 32-bit
  // "infinity" of 1e8.
  j_mdic *dic = jp_test::dictionary({u"\u6771\u4EAC"});
  std::u16string text(10000, u'\u5C71');
  text.replace(0, 2, u"\u6771\u4EAC");
  dl_tab *ends = init_dl_tab(8), *codes = init_dl_tab(8);
  uint32_t n = segment_buff_j_mdic(ends, codes, u(text), dic, nullptr);
  ASSERT_EQ(n, 9999u);
  EXPECT_EQ(ends->cells[0], 2);
  EXPECT_EQ(codes->cells[0], 2);
  EXPECT_EQ(ends->cells[n - 1], 10000);
  EXPECT_EQ(codes->cells[n - 1], JMDIC_CODE_UNKNOWN);
  free_dl_tab(ends);
  free_dl_tab(codes);
  rm_j_mdic(dic);
}

}  // namespace

#include <unistd.h>

#include <filesystem>

#include "encodings/chmap.h"
#include "foundation/file_cookies.h"
#include "support/recording_hook.h"

namespace {

struct WebPageCase {
  const char *name;
  std::string page;             // UTF-8
  std::u16string written;       // before the two closing 0 units
  std::string processing;       // standard output
};

class JapaneseWebPage : public ::testing::TestWithParam<WebPageCase> {};

TEST_P(JapaneseWebPage, WritesEachLineAsItsWords) {
  const WebPageCase &c = GetParam();
  const std::string map_path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin";
  if (!std::filesystem::exists(map_path)) GTEST_SKIP() << "no chmap.bin in the build";
  chmap *map = load_chmap(map_path.c_str());
  ASSERT_NE(map, nullptr);
  char path[] = "/tmp/jp_webpageXXXXXX";
  close(mkstemp(path));
  j_mdic *dic = jp_test::dictionary({u"\u6771\u4EAC"});
  save_j_mdic(path, dic);
  FILE *out = tmpfile();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(tokenize_webpage_shortest_path(out, c.page.data(), c.page.size(), 85, map, path), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.processing);
  rewind(out);
  std::u16string got;
  for (int a, b; (a = fgetc(out)) != EOF && (b = fgetc(out)) != EOF;) got.push_back(static_cast<char16_t>(a << 8 | b));
  EXPECT_EQ(got, c.written + std::u16string(2, u'\0'));
  p_fclose(out);
  unlink(path);
  rm_j_mdic(dic);
  rm_chmap(map, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, JapaneseWebPage,
    ::testing::Values(
        // The line feed belongs to its line, so it is that line's last word.
        WebPageCase{"MarkupGoesAndLinesAreCut", "<p>\u6771\u4EAC\u5C71</p>\n<b>x</b>",
                    u"/\u6771\u4EAC/\u5C71/\n/\n/x/\n", "Processing 1...\nProcessing 2...\n"},
        WebPageCase{"EmptyLineIsItsLineFeed", "\u5C71\n\n", u"/\u5C71/\n/\n/\n/\n",
                    "Processing 1...\nProcessing 2...\n"},
        WebPageCase{"MarkupOnlyPageHasNoLine", "<html></html>", u"", ""}),
    [](const ::testing::TestParamInfo<WebPageCase> &i) { return std::string(i.param.name); });

TEST(JapaneseWebPage, MissingDictionaryWritesNothing) {
  RecordingHooks hooks;
  FILE *out = tmpfile();
  EXPECT_EQ(tokenize_webpage_shortest_path(out, "x", 1, 85, nullptr, "/nonexistent/jm.jmd"), 0);
  EXPECT_EQ(ftell(out), 0);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/jm.jmd."));
  p_fclose(out);
}

}  // namespace
