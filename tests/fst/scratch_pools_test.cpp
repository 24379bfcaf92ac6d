// Scratch pools of automata and cursors, and the bundle that forwards to
// them: what comes back after a give-back, which alphabets count as the
// same, what is left alone, and release by owner tag.
#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fso_engine.h"
#include "fst/fsobject.h"
#include "fst/p_engine.h"
#include "fst/support/string_alph.h"

namespace {

ALPH_O *new_int_alph() { return alp_int_to_alph_o(init_alp_int(1)); }

class ScratchPools : public ::testing::Test {
 protected:
  void SetUp() override { pool_ = init_fso_engine(); }
  void TearDown() override { rm_fso_engine(pool_, 0); }
  fso_engine *pool_ = nullptr;
};

}  // namespace

TEST_F(ScratchPools, TwoTakesGiveTwoObjectsAndATakeAfterAGiveBackTheFirstEmptied) {
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  FSOBJECT *a = get_fso_fso_engine(pool_, 1, &alph);
  FSOBJECT *b = get_fso_fso_engine(pool_, 1, &alph);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->getAlph(a, 0), alph);
  a->addState(a);
  a->addState(a);
  uint32_t letter = 'x';
  a->addTrans(a, 0, &letter, 1);
  EXPECT_EQ(release_fso_fso_engine(pool_, a), 0u);
  FSOBJECT *again = get_fso_fso_engine(pool_, 1, &alph);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->nb_states, 0u);
  EXPECT_EQ(again->nb_transitions, 0u);
  EXPECT_EQ(pool_->nb_objects, 2u);
}

TEST_F(ScratchPools, AnotherIntRecordMatchesADistinctStringRecordDoesNot) {
  ALPH_O *int1 = new_int_alph(), *int2 = new_int_alph();
  FSOBJECT *a = get_fso_fso_engine(pool_, 1, &int1);
  ASSERT_NE(a, nullptr);
  release_fso_fso_engine(pool_, a);
  EXPECT_EQ(get_fso_fso_engine(pool_, 1, &int2), a);

  ALPH_O *s1 = test_string_alph_of({"x", "y"}), *s2 = test_string_alph_of({"x", "y"});
  for (ALPH_O *x : {int1, int2, s1, s2}) add_count_alph_o(x);  // the test's own holdings
  FSOBJECT *s = get_fso_fso_engine(pool_, 1, &s1);
  ASSERT_NE(s, nullptr);
  release_fso_fso_engine(pool_, s);
  FSOBJECT *other = get_fso_fso_engine(pool_, 1, &s2);
  EXPECT_NE(other, s);
  EXPECT_EQ(other->getAlph(other, 0), s2);
  release_fso_fso_engine(pool_, other);
  EXPECT_EQ(get_fso_fso_engine(pool_, 1, &s1), s);  // the very same record matches
  rm_fso_engine(pool_, 0);
  pool_ = nullptr;
  for (ALPH_O *x : {int1, int2, s1, s2}) rm_alph_o(x, 0);
}

TEST_F(ScratchPools, BandCountMustMatch) {
  ALPH_O *alphs[2] = {get_alp_ascii_alph_o('0'), get_alp_ascii_alph_o('0')};
  for (ALPH_O *x : alphs) add_count_alph_o(x);  // the test's own holdings
  FSOBJECT *one = get_fso_fso_engine(pool_, 1, alphs);
  release_fso_fso_engine(pool_, one);
  FSOBJECT *two = get_fso_fso_engine(pool_, 2, alphs);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(two, one);
  EXPECT_EQ(two->spaceDim(two), 2u);
  rm_fso_engine(pool_, 0);
  pool_ = nullptr;
  for (ALPH_O *x : alphs) rm_alph_o(x, 0);
}

// A give-back of an object the pool never handed out must not empty it.
TEST_F(ScratchPools, GivingBackAStrangerOrTwiceLeavesItAlone) {
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  FSOBJECT *mine = get_fso_fso_engine(pool_, 1, &alph);
  FSOBJECT *stranger = get_fso_fso_engine(pool_, 1, &alph);
  release_fso_fso_engine(pool_, stranger);  // free in the pool: no longer handed out
  stranger->addState(stranger);
  EXPECT_EQ(release_fso_fso_engine(pool_, stranger), pool_->nb_objects);
  EXPECT_EQ(stranger->nb_states, 1u);
  EXPECT_EQ(release_fso_fso_engine(pool_, mine), 0u);
}

TEST_F(ScratchPools, CursorsOfOneObjectAreHeldAndGivenBackSeparately) {
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  FSOBJECT *a = get_fso_fso_engine(pool_, 1, &alph);
  FSOBJECT *b = get_fso_fso_engine(pool_, 1, &alph);
  EXPECT_EQ(release_transX_fso_engine(pool_, a), 0u);  // no cursor yet
  void *c1 = get_transX_fso_engine(pool_, a);
  void *c2 = get_transX_fso_engine(pool_, a);
  ASSERT_NE(c1, nullptr);
  EXPECT_NE(c1, c2);
  EXPECT_EQ(release_transX_fso_engine(pool_, c2), 1u);
  void *cb = get_transX_fso_engine(pool_, b);  // another object's: a new cursor
  EXPECT_NE(cb, c2);
  EXPECT_EQ(get_transX_fso_engine(pool_, a), c2);
  EXPECT_EQ(release_transX_fso_engine(pool_, c1), 0u);
  EXPECT_EQ(release_transX_fso_engine(pool_, c1), 3u);  // already free
}

TEST_F(ScratchPools, ReleaseFollowsTheOwnerTag) {
  pool_->ref_count = 2;
  pool_->owner_tag = 7;
  rm_fso_engine(pool_, 3);
  EXPECT_EQ(pool_->ref_count, 2);
  rm_fso_engine(pool_, 7);
  EXPECT_EQ(pool_->ref_count, 1);
  // Below two holdings the pool goes whatever the tag (the leak checker watches).
}

TEST(PoolBundle, ForwardsEachKindToItsPool) {
  p_engine *engine = init_p_engine();
  ASSERT_NE(engine, nullptr);
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  FSOBJECT *fso = get_fso_p_engine(engine, 1, &alph);
  ASSERT_NE(fso, nullptr);
  void *c = get_transX_p_engine(engine, fso);
  EXPECT_EQ(release_transX_p_engine(engine, c), 0u);
  EXPECT_EQ(release_fso_p_engine(engine, fso), 0u);

  d_string *s = get_ds_p_engine(engine);
  d_string_add_char_pos(s, 'q', 0);
  EXPECT_EQ(release_ds_p_engine(engine, s), 0u);
  d_string *again = get_ds_p_engine(engine);
  EXPECT_EQ(again, s);
  EXPECT_EQ(again->length, 0u);  // strings come back emptied
  dl_tab *t1 = get_dl_p_engine(engine), *t2 = get_dl_p_engine(engine);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(release_dl_p_engine(engine, t2), 1u);
  EXPECT_NE(get_plmr_p_engine(engine), nullptr);
  EXPECT_NE(get_lset_p_engine(engine), nullptr);
  EXPECT_NE(get_slp_p_engine(engine), nullptr);
  EXPECT_NE(get_hash_long_p_engine(engine), nullptr);
  EXPECT_NE(get_lstack_p_engine(engine), nullptr);
  engine->ref_count = 2;
  rm_p_engine(engine, 5);  // not the owner's tag: nothing
  EXPECT_EQ(engine->ref_count, 2);
  rm_p_engine(engine, 0);
  EXPECT_EQ(engine->ref_count, 1);
  rm_p_engine(engine, 9);
}
