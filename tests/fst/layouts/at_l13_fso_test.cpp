// AT_L13 behind the FSOBJECT slots: the wrappers and their reference, the
// cursor walks (letters, non-determinism, deletions), the old handles and
// the slots it refuses, the cached character alphabet and the props flags
// that editing through the record changes.
#include "fst/layouts/at_l13_fso.h"

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// Three x-transitions and a y from state 0.
FSOBJECT *nondeterministic() {
  AT_L13 *aut = init_at_l13(10);
  for (int i = 0; i < 4; ++i) add_state_atl13(aut);
  add_tr_atl13_ordered(aut, 0, 'x', 1);
  add_tr_atl13_ordered(aut, 0, 'y', 3);
  add_tr_atl13_ordered(aut, 0, 'x', 2);
  return at_l13_to_fsobject(aut);
}

std::vector<uint32_t> arrivals(FSOBJECT *fso, uint32_t s) {
  std::vector<uint32_t> out;
  void *c = fso->getTransX(fso);
  for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, p))
    out.push_back(fso->arrStateX(fso, p));
  fso->freeTransX(fso, c);
  return out;
}

}  // namespace

TEST(AtL13Fso, EmptyRecordHasTheSlotsAndNoAutomaton) {
  FSOBJECT *fso = init_fso_at_l13();
  EXPECT_EQ(fso->type, 24u);
  EXPECT_EQ(fso->fso_object, nullptr);
  EXPECT_EQ(fso->nb_states, 0u);
  EXPECT_NE(fso->getTransX, nullptr);
  EXPECT_EQ(fso->chgLabelX, nullptr);
  EXPECT_EQ(fso->duplicate, nullptr);
  EXPECT_EQ(fso->stateLabel, nullptr);
  EXPECT_EQ(fso->resetXFSO, nullptr);
  EXPECT_EQ(fso->addRho, nullptr);
  EXPECT_EQ(fso->sizeTransX(fso), 8u);
  EXPECT_EQ(fso->spaceDim(fso), 1u);
  EXPECT_EQ(fso->directAccess(fso, 0), 0);
  EXPECT_EQ(fso->consecutiveStates(fso), 1);
  kx_free(fso);
}

TEST(AtL13Fso, WrappingTakesAReferenceThatTheSurfaceGivesBack) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  EXPECT_EQ(aut->ref_count, 1);
  EXPECT_EQ(fso->nb_states, 4u);
  EXPECT_EQ(fso->nb_transitions, 3u);
  fso->getAlph(fso, 0);  // a cached alphabet goes with the surface
  free_fso_surface(&fso);
  EXPECT_EQ(aut->ref_count, 0);
  fso = at_l13_to_fsobject(aut);
  EXPECT_EQ(aut->ref_count, 1);
  free_fso_surface(&fso);
  EXPECT_EQ(aut->ref_count, 0);
  aut->owner_tag = 7;  // another owner's automaton: no reference taken
  fso = at_l13_to_fsobject(aut);
  EXPECT_EQ(aut->ref_count, 0);
  free_fso_surface(&fso);
  free_at_l13(aut);
}

TEST(AtL13Fso, RmOReleasesRecordAndAutomatonAtTheLastHolding) {
  FSOBJECT *fso = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  fso->owner_tag = 3;
  fso->ref_count = 2;
  fso->rmO(fso, 4);
  EXPECT_EQ(fso->ref_count, 2);
  fso->rmO(fso, 3);
  EXPECT_EQ(fso->ref_count, 1);
  fso->rmO(fso, 8);  // below two: record and automaton go (the leak checker watches)
}

