// AT_L13 copies and conversions (deep copy, string, reversal, from a
// generic object, topological renumbering, intersection) and the scratch
// pools.
#include "fst/layouts/at_l13_copy.h"

#include <gtest/gtest.h>

#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_engine.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "support/recording_hook.h"

namespace {

using fst_test::words_at_l13;

TEST(AtL13Copy, DuplicateSurvivesTheSource) {
  AT_L13 *aut = words_at_l13({{"ab", 5}, {"ac", 6}});
  AT_L13 *copy = duplicate_at_l13(aut);
  uint32_t trans = aut->nb_trans;
  free_at_l13(aut);
  EXPECT_EQ(copy->nb_trans, trans);
  EXPECT_EQ(isin_at_l13("ab", copy), 5u);
  EXPECT_EQ(isin_at_l13("ac", copy), 6u);
  free_at_l13(copy);
}

TEST(AtL13Copy, LinearAutomatonOfAString) {
  AT_L13 *aut = words_at_l13({{"junk", 5}});
  string_to_at_l13_buff(aut, "");
  EXPECT_EQ(aut->nb_states, 1u);
  EXPECT_EQ(aut->state[0].type, 5);
  string_to_at_l13_buff(aut, "abc");
  EXPECT_EQ(aut->nb_states, 4u);
  EXPECT_EQ(aut->nb_trans, 3u);
  EXPECT_EQ(isin_at_l13("abc", aut), 5u);
  EXPECT_EQ(isin_at_l13("junk", aut), FSO_ABSENT);
  free_at_l13(aut);
}

TEST(AtL13Copy, ReversalGoesThroughAnEpsilonToTheOldFinalState) {
  AT_L13 *aut = words_at_l13({{"ab", 5}});
  AT_L13 *rev = reverse_at_l13(aut, FSO_ABSENT);
  EXPECT_EQ(rev->prop->epsilon[0], 1u);  // the smallest byte no cell bears
  EXPECT_EQ(isin_len_at_l13("\x01" "ba", 3, rev), 5u);
  uint32_t c = rev->state[0].first;
  EXPECT_EQ(cel_d_13(cell_at_l13_of(rev, c)->value), 3u);
  free_at_l13(rev);
  AT_L13 *given = reverse_at_l13(aut, '#');
  EXPECT_EQ(given->prop->epsilon[0], static_cast<uint32_t>('#'));
  free_at_l13(given);
  free_at_l13(aut);
}

TEST(AtL13Copy, ReversalWithoutAFreeLetterIsReported) {
  RecordingHooks hooks;
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  add_state_atl13(aut);
  for (uint32_t b = 1; b < 256; ++b) add_tr_atl13_ordered(aut, 0, b, 1);
  AT_L13 *rev = reverse_at_l13(aut, FSO_ABSENT);
  EXPECT_TRUE(hooks.saw("I can't find an epsilson label in reverse_at_l13"));
  EXPECT_EQ(rev->prop->epsilon[0], 0u);
  free_at_l13(rev);
  free_at_l13(aut);
}

TEST(AtL13Copy, FromAGenericObjectAndTopologicalRenumbering) {
  AT_L13 *src = init_at_l13(10);
  for (int i = 0; i < 3; ++i) add_state_atl13(src);
  add_tr_atl13_ordered(src, 0, 'a', 2);
  add_tr_atl13_ordered(src, 2, 'b', 1);
  src->state[1].type = 5;
  FSOBJECT *fso = at_l13_to_fsobject(src);
  AT_L13 *copy = fso_char_to_at_l13(fso);
  EXPECT_EQ(isin_at_l13("ab", copy), 5u);
  EXPECT_EQ(copy->prop->tree, PROP_UNKNOWN);
  uint32_t from = 0, to = 0;
  EXPECT_EQ(is_topo_order_at_l13(copy, &from, &to), 0);
  EXPECT_EQ(from, 2u);
  EXPECT_EQ(to, 1u);
  uint8_t acyclic = 9;
  AT_L13 *topo = reorder_topo_sort_at_l13(nullptr, copy, &acyclic);
  EXPECT_EQ(acyclic, 1);
  EXPECT_EQ(is_topo_order_at_l13(topo, &from, &to), 1);
  EXPECT_EQ(isin_at_l13("ab", topo), 5u);
  EXPECT_EQ(is_acyclic_at_l13(topo), 1);
  free_at_l13(topo);
  free_at_l13(copy);
  rm_fsobject(fso);
}

TEST(AtL13Copy, Intersection) {
  AT_L13 *a = words_at_l13({{"ab", 5}, {"cd", 5}});
  AT_L13 *b = words_at_l13({{"cd", 7}, {"ef", 7}});
  AT_L13 *r = inter_at_l13(a, b);
  EXPECT_EQ(isin_at_l13("cd", r), 5u);
  EXPECT_EQ(isin_at_l13("ab", r), FSO_ABSENT);
  EXPECT_EQ(a->ref_count, 0);
  free_at_l13(r);
  free_at_l13(a);
  free_at_l13(b);
}

TEST(AtL13Pool, TheFirstTakenBackIsHandedOutAgainEmptied) {
  at_l13_engine *pool = init_at_l13_engine();
  AT_L13 *first = get_aut_at_l13_engine(pool);
  AT_L13 *second = get_aut_at_l13_engine(pool);
  EXPECT_NE(first, second);
  string_to_at_l13_buff(first, "xyz");
  EXPECT_EQ(release_aut_at_l13_engine(pool, first), 0u);
  AT_L13 *again = get_aut_at_l13_engine(pool);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->nb_states, 0u);
  AT_L13 *stranger = init_at_l13(1);
  EXPECT_EQ(release_aut_at_l13_engine(pool, stranger), 2u);
  free_at_l13(stranger);
  rm_at_l13_engine(pool, 0);
}

TEST(AtL13Pool, ProcessListGivesTheSameFreeAutomaton) {
  init_list_of_at_l13();
  AT_L13 *a = get_at_l13();
  EXPECT_EQ(get_at_l13(), a);
  ++a->ref_count;
  AT_L13 *b = get_at_l13();
  EXPECT_NE(b, a);
  string_to_at_l13_buff(a, "q");
  release_at_l13(a);
  EXPECT_EQ(a->ref_count, 0);
  EXPECT_EQ(a->nb_states, 0u);
  EXPECT_EQ(get_at_l13(), a);
  free_at_l13(a);
  free_at_l13(b);
  init_list_of_at_l13();
}

}  // namespace
