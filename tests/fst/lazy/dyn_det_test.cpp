// The lazy determinisation: walks equal to the eager determinisation, the
// two expansions alike, subsets and their types, epsilon closures, the
// reset policies, clearing and new operands, the file body and its faults,
// and the direct-access index.
#include "fst/lazy/dyn_det_fso.h"

#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/global_options.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/edit_fso.h"
#include "fst/epsilon.h"
#include "fst/fso_io.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/lazy/dyn_det_dla.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

const fst_test::layout_kind &at_l13() {
  static const fst_test::layout_kind kind = fst_test::layout_kinds()[0];
  return kind;
}

FSOBJECT *acceptor(const std::string &triples, std::initializer_list<uint32_t> finals = {}) {
  return fst_test::char_fso(at_l13(), triples, finals);
}

// The walk from state 0 that expands states in number order (the order in
// which the eager determinisation numbers them): "state/type: label>to ..."
// per state.
std::string walk(FSOBJECT *fso, bool numbers = false) {
  std::string out;
  uint32_t known = 1;
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < known; ++s) {
    out += std::to_string(s) + "/" + std::to_string(fso->stateType(fso, s)) + ":";
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      const uint32_t to = fso->arrStateX(fso, p);
      const uint32_t label = fso->labelX(fso, p, 0);
      out += " " + (numbers ? std::to_string(label) : std::string(1, static_cast<char>(label))) + ">" +
             std::to_string(to);
      if (to >= known) known = to + 1;
    }
    out += "\n";
  }
  fso->freeTransX(fso, c);
  return out;
}

// The operand gets a holding of the test's own (once), so that it outlives
// the lazy objects made over it; the test releases it last.
FSOBJECT *lazy(FSOBJECT *operand, int32_t access, int32_t reset = DYN_RESET_FULL,
               uint32_t bound = FSO_ABSENT, const int32_t *order = nullptr) {
  if (operand->ref_count == 0) ++operand->ref_count;
  return dyn_det_with_reset_type_fso(nullptr, operand, reset, bound, access, order);
}

DYN_DET *record(FSOBJECT *fso) { return static_cast<DYN_DET *>(fso->fso_object); }

std::string label_of(FSOBJECT *fso, uint32_t state) {
  d_string *text = init_d_string(16);
  fso->stateLabel(fso, text, state);
  std::string out = text->buffer;
  free_d_string(text);
  return out;
}

// A random automaton over a, b, c (and the epsilon label '#' when asked).
FSOBJECT *random_acceptor(std::mt19937 &rng, bool epsilons) {
  const uint32_t states = 2 + rng() % 6;
  std::string triples;
  const uint32_t count = states + rng() % (2 * states);
  const char *letters = epsilons ? "abc#" : "abc";
  const uint32_t kinds = epsilons ? 4 : 3;
  for (uint32_t i = 0; i < count; ++i)
    triples += std::to_string(rng() % states) + letters[rng() % kinds] +
               std::to_string(rng() % states) + " ";
  FSOBJECT *fso = at_l13().make();
  fso->addState(fso);
  fst_test::add_char_transitions(fso, triples);
  while (fso->nb_states < states) fso->addState(fso);
  for (uint32_t s = 0; s < states; ++s)
    if (rng() % 3 == 0) fso->setStateType(fso, s, 5);
  if (epsilons) set_epsilon_fso(fso, 0, '#');
  return fso;
}

// The words of length up to n over a, b, c accepted (each with its type).
std::string language(FSOBJECT *fso, int n) {
  std::string out;
  std::vector<std::string> words{""};
  for (size_t i = 0; i < words.size(); ++i) {
    uint32_t answer = isin_asword_det_fso(fso, words[i].c_str());
    if (answer != FSO_ABSENT && answer != 0) out += "[" + words[i] + "]";
    if (static_cast<int>(words[i].size()) < n)
      for (char l : {'a', 'b', 'c'}) words.push_back(words[i] + l);
  }
  return out;
}

class DynDet : public ::testing::TestWithParam<int32_t> {};

}  // namespace

