// Searches over word lattices and word automata: patterns inside texts,
// anagrams, best signed weights, depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/lset.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/mul_dir_4.h"
#include "grammar/fso_algorithms/anagram_fso.h"
#include "grammar/fso_algorithms/best_weight_fso.h"
#include "grammar/fso_algorithms/depth_fso.h"
#include "grammar/fso_algorithms/match_aut_in_aut_fso.h"

namespace {

using move = std::tuple<uint32_t, std::string, uint32_t>;
using pairs = std::vector<std::pair<int32_t, int32_t>>;

// A word automaton over a STRING alphabet (shared when given).
FSOBJECT *words_fso(uint32_t states, const std::vector<move> &moves, const std::vector<uint32_t> &finals,
                    ALPH_O *alph = nullptr) {
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, alph ? alph : init_default_alph_o(10));
  for (uint32_t i = 0; i < states; ++i) add_state_at_l44(aut);
  for (auto &[from, label, to] : moves) add_tr_at_l44_ordered(aut, from, aut->alph->inAddString(aut->alph, label.c_str()), to);
  for (uint32_t f : finals) aut->state[f].type = 5;
  return at_l44_to_fsobject(aut);
}

pairs matched(dl_tab *m, int32_t n) {
  pairs out;
  for (int32_t i = 0; i < n; ++i) out.emplace_back(get_at_dl_tab(m, 2 * i), get_at_dl_tab(m, 2 * i + 1));
  std::sort(out.begin(), out.end());
  return out;
}

struct MatchCase {
  const char *name;
  std::vector<move> text;
  uint32_t text_states;
  std::vector<move> pattern;
  uint32_t pattern_states;
  std::vector<uint32_t> pattern_finals;
  bool default_symbol;  // "*" is the pattern's default label
  pairs expected;
};

class PatternsInTexts : public testing::TestWithParam<MatchCase> {};

TEST_P(PatternsInTexts, EveryStartAndEnd) {
  const MatchCase &c = GetParam();
  FSOBJECT *text = words_fso(c.text_states, c.text, {c.text_states - 1});
  FSOBJECT *pat = words_fso(c.pattern_states, c.pattern, c.pattern_finals);
  if (c.default_symbol) pat->props(pat)->default_band = 0;
  dl_tab *m = init_dl_tab(8), *types = init_dl_tab(8);
  lset *set = init_lset(100, 100);
  // The default label is read once the pattern is on the text's alphabet.
  if (c.default_symbol) {
    ALPH_O *ta = text->getAlph(text, 0);
    pat->props(pat)->defaults[0] = ta->inAddString(ta, "*");
  }
  int32_t n = match_aut_in_aut_fso_buff(m, types, text, pat, set, nullptr);
  EXPECT_EQ(matched(m, n), c.expected);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(get_at_dl_tab(types, i), 5);
  free_lset(set);
  free_dl_tab(m);
  free_dl_tab(types);
  rm_fsobject(text);
  rm_fsobject(pat);
}

INSTANTIATE_TEST_SUITE_P(
    Lattices, PatternsInTexts,
    testing::Values(
        MatchCase{"OneLabel", {{0, "a", 1}, {1, "L", 2}, {2, "b", 3}}, 4, {{0, "L", 1}}, 2, {1}, false, {{1, 2}}},
        MatchCase{"DefaultSymbol", {{0, "a", 1}, {1, "b", 2}}, 3, {{0, "*", 1}}, 2, {1}, true, {{0, 1}, {1, 2}}},
        MatchCase{"ShortAndLongFromOneStart", {{0, "x", 1}, {1, "L", 2}, {2, "M", 3}}, 4, {{0, "L", 1}, {1, "M", 2}},
                  3, {1, 2}, false, {{1, 2}, {1, 3}}},
        MatchCase{"NoMatch", {{0, "a", 1}}, 2, {{0, "L", 1}}, 2, {1}, false, {}}),
    [](const testing::TestParamInfo<MatchCase> &info) { return std::string(info.param.name); });

