// The kr tagger over files of our own: grammar matching with wild cards, the
// ranker's scores and consistency, the selector's shortest path, morphemes
// as entries, noun phrases over the tag string, and its file body.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "language_tagger_fixture.h"
#include "morphology/kr_tagger.h"
#include "morphology/kr_tagger_grammar.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"

namespace {

// "position=string" per selected position.
std::string picked(const dl_tab *positions, const d_strings *strings, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) out += " ";
    out += std::to_string(get_at_dl_tab(positions, static_cast<uint32_t>(i))) + "=" +
           get_at_d_strings(nullptr, strings, static_cast<uint32_t>(i));
  }
  return out;
}

class KrTagger : public LanguageTaggerTest {
 protected:
  void TearDown() override {
    free_kr_tagger(tagger);
    LanguageTaggerTest::TearDown();
  }
  kr_tagger *build(const std::string &dictionary, const std::string &grammar,
                   const std::string &noun_phrases) {
    return build_kr_tagger(dictionary_file(dictionary).c_str(), tokenizer_file().c_str(),
                           sentence_file().c_str(), write("grammar.txt", grammar).c_str(),
                           write("np.txt", noun_phrases).c_str());
  }
  void make(const std::string &dictionary, const std::string &grammar,
            const std::string &noun_phrases = "") {
    tagger = build(dictionary, grammar, noun_phrases);
    ASSERT_NE(tagger, nullptr);
    result = init_tagger_result_o(TAGGER_RESULT_KR);
  }
  std::string tag(const std::string &text) {
    clear_tagger_result_o(result);
    tag_string_kr_tagger(result, text.c_str(), tagger);
    return entries();
  }
  kr_tagger *tagger = nullptr;
};

struct GrammarCase {
  const char *name;
  const char *grammar;
  const char *text;
  const char *entries;
};

class KrGrammar : public KrTagger, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(KrGrammar, SelectsTheAnalysisTheGrammarAdmits) {
  const auto &c = GetParam();
  // Without a selection "w" takes its first most compact analysis, a/q.
  make("w,a/q\nw,x/y\nw,z/qq\n", c.grammar);
  EXPECT_EQ(tag(c.text), c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KrGrammar,
    ::testing::Values(
        GrammarCase{"NoSelection", "zzz:zzz \n", "w", "a:a/q"},
        GrammarCase{"ExactAnalysis", "x:y \n", "w", "x:x/y"},
        GrammarCase{"WildRootKeepsTheInformation", "*:qq \n", "w", "z:z/qq"},
        GrammarCase{"WildInformation", "x:* \n", "w", "x:x/y"},
        GrammarCase{"WildCardCannotTakeTheColon", "*y \n", "w", "a:a/q"},
        GrammarCase{"WildCardCannotTakeTheBlank", "x:y*y \n", "w w", "a:a/q a:a/q"},
        GrammarCase{"TwoTokens", "x:y z:qq \n", "w w", "x:x/y z:z/qq"},
        GrammarCase{"UnknownTokenFallbackChain", "/*/:/ASCII/ \n", "qqq w", "qqq:qqq/ASCII a:a/q"},
        GrammarCase{"UnknownTokenNotSelected", "x:y \n", "qqq", "qqq:qqq/ASCII"}),
    [](const auto &info) { return std::string(info.param.name); });

struct MalformedCase {
  const char *name;
  const char *dictionary;
  const char *grammar;
  std::vector<std::string> warnings;
};

class KrMalformed : public KrTagger, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(KrMalformed, AnalysesThatDoNotSplitEvenlyWarnAndGiveTheClassEntry) {
  const auto &c = GetParam();
  {
    RecordingHooks building;  // the dictionary builder reports the odd lines
    make(c.dictionary, c.grammar);
  }
  RecordingHooks hooks;
  EXPECT_EQ(tag("ab"), "ab:ab/ASCII");
  for (const auto &w : c.warnings) EXPECT_TRUE(hooks.saw(w)) << w;
  for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, 1) << r.text;
}

