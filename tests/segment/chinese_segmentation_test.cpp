// Candidate edges, their weights, the whole-text and the mixed-path
// segmentations of Chinese text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"
#include "segment/c_mdic_mixed_path.h"
#include "segment_fixtures.h"

namespace {

using seg_test::dictionary;
using seg_test::u;

struct Word {
  int32_t end;  // index after the word
  int32_t code;
  bool operator==(const Word &o) const { return end == o.end && code == o.code; }
};

std::ostream &operator<<(std::ostream &os, const Word &w) { return os << "{" << w.end << "," << w.code << "}"; }

enum class Road { WholeText, MixedPath };

std::vector<Word> segment(Road road, const std::u16string &text, const c_mdic *dic) {
  dl_tab *bounds = init_dl_tab(4), *codes = init_dl_tab(4);
  uint32_t n;
  if (road == Road::WholeText) {
    n = segment_buff_c_mdic(bounds, codes, u(text), dic, nullptr);
  } else {
    loc_seg_cmdic_engine *work = init_loc_seg_cmdic_engine();
    n = segment_mixed_path_c_mdic(bounds, codes, u(text), dic, work);
    rm_loc_seg_cmdic_engine(work, 0);
  }
  std::vector<Word> out;
  for (uint32_t k = 0; k < n; ++k) out.push_back({bounds->cells[k], codes->cells[k]});
  free_dl_tab(bounds);
  free_dl_tab(codes);
  return out;
}

constexpr int32_t kAscii = CMDIC_CODE_ASCII, kUnknown = CMDIC_CODE_UNKNOWN;

TEST(ChineseEdgeWeights, LabelsOfWordsAndUnknownRuns) {
  c_mdic *dic = dictionary({u"\u4E00"});
  struct Case {
    int32_t length, code;
    uint32_t label;
  };
  for (const Case &c : {Case{1, 2, 100}, Case{2, 2, 50}, Case{3, 2, 33}, Case{4, 2, 25}, Case{5, 2, 20},
                        Case{1, kUnknown, 125}, Case{2, kUnknown, 150}, Case{3, kUnknown, 250},
                        Case{7, kUnknown, 650}, Case{3, kAscii, 33}}) {
    int32_t edge[4] = {0, c.length - 1, c.length, c.code};
    EXPECT_EQ(edge_weight_c_mdic(edge, 0, u(u"\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00"), dic), c.label)
        << c.length << " " << c.code;
  }
  rm_c_mdic(dic, 0);
}

TEST(ChineseEdgeWeights, FrequentWordsLateInATextCostNothingRatherThanWrap) {
  c_mdic *dic = dictionary({u"\u4E00"});
  dic->freq_cls = seg_test::string_classifier("\xE4\xB8\x80,99999999\n");
  dic->freq_cls->ref_count = 1;
  std::u16string text(2000, u'\u4E00');
  int32_t edge[4] = {1500, 1500, 1, 2};
  EXPECT_EQ(edge_weight_c_mdic(edge, 1, u(text), dic), 0u);
  // Without a frequency the word costs the flat 1000000.
  rm_u_classifier(dic->freq_cls, 0);
  dic->freq_cls = seg_test::string_classifier("\xE4\xB8\x81,5\n");
  dic->freq_cls->ref_count = 1;
  EXPECT_EQ(edge_weight_c_mdic(edge, 1, u(text), dic), (1000000u - 1501u) / 100u) << "absent: f counts as 0";
  rm_c_mdic(dic, 0);
}

TEST(ChineseEdges, UnknownUnitsAndMergedRuns) {
  // U+4E01 starts a word (U+4E01 U+4E02) but is none itself.
  c_mdic *dic = dictionary({u"\u4E01\u4E02"});
  dl_tab *edges = init_dl_tab(4);
  uint32_t n = matches_in_buff_c_mdic_fso(edges, u(u"\u4E09\u4E09\u4E01"), dic, nullptr);
  std::vector<int32_t> got(edges->cells, edges->cells + 4 * n);
  EXPECT_EQ(got, (std::vector<int32_t>{0, 0, 1, kUnknown, 1, 1, 1, kUnknown, 1, 2, 2, kUnknown, 2, 2, 1, kUnknown}));
  free_dl_tab(edges);
  rm_c_mdic(dic, 0);
}

class ChineseSegmentation : public ::testing::TestWithParam<Road> {};

TEST_P(ChineseSegmentation, WordsRunsAndUnknownUnits) {
  c_mdic *dic = dictionary({u"\u4E00\u4E01", u"\u4E00", u"\u4E01"});
  struct Case {
    std::u16string text;
    std::vector<Word> words;
  };
  const Case cases[] = {
      // A two-unit word (50) beats two one-unit words (200); the unknown unit stays alone.
      {u"\u4E00\u4E01\u4E09", {{2, 2}, {3, kUnknown}}},
      {u"ab12", {{4, kAscii}}},
      {u"ab 12 cd", {{8, kAscii}}},
      {u"\u4E09\u4E09", {{1, kUnknown}, {2, kUnknown}}},
      {u"x\u4E00\u4E01y", {{1, kAscii}, {3, 2}, {4, kAscii}}},
      {u"", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(segment(GetParam(), c.text, dic), c.words);
  rm_c_mdic(dic, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, ChineseSegmentation, ::testing::Values(Road::WholeText, Road::MixedPath),
                         [](const auto &info) {
                           return std::string(info.param == Road::WholeText ? "whole_text" : "mixed_path");
                         });

// Frequencies through the fast automaton: cheap one-unit words, an
// expensive word spanning them.
c_mdic *weighted_dictionary(const std::vector<std::pair<std::u16string, int>> &freqs,
                            const std::vector<std::u16string> &words) {
  c_mdic *dic = dictionary(words);
  std::vector<std::pair<std::u16string, int>> typed;
  for (const auto &[w, f] : freqs) typed.push_back({w, f + 1});
  dic->speed_fso = seg_test::word_automaton(typed);
  dic->speed_fso->ref_count = 1;
  dic->freq_cls = seg_test::string_classifier("x,1\n");
  dic->freq_cls->ref_count = 1;
  return dic;
}

TEST(ChineseMixedPath, AWordSpanningItsRegionWinsWhateverTheWeights) {
  // A B C is a word without frequency (cost 10000); A and B C are frequent.
  c_mdic *dic = weighted_dictionary({{u"\u4E00", 990000}, {u"\u4E01\u4E02", 990000}},
                                    {u"\u4E00\u4E01\u4E02", u"\u4E00", u"\u4E01\u4E02"});
  EXPECT_EQ(segment(Road::MixedPath, u"\u4E00\u4E01\u4E02", dic), (std::vector<Word>{{3, 2}}));
  EXPECT_EQ(segment(Road::WholeText, u"\u4E00\u4E01\u4E02", dic), (std::vector<Word>{{1, 3}, {3, 4}}));
  rm_c_mdic(dic, 0);
}

TEST(ChineseMixedPath, OverlappingWordsAreResolvedByWeight) {
  // A B and B C overlap, no word spans both; B C is the frequent one.
  c_mdic *dic = weighted_dictionary({{u"\u4E01\u4E02", 990000}, {u"\u4E00", 990000}},
                                    {u"\u4E00\u4E01", u"\u4E01\u4E02", u"\u4E00"});
  EXPECT_EQ(segment(Road::MixedPath, u"\u4E00\u4E01\u4E02", dic), (std::vector<Word>{{1, 4}, {3, 3}}));
  rm_c_mdic(dic, 0);
}

}  // namespace