TEST(FirstMatch, StartsBeyondEveryMatchFindNothing) {
  FSOBJECT *text = words_fso(4, {{0, "a", 1}, {1, "L", 2}, {2, "b", 3}}, {3});
  FSOBJECT *pat = words_fso(2, {{0, "L", 1}}, {1}, text->getAlph(text, 0));
  FSOBJECT *out = init_fso_from_fso_model(text, 1);
  dl_tab *m = init_dl_tab(8), *types = init_dl_tab(8), *outs = init_dl_tab(8);
  slp *set = init_slp(100);
  EXPECT_EQ(first_match_from_fso_fso_buff(m, types, outs, out, text, 0, pat, set), 1);
  EXPECT_EQ(matched(m, 1), (pairs{{1, 2}}));
  EXPECT_EQ(out->stateType(out, static_cast<uint32_t>(get_at_dl_tab(outs, 0))), 5);
  EXPECT_EQ(first_match_from_fso_fso_buff(m, types, outs, out, text, 2, pat, set), 0);
  EXPECT_EQ(out->nb_states, 1u);  // the last start state's exploration: itself
  free_slp(set);
  for (dl_tab *t : {m, types, outs}) free_dl_tab(t);
  for (FSOBJECT *f : {text, pat, out}) rm_fsobject(f);
}

// ---------------------------------------------------------------------------
// Anagrams over byte word automata

FSOBJECT *byte_words(const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(16);
  add_state_atl13(aut);
  for (const auto &w : words) add_path_tree_atl13(aut, 0, w.c_str(), 5);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (std::find(words.begin(), words.end(), "") != words.end()) fso->setStateType(fso, 0, 5);
  return fso;
}

std::set<std::string> byte_language(FSOBJECT *fso) {
  std::set<std::string> out;
  if (fso->nb_states == 0) return out;
  std::vector<std::pair<uint32_t, std::string>> todo = {{0, ""}};
  void *c = fso->getTransX(fso);
  while (!todo.empty()) {
    auto [s, w] = todo.back();
    todo.pop_back();
    if (fso->stateType(fso, s)) out.insert(w);
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c))
      todo.emplace_back(fso->arrStateX(fso, c), w + static_cast<char>(fso->labelX(fso, c, 0)));
  }
  fso->freeTransX(fso, c);
  return out;
}

// The first-match search looks pattern transitions up by label; the same
// pattern with its look-up slots taken away is walked transition by
// transition. Both must give the same matches and the same match automaton,
// on the editable layout and on its MUL_DIR_4 compilation.
struct LookupCase {
  const char *name;
  std::vector<move> text;
  uint32_t text_states;
  std::vector<move> pattern;
  uint32_t pattern_states;
  std::vector<uint32_t> pattern_finals;
  bool default_symbol;  // "*" is the text's band-0 default label
  bool deterministic;   // also compiled to MUL_DIR_4
};

// Everything a first-match search leaves: per start, the matches with
// their values and output states, and the match automaton's moves.
std::vector<std::vector<uint32_t>> first_matches(FSOBJECT *text, FSOBJECT *pat) {
  std::vector<std::vector<uint32_t>> seen;
  FSOBJECT *out = init_fso_from_fso_model(text, 1);
  dl_tab *m = init_dl_tab(8), *types = init_dl_tab(8), *outs = init_dl_tab(8);
  slp *set = init_slp(100);
  void *c = out->getTransX(out);
  for (uint32_t from = 0; from < text->nb_states; ++from) {
    const int32_t n = first_match_from_fso_fso_buff(m, types, outs, out, text, from, pat, set);
    std::vector<uint32_t> row{from, static_cast<uint32_t>(n)};
    for (int32_t k = 0; k < n; ++k)
      for (int32_t v : {get_at_dl_tab(m, 2 * k), get_at_dl_tab(m, 2 * k + 1), get_at_dl_tab(types, k),
                        get_at_dl_tab(outs, k)})
        row.push_back(static_cast<uint32_t>(v));
    for (uint32_t s = 0; s < out->nb_states; ++s) {
      row.push_back(static_cast<uint32_t>(out->stateType(out, s)));
      for (void *p = out->firstTransX(out, c, s); p; p = out->nextTransX(out, c))
        row.insert(row.end(), {s, out->labelX(out, c, 0), out->arrStateX(out, c)});
    }
    seen.push_back(std::move(row));
  }
  out->freeTransX(out, c);
  free_slp(set);
  for (dl_tab *t : {m, types, outs}) free_dl_tab(t);
  rm_fsobject(out);
  return seen;
}

class LabelLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(LabelLookup, AgreesWithAWalkOfEveryTransition) {
  const LookupCase &c = GetParam();
  FSOBJECT *text = words_fso(c.text_states, c.text, {c.text_states - 1});
  ALPH_O *alph = text->getAlph(text, 0);
  if (c.default_symbol) {
    text->props(text)->default_band = 0;
    text->props(text)->defaults[0] = alph->inAddString(alph, "*");
  }
  FSOBJECT *editable = words_fso(c.pattern_states, c.pattern, c.pattern_finals, alph);
  std::vector<FSOBJECT *> layouts{editable};
  MUL_DIR_4 *mul = c.deterministic ? fso_to_mul_dir_4(editable, 0) : nullptr;
  if (c.deterministic) {
    ASSERT_NE(mul, nullptr);
    layouts.push_back(mul_dir_4_to_fsobject(mul));
  }
  for (FSOBJECT *pat : layouts) {
    ASSERT_NE(pat->firstTransLetX, nullptr);
    FSOBJECT walked = *pat;
    walked.firstTransLetX = nullptr;
    walked.nextTransLetX = nullptr;
    const auto expected = first_matches(text, &walked);
    EXPECT_EQ(first_matches(text, pat), expected) << "layout " << pat->type;
    bool any = false;
    for (const auto &row : expected) any = any || row[1] != 0;
    EXPECT_TRUE(any) << "a case that matches nothing shows nothing";
  }
  if (layouts.size() > 1) rm_fsobject(layouts[1]);
  rm_fsobject(editable);
  rm_fsobject(text);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LabelLookup,
    testing::Values(
        LookupCase{"OneWord", {{0, "a", 1}, {1, "L", 2}, {2, "b", 3}}, 4, {{0, "L", 1}}, 2, {1}, false, true},
        LookupCase{"TwoWordsAndAPrefixRule",
                   {{0, "x", 1}, {1, "L", 2}, {2, "M", 3}, {3, "L", 4}}, 5,
                   {{0, "L", 1}, {1, "M", 2}, {0, "x", 3}}, 4, {1, 2, 3}, false, true},
        LookupCase{"LatticeOfAlternatives",
                   {{0, "a", 1}, {0, "b", 1}, {1, "c", 2}, {1, "d", 2}, {2, "e", 3}}, 4,
                   {{0, "b", 1}, {1, "d", 2}, {1, "c", 3}, {3, "e", 4}}, 5, {2, 4}, false, true},
        LookupCase{"DefaultOnlyWhereNoLabelFits",
                   {{0, "a", 1}, {1, "b", 2}, {2, "a", 3}}, 4,
                   {{0, "a", 1}, {0, "*", 2}, {2, "a", 3}}, 4, {1, 3}, true, true},
        LookupCase{"TwoTransitionsOfOneLabel",
                   {{0, "a", 1}, {1, "b", 2}}, 3,
                   {{0, "a", 1}, {0, "a", 2}, {1, "b", 3}, {2, "b", 4}}, 5, {3, 4}, false, false}),
    [](const testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.name); });

struct AnagramCase {
  const char *name;
  std::vector<std::string> words;
  std::string letters;
  int32_t mode;
  std::set<std::string> expected;
};

class Anagrams : public testing::TestWithParam<AnagramCase> {};

TEST_P(Anagrams, WordsOfTheLetters) {
  const AnagramCase &c = GetParam();
  FSOBJECT *words = byte_words(c.words);
  std::vector<uint32_t> letters(c.letters.begin(), c.letters.end());
  FSOBJECT *result = anagram_fso(words, letters.data(), c.mode, static_cast<uint32_t>(letters.size()));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(byte_language(result), c.expected);
  rm_fsobject(result);
  rm_fsobject(words);
}

