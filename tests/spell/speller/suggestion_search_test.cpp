// The suggestion search over small dictionaries: one table of cases, each
// a dictionary, a word, the phase's edits and what must (and must not) be
// suggested; then the bounds of the search and its mends.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_fixtures.h"
#include "spell/speller/image_fixtures.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggest.h"
#include "spell/speller/suggest_flow.h"
#include "spell/speller/suggestion_list.h"
#include "spell/speller/whitespace_filter.h"
#include "support/recording_hook.h"

namespace {

// Edits a case switches on.
enum Edit : uint32_t {
  ID = 1, INS = 2, DEL = 4, REP = 8, TRA = 16, WS = 32, COMPOUND = 64,
};

speller_phase *phase_of(uint32_t edits, float cost = 1.0f) {
  speller_phase *p = init_speller_phase();
  p->do_identity = (edits & ID) != 0;
  p->do_insertion = (edits & INS) != 0;
  p->do_deletion = (edits & DEL) != 0;
  p->do_replacement = (edits & REP) != 0;
  p->do_transposition = (edits & TRA) != 0;
  p->do_whitespaceinsertion = (edits & WS) != 0;
  if (p->do_whitespaceinsertion != 0) p->filter_fn = filter_whitespace;
  p->insert_cost = cost;
  p->delete_cost = cost;
  p->replace_cost = cost;
  p->transpose_cost = 0.7f;
  p->whitespace_cost = 0.3f;
  p->threshold = 10.0f;
  return p;
}

// A speller over the words with one phase.
speller *speller_of(FSOBJECT *dictionary, speller_phase *phase, bool germanic = false) {
  speller *sp = new_speller();
  speller_core *core = make_speller_core(dictionary, spell_test::identity_map(), nullptr, nullptr);
  set_core_speller(sp, core);
  set_phase_speller(sp, phase, 0);
  sp->germanic_compounding = germanic ? 1 : 0;
  return sp;
}

// The phase's suggestions for the word, with their costs.
std::map<std::string, float> suggest(speller *sp, const std::string &word,
                                     int32_t *trie_states = nullptr) {
  speller_word_state *state = get_speller_word_state(sp);
  EXPECT_NE(state, nullptr);
  update_with_word_word_state(state, word.c_str());
  int32_t states = 0;
  phase_suggestion(state, word.c_str(), 0, sp, nullptr, &states, nullptr);
  if (trie_states != nullptr) *trie_states = states;
  std::map<std::string, float> out;
  const speller_suggestions *list = state->phase_suggestions;
  for (uint32_t i = 0; i < list->nsolutions; ++i)
    out[get_buff_d_string(list->items[i].text)] = list->items[i].cost;
  release_speller_word_state(sp);
  return out;
}

struct SearchCase {
  const char *name;
  std::vector<std::string> words;
  const char *word;
  uint32_t edits;
  bool germanic;
  const char *expected;     // a suggestion that must come
  float cost;               // its cost
  const char *not_expected; // one that must not
};

class SuggestionSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SuggestionSearch, FindsWhatTheEditsReach) {
  const SearchCase &c = GetParam();
  speller *sp = speller_of(spell_test::dictionary(c.words), phase_of(c.edits), c.germanic);
  const auto found = suggest(sp, c.word);
  if (c.expected[0] != 0) {
    ASSERT_EQ(found.count(c.expected), 1u) << c.expected;
    EXPECT_FLOAT_EQ(found.at(c.expected), c.cost);
  }
  if (c.not_expected[0] != 0) {
    EXPECT_EQ(found.count(c.not_expected), 0u) << c.not_expected;
  }
  rm_speller(sp, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestionSearch,
    ::testing::Values(
        SearchCase{"ItselfAtTheSmallestCost", {"house"}, "house", ID, false, "house", 0.0001f, ""},
        SearchCase{"NoIdentityNoItself", {"house"}, "house", INS | DEL | REP, false, "", 0, "house"},
        SearchCase{"InsertionNeverBeforeTheFirstLetter", {"art", "cat"}, "at", ID | INS, false,
                   "art", 1.0f, "cat"},
        SearchCase{"TranspositionCostsOnce", {"ba"}, "ab", TRA, false, "ba", 0.7f, ""},
        SearchCase{"BlankBetweenTwoWords", {"new", "york"}, "newyork", ID | WS, false, "new york",
                   0.3f, ""},
        SearchCase{"CompoundLinkInTheCompoundForm", {"haus#boot"}, "hausboot", ID, true,
                   "hausboot", 0.2f, ""},
        SearchCase{"NoCompoundLinkInThePlainForm", {"haus#boot"}, "hausboot", ID, false, "", 0,
                   "hausboot"},
        // The trie's no-output mark must not swallow a letter: ù is 249.
        SearchCase{"LatinLettersKeptWhole", {"o\xF9"}, "o\xF9", ID, false, "o\xF9", 0.0001f, "o"},
        // A transposition still waiting for its second letter spells no word.
        SearchCase{"HalfTranspositionIsNoSolution", {"ba", "b"}, "ab", TRA, false, "ba", 0.7f,
                   "b"}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return info.param.name; });

struct CeilingCase {
  const char *name;
  float cost;
  bool found;
};

class CostCeiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P(CostCeiling, IsInclusive) {
  speller *sp = speller_of(spell_test::dictionary({"a"}), phase_of(REP, GetParam().cost));
  EXPECT_EQ(suggest(sp, "b").count("a"), GetParam().found ? 1u : 0u);
  rm_speller(sp, 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, CostCeiling,
                         ::testing::Values(CeilingCase{"AtTheCeiling", 4.0f, true},
                                           CeilingCase{"AboveTheCeiling", 4.0001f, false}),
                         [](const ::testing::TestParamInfo<CeilingCase> &info) {
                           return info.param.name;
                         });

struct StatesCase {
  int32_t maxstates;
  bool found;
  int32_t trie_states;  // -1: not checked
};

class StateBound : public ::testing::TestWithParam<StatesCase> {};

TEST_P(StateBound, LimitsTheCandidates) {
  speller_phase *p = phase_of(ID);
  p->maxstates = GetParam().maxstates;
  speller *sp = speller_of(spell_test::dictionary({"ab"}), p);
  int32_t states = 0;
  EXPECT_EQ(suggest(sp, "ab", &states).count("ab"), GetParam().found ? 1u : 0u);
  if (GetParam().trie_states >= 0) {
    EXPECT_EQ(states, GetParam().trie_states);
  }
  rm_speller(sp, 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, StateBound,
                         ::testing::Values(StatesCase{0, true, -1}, StatesCase{1, false, 1},
                                           StatesCase{2, false, 2}),
                         [](const ::testing::TestParamInfo<StatesCase> &info) {
                           return "maxstates" + std::to_string(info.param.maxstates);
                         });

// Once a solution is found, later candidates must stay within the phase's
// window of its cost: the insertion after "cat" is made at the solution.
TEST(SuggestionSearch, AWindowAroundTheBestSolution) {
  for (const auto &[threshold, found] : std::vector<std::pair<float, bool>>{{0.5f, false}, {2.0f, true}}) {
    speller_phase *p = phase_of(ID | INS);
    p->threshold = threshold;
    speller *sp = speller_of(spell_test::dictionary({"cat", "cats"}), p);
    const auto got = suggest(sp, "cat");
    EXPECT_EQ(got.count("cat"), 1u);
    EXPECT_EQ(got.count("cats"), found ? 1u : 0u) << threshold;
    rm_speller(sp, 0);
  }
}

// A dictionary state with more transitions than a fixed table of 340 holds.
TEST(SuggestionSearch, StatesWithManyTransitions) {
  FSOBJECT *d = spell_test::byte_automaton();
  d->addState(d);
  const uint32_t final_state = d->addState(d) - 1;
  d->setStateType(d, final_state, 5);
  for (uint32_t b = 'a'; b <= 'z'; ++b)
    for (uint32_t code = 1; code <= 20; ++code) {
      const uint32_t labels[2] = {b, code};
      d->addTrans(d, 0, labels, final_state);
    }
  speller *sp = speller_of(d, phase_of(ID));
  EXPECT_EQ(suggest(sp, "z").count("z"), 1u);
  rm_speller(sp, 0);
}

// Without a bound the trie fills up: no candidate is made past its 65,536
// states, quietly, and the records made before are still examined, so
// the word the dictionary holds is found.
TEST(SuggestionSearch, StopsGrowingWhenTheTrieIsFull) {
  std::vector<std::string> words{"abcdefgh"};
  for (char a = 'a'; a <= 't'; ++a)
    for (char b = 'a'; b <= 't'; ++b)
      for (char c = 'a'; c <= 't'; ++c) words.push_back({a, b, c});
  speller_phase *p = phase_of(ID | INS | DEL | REP, 0.5f);
  speller *sp = speller_of(spell_test::dictionary(words), p);
  RecordingHooks hooks;
  int32_t states = 0;
  const auto found = suggest(sp, "abcdefgh", &states);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_LE(states, 65536);
  EXPECT_GT(states, 60000);
  EXPECT_EQ(found.count("abcdefgh"), 1u);
  rm_speller(sp, 0);
}

}  // namespace

namespace {

// Without a bound on the states the search leaves out every record whose
// prefix, dictionary state, position and pending transposition were
// expanded before at no greater cost. A bound the search never reaches
// turns that off: the same words must come at the same costs either way.
struct SameAnswersCase {
  const char *name;
  std::vector<std::string> words;
  const char *word;
  uint32_t edits;
  float threshold;
  bool germanic;
  bool packed;  // minimised and packed as the speller builder makes it
  // The hypotheses' weights: a capital first letter of a lower-case word,
  // the lowered first letter of an upper-case one.
  float upper_weight = 0.0f;
  float lower_cost = 0.0f;
};

class LeftOutRecords : public ::testing::TestWithParam<SameAnswersCase> {};

// The case's answers with no bound on the states [0] and with a bound the
// search never reaches [1], and the trie states each made.
void both_ways(const SameAnswersCase &c, std::map<std::string, float> answers[2], int32_t states[2]) {
  for (int bounded = 0; bounded < 2; ++bounded) {
    speller_phase *p = phase_of(c.edits);
    p->threshold = c.threshold;
    p->maxstates = bounded != 0 ? 1000000000 : 0;
    p->first_letter_to_upper_weight = c.upper_weight;
    p->upper_to_lower_cost = c.lower_cost;
    FSOBJECT *d = c.packed ? image_test::packed_dictionary(c.words) : spell_test::dictionary(c.words);
    speller *sp = speller_of(d, p, c.germanic);
    answers[bounded] = suggest(sp, c.word, &states[bounded]);
    rm_speller(sp, 0);
  }
}

TEST_P(LeftOutRecords, ChangeNoSuggestionNorCost) {
  std::map<std::string, float> answers[2];
  int32_t states[2] = {0, 0};
  both_ways(GetParam(), answers, states);
  EXPECT_FALSE(answers[1].empty());
  EXPECT_EQ(answers[0], answers[1]);
  // The same prefixes come by many paths here: fewer records are made.
  EXPECT_LT(states[0], states[1]);
  EXPECT_LT(states[1], 65536) << "the trie filled up: the case shows nothing";
}

// With one edit besides identities, that edit alone completes a record
// whose rest the dictionary lacks: the records left out near the window's
// end must still take it into account (few paths repeat here).
class OneEditBesideIdentities : public ::testing::TestWithParam<SameAnswersCase> {};

TEST_P(OneEditBesideIdentities, ChangesNoSuggestionNorCost) {
  std::map<std::string, float> answers[2];
  int32_t states[2] = {0, 0};
  both_ways(GetParam(), answers, states);
  EXPECT_FALSE(answers[1].empty());
  EXPECT_EQ(answers[0], answers[1]);
}

const std::vector<std::string> kNeighbours{
    "cart", "carts", "cast", "casts", "cat", "cats", "chart", "charts", "scat", "scar",
    "star", "start", "tart", "acts", "arc", "arcs", "carat", "carta", "ca", "at"};

const char *const kLongSuffix = "thirtylettersofasuffixtolengthen";
std::vector<std::string> with_suffix(const std::vector<std::string> &words, const char *suffix) {
  std::vector<std::string> out;
  for (const std::string &w : words) out.push_back(w + suffix);
  return out;
}

// The words and each capitalised.
std::vector<std::string> with_capitals(const std::vector<std::string> &words) {
  std::vector<std::string> out = words;
  for (std::string w : words) {
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    out.push_back(w);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOutRecords,
    ::testing::Values(
        SameAnswersCase{"EveryEditWide", kNeighbours, "csat", ID | INS | DEL | REP | TRA, 10.0f,
                        false, false},
        SameAnswersCase{"EveryEditInTheWindow", kNeighbours, "ctars", ID | INS | DEL | REP | TRA,
                        1.5f, false, false},
        SameAnswersCase{"CapitalFirstLetter", kNeighbours, "Csat", ID | INS | DEL | REP | TRA,
                        10.0f, false, false},
        SameAnswersCase{"AllCapitals", kNeighbours, "CSAT", ID | INS | DEL | REP | TRA, 10.0f,
                        false, false},
        SameAnswersCase{"BlanksBetweenWords", kNeighbours, "catscart", ID | DEL | REP | WS, 1.5f,
                        false, false},
        SameAnswersCase{"CompoundLinks", {"car#t", "ca#t", "cat#s", "c#at", "sc#at"}, "cats",
                        ID | INS | DEL | REP | TRA, 10.0f, true, false},
        // Prefixes that end in one dictionary state ("b", "c" and "h" here)
        // are told apart.
        SameAnswersCase{"PackedSharedStates",
                        {"bat", "bats", "cat", "cats", "hat", "hats", "bet", "bets", "scat",
                         "scats", "at", "ats"},
                        "cbats", ID | INS | DEL | REP | TRA, 10.0f, false, true},
        SameAnswersCase{"PackedInTheWindow", kNeighbours, "csart", ID | INS | DEL | REP | TRA,
                        1.5f, false, true},
        // Weighted hypotheses, and records far enough from the best that
        // only identities are left to them.
        SameAnswersCase{"PackedWeightedHypotheses", with_capitals(kNeighbours), "csart",
                        ID | INS | DEL | REP | TRA, 1.5f, false, true, 0.3f, 0.1f},
        SameAnswersCase{"PackedWeightedCapitals", with_capitals(kNeighbours), "CSART",
                        ID | INS | DEL | REP | TRA, 1.5f, false, true, 0.3f, 0.1f},
        // Windows narrow beside the edits' costs: most records are then
        // near the window's end, where those no identity walk completes
        // are left out, and a transposition is the cheapest edit left.
        SameAnswersCase{"PackedNarrowWindow", kNeighbours, "catr", ID | INS | DEL | REP | TRA,
                        0.8f, false, true},
        SameAnswersCase{"PackedNarrowWindowWeighted", with_capitals(kNeighbours), "Catr",
                        ID | INS | DEL | REP | TRA, 0.8f, false, true, 0.3f, 0.1f},
        SameAnswersCase{"PackedNarrowWindowCapitals", with_capitals(kNeighbours), "CATR",
                        ID | INS | DEL | REP | TRA, 0.8f, false, true, 0.3f, 0.1f},
        // Without identities every letter is replaced, each by either case:
        // a replacement of the lower-case hypothesis by the capital it
        // stands beside must still be made.
        SameAnswersCase{"PackedReplacementsOfEitherCase", {"cat", "cAt", "cBt", "Cbt", "cbT", "CBT"},
                        "cbt", INS | DEL | REP, 10.0f, false, true, 0.3f, 0.1f},
        // The first letter's capital comes first and weighs more: the
        // replacements of the letter as typed are still made, at their cost.
        SameAnswersCase{"PackedReplacedFirstLetter", kNeighbours, "xat", ID | REP, 10.0f, false,
                        true, 0.3f, 0.1f},
        // A word of more hypothesis states than a row holds (capitals: two
        // paths), whose records are kept in the table instead.
        SameAnswersCase{"ManyHypothesisStates", with_suffix(kNeighbours, kLongSuffix),
                        "CSATTHIRTYLETTERSOFASUFFIXTOLENGTHEN", ID | INS | DEL | REP | TRA, 3.0f,
                        false, true}),
    [](const ::testing::TestParamInfo<SameAnswersCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Cases, OneEditBesideIdentities,
    ::testing::Values(
        SameAnswersCase{"Transpositions", kNeighbours, "csat", ID | TRA, 10.0f, false, true},
        SameAnswersCase{"Blanks", kNeighbours, "catscart", ID | WS, 10.0f, false, true},
        SameAnswersCase{"Replacements", kNeighbours, "cbt", ID | REP, 10.0f, false, true},
        SameAnswersCase{"Insertions", kNeighbours, "crt", ID | INS, 10.0f, false, true},
        SameAnswersCase{"Deletions", kNeighbours, "catx", ID | DEL, 10.0f, false, true}),
    [](const ::testing::TestParamInfo<SameAnswersCase> &info) { return info.param.name; });

}  // namespace
