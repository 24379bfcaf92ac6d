// Weighted rules over a lattice: which rule steps are taken or declined,
// the weights gathered, default symbols, float weights, and the limit on
// competing rules.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alp_float.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "grammar/fso_algorithms/weighted_application.h"
#include "support/recording_hook.h"

namespace {

using Move = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // from, symbol, weight, to
constexpr uint32_t ANY = 999;  // the tests' default symbol

ALPH_O *int_alph() { return alp_int_to_alph_o(init_alp_int(1)); }

FSOBJECT *two_band(const std::vector<Move> &moves, const std::vector<uint32_t> &finals,
                   uint32_t states, ALPH_O *weights = nullptr) {
  ALPH_O *alphs[2] = {int_alph(), weights != nullptr ? weights : int_alph()};
  FSOBJECT *fso = init_fso_from_model(2, alphs, 1);
  for (ALPH_O *a : alphs)
    if (a->ref_count == 0) rm_alph_o(a, 0);
  while (fso->nb_states < states) fso->addState(fso);
  for (auto [from, symbol, weight, to] : moves) {
    const uint32_t labels[2] = {symbol, weight};
    fso->addTrans(fso, from, labels, to);
  }
  for (uint32_t f : finals) fso->setStateType(fso, f, 5);
  return fso;
}

void with_default(FSOBJECT *fso) {
  props *p = fso->props(fso);
  p->default_band = 0;
  p->defaults[0] = ANY;
}

using Path = std::vector<std::pair<uint32_t, uint32_t>>;

// Every path from state 0 to a final state, with the final state reached.
void paths(FSOBJECT *fso, uint32_t s, Path &path, std::map<Path, uint32_t> &out) {
  if (fso->stateType(fso, s) != 0) out[path] = s;
  void *c = fso->getTransX(fso);
  std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint32_t>> moves;
  for (void *t = fso->firstTransX(fso, c, s); t != nullptr; t = fso->nextTransX(fso, c)) {
    uint32_t labels[2];
    fso->labelsX(fso, labels, c);
    moves.push_back({{labels[0], labels[1]}, fso->arrStateX(fso, c)});
  }
  fso->freeTransX(fso, c);
  for (auto &[l, to] : moves) {
    path.push_back(l);
    paths(fso, to, path, out);
    path.pop_back();
  }
}

std::map<Path, uint32_t> accepted(FSOBJECT *fso) {
  std::map<Path, uint32_t> out;
  Path p;
  if (fso->nb_states > 0) paths(fso, 0, p, out);
  return out;
}

std::set<Path> paths_only(const std::map<Path, uint32_t> &m) {
  std::set<Path> s;
  for (auto &[p, f] : m) s.insert(p);
  return s;
}

// The input path a b (weights 1 and 2 when given), last state final.
FSOBJECT *path_ab(uint32_t wa = 0, uint32_t wb = 0) { return two_band({{0, 'a', wa, 1}, {1, 'b', wb, 2}}, {2}, 3); }

struct Applied {
  FSOBJECT *out = two_band({}, {}, 0);
  std::map<Path, uint32_t> result;
  Applied(FSOBJECT *in, FSOBJECT *w) {
    apply_weighted_aut_to_aut(out, in, w);
    result = accepted(out);
    rm_fsobject(in);
    rm_fsobject(w);
  }
  ~Applied() { rm_fsobject(out); }
};

struct RuleCase {
  const char *name;
  std::vector<Move> rule;
  std::vector<uint32_t> finals;
  uint32_t states;
  bool default_symbol;
  std::set<Path> expected;
};

class WeightedRules : public testing::TestWithParam<RuleCase> {};

TEST_P(WeightedRules, OverThePathAB) {
  const auto &c = GetParam();
  FSOBJECT *w = two_band(c.rule, c.finals, c.states);
  if (c.default_symbol) with_default(w);
  Applied a(path_ab(1, 2), w);
  EXPECT_EQ(paths_only(a.result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WeightedRules,
    testing::Values(
        // No rule reads anything: the input with its own weights.
        RuleCase{"no_applicable_rule", {{0, 'z', 9, 1}}, {1}, 2, false, {{{'a', 1}, {'b', 2}}}},
        // A rule start may be declined even when it completes at once.
        RuleCase{"one_symbol_rule", {{0, 'a', 3, 1}}, {1}, 2, false,
                 {{{'a', 4}, {'b', 2}}, {{'a', 1}, {'b', 2}}}},
        // The branch that declined a b dies at b, where the rule completes.
        RuleCase{"two_symbol_rule", {{0, 'a', 5, 1}, {1, 'b', 0, 2}}, {2}, 3, false,
                 {{{'a', 6}, {'b', 2}}}},
        // A rule under way that cannot read b kills its branch.
        RuleCase{"rule_longer_than_its_reading", {{0, 'a', 5, 1}, {1, 'c', 0, 2}}, {2}, 3, false,
                 {{{'a', 1}, {'b', 2}}}},
        // The default symbol reads anything; declining the rule at a dies
        // at b, where it would complete.
        RuleCase{"default_symbol_rule", {{0, ANY, 7, 1}, {1, ANY, 1, 2}}, {2}, 3, true,
                 {{{'a', 8}, {'b', 3}}}},
        // A symbol with its own transition takes it, not the default.
        RuleCase{"own_transition_before_default", {{0, 'a', 7, 1}, {1, ANY, 1, 2}, {1, 'b', 4, 2}},
                 {2}, 3, true, {{{'a', 8}, {'b', 6}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WeightedRules, BranchesOfOneRuleMeetInOneFinalState) {
  Applied a(path_ab(), two_band({{0, 'a', 3, 1}}, {1}, 2));
  ASSERT_EQ(a.result.size(), 2u);
  EXPECT_EQ(a.result.begin()->second, std::next(a.result.begin())->second);
  ASSERT_EQ(a.result.count({{'a', 3}, {'b', 0}}), 1u);
  ASSERT_EQ(a.result.count({{'a', 0}, {'b', 0}}), 1u);
}

TEST(WeightedRules, NoRuleKeepsTheInputsFinalStates) {
  // Two readings of one word: a, or b then c.
  FSOBJECT *in = two_band({{0, 'a', 4, 1}, {0, 'b', 5, 2}, {2, 'c', 6, 1}}, {1}, 3);
  Applied a(in, two_band({}, {}, 1));
  EXPECT_EQ(paths_only(a.result), (std::set<Path>{{{'a', 4}}, {{'b', 5}, {'c', 6}}}));
}

uint32_t bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

TEST(WeightedRules, FloatWeightsAreSummedAsFloats) {
  ALPH_O *floats = alp_float_to_alph_o(init_alp_float(0));
  FSOBJECT *in = two_band({{0, 'a', bits(0.25f), 1}}, {1}, 2, floats);
  FSOBJECT *w = two_band({{0, 'a', bits(1.5f), 1}}, {1}, 2);
  Applied a(in, w);
  EXPECT_EQ(paths_only(a.result), (std::set<Path>{{{'a', bits(1.75f)}}, {{'a', bits(0.25f)}}}));
}

TEST(WeightedRulesEarlierForm, RuleStartsFollowTheFailureWalk) {
  // The rule a b; after a, the failure walk stands in the rule's middle, so
  // b also starts a rule from there (the later form starts only from 0).
  const std::vector<Move> rule{{0, 'a', 1, 1}, {1, 'b', 2, 2}, {0, 'x', 9, 3}};
  FSOBJECT *w = two_band(rule, {2, 3}, 4);
  FSOBJECT *in = path_ab();
  dl_tab *failure = init_dl_tab(4);
  for (uint32_t s = 0; s < 4; ++s) set_at_dl_tab(failure, s, 0);
  lset *set = init_lset(100, 100);
  FSOBJECT *out = two_band({}, {}, 0);
  apply_weighted_aut_to_aut_buff_OLD(out, in, w, failure, set);
  EXPECT_EQ(paths_only(accepted(out)), (std::set<Path>{{{'a', 1}, {'b', 4}}, {{'a', 1}, {'b', 2}}}));
  apply_weighted_aut_to_aut_buff(out, in, w, set);
  EXPECT_EQ(paths_only(accepted(out)), (std::set<Path>{{{'a', 1}, {'b', 2}}}));
  rm_fsobject(out);
  rm_lset(set, 0);
  free_dl_tab(failure);
  rm_fsobject(in);
  rm_fsobject(w);
}

struct CompetingCase {
  const char *name;
  uint32_t length;  // of the input a...a
  bool refused;
};

class CompetingRules : public testing::TestWithParam<CompetingCase> {};

// A chain of one-symbol rules, each completed rule going on with the next
// a: at the k-th a of the input, k rule steps compete.
TEST_P(CompetingRules, AreTriedUpToTheLimit) {
  const auto &c = GetParam();
  std::vector<Move> chain, input;
  std::vector<uint32_t> finals;
  for (uint32_t s = 0; s < 30; ++s) {
    chain.emplace_back(s, 'a', 1, s + 1);
    finals.push_back(s + 1);
  }
  for (uint32_t s = 0; s < c.length; ++s) input.emplace_back(s, 'a', 0, s + 1);
  RecordingHooks hooks;
  Applied a(two_band(input, {c.length}, c.length + 1), two_band(chain, finals, 31));
  if (c.refused) {
    EXPECT_TRUE(hooks.saw("Too many competing rules (25) at one step.\n"));
    EXPECT_EQ(a.out->nb_states, 0u);
  } else {
    EXPECT_EQ(hooks.count(), 0u);
    EXPECT_FALSE(a.result.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Limit, CompetingRules,
                         testing::Values(CompetingCase{"twenty_four", 24, false},
                                         CompetingCase{"twenty_five", 25, true},
                                         CompetingCase{"thirty", 30, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
