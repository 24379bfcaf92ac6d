// AT_L13 minimisation (compacting and redirecting), the union by pairs of
// states, and the pruning wrappers.
#include "fst/layouts/at_l13_min.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "support/recording_hook.h"

namespace {

using fst_test::words_at_l13;

std::vector<uint32_t> destinations(const AT_L13 *aut, uint32_t s) {
  std::vector<uint32_t> out;
  for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next)
    out.push_back(cel_d_13(cell_at_l13_of(aut, c)->value));
  return out;
}

TEST(AtL13Minimisation, CompactingMergesTheTreeOfAbCb) {
  AT_L13 *aut = words_at_l13({{"ab", 5}, {"cb", 5}});
  ASSERT_EQ(aut->nb_states, 5u);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  EXPECT_EQ(aut->nb_states, 3u);
  EXPECT_EQ(aut->nb_trans, 3u);
  EXPECT_EQ(isin_at_l13("ab", aut), 5u);
  EXPECT_EQ(isin_at_l13("cb", aut), 5u);
  EXPECT_EQ(isin_at_l13("a", aut), FSO_ABSENT);
  EXPECT_EQ(aut->prop->minimal, PROP_TRUE);
  EXPECT_EQ(aut->prop->tree, PROP_UNKNOWN);
  free_at_l13(aut);
}

TEST(AtL13Minimisation, DifferentTypesNeverMerge) {
  AT_L13 *aut = words_at_l13({{"a", 1}, {"b", 2}});
  gmnm_atl13(aut, 1, nullptr, nullptr);
  EXPECT_EQ(aut->nb_states, 3u);
  EXPECT_EQ(isin_at_l13("a", aut), 1u);
  EXPECT_EQ(isin_at_l13("b", aut), 2u);
  free_at_l13(aut);
}

TEST(AtL13Minimisation, RedirectingKeepsTheStatesAndLeadsToRepresentatives) {
  AT_L13 *aut = words_at_l13({{"ab", 5}, {"cb", 5}});
  gmnm_atl13(aut, 0, nullptr, nullptr);
  EXPECT_EQ(aut->nb_states, 5u);
  auto from0 = destinations(aut, 0);
  ASSERT_EQ(from0.size(), 2u);
  EXPECT_EQ(from0[0], from0[1]);
  EXPECT_EQ(aut->prop->accessible, PROP_UNKNOWN);
  EXPECT_EQ(aut->prop->minimal, PROP_TRUE);
  free_at_l13(aut);
}

// The last state's cells are redirected too: here state 4 leads to state 2,
// which merges with state 3, the head of their class (a class lists its
// states highest first).
TEST(AtL13Minimisation, RedirectingReachesTheLastState) {
  AT_L13 *aut = init_at_l13(10);
  for (int i = 0; i < 5; ++i) add_state_atl13(aut);
  add_tr_atl13_ordered(aut, 0, 'a', 1);
  add_tr_atl13_ordered(aut, 0, 'b', 4);
  add_tr_atl13_ordered(aut, 1, 'x', 3);
  add_tr_atl13_ordered(aut, 4, 'x', 2);
  aut->state[2].type = aut->state[3].type = 5;
  gmnm_atl13(aut, 0, nullptr, nullptr);
  EXPECT_EQ(destinations(aut, 4), std::vector<uint32_t>{3});
  EXPECT_EQ(destinations(aut, 0), (std::vector<uint32_t>{4, 4}));
  free_at_l13(aut);
}

// The named steps one by one: the initial blocks by type, a pass that
// splits, a pass that moves nobody, then the compaction.
TEST(AtL13Minimisation, StepsByName) {
  AT_L13 *aut = words_at_l13({{"ab", 5}, {"cb", 5}});
  mnm_atl13_work *work = initForMnmAtl13(aut, nullptr);
  uint32_t blocks = makeInitialPartition_l13(work, aut, nullptr, nullptr);
  EXPECT_EQ(blocks, 2u);
  testing::internal::CaptureStderr();
  print_partitions(work, blocks);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "----------2 partitions--------\n3 1 0 \n4 2 \n");
  EXPECT_EQ(dividePartitions(work, aut, &blocks, nullptr), 1);
  EXPECT_EQ(blocks, 3u);
  EXPECT_EQ(dividePartitions(work, aut, &blocks, nullptr), 0);
  EXPECT_EQ(splitPartition(work, 0, &blocks, aut, nullptr), 0);
  reNumberStates_l13_reduc(work, aut, blocks);
  detMemMnm(work, nullptr);
  EXPECT_EQ(aut->nb_states, 3u);
  EXPECT_EQ(isin_at_l13("ab", aut), 5u);
  EXPECT_EQ(isin_at_l13("cb", aut), 5u);
  EXPECT_EQ(destinations(aut, 0).size(), 2u);
  free_at_l13(aut);
}

TEST(AtL13Minimisation, NoStatesStayNoStates) {
  AT_L13 *aut = init_at_l13(0);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  EXPECT_EQ(aut->nb_states, 0u);
  free_at_l13(aut);
}