INSTANTIATE_TEST_SUITE_P(
    WordLists, Anagrams,
    testing::Values(AnagramCase{"Exact", {"top", "pot", "opt", "to", "tops"}, "top", 1, {"top", "pot", "opt"}},
                    AnagramCase{"Containing", {"top", "pot", "opt", "to", "stop", "post", "tap"}, "top", 2,
                                {"top", "pot", "opt", "stop", "post"}},
                    AnagramCase{"RepeatedLetters", {"aab", "aba", "ab", "abb", "baa"}, "aab", 1, {"aab", "aba", "baa"}},
                    AnagramCase{"NoLetters", {"", "a"}, "", 1, {""}}),
    [](const testing::TestParamInfo<AnagramCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Best signed weights over a one-band INT automaton (the labels are weights)

FSOBJECT *weighted(uint32_t states, const std::vector<std::tuple<uint32_t, int32_t, uint32_t>> &moves,
                   const std::vector<uint32_t> &finals) {
  ALPH_O *alph = init_alph_o_from_type(ALPH_KIND_INT);
  FSOBJECT *fso = init_fso_from_model(1, &alph, 1);
  rm_alph_o(alph, 0);  // an INT band always gets an alphabet of its own
  for (uint32_t i = 0; i < states; ++i) fso->addState(fso);
  for (auto [from, w, to] : moves) {
    uint32_t l = static_cast<uint32_t>(w);
    fso->addTrans(fso, from, &l, to);
  }
  for (uint32_t f : finals) fso->setStateType(fso, f, 5);
  return fso;
}

std::set<std::vector<int32_t>> weight_paths(FSOBJECT *fso) {
  std::set<std::vector<int32_t>> out;
  if (fso->nb_states == 0) return out;
  std::vector<std::pair<uint32_t, std::vector<int32_t>>> todo = {{0, {}}};
  void *c = fso->getTransX(fso);
  while (!todo.empty()) {
    auto [s, w] = todo.back();
    todo.pop_back();
    if (fso->stateType(fso, s)) out.insert(w);
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
      auto next = w;
      next.push_back(static_cast<int32_t>(fso->labelX(fso, c, 0)));
      todo.emplace_back(fso->arrStateX(fso, c), next);
    }
  }
  fso->freeTransX(fso, c);
  return out;
}

TEST(BestWeights, MaximumAndMinimumWithTheirPaths) {
  FSOBJECT *fso = weighted(4, {{0, 1, 1}, {1, 2, 3}, {0, 2, 2}, {2, 3, 3}}, {3});
  struct {
    int32_t sign, best;
    std::set<std::vector<int32_t>> paths;
  } cases[] = {{1, 5, {{2, 3}}}, {0, 3, {{1, 2}}}};
  for (auto &c : cases) {
    FSOBJECT *result = init_fso_from_fso_model(fso, 1);
    EXPECT_EQ(best_signed_weight_acyclic_fso_buff(result, fso, 0, c.sign), c.best) << c.sign;
    EXPECT_EQ(weight_paths(result), c.paths) << c.sign;
    rm_fsobject(result);
  }
  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(nullptr, fso, 0, 1), 5);
  rm_fsobject(fso);
}

TEST(BestWeights, NegativeWeightsAndNoFinalState) {
  FSOBJECT *fso = weighted(3, {{0, -4, 1}, {1, 1, 2}, {0, -1, 2}}, {2});
  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(nullptr, fso, 0, 0), -3);
  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(nullptr, fso, 0, 1), -1);
  rm_fsobject(fso);
  FSOBJECT *none = weighted(2, {{0, 1, 1}}, {});
  FSOBJECT *result = init_fso_from_fso_model(none, 1);
  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(result, none, 0, 1), 100000000);
  EXPECT_EQ(weight_paths(result), (std::set<std::vector<int32_t>>{}));
  rm_fsobject(result);
  rm_fsobject(none);
}

// The automaton of the best paths, transition by transition: its states are
// numbered by position in the order from the start (each state after every
// reached state leading to it, a state's successors taken in list order),
// whatever the input's numbering and whatever states nothing reaches. Each
// case runs on a one-band lattice (weights as labels) and on a two-band one
// (a symbol, weight + 50, beside the weight, which is searched on band 1),
// into a result already used for a larger lattice.
using weighted_move = std::tuple<uint32_t, int32_t, uint32_t>;  // from, weight, to

struct BestPathCase {
  const char *name;
  int32_t sign;
  uint32_t states;
  std::vector<weighted_move> moves;
  std::map<uint32_t, int32_t> finals;  // state, type
  int32_t best;
  std::vector<weighted_move> kept;     // in result numbers, sorted
  std::map<uint32_t, int32_t> kept_finals;
};

void PrintTo(const BestPathCase &c, std::ostream *os) { *os << c.name; }

