// Canonical LR(1) tables: the states against bison's canonical LR, how
// conflicts resolve, lookaheads that keep states apart, refused grammars,
// the builder's rule interface and its listings.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "grammar/ty/ty_lri_builder_internal.h"
#include "lr_fixtures.h"
#include "support/recording_hook.h"

using lr_test::builder_of;
using lr_test::first_action;
using lr_test::grammar;

namespace {

const grammar kExpressions = {
    {"e", "e", "PLUS", "t"}, {"e", "e", "MINUS", "t"}, {"e", "t"},
    {"t", "t", "TIMES", "f"}, {"t", "t", "DIVIDE", "f"}, {"t", "f"},
    {"f", "LPAREN", "e", "RPAREN"}, {"f", "MINUS", "f"}, {"f", "ID"}, {"f", "NUM"},
};

// Statements whose conditionals always carry their else: no conflict.
const grammar kStatements = {
    {"program", "stmts"},
    {"stmts", "stmts", "stmt"}, {"stmts", "stmt"},
    {"stmt", "ID", "ASSIGN", "expr", "SEMI"},
    {"stmt", "IF", "LPAREN", "expr", "RPAREN", "stmt", "ELSE", "stmt"},
    {"stmt", "WHILE", "LPAREN", "expr", "RPAREN", "stmt"},
    {"stmt", "LBRACE", "stmts", "RBRACE"},
    {"stmt", "RETURN", "expr", "SEMI"},
    {"expr", "expr", "OR", "conj"}, {"expr", "conj"},
    {"conj", "conj", "AND", "cmp"}, {"conj", "cmp"},
    {"cmp", "sum", "LESS", "sum"}, {"cmp", "sum"},
    {"sum", "sum", "PLUS", "term"}, {"sum", "term"},
    {"term", "term", "TIMES", "atom"}, {"term", "atom"},
    {"atom", "ID"}, {"atom", "NUM"}, {"atom", "LPAREN", "expr", "RPAREN"},
    {"atom", "ID", "LPAREN", "args", "RPAREN"},
    {"args", "expr"}, {"args", "args", "COMMA", "expr"},
};

// LR(1) but not LALR(1): E -> e and F -> e meet in states whose cores are
// equal and whose lookaheads differ.
const grammar kEqualCores = {
    {"s", "A", "E", "C"}, {"s", "A", "F", "D"}, {"s", "B", "F", "C"}, {"s", "B", "E", "D"},
    {"E", "X"}, {"F", "X"},
};

int32_t states_of(const grammar &g) {
  ty_lri_builder *b = builder_of(g);
  EXPECT_EQ(lr_z_kernel_ty_lri(b), 1);
  int32_t n = b->nb_states;
  rm_ty_lri_builder(b, 0);
  return n;
}

struct bison_case {
  const char *name;
  const grammar *rules;
};

class AgainstBison : public testing::TestWithParam<bison_case> {};

}  // namespace

// Bison's canonical LR has one state more: the one entered after shifting
// the end marker.
TEST_P(AgainstBison, OneStateFewerThanCanonicalLr) {
  int bison = lr_test::bison_canonical_states(*GetParam().rules);
  ASSERT_GT(bison, 0) << "bison did not run";
  EXPECT_EQ(states_of(*GetParam().rules), bison - 1);
}

INSTANTIATE_TEST_SUITE_P(Grammars, AgainstBison,
                         testing::Values(bison_case{"Expressions", &kExpressions},
                                         bison_case{"Statements", &kStatements},
                                         bison_case{"EqualCores", &kEqualCores}),
                         [](const testing::TestParamInfo<bison_case> &i) {
                           return std::string(i.param.name);
                         });