INSTANTIATE_TEST_SUITE_P(
    Analyses, KrMalformed,
    ::testing::Values(
        MalformedCase{"NoRootNotSelected", "ab,t1\n", "zzz:zzz \n",
                      {"nb of tags and roots are different"}},
        MalformedCase{"NoRootSelected", "ab,t1\n", ":t1 \n",
                      {"root and tag info mismatch", "nb of tags and roots are different"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KrTagger, EveryMorphemeBecomesAnEntryOfItsToken) {
  // "xy" is read as the two dictionary words x and y: root X/Y, tags N/V.
  make("x,X/N\ny,Y/V\n", "zzz:zzz \n");
  EXPECT_EQ(tag("ab xy"), "ab:ab/ASCII X:X/N Y:Y/V");
  EXPECT_EQ(get_char_start_pos_tagger_result_o(result, 1), 3);
  EXPECT_EQ(get_char_end_pos_tagger_result_o(result, 2), 4);
  EXPECT_EQ(get_char_start_pos_tagger_result_o(result, 2), 3);
}

TEST_F(KrTagger, OffsetsCountFromTheWholeText) {
  make("x,X/N\n", "zzz:zzz \n");
  EXPECT_EQ(tag("x. x"), "X:X/N .:./ASCII X:X/N");
  EXPECT_EQ(get_char_start_pos_tagger_result_o(result, 2), 3);
}

TEST_F(KrTagger, TheMostCompactAnalysisWinsWithoutASelection) {
  // ab: "a/b" (one slash) against "ab" (none); then the shorter root.
  make("ab,AB/N\na,A/N\nb,B/V\ncd,CDE/N\ncd,CD/V\n", "zzz:zzz \n");
  EXPECT_EQ(tag("ab cd"), "AB:AB/N CD:CD/V");
}

TEST_F(KrTagger, NounPhrasesAreEveryMatchingRunNestedOnesIncluded) {
  make("a,a/N\nb,b/N\nc,c/N\n", "zzz:zzz \n", " N \n N N \n");
  EXPECT_EQ(extract_np_string_kr_tagger(result, "a b c", tagger), 5);
  EXPECT_EQ(text_form(), "0-0: a\n0-2: a b\n2-2: b\n2-4: b c\n4-4: c\n");
  EXPECT_STREQ(get_root_np_tagger_result_o(result, 3), "b#c");
  EXPECT_EQ(get_word_pos_start_tagger_result_o(result, 3), 1);
  EXPECT_EQ(get_word_pos_end_tagger_result_o(result, 3), 2);
}

TEST_F(KrTagger, TheMorphemesOfATokenShareItsPlaceInTheTagString) {
  make("x,X/N\ny,Y/V\nc,c/N\n", "zzz:zzz \n", " N/V N \n");
  EXPECT_EQ(extract_np_string_kr_tagger(result, "xy c", tagger), 1);
  EXPECT_STREQ(get_np_tagger_result_o(result, 0), "xy c");
  EXPECT_STREQ(get_root_np_tagger_result_o(result, 0), "X#Y#c");
}

TEST_F(KrTagger, AMatchNotAtATokenBlankIsPassedOverWithAWarning) {
  make("a,a/N\n", "zzz:zzz \n", "N\n");
  RecordingHooks hooks;
  EXPECT_EQ(extract_np_string_kr_tagger(result, "a", tagger), 0);
  EXPECT_TRUE(hooks.saw("np match postion mismatch"));
  EXPECT_EQ(hooks.reports().front().level, 1);
}

TEST_F(KrTagger, ABadNounPhraseExpressionIsReportedAndGivesNoTagger) {
  RecordingHooks hooks;
  EXPECT_EQ(build("a,a/N\n", "zzz:zzz \n", " N \n(unclosed\n"), nullptr);
  EXPECT_TRUE(hooks.saw("regex error: (unclosed"));
}

class KrTaggerFiles : public KrTagger {
 protected:
  std::string body() {
    return bytes_of([&](FILE *f) { EXPECT_EQ(fwrite_kr_tagger(tagger, f), 1); });
  }
  static kr_tagger *read(const std::string &b) {
    FILE *f = fmemopen(const_cast<char *>(b.data()), b.size(), "rb");
    kr_tagger *t = fread_kr_tagger(f);
    p_fclose(f);
    return t;
  }
};

TEST_F(KrTaggerFiles, TheBodyReadsBackAndTagsAlike) {
  make("w,a/q\nw,x/y\na,a/N\n", "x:y \n", " N \n");
  const std::string bytes = body();
  kr_tagger *copy = read(bytes);
  ASSERT_NE(copy, nullptr);
  std::swap(copy, tagger);
  EXPECT_EQ(tag("w a"), "x:x/y a:a/N");
  clear_tagger_result_o(result);
  EXPECT_EQ(extract_np_string_kr_tagger(result, "w a", tagger), 1);
  EXPECT_EQ(body(), bytes);
  std::swap(copy, tagger);
  free_kr_tagger(copy);
}

TEST_F(KrTaggerFiles, AnotherVersionOrADamagedBodyGivesNoTagger) {
  make("a,a/N\n", "zzz:zzz \n", "");
  std::string bytes = body();
  RecordingHooks hooks;
  for (size_t cut : {size_t{0}, size_t{4}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
    hooks.clear();
    EXPECT_EQ(read(bytes.substr(0, cut)), nullptr) << cut;
    EXPECT_TRUE(hooks.saw("Bad kr_tagger in file.")) << cut;
  }
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[0]), 2);
  hooks.clear();
  EXPECT_EQ(read(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (2)\n"));
}

// ---------------------------------------------------------------------------
// The ranker and the selector on their own

struct ScoreCase {
  const char *name;
  const char *match;
  int32_t score;
};

class MatchScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(MatchScore, CountsWordsSlashesAndRootBytes) {
  EXPECT_EQ(score_match_string_kr_tagger(GetParam().match), GetParam().score);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, MatchScore,
    ::testing::Values(
        ScoreCase{"OneWord", "ab:N ", 80002},
        ScoreCase{"InformationBytesDoNotCount", "ab:NNNN/VV ", 80002},
        ScoreCase{"RootSlashes", "/a/b/:/N/V/ ", 80302},
        ScoreCase{"TwoWords", "a:N b:N ", 70002},
        ScoreCase{"NineWords", "a:N a:N a:N a:N a:N a:N a:N a:N a:N ", 9},
        ScoreCase{"BeyondNineNoFurtherBonus", "a:N a:N a:N a:N a:N a:N a:N a:N a:N a:N ", 10}),
    [](const auto &info) { return std::string(info.param.name); });

struct Ranked {
  match_ranker *ranker = init_match_ranker();
  dl_tab *positions = init_dl_tab(4);
  d_strings *strings = init_d_strings(4);
  ~Ranked() {
    free_match_ranker(ranker);
    free_dl_tab(positions);
    rm_d_strings(strings, 0);
  }
  std::string best() {
    const int32_t n = get_best_matches_match_ranker(positions, strings, ranker);
    return picked(positions, strings, n);
  }
};

TEST(MatchRanker, MatchesAgreeingOnSharedPositionsAreBothAccepted) {
  Ranked r;
  add_match_ranker(r.ranker, 0, 2, "a:N b:N ", 0);
  add_match_ranker(r.ranker, 1, 3, "b:N c:N ", 0);
  EXPECT_EQ(r.best(), "0=a:N 1=b:N 2=c:N");
}

TEST(MatchRanker, AWorseMatchDisagreeingAtOnePositionIsRejectedWhole) {
  Ranked r;
  add_match_ranker(r.ranker, 0, 2, "a:N b:N ", 0);
  add_match_ranker(r.ranker, 1, 3, "x:V c:N ", 1);
  EXPECT_EQ(r.best(), "0=a:N 1=b:N");
}

TEST(MatchRanker, AWildCardCostsMoreThanAnExactPath) {
  for (int32_t first_wild : {0, 1}) {
    Ranked r;
    add_match_ranker(r.ranker, 0, 1, "ab:N ", first_wild);
    add_match_ranker(r.ranker, 0, 1, "cd:V ", 1 - first_wild);
    EXPECT_EQ(r.best(), first_wild == 0 ? "0=ab:N" : "0=cd:V");
  }
}

TEST(MatchRanker, ALongerMatchBeatsShorterOnes) {
  Ranked r;
  add_match_ranker(r.ranker, 0, 1, "a:N ", 0);
  add_match_ranker(r.ranker, 0, 2, "a:V b:V ", 0);
  EXPECT_EQ(r.best(), "0=a:V 1=b:V");
}

TEST(MatchRanker, RepeatedDiscoveriesAndMalformedStringsAreLeftOut) {
  Ranked r;
  add_match_ranker(r.ranker, 0, 1, "a:N ", 0);
  add_match_ranker(r.ranker, 0, 1, "a:N ", 0);
  EXPECT_EQ(r.ranker->nb_matches, 1);
  RecordingHooks hooks;
  add_match_ranker(r.ranker, 0, 2, "a:N ", 0);
  EXPECT_TRUE(hooks.saw("info mismatched"));
  EXPECT_EQ(r.ranker->nb_matches, 1);
}

TEST(MatchSelector, TheShortestPathCoversThePositions) {
  match_selector *s = init_match_selector();
  add_match_selector(s, 0, 1, "a:N b:N ");
  add_match_selector(s, 1, 2, "b:N c:N ");
  add_match_selector(s, 2, 2, "c:N ");
  add_match_selector(s, 4, 4, "e:N ");
  dl_tab *starts = init_dl_tab(4), *ends = init_dl_tab(4);
  d_strings *strings = init_d_strings(4);
  const int32_t n = get_best_matches_match_selector(starts, ends, strings, s);
  std::string steps;
  for (int32_t i = 0; i < n; ++i)
    steps += std::to_string(get_at_dl_tab(starts, static_cast<uint32_t>(i))) + "-" +
             std::to_string(get_at_dl_tab(ends, static_cast<uint32_t>(i))) + "[" +
             get_at_d_strings(nullptr, strings, static_cast<uint32_t>(i)) + "]";
  // Two matches (150003) beat a skip and one match (170002); position 3 is
  // crossed by a skip.
  EXPECT_EQ(steps, "0-1[a:N b:N ]2-2[c:N ]3-3[]4-4[e:N ]");
  free_dl_tab(starts);
  free_dl_tab(ends);
  rm_d_strings(strings, 0);
  free_match_selector(s);
}

// Matches one unknown token with the debug trace on; 0 when the trace on
// standard output begins with the first step and shows the match.
int traced_match(const std::string &grammar_list) {
  FSOBJECT *grammar = build_fso_mdic_o(grammar_list.c_str(), 0);
  d_strings *words = init_d_strings(2), *classes = init_d_strings(2);
  set_at_d_strings(words, 0, "q");
  set_at_d_strings(classes, 0, "ASCII");
  FSOBJECT *lattice = init_token_fso_kr_tagger(words, classes, 1, nullptr);
  dl_tab *positions = init_dl_tab(2);
  d_strings *strings = init_d_strings(2);
  std::fflush(stdout);
  FILE *trace = std::tmpfile();
  dup2(fileno(trace), 1);
  _set_debug_mode_kr_tagger();
  match_token_with_grammar_kr_tagger(positions, strings, lattice, 1, grammar);
  std::fflush(stdout);
  std::rewind(trace);
  std::string out;
  for (int c; (c = std::fgetc(trace)) != EOF;) out.push_back(static_cast<char>(c));
  const bool ok = out.find("has wild card: 0\nmatch wild card only: 0\ntoken fso state: 0\n"
                           "gram fso state: 0\nmatch string: []\n") == 0 &&
                  out.find("match rule: /q/:/ASCII/ \n") != std::string::npos;
  return ok ? 0 : 1;
}

class KrTaggerDeathTest : public KrTagger {};

TEST_F(KrTaggerDeathTest, TheDebugModeTracesEveryStepOnStandardOutput) {
  // The flag stays set for the process, so the trace runs in a child.
  const std::string grammar = write("g.txt", "/*/:/*/ \n");
  EXPECT_EXIT(std::_Exit(traced_match(grammar)), ::testing::ExitedWithCode(0), "");
}

TEST(KrGrammarWalk, AGrammarLoopingOverWholeTokensStopsWithAWarning) {
  // One final state with '*', ':', '/' and blank loops: every path of every
  // length is admitted, and the empty wild-card move leads back to itself.
  AT_L13 *aut = init_at_l13(1);
  add_state_atl13(aut);
  aut->state[0].type = 5;
  for (unsigned char c : {'*', ':', '/', ' '}) add_tr_atl13_ordered(aut, 0, c, 0);
  FSOBJECT *grammar = at_l13_to_fsobject(aut);
  d_strings *words = init_d_strings(16), *classes = init_d_strings(16);
  for (uint32_t i = 0; i < 12; ++i) {
    set_at_d_strings(words, i, "abcdefgh");
    set_at_d_strings(classes, i, "ASCII");
  }
  FSOBJECT *lattice = init_token_fso_kr_tagger(words, classes, 12, nullptr);
  dl_tab *positions = init_dl_tab(4);
  d_strings *strings = init_d_strings(4);
  RecordingHooks hooks;
  const int32_t n = match_token_with_grammar_kr_tagger(positions, strings, lattice, 12, grammar);
  EXPECT_TRUE(hooks.saw("grammar matching stopped after 1000000 steps"));
  EXPECT_GT(n, 0);  // what was found until then is ranked
  free_dl_tab(positions);
  rm_d_strings(strings, 0);
  rm_d_strings(words, 0);
  rm_d_strings(classes, 0);
  rm_fsobject(lattice);
  rm_fsobject(grammar);
}

TEST_F(KrTagger, ThePlainMatcherGivesTheSelectorsPositions) {
  const std::string path = dictionary_file("a,a/N\nb,b/N\nc,c/N\n");
  mdic *md = load_mdic(path.c_str());
  ASSERT_NE(md, nullptr);
  d_strings *words = init_d_strings(4);
  const char *texts[] = {"a", "b", "c", "zz"};
  for (uint32_t i = 0; i < 4; ++i) set_at_d_strings(words, i, texts[i]);
  FSOBJECT *lattice = init_token_fso_def_tagger(words, 4, md->mdic_o);
  ASSERT_NE(lattice, nullptr);
  // The unknown word gets no chain, so no match reaches past it.
  const std::string grammar = write("g.txt", "a:N b:N \nc:N \n");
  FSOBJECT *g = build_fso_mdic_o(grammar.c_str(), 0);
  dl_tab *positions = init_dl_tab(4);
  d_strings *strings = init_d_strings(4);
  const int32_t n = match_token_with_grammar_def_tagger(positions, strings, lattice, 4, g);
  EXPECT_EQ(picked(positions, strings, n), "0=a:N 1=b:N 2=c:N");
  free_dl_tab(positions);
  rm_d_strings(strings, 0);
  rm_fsobject(g);
  rm_fsobject(lattice);
  rm_d_strings(words, 0);
  rm_mdic(md, 0);
}

}  // namespace
