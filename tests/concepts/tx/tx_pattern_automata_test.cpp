// The label tables of grammar patterns and the normaliser's pattern
// automaton.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "concepts/tx/tx_combine.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"

namespace {

using Edge = std::tuple<uint32_t, std::string, uint32_t>;

FSOBJECT *automaton(const std::vector<Edge> &edges, uint32_t states, uint32_t final_state) {
  ALPH_O *alph = init_default_alph_o(16);
  alph->inAddString(alph, "");  // label 0, the empty move, as in a tagger's alphabet
  ALPH_O *one[1] = {alph};
  FSOBJECT *a = init_fso_from_model(1, one, 1);
  for (uint32_t s = 0; s < states; ++s) a->addState(a);
  for (const auto &[from, label, to] : edges) {
    const uint32_t l = alph->inAddString(alph, label.c_str());
    a->addTrans(a, from, &l, to);
  }
  a->setStateType(a, final_state, 5);
  return a;
}

uint32_t label_of(FSOBJECT *a, const char *text) {
  ALPH_O *alph = a->getAlph(a, 0);
  return alph->inString(alph, text, nullptr);
}

// The label-text sequences the automaton accepts (acyclic input).
void paths(FSOBJECT *a, uint32_t s, std::vector<std::string> &path, std::set<std::vector<std::string>> &out) {
  if (a->stateType(a, s) != 0) out.insert(path);
  void *c = a->getTransX(a);
  std::vector<std::pair<uint32_t, uint32_t>> next;
  for (void *t = a->firstTransX(a, c, s); t; t = a->nextTransX(a, c))
    next.emplace_back(a->labelX(a, c, 0), a->arrStateX(a, c));
  a->freeTransX(a, c);
  d_string *text = init_d_string(8);
  for (auto [label, to] : next) {
    a->getAlph(a, 0)->getDString(a->getAlph(a, 0), text, label);
    path.emplace_back(text->buffer);
    paths(a, to, path, out);
    path.pop_back();
  }
  free_d_string(text);
}

TEST(LabelTables, BracketsOfStarredAndPatternLabels) {
  FSOBJECT *a = automaton({{0, "*NP", 1}, {1, "!city", 2}, {0, "word", 2}, {1, "*VP", 2}}, 3, 2);
  d_string *types = init_d_string(4);
  dl_tab *pairs = init_dl_tab(4);
  uint32_t types_length = 0, pairs_count = 0;
  ASSERT_EQ(compute_label_type(types, &types_length, pairs, &pairs_count, a), 1);
  const uint32_t open_np = label_of(a, "(*NP"), close_np = label_of(a, "*NP)");
  EXPECT_EQ(label_of(a, "(*VP"), 100000000u) << "only labels leaving state 0 are bracketed";
  const uint32_t city = label_of(a, "!city");
  const uint32_t open_city = label_of(a, "(*city"), close_city = label_of(a, "*city)");
  ASSERT_NE(open_city, 100000000u);
  EXPECT_EQ(types_length, std::max(open_np, close_np) + 1);
  for (uint32_t l = 0; l < types_length; ++l)
    EXPECT_EQ(types->buffer[l], (l == open_np || l == close_np) ? 1 : 0) << l;
  EXPECT_EQ(pairs_count, 2 * city + 2);
  EXPECT_EQ(get_at_dl_tab(pairs, 2 * city), static_cast<int32_t>(open_city));
  EXPECT_EQ(get_at_dl_tab(pairs, 2 * city + 1), static_cast<int32_t>(close_city));
  for (uint32_t i = 0; i < 2 * city; ++i) EXPECT_EQ(get_at_dl_tab(pairs, i), 0);
  free_d_string(types);
  free_dl_tab(pairs);
  a->rmO(a, 0);
}

TEST(NormaliserPattern, WordStepsBeforeEachLabelAndTheYearPath) {
  FSOBJECT *a = automaton({{0, "the", 1}, {1, "_YEAR", 2}}, 3, 2);
  FSOBJECT *p = modify_match_pattern_noramlizer(a);
  ASSERT_NE(p, nullptr);
  std::set<std::vector<std::string>> found;
  std::vector<std::string> path;
  paths(p, 0, path, found);
  EXPECT_EQ(found, (std::set<std::vector<std::string>>{{"#w", "the", "##", "digit", "year", "?"}}));
  p->rmO(p, 0);
  a->rmO(a, 0);
}

}  // namespace