TEST(LrTables, StatesWithEqualCoresAndOtherLookaheadsStayApart) {
  ty_lri_builder *b = builder_of(kEqualCores);
  ASSERT_EQ(lr_z_kernel_ty_lri(b), 1);
  // The states holding only the completed E -> X . and F -> X . items.
  std::set<std::set<std::pair<int32_t, int32_t>>> cores_and_lookaheads;
  int found = 0;
  for (int32_t i = 0; i < b->nb_states; ++i) {
    ty_lri_builder_state *s = get_state_from_id_ty_lri_builder(b, i);
    std::set<std::pair<int32_t, int32_t>> items;
    bool completed_x = s->nb_items == 2;
    for (int32_t k = 0; k < s->nb_items; ++k) {
      int32_t rule, dot, la, length, head;
      const int32_t *sym;
      get_rule_ty_lri_builder_state(&rule, &dot, &la, &length, &head, &sym, b, s, k);
      completed_x &= (rule == 5 || rule == 6) && dot == 1;
      items.insert({rule, la});
    }
    if (!completed_x) continue;
    ++found;
    cores_and_lookaheads.insert(items);
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(cores_and_lookaheads.size(), 2u);
  rm_ty_lri_builder(b, 0);
}

TEST(LrTables, ShiftWinsAShiftReduceConflict) {
  // e + e + e: after "e + e" on "+" both a shift and the reduce of rule 1.
  ty_lri_builder *b = builder_of({{"e", "e", "PLUS", "e"}, {"e", "N"}});
  ASSERT_EQ(lr_z_kernel_ty_lri(b), 1);
  auto plus = static_cast<uint32_t>(inString_alph_o(b->symbols, "PLUS", nullptr));
  int32_t conflicted = -1;
  for (int32_t i = 0; i < b->nb_states; ++i) {
    const int32_t *shifts, *reduces;
    int32_t ns = get_shifts_ty_lri_builder(&shifts, b, i);
    int32_t nr = get_reduces_ty_lri_builder(&reduces, b, i);
    bool shift = false, reduce = false;
    for (int32_t k = 0; k < ns; ++k) shift |= shifts[2 * k] == int32_t(plus);
    for (int32_t k = 0; k < nr; ++k) reduce |= reduces[2 * k] == int32_t(plus);
    if (shift && reduce) conflicted = i;
  }
  ASSERT_GE(conflicted, 0);
  ty_lri *t = compile_ty_lri_builder(b);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(first_action(t, conflicted, plus).first, TY_ACTION_SHIFT);
  rm_ty_lri(t, 0);
}

TEST(LrTables, TheLowerRuleWinsAReduceReduceConflict) {
  // After Y on X, rules 3 (A -> Y) and 5 (B -> Y) both reduce.
  ty_lri_builder *b = builder_of(
      {{"s", "A", "X"}, {"s", "B", "X"}, {"A", "Y"}, {"B", "Z"}, {"B", "Y"}});
  ASSERT_EQ(lr_z_kernel_ty_lri(b), 1);
  auto x = static_cast<uint32_t>(inString_alph_o(b->symbols, "X", nullptr));
  auto y = static_cast<uint32_t>(inString_alph_o(b->symbols, "Y", nullptr));
  ty_lri *t = compile_ty_lri_builder(b);
  ASSERT_NE(t, nullptr);
  auto [code, after_y] = first_action(t, 0, y);
  ASSERT_EQ(code, TY_ACTION_SHIFT);
  EXPECT_EQ(first_action(t, after_y, x).first, TY_ACTION_REDUCE_BASE + 3);
  rm_ty_lri(t, 0);
}

TEST(LrTables, AcceptingStateAndRootRule) {
  ty_lri *t = build_from_num_rules_ty_lri(builder_of(kExpressions));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->actions->type, FSO_TYPE_MUL_L4);
  EXPECT_EQ(t->actions->spaceDim(t->actions), 2u);
  EXPECT_EQ(t->nb_rules, 11);
  EXPECT_EQ(t->nb_rules_bound, 11);
  EXPECT_EQ(t->rule_heads[0], t->root_symbol);
  EXPECT_EQ(t->rule_lengths[0], 1);
  EXPECT_EQ(t->rule_lengths[1], 3);
  // Goto on e from state 0 leads to the one accepting state.
  auto [code, target] = first_action(t, 0, static_cast<uint32_t>(t->rule_heads[1]));
  EXPECT_EQ(code, TY_ACTION_GOTO);
  FSOBJECT *a = t->actions;
  for (uint32_t s = 0; s < a->nb_states; ++s)
    EXPECT_EQ(a->stateType(a, s), s == target ? TY_ACCEPTING : 0) << "state " << s;
  for (int32_t r = 0; r < t->nb_rules; ++r) EXPECT_EQ(t->no_callback[r], 1) << r;
  rm_ty_lri(t, 0);
}

TEST(LrTables, ARuleWithoutRightHandSymbolsIsRefused) {
  RecordingHooks hooks;
  ty_lri_builder *b = builder_of({{"s", "A", "n"}, {"n", "B"}});
  set_head_ty_lri_builder(b, 3, "n");  // n -> (nothing)
  EXPECT_EQ(build_from_num_rules_ty_lri(b), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text,
            "Grammar rule 3 (n) has no right-hand symbol; no tables built.\n");
}