// Over epsilon-free operands the lazy object, walked in full, is the eager
// determinisation state for state and transition for transition.
TEST_P(DynDet, WalksAsTheEagerDeterminisation) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    FSOBJECT *in = random_acceptor(rng, false);
    FSOBJECT *copy = at_l13().make();
    cp_fso(copy, in);
    FSOBJECT *eager = det_fsobject(nullptr, copy, 1);
    FSOBJECT *dyn = lazy(in, GetParam());
    EXPECT_EQ(walk(dyn), walk(eager)) << "round " << round;
    rm_fsobject(dyn);
    rm_fsobject(eager);
    rm_fsobject(copy);
    rm_fsobject(in);
  }
}

// With epsilon transitions both expansions give the same walk, and the
// words are those of the eager determinisation.
TEST_P(DynDet, EpsilonClosuresKeepTheLanguage) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    FSOBJECT *in = random_acceptor(rng, true);
    FSOBJECT *copy = at_l13().make();
    cp_fso(copy, in);
    FSOBJECT *eager = det_fsobject(nullptr, copy, 1);
    FSOBJECT *dyn = lazy(in, GetParam());
    FSOBJECT *plain = lazy(in, 0);
    EXPECT_EQ(walk(dyn), walk(plain)) << "round " << round;
    EXPECT_EQ(language(dyn, 5), language(eager, 5)) << "round " << round;
    rm_fsobject(plain);
    rm_fsobject(dyn);
    rm_fsobject(eager);
    rm_fsobject(copy);
    rm_fsobject(in);
  }
}