FSOBJECT *lattice(uint32_t bands, uint32_t states, const std::vector<weighted_move> &moves,
                  const std::map<uint32_t, int32_t> &finals) {
  ALPH_O *alphs[2] = {init_alph_o_from_type(ALPH_KIND_INT), init_alph_o_from_type(ALPH_KIND_INT)};
  FSOBJECT *fso = init_fso_from_model(bands, alphs, 1);
  for (ALPH_O *a : alphs)
    if (a->ref_count == 0) rm_alph_o(a, 0);
  for (uint32_t i = 0; i < states; ++i) fso->addState(fso);
  for (auto [from, w, to] : moves) {
    uint32_t l[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(w)};
    if (bands == 2) l[0] = static_cast<uint32_t>(w + 50);
    fso->addTrans(fso, from, l, to);
  }
  for (auto [f, type] : finals) fso->setStateType(fso, f, type);
  return fso;
}

// The transitions (the weight on the last band; a first band must hold the
// weight + 50) and the final states.
std::pair<std::vector<weighted_move>, std::map<uint32_t, int32_t>> listing(FSOBJECT *fso) {
  std::vector<weighted_move> moves;
  std::map<uint32_t, int32_t> finals;
  uint32_t bands = fso->spaceDim(fso), l[2] = {0, 0};
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    if (fso->stateType(fso, s) != 0) finals[s] = fso->stateType(fso, s);
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
      fso->labelsX(fso, l, c);
      int32_t w = static_cast<int32_t>(l[bands - 1]);
      if (bands == 2) {
        EXPECT_EQ(static_cast<int32_t>(l[0]), w + 50) << "state " << s;
      }
      moves.emplace_back(s, w, fso->arrStateX(fso, c));
    }
  }
  fso->freeTransX(fso, c);
  std::sort(moves.begin(), moves.end());
  return {moves, finals};
}

class BestPathAutomata : public testing::TestWithParam<std::tuple<BestPathCase, uint32_t>> {};

TEST_P(BestPathAutomata, NumberedByTopologicalPosition) {
  const auto &[c, bands] = GetParam();
  FSOBJECT *fso = lattice(bands, c.states, c.moves, c.finals);
  FSOBJECT *result = init_fso_from_fso_model(fso, 1);
  // A larger lattice first, so that the result and the tables kept between
  // calls hold more than this case needs.
  std::vector<weighted_move> chain;
  for (uint32_t s = 0; s + 1 < 30; ++s) chain.emplace_back(s, 1, s + 1), chain.emplace_back(s, 2, s + 1);
  FSOBJECT *larger = lattice(bands, 31, chain, {{29, 5}});
  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(result, larger, bands - 1, c.sign), c.sign == 1 ? 58 : 29);

  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(result, fso, bands - 1, c.sign), c.best);
  auto [kept, finals] = listing(result);
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(finals, c.kept_finals);
  EXPECT_EQ(result->props(result)->pruned, PROP_TRUE);
  EXPECT_EQ(best_signed_weight_acyclic_fso_buff(nullptr, fso, bands - 1, c.sign), c.best);
  rm_fsobject(larger);
  rm_fsobject(result);
  rm_fsobject(fso);
}

// 0 -3-> 1 -2-> 2 -1-> 3 is the best path of the first cases, its states
// numbered 0, 1, 3, 2 in the input.
const std::vector<weighted_move> scrambled = {{0, 1, 3}, {3, 2, 1}, {1, 3, 2}, {0, 9, 2}};
std::vector<weighted_move> with(std::vector<weighted_move> moves, const std::vector<weighted_move> &more) {
  moves.insert(moves.end(), more.begin(), more.end());
  return moves;
}

