// A package at work on texts: phrases by tag patterns, tag strings, single
// word analyses and compounds, each writer kept within its capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "morphology/wtagger.h"
#include "support/recording_hook.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_build.h"
#include "thesaurus/tlp/tlp_tagging.h"
#include "lattice_fixture.h"
#include "tlp_fixture.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/specified_tokenizer.h"

using tlp_test::Parts;
using tlp_test::pieces;

namespace {

constexpr char kGuard = '\x7f';

class PackageAtWork : public ::testing::Test {
 protected:
  void SetUp() override {
    parts_ = std::make_unique<Parts>();
    // A package read from its file: its labels are "A", "N", "Npl" and
    // "PN" (a built one has no plural label and takes "Adj").
    language_pkg *built = parts_->package();
    const auto path = parts_->dir / "en.tlp";
    save_language_pkg(path.c_str(), built);
    rm_language_pkg(built, 0);
    package_ = load_language_pkg(path.c_str());
    ASSERT_NE(package_, nullptr);
    engine_ = init_language_pkg_mem_engine(package_);
  }
  void TearDown() override {
    rm_language_pkg_mem_engine(engine_, package_);
    rm_language_pkg(package_, 0);
  }
  std::unique_ptr<Parts> parts_;
  language_pkg *package_ = nullptr;
  language_pkg_mem_engine *engine_ = nullptr;
};

struct PhraseCase {
  const char *name;
  const char *text;
  std::vector<int32_t> requested;
  int32_t capacity;
  std::vector<std::string> phrases;
  std::vector<int32_t> kinds;
};

void PrintTo(const PhraseCase &c, std::ostream *os) { *os << c.name; }

class Phrases : public PackageAtWork, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(Phrases, FollowTheTagPatternsWithinTheCapacity) {
  const PhraseCase &c = GetParam();
  std::vector<char> buffer(static_cast<size_t>(c.capacity) + 16, kGuard);
  std::vector<int32_t> kinds(static_cast<size_t>(c.capacity) + 1, -1);
  const int32_t n = phrase_extract(buffer.data(), c.capacity, kinds.data(), c.text, c.requested.data(),
                                   static_cast<int32_t>(c.requested.size()), package_, engine_);
  ASSERT_EQ(n, static_cast<int32_t>(c.phrases.size()));
  uint64_t used = 0;
  for (const std::string &p : c.phrases) used += p.size() + 1;
  EXPECT_EQ(pieces(buffer.data(), used), c.phrases);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(kinds[static_cast<size_t>(i)], c.kinds[static_cast<size_t>(i)]);
  for (size_t i = static_cast<size_t>(c.capacity); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Phrases,
    ::testing::Values(
        PhraseCase{"NounGroupThenAdjectiveNoun", "big car", {4, 1}, 100, {"big car", "big car"}, {4, 1}},
        PhraseCase{"TwoWordKindsNeedKindFour", "big car", {1}, 100, {}, {}},
        PhraseCase{"ThreeWordsNeverKindOne", "big old car", {1, 4, 8}, 100,
                   {"big old car", "big old car"}, {4, 8}},
        PhraseCase{"AdjectivesAndPlural", "big old cars", {4, 9, 8}, 100,
                   {"big old cars", "big old cars"}, {4, 9}},
        PhraseCase{"AdjectivePlural", "big cars", {5, 4}, 100, {"big cars", "big cars"}, {4, 5}},
        PhraseCase{"NounPlural", "car doors", {4, 6, 2}, 100, {"car doors", "car doors"}, {4, 6}},
        PhraseCase{"PluralNoun", "cars door", {4, 6, 2}, 100, {"cars door", "cars door"}, {4, 2}},
        PhraseCase{"GroupMustEndWithANoun", "car big", {4}, 100, {}, {}},
        PhraseCase{"ProperNameRuns", "Paris Texas and Nice", {3}, 100, {"Paris Texas", "Nice"}, {3, 3}},
        PhraseCase{"Coordination", "car and door doors", {7}, 100, {"car and door doors"}, {7}},
        PhraseCase{"CoordinationOfFourWordsOnly", "car and door", {7}, 100, {}, {}},
        PhraseCase{"QuotesRemoved", "\"big\" car", {4}, 100, {"big car"}, {4}},
        PhraseCase{"CapacityOfOne", "big car", {4}, 1, {}, {}},
        PhraseCase{"NoKindRequested", "big car", {}, 100, {}, {}},
        PhraseCase{"SecondPhraseDoesNotFit", "big car", {4, 1}, 10, {"big car"}, {4}},
        PhraseCase{"ALongPhraseSkippedAShortOneKept", "Paris Texas and Nice", {3}, 8, {"Nice"}, {3}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PackageAtWork, TagStringsStopAtTheMaximumAndTheCapacity) {
  struct Case {
    const char *name;
    int32_t capacity, maximum;
    const char *tags;  // null: untouched
  };
  const Case cases[] = {
      {"Whole", 64, 10, "DET N Npl"},
      {"Maximum", 64, 2, "DET N"},
      {"CapacityHoldsTwoNames", 7, 10, "DET N"},
      {"CapacityHoldsNothingButTheZero", 1, 10, ""},
      {"NoCapacity", 0, 10, nullptr},
  };
  for (const Case &c : cases) {
    std::vector<char> buffer(80, kGuard);
    int32_t starts[10] = {}, ends[10] = {};
    EXPECT_EQ(tag_string(buffer.data(), c.capacity, starts, ends, c.maximum, "the car doors", package_, engine_), 3u)
        << c.name;
    if (c.tags != nullptr)
      EXPECT_STREQ(buffer.data(), c.tags) << c.name;
    else
      EXPECT_EQ(buffer[0], kGuard) << c.name;
    for (size_t i = static_cast<size_t>(c.capacity); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << c.name;
    EXPECT_EQ(starts[1], 4) << c.name;
    EXPECT_EQ(ends[1], 6) << c.name;
  }
  char untouched[4] = "abc";
  int32_t s[1], e[1];
  EXPECT_EQ(tag_string(untouched, 4, s, e, 1, "   ", package_, engine_), 0u);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(PackageAtWork, AnalysesComeWholeWithinTheCapacity) {
  char buffer[64];
  EXPECT_EQ(morpho_analyze_tlp(buffer, sizeof buffer, "walks", package_, engine_), 2);
  EXPECT_EQ(pieces(buffer, 19), (std::vector<std::string>{"walk:Npl", "walk:V3sg"}));
  std::memset(buffer, kGuard, sizeof buffer);
  EXPECT_EQ(morpho_analyze_tlp(buffer, 12, "walks", package_, engine_), 1);
  EXPECT_STREQ(buffer, "walk:Npl");
  for (size_t i = 12; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], kGuard);
  EXPECT_EQ(morpho_analyze_tlp(buffer, 5, "walks", package_, engine_), 0);
  EXPECT_EQ(morpho_analyze_tlp(buffer, 64, "zebra", package_, engine_), 0);
}

TEST_F(PackageAtWork, CompoundsJoinTheTaggedResult) {
  const auto entries = parts_->dir / "compounds.txt";
  tlp_test::write_text(entries, "old/car,VINTAGE\nred/door,EXIT\n");
  set_trace_build_classifier(0);
  classifier *cl = build_classifier_with_strings(entries.c_str(), 0, ',', 1);
  ASSERT_NE(cl, nullptr);
  clmatcher *m = build_clmatcher(regset_to_tokenizer_o("[A-Za-z]"), cl, nullptr);
  rm_classifier(cl, 0);  // the matcher holds it
  language_pkg *p = build_language_pkg(parts_->tagger, parts_->generation, parts_->analysis, 2, nullptr,
                                       nullptr, parts_->cs, m);
  rm_clmatcher(m, 0);  // the package holds its own reference
  tag_result *r = init_tag_result_tlp(p);
  EXPECT_EQ(tag_string_tlp(r, "the old car and red door", p, engine_), 6u);
  ASSERT_EQ(r->nb_compounds, 2);
  EXPECT_EQ(get_at_dl_tab(r->compound_span, 0), 4);
  EXPECT_EQ(get_at_dl_tab(r->compound_span, 1), 10);
  EXPECT_STREQ(r->compound_text->buffer + get_at_dl_tab(r->compound_info, 0), "VINTAGE");
  EXPECT_STREQ(r->compound_text->buffer + get_at_dl_tab(r->compound_info, 1), "EXIT");
  EXPECT_EQ(tag_string_tlp(r, "the car", p, engine_), 2u);
  EXPECT_EQ(r->nb_compounds, 0);
  dl_tab *tokens = init_dl_tab(4), *bytes = init_dl_tab(4);
  d_string *infos = init_d_string(16);
  EXPECT_EQ(get_compounds_language_pkg(tokens, bytes, infos, "an old car", p), 1);
  EXPECT_EQ(get_compounds_language_pkg(tokens, bytes, infos, "an old car", package_), 0);
  free_dl_tab(tokens);
  free_dl_tab(bytes);
  free_d_string(infos);
  rm_tag_result(r, 0);
  rm_language_pkg(p, 0);
}

}  // namespace

namespace {

// "Paris", "Paris Texas" or "Nice", each word read as "#w" and its text.
FSOBJECT *names_pattern() {
  return lattice_test::words_fso(5,
                                 {{0, "#w", 1}, {1, "Paris", 2}, {1, "Nice", 2}, {2, "#w", 3}, {3, "Texas", 4}},
                                 {2, 4});
}

TEST(PhraseAutomata, LongestMatchesWithinTheCapacityFromBuiltAndReadPackages) {
  Parts parts;
  FSOBJECT *np = names_pattern(), *pn = names_pattern();
  language_pkg *built = build_language_pkg(parts.tagger, parts.generation, parts.analysis, 2, np, pn,
                                           parts.cs, nullptr);
  rm_fsobject(np);  // the package keeps compressed copies
  rm_fsobject(pn);
  ASSERT_NE(built->np_aut, nullptr);
  const auto path = parts.dir / "names.tlp";
  ASSERT_EQ(save_language_pkg(path.c_str(), built), 1);
  language_pkg *read = load_language_pkg(path.c_str());
  ASSERT_NE(read, nullptr);
  language_pkg_mem_engine *e = init_language_pkg_mem_engine(read);
  const char *text = "Paris Texas and Nice";
  for (language_pkg *p : {built, read}) {
    char buffer[64];
    EXPECT_EQ(np_extract_language_pkg(buffer, sizeof buffer, text, p, e), 2);
    EXPECT_EQ(pieces(buffer, 17), (std::vector<std::string>{"Paris Texas", "Nice"}));
    EXPECT_EQ(pn_extract_language_pkg(buffer, sizeof buffer, text, p, e), 2);
    std::memset(buffer, kGuard, sizeof buffer);
    EXPECT_EQ(np_extract_language_pkg(buffer, 14, text, p, e), 1);  // "Nice" no longer fits
    EXPECT_STREQ(buffer, "Paris Texas");
    for (size_t i = 14; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], kGuard);
  }
  language_pkg *plain = parts.package();
  EXPECT_EQ(np_extract_language_pkg(nullptr, 0, text, plain, e), 0);  // no automaton
  rm_language_pkg(plain, 0);
  rm_language_pkg_mem_engine(e, read);
  rm_language_pkg(read, 0);
  rm_language_pkg(built, 0);
}

}  // namespace

namespace {

TEST(TagLinePatterns, FindPhrasesOfTheirTagsInBuiltAndReadPackages) {
  Parts parts;
  FILE *np_lines = tlp_test::stream_of("A N\nA A N\n\nA Npl\n");
  FILE *pn_lines = tlp_test::stream_of("PN\nPN PN\n");
  FSOBJECT *np = build_tag_pattern_language_pkg(np_lines, parts.tagger);
  FSOBJECT *pn = build_tag_pattern_language_pkg(pn_lines, parts.tagger);
  std::fclose(np_lines);
  std::fclose(pn_lines);
  ASSERT_NE(np, nullptr);
  ASSERT_NE(pn, nullptr);
  language_pkg *built = build_language_pkg(parts.tagger, parts.generation, parts.analysis, 2, np, pn,
                                           parts.cs, nullptr);
  rm_fsobject(np);
  rm_fsobject(pn);
  const auto path = parts.dir / "tags.tlp";
  ASSERT_EQ(save_language_pkg(path.c_str(), built), 1);
  language_pkg *read = load_language_pkg(path.c_str());
  ASSERT_NE(read, nullptr);
  language_pkg_mem_engine *e = init_language_pkg_mem_engine(read);
  for (language_pkg *p : {built, read}) {
    char buffer[128];
    const int32_t n = np_extract_language_pkg(buffer, sizeof buffer, "the big old car and big cars", p, e);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(pieces(buffer, 21), (std::vector<std::string>{"big old car", "big cars"}));
    ASSERT_EQ(pn_extract_language_pkg(buffer, sizeof buffer, "Paris Texas and Nice", p, e), 2);
    EXPECT_EQ(pieces(buffer, 17), (std::vector<std::string>{"Paris Texas", "Nice"}));
  }
  rm_language_pkg_mem_engine(e, read);
  rm_language_pkg(read, 0);
  rm_language_pkg(built, 0);
}

TEST(TagLinePatterns, AnUnknownTagIsRefusedWithItsLine) {
  Parts parts;
  RecordingHooks hooks;
  for (const char *text : {"A N\nA Xyz\n", "\n  \n"}) {
    FILE *lines = tlp_test::stream_of(text);
    EXPECT_EQ(build_tag_pattern_language_pkg(lines, parts.tagger), nullptr) << text;
    std::fclose(lines);
  }
  EXPECT_TRUE(hooks.saw("line 2: unknown tag Xyz\n"));
  EXPECT_EQ(hooks.count(), 1u);
}

}  // namespace
