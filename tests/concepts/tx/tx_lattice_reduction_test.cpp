// Reducing acyclic lattices keeps the language and the final types, and
// takes states with many transitions in or out whole.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "concepts/tx/tx_earlier.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"

namespace {

using Edge = std::tuple<uint32_t, std::string, uint32_t>;
using Paths = std::set<std::pair<std::vector<std::string>, int32_t>>;

FSOBJECT *lattice(ALPH_O *alph, const std::vector<Edge> &edges, uint32_t states,
                  const std::vector<std::pair<uint32_t, int32_t>> &finals) {
  ALPH_O *one[1] = {alph};
  FSOBJECT *a = init_fso_from_model(1, one, 1);
  for (uint32_t s = 0; s < states; ++s) a->addState(a);
  for (const auto &[from, label, to] : edges) {
    const uint32_t l = alph->inAddString(alph, label.c_str());
    a->addTrans(a, from, &l, to);
  }
  for (auto [s, type] : finals) a->setStateType(a, s, type);
  return a;
}

// Every path from state 0 with the type of the state it ends at; and the
// states reached.
void walk(FSOBJECT *a, uint32_t s, std::vector<std::string> &path, Paths &paths, std::set<uint32_t> &reached) {
  reached.insert(s);
  if (a->stateType(a, s) != 0) paths.insert({path, a->stateType(a, s)});
  std::vector<std::pair<uint32_t, uint32_t>> next;
  void *c = a->getTransX(a);
  for (void *t = a->firstTransX(a, c, s); t; t = a->nextTransX(a, c))
    next.emplace_back(a->labelX(a, c, 0), a->arrStateX(a, c));
  a->freeTransX(a, c);
  ALPH_O *alph = a->getAlph(a, 0);
  char text[64];
  for (auto [label, to] : next) {
    alph->getString(alph, text, sizeof text, label);
    path.emplace_back(text);
    walk(a, to, path, paths, reached);
    path.pop_back();
  }
}

struct Reduction {
  Paths paths;
  size_t states;
};

Reduction reduce_and_compare(FSOBJECT *input) {
  FSOBJECT *output = init_fso_from_fso_model(input, 1);
  EXPECT_EQ(pseudo_acyclic_minimize_fso(output, input, nullptr), 1);
  EXPECT_EQ(output->nb_states, input->nb_states);
  Paths before, after;
  std::set<uint32_t> reached_before, reached_after;
  std::vector<std::string> path;
  walk(input, 0, path, before, reached_before);
  walk(output, 0, path, after, reached_after);
  EXPECT_EQ(after, before);
  output->rmO(output, 0);
  return {after, reached_after.size()};
}

TEST(LatticeReduction, SharedSuffixesKeepTheLanguageAndTypes) {
  ALPH_O *alph = init_default_alph_o(16);
  alph->inAddString(alph, "");
  // 0 -a-> 1 -b-> 3 (type 5), 0 -x-> 2 -b-> 4 (type 5) and 0 -y-> 5 -b-> 6
  // ending with type 7.
  FSOBJECT *a = lattice(alph, {{0, "a", 1}, {1, "b", 3}, {0, "x", 2}, {2, "b", 4}, {0, "y", 5}, {5, "b", 6}},
                        7, {{3, 5}, {4, 5}, {6, 7}});
  const Reduction r = reduce_and_compare(a);
  EXPECT_EQ(r.paths.size(), 3u);
  a->rmO(a, 0);
}

// A state with 150 words leaving it, all into one state, and 150 words
// again into the final state: no pair is dropped.
TEST(LatticeReduction, ManyTransitionsInAndOutAreKept) {
  ALPH_O *alph = init_default_alph_o(512);
  alph->inAddString(alph, "");
  std::vector<Edge> edges;
  for (int i = 0; i < 150; ++i) {
    edges.emplace_back(0, "w" + std::to_string(i), 1);
    edges.emplace_back(1, "v" + std::to_string(i), 2);
  }
  FSOBJECT *a = lattice(alph, edges, 3, {{2, 5}});
  const Reduction r = reduce_and_compare(a);
  EXPECT_EQ(r.paths.size(), 150u * 150u);
  a->rmO(a, 0);
}

// A best-path search leaves the states it pruned behind, unreached and
// without transitions: the reached part is reduced as it stands.
TEST(LatticeReduction, StatesTheStartDoesNotReachAreLeftOut) {
  ALPH_O *alph = init_default_alph_o(16);
  alph->inAddString(alph, "");
  // 0 -a-> 2 -b-> 4 (type 5); states 1 and 3 are left over.
  FSOBJECT *a = lattice(alph, {{0, "a", 2}, {2, "b", 4}}, 5, {{4, 5}});
  const Reduction r = reduce_and_compare(a);
  EXPECT_EQ(r.paths.size(), 1u);
  EXPECT_EQ(r.states, 3u);
  a->rmO(a, 0);
}

}  // namespace