TEST_P(DynDet, EqualVectorsGoToTheSubsetOfTheirArrivals) {
  // State 0 reaches 1 and 3 on a and 2 on b: a to {1, 3}, then b to {2}.
  FSOBJECT *in = acceptor("0a1 0b2 0a3", {2});
  FSOBJECT *dyn = lazy(in, GetParam());
  EXPECT_EQ(walk(dyn), "0/0: a>1 b>2\n1/0:\n2/5:\n");
  EXPECT_EQ(label_of(dyn, 1), "(1,3)");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST_P(DynDet, StateLabelListsTheSubset) {
  FSOBJECT *in = acceptor("0a0 0a3", {3});
  FSOBJECT *dyn = lazy(in, GetParam());
  EXPECT_EQ(label_of(dyn, 0), "(0)");
  walk(dyn);
  EXPECT_EQ(label_of(dyn, 1), "(0,3)");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST_P(DynDet, ASubsetTakesItsHighestFinalMembersType) {
  FSOBJECT *in = fst_test::typed_fso(at_l13(), "0a1 0a2 0a3", {{1, 7}, {2, 9}, {3, 0}});
  FSOBJECT *dyn = lazy(in, GetParam());
  EXPECT_EQ(walk(dyn), "0/0: a>1\n1/9:\n");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST_P(DynDet, AFinalStartStaysFinalWithAndWithoutEpsilons) {
  for (bool epsilons : {false, true}) {
    FSOBJECT *in = fst_test::typed_fso(at_l13(), "0a1", {{0, 6}, {1, 5}});
    if (epsilons) set_epsilon_fso(in, 0, '#');
    FSOBJECT *dyn = lazy(in, GetParam());
    EXPECT_EQ(dyn->stateType(dyn, 0), 6) << epsilons;
    rm_fsobject(dyn);
    rm_fsobject(in);
  }
}

// An operand without states (as a damaged file can give): the start subset
// is empty and nothing asks the operand for its state 0.
TEST_P(DynDet, AnOperandWithoutStatesGivesAnEmptyStart) {
  for (bool epsilons : {false, true}) {
    FSOBJECT *in = at_l13_to_fsobject(init_at_l13(10));
    ASSERT_EQ(in->nb_states, 0u);
    if (epsilons) set_epsilon_fso(in, 0, '#');
    FSOBJECT *dyn = lazy(in, GetParam());
    EXPECT_EQ(walk(dyn), "0/0:\n") << epsilons;
    EXPECT_EQ(label_of(dyn, 0), "()") << epsilons;
    rm_fsobject(dyn);
    rm_fsobject(in);
  }
}

TEST_P(DynDet, EpsilonCyclesCloseOverEveryState) {
  // 0 -e-> 1 -e-> 0: the start subset is {0, 1}; 2 -e-> 3 -e-> 4 -e-> 2
  // behind an a, so {2, 3, 4} with 4's b.
  FSOBJECT *in = acceptor("0#1 1#0 1a2 2#3 3#4 4#2 4b5", {5});
  set_epsilon_fso(in, 0, '#');
  FSOBJECT *dyn = lazy(in, GetParam());
  EXPECT_EQ(label_of(dyn, 0), "(0,1)");
  EXPECT_EQ(walk(dyn), "0/0: a>1\n1/0: b>2\n2/5:\n");
  EXPECT_EQ(label_of(dyn, 1), "(2,3,4)");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST_P(DynDet, WithoutTheEpsilonFlagEpsilonMovesAreLeftOut) {
  FSOBJECT *in = acceptor("0#1 1a2 0b2", {2});
  set_epsilon_fso(in, 0, '#');
  FSOBJECT *dyn = lazy(in, GetParam());
  set_has_epsilon_dyn_det_fso(dyn, 0);
  EXPECT_EQ(walk(dyn), "0/0: b>1\n1/5:\n");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

// The lazy object says it is deterministic whatever its operand says, so
// membership walks it (after each reset) instead of intersecting.
TEST_P(DynDet, MembershipResetsBetweenLookups) {
  FSOBJECT *in = acceptor("0a1 0a2 1b3 2c3", {3});
  in->props(in)->det = PROP_FALSE;
  FSOBJECT *dyn = lazy(in, GetParam());
  EXPECT_EQ(dyn->props(dyn)->det, PROP_TRUE);
  EXPECT_EQ(isin_fso("ab", dyn, '|', '|', nullptr), 5u);
  EXPECT_EQ(isin_fso("ac", dyn, '|', '|', nullptr), 5u);
  EXPECT_EQ(isin_fso("a", dyn, '|', '|', nullptr), FSO_ABSENT);
  EXPECT_EQ(isin_fso("b", dyn, '|', '|', nullptr), FSO_ABSENT);
  EXPECT_EQ(dyn->props(dyn)->det, PROP_TRUE);
  EXPECT_EQ(dyn->props(dyn)->epsilon_trans, PROP_FALSE);
  // A state the cache does not hold has no transitions and no type.
  void *c = dyn->getTransX(dyn);
  EXPECT_EQ(dyn->firstTransX(dyn, c, 40), nullptr);
  EXPECT_EQ(dyn->stateType(dyn, 40), 0);
  dyn->freeTransX(dyn, c);
  rm_fsobject(dyn);
  rm_fsobject(in);
}

INSTANTIATE_TEST_SUITE_P(Access, DynDet, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                           return info.param == 0 ? std::string("Plain") : std::string("Direct");
                         });

// ---------------------------------------------------------------- resets

namespace {

// A chain of n states (0 .. n - 1, the last final), walked in full.
FSOBJECT *walked_chain(uint32_t n, int32_t reset, uint32_t bound) {
  std::string triples;
  for (uint32_t i = 0; i + 1 < n; ++i) triples += std::to_string(i) + "a" + std::to_string(i + 1) + " ";
  FSOBJECT *in = acceptor(triples, {n - 1});
  FSOBJECT *dyn = lazy(in, 0, reset, bound);
  rm_fsobject(in);  // the lazy object's holding keeps it
  walk(dyn);
  return dyn;
}

}  // namespace

TEST(DynDetReset, BoundedResetDropsTheCacheOnlyPastTheBound) {
  FSOBJECT *ten = walked_chain(10, DYN_RESET_BOUND, 10);
  EXPECT_EQ(record(ten)->cache->nb_states, 10u);
  ten->resetXFSO(ten);
  EXPECT_EQ(record(ten)->cache->nb_states, 10u);
  rm_fsobject(ten);
  FSOBJECT *eleven = walked_chain(11, DYN_RESET_BOUND, 10);
  eleven->resetXFSO(eleven);
  EXPECT_EQ(record(eleven)->cache->nb_states, 0u);
  EXPECT_EQ(record(eleven)->first_state, 0);
  // The next access rebuilds state 0.
  EXPECT_EQ(eleven->stateType(eleven, 0), 0);
  EXPECT_EQ(record(eleven)->cache->nb_states, 1u);
  rm_fsobject(eleven);
}

TEST(DynDetReset, NoResetKeepsAndFullResetDrops) {
  FSOBJECT *kept = walked_chain(5, DYN_RESET_NORESET, 0);
  kept->resetXFSO(kept);
  EXPECT_EQ(record(kept)->cache->nb_states, 5u);
  rm_fsobject(kept);
  FSOBJECT *dropped = walked_chain(5, DYN_RESET_FULL, FSO_ABSENT);
  dropped->resetXFSO(dropped);
  EXPECT_EQ(record(dropped)->cache->nb_states, 0u);
  rm_fsobject(dropped);
}

TEST(DynDetReset, AnUnknownResetTypeActsAsAFullResetAndIsTracedSo) {
  FSOBJECT *in = acceptor("0a1", {1});
  testing::internal::CaptureStderr();
  plog = 1;
  FSOBJECT *dyn = lazy(in, 0, 7, 3);
  plog = 0;
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("dyn_det_with_reset_type_fso(fso_buff:NULL,FSOBJECT(dim:1,state:2),7,3,0)\n"),
            std::string::npos);
  EXPECT_NE(trace.find("init_dyn_det_fso(fso1(d:1,s:2),INCORRECT RESET TYPE,3,0,bands)\n"),
            std::string::npos);
  walk(dyn);
  dyn->resetXFSO(dyn);
  EXPECT_EQ(record(dyn)->cache->nb_states, 0u);
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST(DynDetReset, ExpansionTraceNamesTheSubset) {
  FSOBJECT *in = acceptor("0a1 0a2", {2});
  FSOBJECT *dyn = lazy(in, 0);
  set_trace_dyn_det_fso(1);
  testing::internal::CaptureStderr();
  walk(dyn);
  const std::string trace = testing::internal::GetCapturedStderr();
  set_trace_dyn_det_fso(0);
  EXPECT_EQ(trace, "[0,0]:(0,)\n[1,5]:(1,2,)\n");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

// ---------------------------------------------------------------- operands

TEST(DynDetOperand, ClearGivesBackTheOperandAndANewOneCanBeWalked) {
  FSOBJECT *first = acceptor("0a1", {1});
  FSOBJECT *dyn = lazy(first, 0);
  walk(dyn);
  EXPECT_EQ(first->ref_count, 2);
  dyn->clear(dyn);
  EXPECT_EQ(first->ref_count, 1);  // given back; its cursors too (the leak checker watches)
  EXPECT_EQ(record(dyn)->operand, nullptr);
  EXPECT_EQ(walk(dyn), "0/0:\n");  // no operand, nothing to expand
  rm_fsobject(first);              // never touched again by the lazy object
  FSOBJECT *second = acceptor("0b1 0b2", {2});
  update_ddf_with_fso(record(dyn), second);
  EXPECT_EQ(walk(dyn), "0/0: b>1\n1/5:\n");
  rm_fsobject(dyn);  // releases the second operand
}

TEST(DynDetOperand, RetargetingEmptiesTheCacheAndKeepsTheSettings) {
  FSOBJECT *first = acceptor("0a1", {1});
  FSOBJECT *dyn = lazy(first, 1, DYN_RESET_NORESET, 4);
  walk(dyn);
  FSOBJECT *second = acceptor("0c1 1d2", {2});
  EXPECT_EQ(dyn_det_fso(dyn, second, 0, nullptr), dyn);
  EXPECT_EQ(first->ref_count, 1);
  EXPECT_EQ(record(dyn)->access_type, 1);
  EXPECT_EQ(record(dyn)->reset_type, DYN_RESET_NORESET);
  EXPECT_EQ(walk(dyn), "0/0: c>1\n1/0: d>2\n2/5:\n");
  rm_fsobject(first);
  rm_fsobject(dyn);
}

TEST(DynDetOperand, ReleaseFollowsTheHoldings) {
  FSOBJECT *in = acceptor("0a1", {1});
  FSOBJECT *dyn = lazy(in, 0);
  dyn->ref_count = 2;
  dyn->owner_tag = 4;
  dyn->rmO(dyn, 0);  // not the owner's tag
  EXPECT_EQ(dyn->ref_count, 2);
  dyn->rmO(dyn, 4);
  EXPECT_EQ(dyn->ref_count, 1);
  rm_fsobject(dyn);
  EXPECT_EQ(in->ref_count, 1);
  rm_fsobject(in);
}

// ---------------------------------------------------------------- access types

TEST(DynDetAccess, AutomaticChoiceFollowsTheCharBands) {
  FSOBJECT *chars = acceptor("0a1", {1});
  FSOBJECT *dyn = lazy(chars, DYN_ACCESS_AUTO);
  EXPECT_EQ(record(dyn)->access_type, 1);
  EXPECT_EQ(record(dyn)->band_order[0], 0);
  EXPECT_EQ(dyn->firstTransX, firstTransX_dyn_det_fso_dla);
  rm_fsobject(dyn);
  rm_fsobject(chars);

  fst_test::install_ref_layouts();
  ALPH_O *ints = alp_int_to_alph_o(init_alp_int(1)), *bytes = get_alp_ascii_alph_o('0');
  FSOBJECT *pair = fst_test::new_ref_fso(2, {ints, bytes});
  pair->addState(pair);
  dyn = lazy(pair, DYN_ACCESS_AUTO);
  EXPECT_EQ(record(dyn)->access_type, 1);
  EXPECT_EQ(record(dyn)->band_order[0], 1);
  EXPECT_EQ(record(dyn)->band_order[1], 0);
  rm_fsobject(dyn);
  rm_fsobject(pair);
  FSOBJECT *no_char = fst_test::new_ref_fso(2, {alp_int_to_alph_o(init_alp_int(1)), alp_int_to_alph_o(init_alp_int(1))});
  no_char->addState(no_char);
  dyn = lazy(no_char, DYN_ACCESS_AUTO);
  EXPECT_EQ(record(dyn)->access_type, 0);
  EXPECT_EQ(dyn->firstTransX, firstTransX_dyn_det_fso);
  rm_fsobject(dyn);
  rm_fsobject(no_char);
  fst_test::uninstall_ref_layouts();
}

TEST(DynDetAccess, AnIncorrectAccessTypeIsReportedAndExpandsPlainly) {
  FSOBJECT *in = acceptor("0a1 0a2", {2});
  RecordingHooks hooks;
  FSOBJECT *dyn = lazy(in, 5);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_NE(hooks.reports()[0].text.find("error 0 init_dyn_det_fso.\n5 is an incorrect access_type.\n"),
            std::string::npos);
  EXPECT_EQ(record(dyn)->access_type, 0);
  EXPECT_EQ(walk(dyn), "0/0: a>1\n1/5:\n");
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST(DynDetAccess, SwitchingTheExpansion) {
  FSOBJECT *in = acceptor("0a1 0a2", {2});
  FSOBJECT *dyn = lazy(in, 0);
  set_direct_loc_access_dyn_det_fso(dyn, 0, nullptr);  // no index: only the plain expansion
  EXPECT_EQ(record(dyn)->direct, nullptr);
  set_direct_loc_access_dyn_det_fso(dyn, 1, nullptr);
  EXPECT_NE(record(dyn)->direct, nullptr);
  EXPECT_EQ(dyn->firstTransX, firstTransX_dyn_det_fso_dla);
  EXPECT_EQ(walk(dyn), "0/0: a>1\n1/5:\n");
  set_direct_loc_access_dyn_det_fso(dyn, 0, nullptr);
  EXPECT_EQ(record(dyn)->direct, nullptr);
  EXPECT_EQ(dyn->firstTransX, firstTransX_dyn_det_fso);
  rm_fsobject(dyn);
  rm_fsobject(in);
}

// Labels far beyond a byte's are not used as table indexes: such a subset
// is expanded plainly, with the same result.
TEST(DynDetAccess, WideLabelsExpandAsThePlainExpansionDoes) {
  fst_test::install_ref_layouts();
  FSOBJECT *in = fst_test::new_ref_fso(1, {alp_int_to_alph_o(init_alp_int(1))});
  for (int i = 0; i < 4; ++i) in->addState(in);
  for (auto [from, label, to] : {std::array<uint32_t, 3>{0, 70000000, 1}, {0, 5, 2}, {0, 70000000, 3},
                                 {1, 6, 3}})
    in->addTrans(in, from, &label, to);
  in->setStateType(in, 3, 5);
  FSOBJECT *direct = lazy(in, 1), *plain = lazy(in, 0);
  // The arrival of 70000000 is made first; the cache lists labels in order.
  EXPECT_EQ(walk(direct, true), "0/0: 5>2 70000000>1\n1/5: 6>3\n2/0:\n3/5:\n");
  EXPECT_EQ(walk(direct, true), walk(plain, true));
  rm_fsobject(plain);
  rm_fsobject(direct);
  rm_fsobject(in);
  fst_test::uninstall_ref_layouts();
}

TEST(DirectAccessIndex, ListsByVectorAndHandledMarks) {
  const int32_t order[] = {1, 0};
  direct_loc_ddf *index = init_direct_loc_ddf(2, order);
  const uint32_t ab[] = {'a', 'b'}, ac[] = {'a', 'c'}, big[] = {70000, 3};
  EXPECT_EQ(direct_ddf(index, 2, ab), nullptr);
  set_direct_ddf(index, 2, ab, 4);
  set_direct_ddf(index, 2, ab, 9);
  set_direct_ddf(index, 2, big, 1);
  direct_ddf_node *list = direct_ddf(index, 2, ab);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->state, 9u);  // newest first
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->state, 4u);
  EXPECT_EQ(list->next->next, nullptr);
  EXPECT_EQ(direct_ddf(index, 2, ac), nullptr);
  ASSERT_NE(direct_ddf(index, 2, big), nullptr);
  set_direct_ddf_null(index, 2, ab);
  set_direct_ddf_null(index, 2, ac);  // no path: nothing
  EXPECT_EQ(direct_ddf(index, 2, ab), nullptr);
  clear_direct_ddf(index);
  EXPECT_EQ(direct_ddf(index, 2, big), nullptr);
  free_direct_ddf(index);
}

// ---------------------------------------------------------------- files

namespace {

std::vector<unsigned char> saved(FSOBJECT *fso) {
  return fst_test::bytes_of([&](FILE *f) { fso->write(fso, f); });
}

FSOBJECT *read_back(const std::vector<unsigned char> &bytes) {
  FILE *f = fst_test::stream_of(bytes);
  FSOBJECT *back = read_fsobject(f);
  p_fclose(f);
  return back;
}

}  // namespace

TEST(DynDetFile, WriteAndReadKeepEverySetting) {
  fst_test::install_ref_layouts();
  FSOBJECT *pair = fst_test::new_ref_fso(2, {get_alp_ascii_alph_o('0'), get_alp_ascii_alph_o('0')});
  pair->addState(pair);
  const int32_t order[] = {1, 0};
  FSOBJECT *dyn = lazy(pair, 1, DYN_RESET_BOUND, 77, order);
  std::vector<unsigned char> bytes = saved(dyn);
  std::vector<uint32_t> words = fst_test::words_of(bytes);
  ASSERT_GE(words.size(), 7u);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 7),
            (std::vector<uint32_t>{623492, 2, 77, 1, 2, 1, 0}));
  FSOBJECT *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, FSO_TYPE_DYN_DET);
  EXPECT_EQ(back->nb_states, FSO_ABSENT);
  EXPECT_EQ(record(back)->reset_type, DYN_RESET_BOUND);
  EXPECT_EQ(record(back)->bound, 77u);
  EXPECT_EQ(record(back)->access_type, 1);
  EXPECT_EQ(record(back)->band_order[0], 1);
  EXPECT_EQ(record(back)->band_order[1], 0);
  EXPECT_EQ(record(back)->cache->nb_states, 0u);
  EXPECT_EQ(saved(back), bytes);
  rm_fsobject(back);
  rm_fsobject(dyn);
  rm_fsobject(pair);
  fst_test::uninstall_ref_layouts();
}

TEST(DynDetFile, AReadObjectWalksAsTheFirstOneDid) {
  FSOBJECT *in = acceptor("0a1 0a2 1b3 2c3 0b2", {3});
  for (int32_t access : {0, 1}) {
    FSOBJECT *dyn = lazy(in, access, DYN_RESET_NORESET, 0);
    std::vector<unsigned char> bytes = saved(dyn);
    const std::string first = walk(dyn);
    FSOBJECT *back = read_back(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(walk(back), first);
    EXPECT_EQ(record(back)->reset_type, DYN_RESET_NORESET);
    EXPECT_EQ(record(back)->access_type, access);
    rm_fsobject(back);
    rm_fsobject(dyn);
  }
  rm_fsobject(in);
}

// Every cut of a body is refused with a message, never read as zeros.
TEST(DynDetFile, ACutBodyIsRefused) {
  FSOBJECT *in = acceptor("0a1 1b2", {2});
  FSOBJECT *dyn = lazy(in, 1);
  std::vector<unsigned char> bytes = saved(dyn);
  RecordingHooks hooks;
  for (size_t cut = 4; cut < bytes.size(); ++cut) {
    hooks.clear();
    FSOBJECT *back = read_back(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(back, nullptr) << cut;
    if (back != nullptr) rm_fsobject(back);
    EXPECT_GE(hooks.count(), 1u) << cut;
  }
  EXPECT_TRUE(hooks.saw("The DYN_DET body is cut short.\n") || hooks.count() > 0);
  hooks.clear();
  FSOBJECT *whole = read_back(bytes);
  EXPECT_NE(whole, nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  rm_fsobject(whole);
  rm_fsobject(dyn);
  rm_fsobject(in);
}

TEST(DynDetFile, SettingsThatDoNotFitAreRefused) {
  FSOBJECT *in = acceptor("0a1", {1});
  std::vector<unsigned char> operand = fst_test::bytes_of([&](FILE *f) { in->write(in, f); });
  struct Case {
    const char *name;
    std::initializer_list<uint32_t> head;
    const char *message;
  } cases[] = {
      {"access type 2", {623492, 1, 0, 2}, "The DYN_DET body has the access type 2.\n"},
      {"no bands", {623492, 1, 0, 1, 0}, "The DYN_DET body has a bad band count.\n"},
      {"huge band count", {623492, 1, 0, 1, 0x7fffffff}, "The DYN_DET body has a bad band count.\n"},
      {"two bands for one", {623492, 1, 0, 1, 2, 0, 1}, "The DYN_DET band order does not fit its operand.\n"},
      {"band out of range", {623492, 1, 0, 1, 1, 3}, "The DYN_DET band order does not fit its operand.\n"},
  };
  RecordingHooks hooks;
  for (const Case &c : cases) {
    hooks.clear();
    std::vector<unsigned char> bytes;
    fst_test::put_words(bytes, c.head);
    bytes.insert(bytes.end(), operand.begin(), operand.end());
    EXPECT_EQ(read_back(bytes), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
  rm_fsobject(in);
}

// A lazy operand is walked like any other; lazy objects nested without end
// are refused before the stack runs out.
TEST(DynDetFile, LazyOperandsNestAndEndlessNestingIsRefused) {
  FSOBJECT *in = acceptor("0a1 0a2 1b3 2c3", {3});
  std::vector<unsigned char> operand = fst_test::bytes_of([&](FILE *f) { in->write(in, f); });
  auto nested = [&](int levels) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < levels; ++i) fst_test::put_words(bytes, {623492, 3, 0, 0});
    bytes.insert(bytes.end(), operand.begin(), operand.end());
    return read_back(bytes);
  };
  FSOBJECT *two = nested(2);
  ASSERT_NE(two, nullptr);
  FSOBJECT *one = lazy(in, 0, DYN_RESET_NORESET, 0);
  EXPECT_EQ(walk(two), walk(one));
  rm_fsobject(one);
  rm_fsobject(two);
  RecordingHooks hooks;
  EXPECT_EQ(nested(40), nullptr);
  EXPECT_TRUE(hooks.saw("The DYN_DET body nests lazy objects too deep.\n"));
  rm_fsobject(in);
}
