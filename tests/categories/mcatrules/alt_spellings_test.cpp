// Matching over alternate spellings: the word automaton's paths, what its
// wildcard set finds along them, and the sub-matchers it cannot use.
#include <algorithm>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/term_match.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"
#include "support/test_names.h"
#include "tokenize/fpat.h"

namespace {

struct AltCase {
  std::string name;
  std::string text;
  std::string pattern;
  // The 1-based token where each distinct match (start and end state)
  // begins; a path that several spellings share may report a match more
  // than once.
  std::vector<int32_t> start_tokens;
};

class AltSpellings : public testing::Test {
 protected:
  void SetUp() override {
    init_mcat();
    engine = init_mcat_engine();
    matcher = init_mcat_matcher();
    // Words, and the group markers "[A]" and "[\A]" as tokens of their own.
    matcher->tokenizer = charset_tkize_to_tokenizer_o(
        init_from_regset_charset_tkize("[a-zA-Z0-9\\[\\]\\\\]"));
  }
  void TearDown() override {
    rm_mcat_matcher(matcher, 0);
    rm_mcat_engine(engine, 0);
    free_mcat();
    free_d_string(strings);
  }
  // The distinct matches' start tokens, in order.
  std::vector<int32_t> match(const std::string &text) {
    const int32_t n = match_fso_mcat_matcher(strings, text.c_str(), matcher, engine);
    const mcat_term_scratch *s = engine->term_scratch;
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (int32_t k = 0; k < n; ++k) pairs.insert({s->found->cells[2 * k], s->found->cells[2 * k + 1]});
    std::vector<int32_t> starts;
    for (auto [from, to] : pairs) starts.push_back(s->cased_map->cells[from]);
    std::sort(starts.begin(), starts.end());
    return starts;
  }
  mcat_engine *engine = nullptr;
  mcat_matcher *matcher = nullptr;
  d_string *strings = init_d_string(8);
};

class AltPaths : public AltSpellings, public testing::WithParamInterface<AltCase> {};

TEST_P(AltPaths, WildcardSetAlongEveryPath) {
  const AltCase &c = GetParam();
  matcher->wildcard = build_from_str_fpat(c.pattern.c_str());
  EXPECT_EQ(match(c.text), c.start_tokens);
  EXPECT_EQ(strings->length, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AltPaths,
    testing::Values(
        AltCase{"second_spelling", "the [A] colour color [\\A] red", "/color/", {2}},
        AltCase{"first_spelling", "the [A] colour color [\\A] red", "/colour/", {2}},
        // The spellings join again before the word after the group.
        AltCase{"word_after_the_group", "the [A] colour color [\\A] red", "/red", {6}},
        AltCase{"no_group_one_path", "the colour red", "/color", {}},
        AltCase{"unclosed_group_ends_the_text", "a [A] grey gray", "/gray", {2}},
        AltCase{"empty_group_is_one_slash", "a [A] [\\A] b", "//b", {2}}),
    quv_test::named_by<&AltCase::name>);

TEST_F(AltSpellings, EachCallStartsFromAnEmptyAutomaton) {
  matcher->wildcard = build_from_str_fpat("/red");
  EXPECT_EQ(match("[A] red rouge [\\A] red"), (std::vector<int32_t>{1, 5}));
  // Nothing of the first text's paths is left for the second.
  EXPECT_EQ(match("blue"), std::vector<int32_t>{});
  EXPECT_EQ(match("red"), std::vector<int32_t>{1});
}

TEST_F(AltSpellings, WithoutAWildcardSetNothingMatches) {
  EXPECT_EQ(match_fso_mcat_matcher(strings, "the [A] colour color [\\A] red", matcher, engine), 0);
}

TEST_F(AltSpellings, SubMatchersItCannotUseAreReportedAndSkipped) {
  RecordingHooks hooks;
  matcher->wildcard = build_from_str_fpat("/red");
  matcher->plain = static_cast<clmatcher *>(kx_alloc0(sizeof(clmatcher)));
  EXPECT_EQ(match("red"), std::vector<int32_t>{1});
  EXPECT_TRUE(hooks.saw("MCO file was compiled without the option for alternate spellings\n"));
  EXPECT_FALSE(hooks.saw("Unable to apply concept matching with alternate spellings\n"));
  kx_free(matcher->plain);
  matcher->plain = nullptr;
}

}  // namespace
