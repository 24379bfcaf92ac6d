// The engine's pool of compiler objects, the cache that never hits, and
// the compiler object's own lifecycle.
#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/treg/treg_tree.h"

namespace {

TEST(TregEngine, PoolHandsOutDistinctObjectsAndReusesReleasedOnes) {
  treg_engine *engine = init_treg_engine();
  treg *a = get_reg_treg_engine(engine);
  treg *b = get_reg_treg_engine(engine);
  EXPECT_NE(a, b);
  set_pattern_treg(a, "abc");
  release_reg_treg_engine(engine, a);
  treg *again = get_reg_treg_engine(engine);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->pattern_set, 0);
  EXPECT_EQ(engine->nb_regs, 2);
  rm_treg_engine(engine, 0);
}

TEST(TregEngine, ReleasingTwiceOrAnotherEnginesObjectChangesNothing) {
  treg_engine *engine = init_treg_engine();
  treg_engine *other = init_treg_engine();
  treg *a = get_reg_treg_engine(engine);
  treg *foreign = get_reg_treg_engine(other);
  treg *b = get_reg_treg_engine(engine);
  release_reg_treg_engine(engine, a);
  release_reg_treg_engine(engine, a);
  release_reg_treg_engine(engine, foreign);
  // a is free once; b and the foreign object stay in use.
  EXPECT_EQ(get_reg_treg_engine(engine), a);
  treg *c = get_reg_treg_engine(engine);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(engine->nb_regs, 3);
  EXPECT_NE(get_reg_treg_engine(other), foreign);
  rm_treg_engine(other, 0);
  rm_treg_engine(engine, 0);
}

TEST(TregEngine, ReleaseDropsTheAutomaton) {
  treg_engine *engine = init_treg_engine();
  treg *reg = get_reg_treg_engine(engine);
  close_tree_treg_tree(reg->tree, leaf_treg_tree(reg->tree, TREG_TEXT, "a", "text"));
  ASSERT_EQ(tree_to_nfa_treg(reg, nullptr, engine), 1);
  nfa_to_dfa_treg(reg);
  ASSERT_NE(reg->fso, nullptr);
  release_reg_treg_engine(engine, reg);
  EXPECT_EQ(reg->fso, nullptr);
  rm_treg_engine(engine, 0);
}

TEST(TregEngine, OtherOwnerOrSharedEngineIsNotFreed) {
  treg_engine *engine = init_treg_engine();
  engine->ref_count = 2;
  rm_treg_engine(engine, 7);
  EXPECT_EQ(engine->ref_count, 2);
  rm_treg_engine(engine, 0);
  EXPECT_EQ(engine->ref_count, 1);
  rm_treg_engine(engine, 0);
}

TEST(TregRep, LookupsAlwaysMiss) {
  treg_rep *rep = init_treg_rep();
  create_treg_rep(rep, "a", nullptr, nullptr);
  set_read_only_treg_rep(rep, 1);
  EXPECT_EQ(get_reg_treg_rep(rep, "a", nullptr), nullptr);
  rm_treg_rep(rep, 0);
}

TEST(TregContext, SwitchesAndTable) {
  EXPECT_EQ(get_ignore_anchors_treg_context(nullptr), 0);
  set_ignore_anchors_treg_context(nullptr, 1);
  treg_context *context = init_treg_context();
  EXPECT_EQ(context->allowed, nullptr);
  set_ignore_anchors_treg_context(context, 1);
  EXPECT_EQ(get_ignore_anchors_treg_context(context), 1);
  set_ignore_control_chars_treg_context(context, 1);
  ASSERT_NE(context->allowed, nullptr);
  for (int b : {0, 1, 8, 14, 31, 127}) EXPECT_EQ(context->allowed[b], 0) << b;
  for (int b : {9, 10, 13, 32, 97, 128, 255}) EXPECT_EQ(context->allowed[b], 1) << b;
  set_ignore_control_chars_treg_context(context, 0);
  EXPECT_EQ(context->allowed[1], 1);
  rm_treg_context(context, 0);
}

TEST(TregContext, NegatedSetTableFollowsTheContext) {
  unsigned char plain[256], narrowed[256];
  treg_context *context = init_treg_context();
  EXPECT_EQ(set_tab_regset_treg(plain, "[^a]", context), 251);
  set_ignore_control_chars_treg_context(context, 1);
  const int32_t n = set_tab_regset_treg(narrowed, "[^a]", context);
  EXPECT_EQ(n, 251 - 8 - 18 - 1);
  EXPECT_EQ(narrowed[1], 0);
  EXPECT_EQ(narrowed[9], 1);
  // A set that is not negated is left as written.
  EXPECT_EQ(set_tab_regset_treg(narrowed, "[ab]", context), 2);
  rm_treg_context(context, 0);
}

TEST(TregNfaSet, StatesFragmentsAndTransitions) {
  treg_nfa_set *set = init_treg_nfa_set(4);
  EXPECT_EQ(get_new_state_treg_nfa_set(set), 1u);
  EXPECT_EQ(get_new_state_treg_nfa_set(set), 2u);
  EXPECT_EQ(has_nfa_treg_nfa_set(set, 5), 100000000u);
  add_nfa_treg_nfa_set(set, 5, 1, 2);
  uint32_t s = 0, e = 0;
  EXPECT_EQ(get_info_treg_nfa_set(set, 5, &s, &e), 1);
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(e, 2u);
  EXPECT_EQ(get_info_treg_nfa_set(set, 6, &s, &e), 0);
  EXPECT_EQ(add_trans_treg_nfa_set(set, 1, 'a', 9), 1);
  EXPECT_EQ(set->fso->nb_states, 10u);
  rm_treg_nfa_set(set, 0);
}

}  // namespace
