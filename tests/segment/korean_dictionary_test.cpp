// The Korean morphological dictionary: its file, search, selection, pieces
// and lemmas.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "korean_fixtures.h"
#include "segment/k_mdic.h"
#include "support/recording_hook.h"

namespace {

using seg_test::korean_dictionary;
using seg_test::pattern;
using seg_test::str;
using seg_test::u;

// The analyses as "N,J" texts.
std::vector<std::u16string> analyses(const k_mdic *dic, const std::u16string &word, int32_t scores = 0) {
  d_ustring *names = init_d_ustring(8);
  dl_tab *labels = init_dl_tab(8), *positions = init_dl_tab(8);
  int32_t n = analyze_token_k_mdic(names, labels, positions, u(word), dic, scores);
  std::vector<std::u16string> out;
  const char16_t *p = reinterpret_cast<const char16_t *>(names->units);
  for (int32_t k = 0; k < n; ++k) {
    std::u16string one(p);
    out.push_back(one);
    p += one.size() + 1;
  }
  free_d_ustring(names);
  free_dl_tab(labels);
  free_dl_tab(positions);
  return out;
}

std::string bytes_of(const k_mdic *dic) {
  FILE *f = tmpfile();
  write_k_mdic(f, dic);
  std::string b(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(b.data(), 1, b.size(), f), b.size());
  p_fclose(f);
  return b;
}

k_mdic *from_bytes(const std::string &b) {
  FILE *f = tmpfile();
  fwrite(b.data(), 1, b.size(), f);
  rewind(f);
  k_mdic *dic = read_k_mdic(f);
  p_fclose(f);
  return dic;
}

// 가 U+AC00, 나 U+B098, 다 U+B2E4, 는 U+B294, 학교 U+D559 U+AD50.
k_mdic *school() {
  return korean_dictionary({{"N", {u"\uD559", u"\uAD50", u"\uD559\uAD50"}}, {"J", {u"\uB294", u"\uAC00"}}},
                           pattern({"N", "N J", "N N", "N N J"}));
}

TEST(KoreanSearch, OneMorphemeBeatsATwoMorphemeCut) {
  k_mdic *dic = school();
  EXPECT_EQ(analyses(dic, u"\uD559\uAD50"), (std::vector<std::u16string>{u"N"}));
  EXPECT_EQ(analyses(dic, u"\uD559\uAD50\uB294"), (std::vector<std::u16string>{u"N,J"}));
  EXPECT_EQ(analyses(dic, u"\uB294"), (std::vector<std::u16string>{}));
  EXPECT_EQ(analyses(dic, u"\uD559\uD559\uD559"), (std::vector<std::u16string>{}));
  rm_k_mdic(dic);
}

TEST(KoreanSearch, EqualLengthsAllComeOutAndScoresPickTheBest) {
  // 가나 is N N (가|나) or N N (가나 is no word) ... two readings of 가나다:
  // 가나|다 and 가|나다.
  k_mdic *dic = korean_dictionary({{"N", {u"\uAC00\uB098", u"\uB2E4", u"\uAC00", u"\uB098\uB2E4"}}},
                                  pattern({"N N"}));
  d_ustring *names = init_d_ustring(8);
  dl_tab *labels = init_dl_tab(8), *positions = init_dl_tab(8);
  ASSERT_EQ(analyze_token_k_mdic(names, labels, positions, u(u"\uAC00\uB098\uB2E4"), dic, 0), 2);
  EXPECT_EQ(std::vector<int32_t>(positions->cells, positions->cells + 8),
            (std::vector<int32_t>{0, 1, 3, 100000001, 0, 2, 3, 100000001}));
  EXPECT_EQ(std::vector<int32_t>(labels->cells, labels->cells + 6),
            (std::vector<int32_t>{labels->cells[0], labels->cells[0], 100000001, labels->cells[0], labels->cells[0],
                                  100000001}));
  // Score 나다 above the rest: only 가|나다 remains.
  dic->score_count = 1;
  dic->scored = init_lset(4, 16);
  int32_t nada[] = {0xB098, 0xB2E4, 100000001};
  in_add_lset(dic->scored, nada);
  dic->scores = init_dl_tab(1);
  set_at_dl_tab(dic->scores, 0, 7);
  ASSERT_EQ(analyze_token_k_mdic(names, labels, positions, u(u"\uAC00\uB098\uB2E4"), dic, 1), 1);
  EXPECT_EQ(positions->cells[1], 1);
  dl_tab *pieces = init_dl_tab(8);
  ASSERT_EQ(unambiguous_decompose_kmdic(pieces, u(u"\uAC00\uB098\uB2E4"), dic, names, labels, positions), 2);
  EXPECT_EQ(std::vector<int32_t>(pieces->cells, pieces->cells + 4), (std::vector<int32_t>{0, 0, 1, 2}));
  // Without scores the two readings share no inner boundary: one piece.
  dic->score_count = 0;
  ASSERT_EQ(unambiguous_decompose_kmdic(pieces, u(u"\uAC00\uB098\uB2E4"), dic, names, labels, positions), 1);
  EXPECT_EQ(std::vector<int32_t>(pieces->cells, pieces->cells + 2), (std::vector<int32_t>{0, 2}));
  free_dl_tab(pieces);
  free_d_ustring(names);
  free_dl_tab(labels);
  free_dl_tab(positions);
  rm_k_mdic(dic);
}

TEST(KoreanSearch, AnEmptyWordIsAnalysedOnlyWhenStateZeroIsFinal) {
  k_mdic *dic = school();
  EXPECT_TRUE(analyses(dic, u"").empty());
  dic->pattern->setStateType(dic->pattern, 0, 5);
  EXPECT_EQ(analyses(dic, u"").size(), 1u);
  rm_k_mdic(dic);
}

TEST(KoreanSearch, AWordWithTooManyCutsGivesNoAnalysisAndEnds) {
  FSOBJECT *loop = pattern({"N"});
  ALPH_O *alph = loop->getAlph(loop, 0);
  uint32_t n = inString_alph_o(alph, "N", nullptr);
  loop->addTrans(loop, 1, &n, 1);
  k_mdic *dic = korean_dictionary({{"N", {u"\uAC00", u"\uAC00\uAC00"}}}, loop);
  EXPECT_TRUE(analyses(dic, std::u16string(60, u'\uAC00')).empty());
  EXPECT_EQ(analyses(dic, std::u16string(4, u'\uAC00')), (std::vector<std::u16string>{u"N,N"}));
  rm_k_mdic(dic);
}

TEST(KoreanLemma, AVpRuleWithCutCountThreeRewritesTheJamo) {
  // 가다 codes 01 69 04 69; the rule cuts 3 bytes and appends 69 AB: 각.
  k_mdic *dic = korean_dictionary({{"VP", {u"\uAC00\uB2E4"}}, {"N", {u"\uB2E4"}}}, pattern({"VP", "N"}));
  dic->vp.fso = seg_test::word_automaton({{u"\x01\x69\x04\x69", 2}});
  dic->vp.fso->ref_count = 1;
  const char text[] = "0\0" "3\x69\xAB";
  dic->vp.count = 2;
  dic->vp.offsets = static_cast<int32_t *>(kx_alloc0(2 * sizeof(int32_t)));
  dic->vp.offsets[1] = 2;
  dic->vp.text_size = sizeof text;
  dic->vp.text = static_cast<char *>(kx_alloc0(sizeof text));
  memcpy(dic->vp.text, text, sizeof text);
  d_ustring *out = init_d_ustring(8);
  EXPECT_EQ(morpho_analyze_segmented_token_kmdic(out, u(u"\uAC00\uB2E4"), dic), 1);
  EXPECT_EQ(str(out), u"\uAC01:VP");
  // A word no rule reaches lists its analyses.
  EXPECT_EQ(morpho_analyze_segmented_token_kmdic(out, u(u"\uB2E4"), dic), 0);
  EXPECT_EQ(str(out), u"\uB2E4:N/|");
  free_d_ustring(out);
  std::string b = bytes_of(dic);
  k_mdic *back = from_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->vp.count, 2);
  d_ustring *again = init_d_ustring(8);
  EXPECT_EQ(morpho_analyze_segmented_token_kmdic(again, u(u"\uAC00\uB2E4"), back), 1);
  EXPECT_EQ(str(again), u"\uAC01:VP");
  free_d_ustring(again);
  rm_k_mdic(back);
  rm_k_mdic(dic);
}

