// The graph store and its finite-state view: adding, deleting and walking
// transitions, refusing numbers outside the tables, and the view's slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

struct Store {
  tei_fso *s = init_tei_fso();
  Store() { s->ref_count = 1; }
  ~Store() { rm_tei_fso(s, 0); }
  void states(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) add_state_tei_fso(s);
  }
  uint32_t add(uint32_t from, uint32_t label, uint32_t to, uint32_t item = TEI_FSO_NONE) {
    uint32_t labels[2] = {label, item};
    return add_trans_tei_fso(s, from, labels, to);
  }
};

// The band-0 labels met walking a state through the view's cursor.
std::vector<uint32_t> walk(FSOBJECT *fso, uint32_t state) {
  std::vector<uint32_t> out;
  void *c = fso->getTransX(fso);
  for (void *p = fso->firstTransX(fso, c, state); p != nullptr; p = fso->nextTransX(fso, p))
    out.push_back(fso->labelX(fso, p, 0));
  fso->freeTransX(fso, c);
  return out;
}

TEST(GraphStore, NewStoreIsEmptyAndItsViewHasTwoBands) {
  Store st;
  EXPECT_EQ(st.s->nb_states, 0u);
  EXPECT_EQ(st.s->nb_transitions, 0u);
  EXPECT_EQ(st.s->record_size, 6);
  FSOBJECT *v = tei_fso_to_fsobject(st.s);
  EXPECT_EQ(v->type, 93878493u);
  EXPECT_EQ(v->spaceDim(v), 2u);
  EXPECT_EQ(v->sizeTransX(v), 4u);
  EXPECT_EQ(st.s->ref_count, 2);
  EXPECT_EQ(v->write, nullptr);
  EXPECT_EQ(v->read, nullptr);
  v->rmO(v, 0);
  EXPECT_EQ(st.s->ref_count, 1);
}

// Three transitions 10, 20, 30 from state 0, then deletions by their
// position in that order; the walk that remains.
struct DeleteCase {
  const char *name;
  std::vector<int> deletions;
  std::vector<uint32_t> remaining;
};

class DeleteWalk : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteWalk, VisitsTheRemainingTransitionsInOrderAdded) {
  const DeleteCase &c = GetParam();
  Store st;
  st.states(2);
  uint32_t t[3] = {st.add(0, 10, 1), st.add(0, 20, 1), st.add(0, 30, 1)};
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 6u);
  EXPECT_EQ(t[2], 12u);
  for (int d : c.deletions) {
    uint32_t source = 99;
    EXPECT_EQ(delete_trans_tei_fso(st.s, t[d], &source), 1);
    EXPECT_EQ(source, 0u);
  }
  FSOBJECT *v = tei_fso_to_fsobject(st.s);
  EXPECT_EQ(walk(v, 0), c.remaining);
  EXPECT_EQ(st.s->nb_transitions, c.remaining.size());
  // The state's last link must follow too: a new transition goes last.
  st.add(0, 40, 1);
  std::vector<uint32_t> after = c.remaining;
  after.push_back(40);
  EXPECT_EQ(walk(v, 0), after);
  v->rmO(v, 0);
}