TEST(LrTables, AGrammarWithoutRulesGivesNoTables) {
  RecordingHooks hooks;
  EXPECT_EQ(build_from_num_rules_ty_lri(init_ty_lri_builder()), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
}

TEST(LrBuilder, ASecondRootIsIgnored) {
  ty_lri_builder *b = builder_of({{"s", "A"}, {"r", "B"}});
  set_root_ty_lri_builder(b, "r");
  int32_t length, head;
  const int32_t *sym;
  ASSERT_EQ(get_rule_ty_lri_builder(&length, &head, &sym, b, 0), 1);
  EXPECT_EQ(sym[1], int32_t(inString_alph_o(b->symbols, "s", nullptr)));
  EXPECT_EQ(head, b->root_symbol);
  EXPECT_EQ(get_rule_ty_lri_builder(&length, &head, &sym, b, 3), 0);
  rm_ty_lri_builder(b, 0);
}

TEST(LrBuilder, ANameDefinedLaterAsAHeadIsANonTerminal) {
  ty_lri_builder *b = builder_of({{"s", "x", "A"}, {"x", "B"}});
  auto x = static_cast<int32_t>(inString_alph_o(b->symbols, "x", nullptr));
  auto a = static_cast<int32_t>(inString_alph_o(b->symbols, "A", nullptr));
  EXPECT_EQ(is_symbol_terminal_ty_lri_builder(b, x), 0);
  EXPECT_EQ(is_symbol_terminal_ty_lri_builder(b, a), 1);
  ty_lri *t = build_from_num_rules_ty_lri(b);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(first_action(t, 0, x).first, TY_ACTION_GOTO);
  rm_ty_lri(t, 0);
}

TEST(LrBuilder, FirstSetsFollowFirstSymbols) {
  ty_lri_builder *b = builder_of(kExpressions);
  compute_firsts_ty_lri_builder(b);
  auto id = [&](const char *n) { return int32_t(inString_alph_o(b->symbols, n, nullptr)); };
  dl_tab *out = init_dl_tab(4);
  for (const char *n : {"e", "t", "f"}) {
    ASSERT_EQ(first_lri_builder(out, b, id(n)), 4) << n;
    EXPECT_EQ(out->cells[4], 100000001);
    EXPECT_EQ(std::set<int32_t>(out->cells, out->cells + 4),
              (std::set<int32_t>{id("LPAREN"), id("MINUS"), id("ID"), id("NUM")}))
        << n;
  }
  EXPECT_EQ(first_lri_builder(out, b, id("PLUS")), 0);
  free_dl_tab(out);
  rm_ty_lri_builder(b, 0);
}

TEST(LrBuilder, StatePoolRecyclesDuplicates) {
  ty_lri_builder *b = builder_of(kExpressions);
  ASSERT_EQ(lr_z_kernel_ty_lri(b), 1);
  // One record per distinct state plus the candidate that was a duplicate.
  EXPECT_LE(b->pool->nb_states, b->nb_states + 1);
  rm_ty_lri_builder(b, 0);
}

TEST(LrTables, TheFlatCopyOfFirstActionsAgreesWithTheTable) {
  ty_lri *t = build_from_num_rules_ty_lri(builder_of(kStatements));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->first_actions, nullptr);
  FSOBJECT *a = t->actions;
  void *cursor = a->getTransX(a);
  uint64_t *copy = t->first_actions;
  int found = 0;
  for (uint32_t s = 0; s < a->nb_states; ++s)
    for (uint32_t x = 0; x < uint32_t(t->nb_symbols) + 1; ++x) {
      uint32_t code = 7, target = 7, walked_code = 9, walked_target = 9;
      t->first_actions = copy;
      int32_t flat = first_action_ty_lri(&code, &target, t, cursor, s, x);
      t->first_actions = nullptr;
      int32_t walked = first_action_ty_lri(&walked_code, &walked_target, t, cursor, s, x);
      ASSERT_EQ(flat, walked) << s << " " << x;
      if (!flat) continue;
      ++found;
      EXPECT_EQ(code, walked_code);
      EXPECT_EQ(target, walked_target);
    }
  t->first_actions = copy;
  EXPECT_GT(found, 100);
  a->freeTransX(a, cursor);
  rm_ty_lri(t, 0);
}