TEST(KoreanDictionaryFile, VersionFourReadsAndWritesBackByteForByte) {
  k_mdic *dic = school();
  dic->score_count = 1;
  dic->scored = init_lset(4, 16);
  int32_t hak[] = {0xD559, 100000001};
  in_add_lset(dic->scored, hak);
  dic->scores = init_dl_tab(1);
  set_at_dl_tab(dic->scores, 0, 3);
  std::string first = bytes_of(dic);
  k_mdic *back = from_bytes(first);
  ASSERT_NE(back, nullptr);
  std::string second = bytes_of(back);
  k_mdic *again = from_bytes(second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(bytes_of(again), second);
  EXPECT_EQ(analyses(again, u"\uD559\uAD50\uB294"), (std::vector<std::u16string>{u"N,J"}));
  EXPECT_NE(again->jamo_forward, nullptr);
  rm_k_mdic(again);
  rm_k_mdic(back);
  rm_k_mdic(dic);
}

TEST(KoreanDictionaryFile, EveryCutShortStreamIsRefused) {
  k_mdic *dic = school();
  std::string b = bytes_of(dic);
  RecordingHooks hooks;
  for (size_t n = 0; n < b.size(); ++n) {
    k_mdic *back = from_bytes(b.substr(0, n));
    EXPECT_EQ(back, nullptr) << n;
    rm_k_mdic(back);
  }
  rm_k_mdic(dic);
}

TEST(KoreanDictionaryFile, NoPatternIsRefusedInEveryVersion) {
  for (int32_t version = 1; version <= 4; ++version) {
    FILE *f = tmpfile();
    kx_write_int32_t(f, KMDIC_TYPE);
    kx_write_int32_t(f, version);
    kx_write_int32_t(f, 0);
    kx_write_int32_t(f, 0);
    kx_write_int32_t(f, 100000000);  // no pattern
    for (int k = 0; k < 4; ++k) kx_write_int32_t(f, 100000000);
    rewind(f);
    RecordingHooks hooks;
    EXPECT_EQ(read_k_mdic(f), nullptr) << version;
    EXPECT_TRUE(hooks.saw("Incorrect object type (100000000)\n")) << version;
    p_fclose(f);
  }
}

TEST(KoreanDictionaryFile, WrongTypeVersionAndImpossibleCounts) {
  struct Case {
    const char *name;
    std::vector<int32_t> words;
    const char *message;
  };
  const Case cases[] = {
      {"type", {5, 4}, "Incorrect file type (5)\n"},
      {"version", {KMDIC_TYPE, 9}, "Unknown version (9)\n"},
      {"table_size", {KMDIC_TYPE, 4, 1, 0x7FFFFFFF}, "Bad k_mdic in file."},
      {"negative_size", {KMDIC_TYPE, 4, 1, -2}, "Bad k_mdic in file."},
  };
  for (const Case &c : cases) {
    FILE *f = tmpfile();
    for (int32_t w : c.words) kx_write_int32_t(f, w);
    rewind(f);
    RecordingHooks hooks;
    EXPECT_EQ(read_k_mdic(f), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
    p_fclose(f);
  }
}

TEST(KoreanDictionaryBuild, ALabelThePatternLacksIsReportedNotStored) {
  RecordingHooks hooks;
  k_mdic *dic = korean_dictionary({{"N", {u"\uD559"}}, {"X", {u"\uAC00"}}}, pattern({"N"}));
  EXPECT_TRUE(hooks.saw("The label dictionary label \"X\" is not known in the pattern automaton.\n"));
  int stored = 0;
  for (int32_t k = 0; k < dic->table_size; ++k) stored += dic->dics[k] != nullptr;
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(analyses(dic, u"\uD559"), (std::vector<std::u16string>{u"N"}));
  rm_k_mdic(dic);
}

}  // namespace

namespace {

TEST(KoreanFileAnalysis, EachSegmentWithItsAnalysesAndTheSeparatorsKept) {
  k_mdic *dic = school();
  FILE *in = tmpfile();
  const std::u16string text = u"\uD559\uAD50\uB294, \uD559\n\n";
  fputc(0xFE, in);
  fputc(0xFF, in);
  for (char16_t c : text) {
    fputc(c >> 8, in);
    fputc(c & 0xFF, in);
  }
  rewind(in);
  FILE *out = tmpfile();
  analyze_file_k_mdic(out, in, dic);
  rewind(out);
  std::u16string got;
  for (int a, b; (a = fgetc(out)) != EOF && (b = fgetc(out)) != EOF;) got.push_back(static_cast<char16_t>(a << 8 | b));
  EXPECT_EQ(got, u"\uD559\uAD50\uB294\n\uD559\uAD50:N/\uB294:J/\n\n,\n\n\uD559\n\uD559:N/\n\n");
  p_fclose(in);
  p_fclose(out);
  rm_k_mdic(dic);
}

}  // namespace

namespace {

// A version 4 stream without rules, scores or byte tokenizer ends with the
// tokenizer slot, the two rule slots and the score count, each one int32:
// the older versions are the same stream without their newer fields.
TEST(KoreanDictionaryFile, OlderVersionsReadTheSameDictionary) {
  k_mdic *dic = school();
  std::string v4 = bytes_of(dic);
  struct Case {
    int32_t version;
    size_t cut;  // bytes of the newer fields
  };
  for (const Case &c : {Case{4, 0}, Case{3, 4}, Case{2, 12}, Case{1, 16}}) {
    std::string b = v4.substr(0, v4.size() - c.cut);
    b[4] = static_cast<char>(c.version);
    k_mdic *back = from_bytes(b);
    ASSERT_NE(back, nullptr) << c.version;
    EXPECT_EQ(analyses(back, u"\uD559\uAD50\uB294"), (std::vector<std::u16string>{u"N,J"})) << c.version;
    EXPECT_EQ(back->jamo_forward != nullptr, c.version >= 3) << c.version;
    rm_k_mdic(back);
  }
  rm_k_mdic(dic);
}

}  // namespace