INSTANTIATE_TEST_SUITE_P(
    GraphStore, DeleteWalk,
    ::testing::Values(DeleteCase{"middle", {1}, {10, 30}},
                      DeleteCase{"middle_then_first", {1, 0}, {30}},
                      DeleteCase{"last", {2}, {10, 20}},
                      DeleteCase{"first", {0}, {20, 30}},
                      DeleteCase{"all", {1, 0, 2}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GraphStore, DeletingTheOnlyTransitionLeavesTheStateWithout) {
  Store st;
  st.states(2);
  uint32_t t = st.add(0, 7, 1);
  EXPECT_EQ(delete_trans_tei_fso(st.s, t, nullptr), 1);
  FSOBJECT *v = tei_fso_to_fsobject(st.s);
  void *c = v->getTransX(v);
  EXPECT_EQ(v->firstTransX(v, c, 0), nullptr);
  v->freeTransX(v, c);
  v->rmO(v, 0);
}

TEST(GraphStore, CountsTransitionsAddedLessDeletedAndClearRestartsAtZero) {
  Store st;
  st.states(3);
  for (uint32_t i = 0; i < 4; ++i) st.add(i % 2, i, 2);
  EXPECT_EQ(delete_trans_tei_fso(st.s, 6, nullptr), 1);
  EXPECT_EQ(st.s->nb_transitions, 3u);
  EXPECT_EQ(st.s->used_words, 24u);
  EXPECT_EQ(clear_tei_fso(st.s), 0);
  EXPECT_EQ(st.s->nb_states, 0u);
  EXPECT_EQ(st.s->used_words, 0u);
  st.states(2);
  EXPECT_EQ(first_trans_tei_fso(st.s, 0), TEI_FSO_NONE);
  EXPECT_EQ(st.add(0, 1, 1), 0u);
}

// States added in one call after a store's earlier life (states with
// transitions and types, kept or cleared): each new state has type 0 and
// no transitions, whatever its cells held before, and the states before
// it keep theirs; within the tables' room and past it.
struct StatesCase {
  const char *name;
  uint32_t held;     // states with a transition and a type before
  bool cleared;      // the store cleared after them
  uint32_t added;    // in one call
};

struct StatesInOneCall : ::testing::TestWithParam<StatesCase> {};

TEST_P(StatesInOneCall, AreNewWithoutTypeOrTransitions) {
  const StatesCase &k = GetParam();
  Store st;
  st.states(k.held + 1);
  for (uint32_t i = 0; i < k.held; ++i) {
    ASSERT_NE(st.add(i, i, i + 1), TEI_FSO_NONE);
    st.s->state_type->cells[i] = 7;
  }
  if (k.cleared) clear_tei_fso(st.s);
  const uint32_t before = st.s->nb_states;
  EXPECT_EQ(add_states_tei_fso(st.s, k.added), before + k.added);
  ASSERT_EQ(st.s->nb_states, before + k.added);
  for (uint32_t i = before; i < before + k.added; ++i) {
    EXPECT_EQ(first_trans_tei_fso(st.s, i), TEI_FSO_NONE) << i;
    EXPECT_EQ(st.s->state_type->cells[i], 0) << i;
    EXPECT_NE(st.add(i, 1, i), TEI_FSO_NONE) << i;
  }
  for (uint32_t i = 0; i < before && i < k.held; ++i) {
    EXPECT_EQ(st.s->state_type->cells[i], 7) << i;
    const uint32_t t = first_trans_tei_fso(st.s, i);
    ASSERT_NE(t, TEI_FSO_NONE) << i;
    EXPECT_EQ(target_tei_fso(st.s, t), i + 1);
    EXPECT_EQ(next_trans_tei_fso(st.s, t), TEI_FSO_NONE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    GraphStore, StatesInOneCall,
    ::testing::Values(StatesCase{"one_into_a_new_store", 0, false, 1}, StatesCase{"none", 3, false, 0},
                      StatesCase{"after_kept_states", 5, false, 4},
                      StatesCase{"over_cleared_states", 12, true, 12},
                      StatesCase{"past_the_tables_room", 0, false, 300},
                      StatesCase{"past_the_room_over_cleared_states", 40, true, 300}),
    [](const ::testing::TestParamInfo<StatesCase> &p) { return std::string(p.param.name); });

TEST(GraphStore, SecondDeleteOfATransitionIsRefusedAndChangesNothing) {
  Store st;
  st.states(2);
  uint32_t a = st.add(0, 1, 1), b = st.add(0, 2, 1), c = st.add(0, 3, 1);
  ASSERT_EQ(delete_trans_tei_fso(st.s, b, nullptr), 1);
  EXPECT_EQ(delete_trans_tei_fso(st.s, b, nullptr), 0);
  EXPECT_EQ(st.s->nb_transitions, 2u);
  EXPECT_EQ(next_trans_tei_fso(st.s, a), c);
  EXPECT_EQ(first_trans_tei_fso(st.s, 0), a);
  ASSERT_EQ(delete_trans_tei_fso(st.s, a, nullptr), 1);
  EXPECT_EQ(delete_trans_tei_fso(st.s, a, nullptr), 0);
  EXPECT_EQ(first_trans_tei_fso(st.s, 0), c);
  EXPECT_EQ(st.s->nb_transitions, 1u);
}

// Numbers outside the tables: readers answer none, writers refuse.
struct OutOfRangeCase {
  const char *name;
  uint32_t index;
};

class OutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OutOfRange, TransitionIndexIsRefused) {
  Store st;
  st.states(2);
  st.add(0, 5, 1, 3);
  st.add(1, 6, 0, 4);
  uint32_t i = GetParam().index;
  EXPECT_EQ(delete_trans_tei_fso(st.s, i, nullptr), 0);
  EXPECT_EQ(source_tei_fso(st.s, i), TEI_FSO_NONE);
  EXPECT_EQ(target_tei_fso(st.s, i), TEI_FSO_NONE);
  EXPECT_EQ(label_tei_fso(st.s, i, 0), TEI_FSO_NONE);
  EXPECT_EQ(next_trans_tei_fso(st.s, i), TEI_FSO_NONE);
  EXPECT_EQ(st.s->nb_transitions, 2u);
}

INSTANTIATE_TEST_SUITE_P(GraphStore, OutOfRange,
                         ::testing::Values(OutOfRangeCase{"past_used_words", 12},
                                           OutOfRangeCase{"inside_a_record", 3},
                                           OutOfRangeCase{"far_beyond", 4000000000u},
                                           OutOfRangeCase{"none", TEI_FSO_NONE}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphStore, TransitionsOfStatesThatDoNotExistAreRefused) {
  Store st;
  st.states(2);
  EXPECT_EQ(st.add(2, 1, 0), TEI_FSO_NONE);
  EXPECT_EQ(st.add(0, 1, 5), TEI_FSO_NONE);
  EXPECT_EQ(st.s->nb_transitions, 0u);
  EXPECT_EQ(st.s->used_words, 0u);
  EXPECT_EQ(first_trans_tei_fso(st.s, 9), TEI_FSO_NONE);
  EXPECT_EQ(label_tei_fso(st.s, 0, 2), TEI_FSO_NONE);
}

TEST(GraphStoreView, AddsThroughTheViewKeepCountsAndForgetTheShape) {
  Store st;
  FSOBJECT *v = tei_fso_to_fsobject(st.s);
  EXPECT_EQ(v->addState(v), 1u);
  EXPECT_EQ(v->addState(v), 2u);
  EXPECT_EQ(v->nb_states, 2u);
  props *p = v->props(v);
  ASSERT_EQ(p, st.s->prop);
  p->tree = PROP_TRUE;
  p->acyclic = PROP_TRUE;
  uint32_t labels[2] = {8, 42};
  EXPECT_EQ(v->addTrans(v, 0, labels, 1), 1);
  EXPECT_EQ(v->nb_transitions, 1u);
  EXPECT_EQ(p->tree, PROP_UNKNOWN);
  EXPECT_EQ(p->acyclic, PROP_UNKNOWN);
  EXPECT_EQ(v->addTrans(v, 0, labels, 1), 2);

  void *c = v->getTransX(v);
  ASSERT_NE(v->firstTransX(v, c, 0), nullptr);
  uint32_t got[2] = {0, 0};
  EXPECT_EQ(v->labelsX(v, got, c), 2u);
  EXPECT_EQ(got[0], 8u);
  EXPECT_EQ(got[1], 42u);
  EXPECT_EQ(v->arrStateX(v, c), 1u);
  EXPECT_EQ(v->setStateType(v, 1, 5), 1);
  EXPECT_EQ(v->stateType(v, 1), 5);
  EXPECT_EQ(v->stateType(v, 0), 0);
  ASSERT_NE(v->nextTransX(v, c), nullptr);
  EXPECT_EQ(v->nextTransX(v, c), nullptr);
  uint32_t zero = 1;
  memcpy(&zero, c, sizeof zero);
  EXPECT_EQ(zero, 0u);
  v->freeTransX(v, c);

  EXPECT_EQ(v->clear(v), 0);
  EXPECT_EQ(v->nb_states, 0u);
  EXPECT_EQ(v->nb_transitions, 0u);
  EXPECT_EQ(st.s->used_words, 0u);
  v->rmO(v, 0);
}

TEST(GraphStoreView, SetAlphReleasesTheOldBandAlphabetAndHoldsTheNew) {
  tei_fso *s = init_tei_fso();
  FSOBJECT *v = tei_fso_to_fsobject(s);
  ALPH_O *a = alp_int_to_alph_o(init_alp_int(0));
  ALPH_O *b = alp_int_to_alph_o(init_alp_int(0));
  a->ref_count = 1;  // the test's own holding
  b->ref_count = 1;
  EXPECT_EQ(v->setAlph(v, 1, a), 1);
  EXPECT_EQ(a->ref_count, 2);
  EXPECT_EQ(v->getAlph(v, 1), a);
  EXPECT_EQ(v->setAlph(v, 1, b), 1);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(b->ref_count, 2);
  EXPECT_EQ(v->getAlph(v, 2), nullptr);
  EXPECT_EQ(v->setAlph(v, 2, a), 0);
  // The last holding of the view releases the store and its band-1 alphabet.
  v->rmO(v, 0);
  EXPECT_EQ(b->ref_count, 1);
  rm_alph_o(a, 0);
  rm_alph_o(b, 0);
}

TEST(GraphStoreView, AViewHeldTwiceDropsOneHoldingForItsOwner) {
  Store st;
  FSOBJECT *v = tei_fso_to_fsobject(st.s);
  v->ref_count = 2;
  EXPECT_EQ(v->rmO(v, 0), 1);
  EXPECT_EQ(v->ref_count, 1);
  EXPECT_EQ(st.s->ref_count, 2);
  v->rmO(v, 0);
  EXPECT_EQ(st.s->ref_count, 1);
}

TEST(GraphStoreView, AViewWithoutStoreHasTheSlotsAndNoStates) {
  FSOBJECT *v = init_fso_tei_fso();
  EXPECT_EQ(v->type, 93878493u);
  EXPECT_EQ(v->spaceDim(v), 2u);
  EXPECT_EQ(v->addState(v), 0u);
  EXPECT_EQ(v->props(v), nullptr);
  EXPECT_EQ(v->getAlph(v, 0), nullptr);
  v->rmO(v, 0);
}

}  // namespace