TEST(AtL13Fso, LetterWalksFindEveryEqualLetterInTurn) {
  FSOBJECT *fso = nondeterministic();
  void *c = fso->getTransX(fso);
  std::vector<uint32_t> seen;
  for (void *p = fso->firstTransLetX(fso, c, 0, 'x', 0); p; p = fso->nextTransLetX(fso, p, 'x', 0))
    seen.push_back(fso->arrStateX(fso, p));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(fst_test::all_zero(c, 8));
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 'q', 0), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 'x' + 256, 0), c);  // the low byte counts
  EXPECT_EQ(fso->firstTransX(fso, c, 1), nullptr);
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST(AtL13Fso, LabelsAndArrivalsThroughTheCursor) {
  FSOBJECT *fso = nondeterministic();
  void *c = fso->getTransX(fso);
  ASSERT_NE(fso->firstTransX(fso, c, 0), nullptr);
  uint32_t labels[1] = {0};
  EXPECT_EQ(fso->labelsX(fso, labels, c), 'x');
  EXPECT_EQ(labels[0], static_cast<uint32_t>('x'));
  EXPECT_EQ(fso->labelX(fso, c, 5), static_cast<uint32_t>('x'));
  fso->chgArrStateX(fso, c, 3);
  EXPECT_EQ(fso->arrStateX(fso, c), 3u);
  EXPECT_EQ(fso->labelX(fso, c, 0), static_cast<uint32_t>('x'));
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST(AtL13Fso, DeletionsUnlinkAndCount) {
  FSOBJECT *fso = nondeterministic();
  AT_L13 *aut = static_cast<AT_L13 *>(fso->fso_object);
  void *prev = fso->getTransX(fso);
  void *cur = fso->getTransX(fso);
  fso->firstTransX(fso, cur, 0);
  memcpy(prev, cur, 8);
  fso->nextTransX(fso, cur);  // the second x, a middle cell
  EXPECT_EQ(fso->deleteTransX(fso, 0, prev, cur), cur);
  EXPECT_EQ(fso->arrStateX(fso, cur), 3u);  // now on the y
  EXPECT_EQ(fso->deleteTransX(fso, 0, prev, cur), nullptr);  // the last cell
  EXPECT_TRUE(fst_test::all_zero(cur, 8));
  EXPECT_EQ(arrivals(fso, 0), (std::vector<uint32_t>{1}));
  EXPECT_EQ(fso->deleteFirstTransX(fso, 0), 1);
  EXPECT_EQ(arrivals(fso, 0), (std::vector<uint32_t>{}));
  EXPECT_EQ(fso->nb_transitions, 0u);
  EXPECT_EQ(aut->nb_trans, 0u);
  fso->freeTransX(fso, prev);
  fso->freeTransX(fso, cur);
  rm_fsobject(fso);
}

TEST(AtL13Fso, OldHandlesAreCellNumbers) {
  FSOBJECT *fso = nondeterministic();
  uint32_t h = fso->firstTrans(fso, 0);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(fso->label(fso, h, 0), static_cast<uint32_t>('x'));
  uint32_t out[1];
  EXPECT_EQ(fso->labels(fso, out, h), static_cast<uint32_t>('x'));
  EXPECT_EQ(fso->arrState(fso, h), 1u);
  uint32_t second = fso->nextTransLet(fso, 'x', 0, h);
  EXPECT_EQ(fso->arrState(fso, second), 2u);
  EXPECT_EQ(fso->nextTransLet(fso, 'x', 0, second), 0u);
  EXPECT_EQ(fso->firstTransLet(fso, 0, 'y', 0), fso->nextTrans(fso, second));
  EXPECT_EQ(fso->nextTrans(fso, fso->nextTrans(fso, second)), 0u);
  EXPECT_EQ(fso->firstTrans(fso, 2), 0u);
  fso->chgLabel(fso, h, 'w');
  fso->chgArrState(fso, h, 3);
  EXPECT_EQ(fso->label(fso, h, 0), static_cast<uint32_t>('w'));
  EXPECT_EQ(fso->arrState(fso, h), 3u);
  rm_fsobject(fso);
}

TEST(AtL13Fso, RefusedSlotsReportAndChangeNothing) {
  RecordingHooks hooks;
  FSOBJECT *fso = nondeterministic();
  char buffer[8];
  fso->vlabel(fso, buffer, 1, 0);
  EXPECT_TRUE(hooks.saw("Erroneous code, please see source file\n"));
  hooks.clear();
  EXPECT_EQ(fso->deleteFirstTrans(fso, 0), 0);
  EXPECT_EQ(fso->deleteTrans(fso, 0, 0, 1), 0u);
  EXPECT_EQ(hooks.count(), 2u);
  EXPECT_TRUE(hooks.saw("Obsolete function\n"));
  EXPECT_EQ(fso->nb_transitions, 3u);
  rm_fsobject(fso);
}

TEST(AtL13Fso, CharacterAlphabetIsBuiltOnceFromTheEpsilon) {
  FSOBJECT *fso = nondeterministic();
  ALPH_O *a = fso->getAlph(fso, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, ALPH_KIND_CHAR);
  EXPECT_EQ(a->epsilon(a), 48u);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(fso->getAlph(fso, 3), a);
  rm_fsobject(fso);

  fso = nondeterministic();
  fso->props(fso)->epsilon[0] = '#';
  EXPECT_EQ(fso->epsilon(fso), static_cast<uint32_t>('#'));
  a = fso->getAlph(fso, 0);
  EXPECT_EQ(a->epsilon(a), 35u);
  ALPH_O *other = get_alp_ascii_alph_o('%');
  fso->setAlph(fso, 0, other);
  EXPECT_EQ(fso->getAlph(fso, 0), other);
  EXPECT_EQ(other->ref_count, 1);
  fso->setAlph(fso, 0, other);  // the same one: nothing
  EXPECT_EQ(other->ref_count, 1);
  EXPECT_EQ(fso->interog(fso), 100000000u);
  rm_fsobject(fso);
}

TEST(AtL13Fso, EditingThroughTheRecordKeepsCountsAndFlags) {
  FSOBJECT *fso = init_shape_at_l13(2, 1, nullptr);
  AT_L13 *aut = static_cast<AT_L13 *>(fso->fso_object);
  EXPECT_EQ(fso->addState(fso), 1u);
  EXPECT_EQ(fso->addState(fso), 2u);
  EXPECT_EQ(fso->nb_states, 2u);
  uint32_t labels[1] = {'a' + 512};
  EXPECT_EQ(fso->addTrans(fso, 0, labels, 5), 1);  // the arrival may come later
  EXPECT_EQ(fso->nb_transitions, 1u);
  EXPECT_EQ(aut->prop->acyclic, 3);
  EXPECT_EQ(aut->prop->tree, 3);
  EXPECT_EQ(fso->adjustStateSize(fso, 40), 40u);
  EXPECT_EQ(fso->setStateNumber(fso, 6), 1);
  EXPECT_EQ(fso->nb_states, 6u);
  EXPECT_EQ(aut->nb_states, 6u);
  fso->setStateType(fso, 5, 9);
  EXPECT_EQ(fso->stateType(fso, 5), 9);
  EXPECT_EQ(arrivals(fso, 0), (std::vector<uint32_t>{5}));
  FSOBJECT *fresh = fso->init_new_fso(fso);
  EXPECT_EQ(fresh->type, 24u);
  EXPECT_EQ(fresh->nb_states, 0u);
  EXPECT_EQ(static_cast<AT_L13 *>(fresh->fso_object)->size, 6u);
  rm_fsobject(fresh);
  fso->clear(fso);
  EXPECT_EQ(fso->nb_states, 0u);
  EXPECT_EQ(fso->nb_transitions, 0u);
  EXPECT_EQ(aut->prop->acyclic, 1);
  fso->destroy(fso);
}

TEST(AtL13Fso, WriteSlotPutsTheCodeBeforeTheBlockAndReadTakesItBack) {
  FSOBJECT *fso = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  std::vector<unsigned char> bytes = fst_test::bytes_of([fso](FILE *f) { fso->write(fso, f); });
  std::vector<uint32_t> words = fst_test::words_of(bytes);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 3),
            (std::vector<uint32_t>{24, 106, 24}));
  FILE *f = fst_test::stream_of(bytes);
  EXPECT_EQ(kx_read_int32_t(f), 24);
  FSOBJECT *back = init_fso_at_l13();
  EXPECT_EQ(back->read(back, f), 3);
  fclose(f);
  EXPECT_EQ(back->nb_states, 4u);
  EXPECT_EQ(back->nb_transitions, 3u);
  EXPECT_EQ(arrivals(back, 1), (std::vector<uint32_t>{2, 3}));
  rm_fsobject(back);
  rm_fsobject(fso);
}