TEST(AtL13Union, PairsAreNumberedInOrderOfDiscovery) {
  AT_L13 *a = words_at_l13({{"ab", 5}});
  AT_L13 *b = words_at_l13({{"ac", 5}});
  AT_L13 *u = init_at_l13(10);
  slp *pairs = init_slp(10);
  ASSERT_EQ(union_l13_buff(u, a, b, pairs), 1);
  EXPECT_EQ(u->nb_states, 4u);
  // Re-derive the pairs: (0,0), (1,1), (2,none), (none,2).
  EXPECT_EQ(destinations(u, 0), std::vector<uint32_t>{1});
  EXPECT_EQ(destinations(u, 1), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(isin_at_l13("ab", u), 5u);
  EXPECT_EQ(isin_at_l13("ac", u), 5u);
  EXPECT_EQ(isin_at_l13("a", u), FSO_ABSENT);
  EXPECT_EQ(u->prop->accessible, PROP_TRUE);
  EXPECT_EQ(u->prop->tree, PROP_TRUE);
  free_slp(pairs);
  free_at_l13(u);
  free_at_l13(a);
  free_at_l13(b);
}

TEST(AtL13Union, AWordOfBothTakesTheFirstType) {
  AT_L13 *a = words_at_l13({{"ab", 3}});
  AT_L13 *b = words_at_l13({{"ab", 4}, {"b", 6}});
  AT_L13 *u = union_l13(a, b);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(isin_at_l13("ab", u), 3u);
  EXPECT_EQ(isin_at_l13("b", u), 6u);
  EXPECT_EQ(card_atl13(u), 2);
  free_at_l13(u);
  free_at_l13(a);
  free_at_l13(b);
}

TEST(AtL13Union, AnUnsortedInputIsReportedAndNothingBuilt) {
  RecordingHooks hooks;
  AT_L13 *a = words_at_l13({{"ab", 3}});
  AT_L13 *b = init_at_l13(10);
  for (int i = 0; i < 3; ++i) add_state_atl13(b);
  add_tr_atl13_ordered(b, 0, 'b', 1);
  // A cell put at the head out of order.
  uint32_t c = new_cell_at_l13(b, ('z' << 24) | 2);
  cell_at_l13_of(b, c)->next = b->state[0].first;
  b->state[0].first = c;
  b->prop->trans_ordered = PROP_UNKNOWN;
  AT_L13 *u = words_at_l13({{"keep", 5}});
  slp *pairs = init_slp(10);
  EXPECT_EQ(union_l13_buff(u, a, b, pairs), 0);
  EXPECT_TRUE(hooks.saw("<aut2> should have lexicographically ordered transitions\n"));
  EXPECT_EQ(isin_at_l13("keep", u), 5u);
  free_slp(pairs);
  free_at_l13(u);
  free_at_l13(a);
  free_at_l13(b);
}

TEST(AtL13Pruning, UnreachableStatesAreRemovedAndRenumbered) {
  AT_L13 *aut = init_at_l13(10);
  for (int i = 0; i < 4; ++i) add_state_atl13(aut);
  add_tr_atl13_ordered(aut, 0, 'a', 2);
  add_tr_atl13_ordered(aut, 1, 'b', 2);  // state 1 unreachable
  add_tr_atl13_ordered(aut, 2, 'c', 3);
  aut->state[3].type = 5;
  EXPECT_EQ(prune_atl13_2(aut), 3u);
  EXPECT_EQ(aut->nb_states, 3u);
  EXPECT_EQ(aut->nb_trans, 2u);
  EXPECT_EQ(isin_at_l13("ac", aut), 5u);
  free_at_l13(aut);
}

// Renumbering moves the lists between states without changing any count:
// an insertion after it must not walk on from a cell placed before it.
TEST(AtL13Pruning, InsertionAfterRenumberingStaysInItsState) {
  AT_L13 *aut = init_at_l13(10);
  for (int i = 0; i < 4; ++i) add_state_atl13(aut);
  add_tr_atl13_ordered(aut, 0, 'a', 2);
  add_tr_atl13_ordered(aut, 0, 'b', 3);
  add_tr_atl13_ordered(aut, 3, 'c', 0);
  add_tr_atl13_ordered(aut, 2, 'a', 0);  // state 1: no cells, unreachable
  EXPECT_EQ(prune_atl13_2(aut), 3u);
  EXPECT_EQ(aut->nb_trans, 4u);
  add_tr_atl13_ordered(aut, 2, 'd', 1);  // the old state 3
  std::vector<uint32_t> values;
  for (uint32_t s = 0; s < 3; ++s)
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next)
      values.push_back(cell_at_l13_of(aut, n)->value);
  EXPECT_EQ(values, (std::vector<uint32_t>{'a' << 24 | 1, 'b' << 24 | 2, 'a' << 24 | 0,
                                           'c' << 24 | 0, 'd' << 24 | 1}));
  free_at_l13(aut);
}

TEST(AtL13Pruning, CoaccessiblePartAndWrappers) {
  AT_L13 *aut = words_at_l13({{"ab", 5}});
  uint32_t dead = add_state_atl13(aut) - 1;
  add_tr_atl13_ordered(aut, 0, 'z', dead);
  EXPECT_EQ(check_coacc_at_l13(aut), 0);
  AT_L13 *co = reduc_coacc_at_l13(aut);
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->nb_states, 3u);
  EXPECT_EQ(co->prop->coaccessible, PROP_TRUE);
  EXPECT_EQ(isin_at_l13("ab", co), 5u);
  int32_t count = aut->ref_count;
  EXPECT_EQ(prune_at_l13(aut), 1);
  EXPECT_EQ(aut->ref_count, count);
  EXPECT_EQ(aut->prop->pruned, PROP_TRUE);
  EXPECT_EQ(isin_at_l13("z", aut), FSO_ABSENT);
  free_at_l13(co);
  free_at_l13(aut);
}

}  // namespace