INSTANTIATE_TEST_SUITE_P(
    Lattices, BestPathAutomata,
    testing::Combine(
        testing::Values(
            BestPathCase{"StatesOutOfOrder", 0, 4, scrambled, {{2, 5}}, 6, {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, {{3, 5}}},
            // States nothing reaches lead into the path: the order does not
            // wait for them.
            BestPathCase{"UnreachedStatesLeadIn", 0, 6, with(scrambled, {{4, 0, 5}, {5, 0, 3}, {4, 0, 1}}), {{2, 5}}, 6,
                         {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, {{3, 5}}},
            BestPathCase{"UnreachedCycleLeadsIn", 0, 6, with(scrambled, {{4, 0, 5}, {5, 0, 4}, {5, 0, 3}}), {{2, 5}}, 6,
                         {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, {{3, 5}}},
            BestPathCase{"TwoBestPathsShareStates", 1, 4, {{0, 1, 1}, {0, 2, 2}, {1, 2, 3}, {2, 1, 3}, {0, 1, 3}},
                         {{3, 7}}, 3, {{0, 1, 1}, {0, 2, 2}, {1, 2, 3}, {2, 1, 3}}, {{3, 7}}},
            // A final state whose weight is not the best is not final in the
            // result; nor is it kept when no best path passes it.
            BestPathCase{"FinalOnTheWay", 0, 3, {{0, 1, 1}, {1, -3, 2}}, {{1, 5}, {2, 6}}, -2, {{0, 1, 1}, {1, -3, 2}},
                         {{2, 6}}},
            BestPathCase{"FinalAside", 1, 4, {{0, 4, 1}, {0, 1, 2}, {2, 1, 3}}, {{1, 5}, {3, 6}}, 4, {{0, 4, 2}}, {{2, 5}}},
            // Another sign relaxes with the smaller weight and keeps the
            // larger at final states.
            BestPathCase{"OtherSign", 2, 3, {{0, 1, 1}, {1, -3, 2}}, {{1, 5}, {2, 6}}, 1, {{0, 1, 1}}, {{1, 5}}}),
        testing::Values(1u, 2u)),
    [](const testing::TestParamInfo<std::tuple<BestPathCase, uint32_t>> &info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 1 ? "OneBand" : "TwoBands");
    });

// ---------------------------------------------------------------------------
// Depths

TEST(Depths, ShortestDistancesAndTheirHistogram) {
  FSOBJECT *word = byte_words({"abcd"});
  dl_tab *table = init_dl_tab(2);
  EXPECT_EQ(depth_fso(table, word), 4);
  EXPECT_EQ(depth_histo_fso(table, word), 4);
  for (uint32_t d = 0; d <= 4; ++d) EXPECT_EQ(get_at_dl_tab(table, d), 1) << d;
  rm_fsobject(word);
  // b and ab share their final state: it lies at depth 1.
  FSOBJECT *shared = words_fso(3, {{0, "b", 2}, {0, "a", 1}, {1, "b", 2}}, {2});
  EXPECT_EQ(depth_fso(nullptr, shared), 1);
  rm_fsobject(shared);
  free_dl_tab(table);
}

std::vector<std::pair<uint32_t, int32_t>> *calls = nullptr;
void note(uint32_t state, int32_t counter) { calls->emplace_back(state, counter); }

TEST(Depths, CallbacksSeeDiscoveriesAndExpansions) {
  FSOBJECT *fso = words_fso(3, {{0, "a", 1}, {0, "b", 2}}, {1, 2});
  std::vector<std::pair<uint32_t, int32_t>> seen;
  calls = &seen;
  EXPECT_EQ(breath_first_search_fso(nullptr, fso, note, note), 1);
  calls = nullptr;
  // (0,0) first; two discoveries from 0; then 0, 1 and 2 expanded.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {2, 5}}));
  rm_fsobject(fso);
}

}  // namespace

namespace {

// Exact anagrams over the system word list equal the words with the same
// letters, for a sample of its words.
TEST(WordListAnagrams, EqualTheWordsWithTheSameLetters) {
  std::ifstream in("/usr/share/dict/american-english");
  if (!in) GTEST_SKIP() << "wamerican missing";
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);)
    if (!w.empty()) words.push_back(w);
  FSOBJECT *dict = byte_words(words);
  std::map<std::string, std::set<std::string>> by_letters;
  for (const auto &w : words) {
    std::string key = w;
    std::sort(key.begin(), key.end());
    by_letters[key].insert(w);
  }
  size_t with_others = 0;
  for (size_t i = 0; i < words.size(); i += 997) {
    std::string key = words[i];
    std::sort(key.begin(), key.end());
    std::vector<uint32_t> letters;
    for (unsigned char ch : words[i]) letters.push_back(ch);
    FSOBJECT *result = anagram_fso(dict, letters.data(), 1, static_cast<uint32_t>(letters.size()));
    EXPECT_EQ(byte_language(result), by_letters[key]) << words[i];
    with_others += by_letters[key].size() > 1;
    rm_fsobject(result);
  }
  EXPECT_GT(with_others, 0u);
  rm_fsobject(dict);
}

}  // namespace
