// Mixed-path segmentation of Japanese text: islands with one reading, the
// longest-match test, the island paths and the katakana re-segmentation.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/tables.h"
#include "j_fixtures.h"
#include "segment/j_mdic.h"
#include "segment/j_mdic_mixed_path.h"
#include "segment_fixtures.h"

namespace {

using seg_test::u;
using Words = std::vector<std::pair<int32_t, int32_t>>;  // (end, code)

constexpr int32_t K = JMDIC_CODE_KATAKANA;

struct MixedCase {
  const char *name;
  bool katakana_only;  // the re-segmentation of one katakana token
  std::vector<std::u16string> words;  // word i has type i + 2
  const char *weights;                // UTF-8 "word,weight" lines, or null
  std::u16string text;
  Words expected;
};

class JapaneseMixedPath : public ::testing::TestWithParam<MixedCase> {};

TEST_P(JapaneseMixedPath, Segments) {
  const MixedCase &c = GetParam();
  j_mdic *dic = jp_test::dictionary(c.words);
  if (c.weights != nullptr) dic->weight_cls = seg_test::string_classifier(c.weights);
  loc_seg_jmdic_engine *engine = init_loc_seg_jmdic_engine();
  dl_tab *ends = init_dl_tab(4), *codes = init_dl_tab(4);
  // Twice over one engine: the reused tables give the same answer.
  for (int round = 0; round < 2; ++round) {
    uint32_t n = c.katakana_only ? segment_katakana_mixed_path_j_mdic(ends, codes, u(c.text), dic, engine)
                                 : segment_mixed_path_j_mdic(ends, codes, u(c.text), dic, engine);
    Words got;
    for (uint32_t k = 0; k < n; ++k) got.push_back({ends->cells[k], codes->cells[k]});
    EXPECT_EQ(got, c.expected) << "round " << round;
  }
  free_dl_tab(ends);
  free_dl_tab(codes);
  rm_loc_seg_jmdic_engine(engine, 0);
  rm_j_mdic(dic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JapaneseMixedPath,
    ::testing::Values(
        MixedCase{"OneUnknownKatakana", false, {}, nullptr, u"\u30AB", {{1, K}}},
        MixedCase{"UnknownKatakanaRunStaysWhole", false, {}, nullptr, u"\u30AB\u30BF\u30AB\u30CA", {{4, K}}},
        MixedCase{"RunOfTwoWordsBeatsThemUnweighted", false, {u"\u30AB\u30BF", u"\u30AB\u30CA"}, nullptr,
                  u"\u30AB\u30BF\u30AB\u30CA", {{4, K}}},
        MixedCase{"CheapWordsBeatTheRun", false, {u"\u30AB\u30BF", u"\u30AB\u30CA"},
                  "カタ,9000\nカナ,9000\n", u"\u30AB\u30BF\u30AB\u30CA", {{2, 2}, {4, 3}}},
        MixedCase{"ShortHiraganaIslandTakesThePath", false,
                  {u"\u3042\u308A\u304C\u3068", u"\u3042\u308A", u"\u304C\u3068"}, "あり,1000\nがと,1000\n",
                  u"\u3042\u308A\u304C\u3068", {{2, 3}, {4, 4}}},
        MixedCase{"FiveHiraganaIslandTakenWhole", false,
                  {u"\u3042\u308A\u304C\u3068\u3046", u"\u3042\u308A", u"\u304C\u3068\u3046"},
                  "あり,1000\nがとう,1000\n", u"\u3042\u308A\u304C\u3068\u3046", {{5, 2}}},
        MixedCase{"OneUnitPieceKeepsTheKatakanaWord", true,
                  {u"\u30AB", u"\u30AB\u30BF", u"\u30BF\u30CA", u"\u30CA"}, "カタ,0\nナ,0\n",
                  u"\u30AB\u30BF\u30CA", {{3, K}}},
        MixedCase{"UnknownInTheSplitKeepsTheKatakanaWord", false, {u"\u5C71\u30AB", u"\u30AB\u30BF"},
                  "山カ,9000\n", u"\u5C71\u30AB\u30BF\u30CA", {{2, 2}, {4, K}}},
        // The cursor stays on 東京's edge, so the katakana run from the next
        // island's start does not fail that island's test: taken whole.
        MixedCase{"CursorStaysOnTheLongestEdge", false, {u"\u6771\u4EAC", u"\u30AB\u30BF", u"\u30CA"},
                  "カタ,9000\n", u"\u6771\u4EAC\u30AB\u30BF\u30CA", {{2, 2}, {5, K}}},
        MixedCase{"EmptyText", false, {}, nullptr, u"", {}}),
    [](const ::testing::TestParamInfo<MixedCase> &i) { return std::string(i.param.name); });

}  // namespace