namespace {

// Adding a second transition of one letter from a state withdraws the
// deterministic claim a new automaton starts with.
TEST(AtL13Fso, ASecondCellOfOneLetterMakesTheObjectNonDeterministic) {
  FSOBJECT *fso = at_l13_to_fsobject(init_at_l13(10));
  for (int i = 0; i < 3; ++i) fso->addState(fso);
  uint32_t a = 'a', b = 'b';
  fso->addTrans(fso, 0, &a, 1);
  fso->addTrans(fso, 0, &b, 2);
  EXPECT_EQ(fso->props(fso)->det, PROP_TRUE);
  fso->addTrans(fso, 0, &a, 2);
  EXPECT_EQ(fso->props(fso)->det, PROP_FALSE);
  rm_fsobject(fso);
}

}  // namespace

// Runs of insertions into one state walk on from the cell placed last; the
// lists must be exactly those of a walk from the head whatever came between:
// insertions elsewhere, deletions (of the cell placed last too), relabelled
// cells that leave a list unsorted (state 2 only: the others stay sorted and
// long runs into them are indexed by letter), new states.
TEST(AtL13Fso, OrderedInsertionMatchesAWalkFromTheHead) {
  AT_L13 *aut = init_at_l13(4);
  for (int i = 0; i < 3; ++i) add_state_atl13(aut);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  using cells = std::vector<std::pair<uint32_t, uint32_t>>;  // (letter, cell)
  std::vector<cells> model(3);
  auto listed = [&](uint32_t s) {
    cells out;
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next)
      out.emplace_back(cel_g_13(cell_at_l13_of(aut, n)->value), n);
    return out;
  };
  std::mt19937 random(21);
  void *prev = fso->getTransX(fso);
  void *cur = fso->getTransX(fso);
  uint32_t s = 0;
  for (int step = 0; step < 4000; ++step) {
    if (random() % 16 == 0) s = random() % model.size();
    cells &list = model[s];
    uint32_t op = random() % 20;
    if (op < 15) {
      uint32_t letter = 'a' + random() % 6;
      uint32_t to = random() % model.size();
      uint32_t n = 0;
      if (op < 8) {
        const uint32_t labels[1] = {letter};
        ASSERT_EQ(fso->addTrans(fso, s, labels, to), 1);
        n = aut->nb_cells - 1;
      } else {
        n = add_tr_atl13_ordered(aut, s, letter, to);
      }
      auto at = list.begin();
      while (at != list.end() && at->first <= letter) ++at;
      list.insert(at, {letter, n});
    } else if (op < 16 && !list.empty()) {
      fso->deleteFirstTransX(fso, s);
      list.erase(list.begin());
    } else if (op < 18 && list.size() >= 2) {
      size_t k = 1 + random() % (list.size() - 1);  // often the cell placed last
      fso->firstTransX(fso, cur, s);
      for (size_t i = 0; i < k; ++i) {
        memcpy(prev, cur, 8);
        fso->nextTransX(fso, cur);
      }
      fso->deleteTransX(fso, s, prev, cur);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (op < 19 && s == 2 && !list.empty()) {
      auto &cell = list[random() % list.size()];
      cell.first = 'a' + random() % 6;
      fso->chgLabel(fso, cell.second, cell.first);
    } else if (model.size() < 6) {
      ASSERT_NE(fso->addState(fso), 0u);
      model.emplace_back();  // may move the lists: compare through the index below
    }
    ASSERT_EQ(listed(s), model[s]) << "step " << step << ", state " << s;
  }
  for (uint32_t t = 0; t < model.size(); ++t) EXPECT_EQ(listed(t), model[t]) << "state " << t;
  fso->freeTransX(fso, prev);
  fso->freeTransX(fso, cur);
  rm_fsobject(fso);
}
