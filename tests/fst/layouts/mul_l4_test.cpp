// MUL_L4: ordered insertion, growth with rho sets, the rho walk, order and
// determinism tests, band swap and projection, the file form (damaged files
// included), the FSOBJECT view and its refused old interface.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/mul_l4.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

using fst_test::put_words;
using fst_test::stream_bytes;
using fst_test::stream_of;

// The lists as "from:l0,l1->to" items, states in order.
std::string lists_of(const MUL_L4 *mul) {
  std::string out;
  for (uint32_t s = 0; s < mul->nb_states; ++s)
    for (const node_mul_l4 *p = mul->state[s].first; p != nullptr; p = p->next) {
      if (!out.empty()) out += ' ';
      out += std::to_string(s) + ":";
      for (uint32_t b = 0; b < mul->bands; ++b)
        out += (b ? "," : "") + std::to_string(p->labels[b]);
      out += "->" + std::to_string(p->labels[mul->bands]);
    }
  return out;
}

std::vector<uint32_t> rho_of(const MUL_L4 *mul, uint32_t state, uint32_t band) {
  std::vector<uint32_t> out;
  uint32_t v = 0;
  for (uint32_t c = first_rho_mul_l4(mul, &v, state, band); c != FSO_ABSENT;
       c = next_rho_mul_l4(mul, &v, c))
    out.push_back(v);
  return out;
}

MUL_L4 *two_band(uint32_t states) {
  MUL_L4 *mul = init_mul_l4(10, 2);
  for (uint32_t s = 0; s < states; ++s) add_state_mul_l4(mul);
  return mul;
}

void add(MUL_L4 *mul, uint32_t from, uint32_t a, uint32_t b, uint32_t to) {
  const uint32_t labels[2] = {a, b};
  add_tr_mul_l4_ordered(mul, from, labels, to);
}

// The type reached by the one-pair word (a, b) of a two-band object.
uint32_t accepts(MUL_L4 *mul, uint32_t a, uint32_t b) {
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  const uint32_t word[3] = {a, b, FSO_END};
  uint32_t answer = isin_num_fso(fso, word);
  free_fso_surface(&fso);
  return answer;
}

}  // namespace

TEST(MulL4, OrderedInsertSortsByLabelVectorBandZeroFirstUnsigned) {
  MUL_L4 *mul = two_band(2);
  add(mul, 0, 5, 1, 1);
  add(mul, 0, 0x80000000u, 0, 1);  // above 2^31: after the small labels
  add(mul, 0, 5, 0, 1);            // smaller on band 1: before (5,1)
  add(mul, 0, 2, 9, 0);            // smaller than the head: the new head
  add(mul, 0, 5, 1, 0);            // equal labels, other destination: after the first
  EXPECT_EQ(lists_of(mul), "0:2,9->0 0:5,0->1 0:5,1->1 0:5,1->0 0:2147483648,0->1");
  EXPECT_EQ(mul->nb_trans, 5u);
  uint32_t state = 99;
  EXPECT_EQ(is_det_mul_l4(mul, &state), 0);
  EXPECT_EQ(state, 0u);
  rm_mul_l4(mul, 0);
}

TEST(MulL4, AnEqualTransitionIsAnsweredAndNotAddedAgain) {
  MUL_L4 *mul = two_band(2);
  const uint32_t labels[2] = {3, 4};
  node_mul_l4 *first = add_tr_mul_l4_ordered(mul, 0, labels, 1);
  EXPECT_EQ(add_tr_mul_l4_ordered(mul, 0, labels, 1), first);
  EXPECT_EQ(mul->nb_trans, 1u);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  fso->addTrans(fso, 0, labels, 1);
  EXPECT_EQ(fso->nb_transitions, 1u);
  EXPECT_EQ(is_det_mul_l4(mul, nullptr), 1);
  rm_fsobject(fso);
}

TEST(MulL4, GrowthDoublesCapacityAndKeepsRhoSets) {
  MUL_L4 *empty = init_mul_l4(0, 1);
  EXPECT_EQ(add_state_mul_l4(empty), 1u);
  EXPECT_EQ(empty->capacity, 10u);
  rm_mul_l4(empty, 0);

  MUL_L4 *mul = init_mul_l4(10, 2);
  for (uint32_t s = 0; s < 9; ++s) add_state_mul_l4(mul);
  for (uint32_t s = 0; s < 9; ++s) {
    add_rho_mul_l4(mul, s, 0, 100 + s);
    add_rho_mul_l4(mul, s, 1, 200 + s);
    add_rho_mul_l4(mul, s, 1, 300 + s);
  }
  add(mul, 8, 1, 1, 3);
  EXPECT_EQ(mul->capacity, 10u);
  EXPECT_EQ(add_state_mul_l4(mul), 10u);
  EXPECT_EQ(mul->capacity, 20u);
  for (uint32_t s = 0; s < 9; ++s) {
    EXPECT_EQ(rho_of(mul, s, 0), std::vector<uint32_t>{100 + s}) << s;
    EXPECT_EQ(rho_of(mul, s, 1), (std::vector<uint32_t>{300 + s, 200 + s})) << s;
  }
  EXPECT_TRUE(rho_of(mul, 9, 0).empty());
  EXPECT_EQ(lists_of(mul), "8:1,1->3");
  rm_mul_l4(mul, 0);
}

TEST(MulL4, AdjustingBelowTheStateCountIsRefused) {
  RecordingHooks hooks;
  MUL_L4 *mul = two_band(5);
  adjust_to_size_mul_l4(mul, 3);
  EXPECT_TRUE(hooks.saw(
      "Cannot reduce automaton capacity to less than the current number of states\n"));
  EXPECT_EQ(mul->capacity, 10u);
  rm_mul_l4(mul, 0);
}

TEST(MulL4, RhoWalkHasNoRepeatsNewestFirstAndEndsWithAbsent) {
  MUL_L4 *mul = two_band(2);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  uint32_t v = 7;
  EXPECT_EQ(fso->firstRho(fso, &v, 1, 0), FSO_ABSENT);
  EXPECT_EQ(v, 7u);
  for (uint32_t x : {4u, 9u, 4u, 2u}) fso->addRho(fso, 1, 0, x);
  std::vector<uint32_t> seen;
  for (uint32_t c = fso->firstRho(fso, &v, 1, 0); c != FSO_ABSENT; c = fso->nextRho(fso, &v, c))
    seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 9, 4}));
  EXPECT_TRUE(rho_of(mul, 1, 1).empty());
  EXPECT_EQ(nb_rho_mul_l4(mul, 1, 0), 3u);
  rm_fsobject(fso);
}

TEST(MulL4, OrderTestAcceptsEqualNeighboursAndResortingRestoresOrder) {
  MUL_L4 *mul = two_band(2);
  add(mul, 0, 1, 1, 1);
  add(mul, 0, 1, 1, 0);
  add(mul, 0, 3, 0, 1);
  EXPECT_EQ(is_trans_ordered_mul_l4(mul, nullptr), 1);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  void *c = fso->getTransX(fso);
  ASSERT_NE(fso->firstTransX(fso, c, 0), nullptr);
  fso->chgLabelX(fso, c, 0, 7);  // the head now sorts last
  uint32_t state = 99;
  EXPECT_EQ(is_trans_ordered_mul_l4(mul, &state), 0);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(is_trans_ordered_at_state_mul_l4(mul, 1), 1);
  fso->orderTrans(fso);
  EXPECT_EQ(is_trans_ordered_mul_l4(mul, nullptr), 1);
  EXPECT_EQ(lists_of(mul), "0:1,1->0 0:3,0->1 0:7,1->1");
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST(MulL4, CursorWalksAndSearchesByBand) {
  MUL_L4 *mul = two_band(3);
  add(mul, 0, 1, 5, 1);
  add(mul, 0, 2, 5, 2);
  add(mul, 0, 2, 6, 1);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  void *c = fso->getTransX(fso);
  ASSERT_EQ(fso->sizeTransX(fso), 8u);
  // By band 1, label 5: two transitions in list order.
  ASSERT_NE(fso->firstTransLetX(fso, c, 0, 5, 1), nullptr);
  EXPECT_EQ(fso->arrStateX(fso, c), 1u);
  ASSERT_NE(fso->nextTransLetX(fso, c, 5, 1), nullptr);
  EXPECT_EQ(fso->arrStateX(fso, c), 2u);
  EXPECT_EQ(fso->nextTransLetX(fso, c, 5, 1), nullptr);
  EXPECT_TRUE(fst_test::all_zero(c, 8));
  // No match: none, the cursor left empty.
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 9, 0), nullptr);
  EXPECT_TRUE(fst_test::all_zero(c, 8));
  uint32_t labels[2];
  ASSERT_NE(fso->firstTransX(fso, c, 0), nullptr);
  ASSERT_NE(fso->nextTransX(fso, c), nullptr);
  EXPECT_EQ(fso->labelsX(fso, labels, c), 2u);
  EXPECT_EQ(labels[1], 5u);
  EXPECT_EQ(fso->labelX(fso, c, 1), 5u);
  EXPECT_EQ(fso->firstTransX(fso, c, 2), nullptr);
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

// A look-up by label on band 0 may stop at the first greater label of an
// ordered list; on other bands, and once a label changed in place, it must
// still see every transition. Each case is compared, for every state, band
// and label, with a walk of every transition.
struct LabelLookupCase {
  const char *name;
  std::vector<std::array<uint32_t, 4>> moves;  // from, band 0, band 1, to
  std::vector<std::array<uint32_t, 3>> relabels;  // state, position in its list, new band-0 label
  bool reorder;  // ordered again after the relabels
  std::vector<std::array<uint32_t, 4>> later = {};  // added after the relabels
};

class MulL4LabelLookup : public testing::TestWithParam<LabelLookupCase> {};

TEST_P(MulL4LabelLookup, AgreesWithAWalkOfEveryTransition) {
  const LabelLookupCase &k = GetParam();
  MUL_L4 *mul = two_band(4);
  for (const auto &m : k.moves) add(mul, m[0], m[1], m[2], m[3]);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  void *c = fso->getTransX(fso);
  for (const auto &r : k.relabels) {
    void *p = fso->firstTransX(fso, c, r[0]);
    for (uint32_t i = 0; i < r[1] && p != nullptr; ++i) p = fso->nextTransX(fso, c);
    ASSERT_NE(p, nullptr);
    fso->chgLabelX(fso, c, 0, r[2]);
  }
  if (k.reorder) fso->orderTrans(fso);
  for (const auto &m : k.later) {
    const uint32_t labels[2] = {m[1], m[2]};
    fso->addTrans(fso, m[0], labels, m[3]);
  }
  auto key = [&] { return std::to_string(fso->labelX(fso, c, 0)) + "," + std::to_string(fso->labelX(fso, c, 1)) +
                          "->" + std::to_string(fso->arrStateX(fso, c)); };
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t band = 0; band < 2; ++band)
      for (uint32_t label = 0; label < 10; ++label) {
        std::vector<std::string> walked, looked_up;
        for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, c))
          if (fso->labelX(fso, c, band) == label) walked.push_back(key());
        for (void *p = fso->firstTransLetX(fso, c, s, label, band); p != nullptr;
             p = fso->nextTransLetX(fso, c, label, band))
          looked_up.push_back(key());
        EXPECT_EQ(looked_up, walked) << "state " << s << " band " << band << " label " << label;
      }
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MulL4LabelLookup,
    testing::Values(
        LabelLookupCase{"Ordered", {{0, 5, 1, 1}, {0, 2, 9, 2}, {0, 5, 0, 3}, {0, 8, 1, 0}, {0, 2, 9, 3}, {1, 1, 1, 2}},
                        {}, false},
        LabelLookupCase{"LargeLabels", {{0, 4000000000u, 1, 1}, {0, 3, 1, 2}, {2, 7, 7, 3}}, {}, false},
        LabelLookupCase{"RelabelledOutOfOrder", {{0, 1, 1, 1}, {0, 3, 2, 2}, {0, 6, 3, 3}, {0, 9, 4, 1}},
                        {{0, 0, 7}, {0, 3, 2}}, false},
        LabelLookupCase{"RelabelledAndOrderedAgain", {{0, 1, 1, 1}, {0, 3, 2, 2}, {0, 6, 3, 3}, {0, 9, 4, 1}},
                        {{0, 0, 7}, {0, 3, 2}}, true},
        LabelLookupCase{"AddedAfterARelabel", {{0, 2, 1, 1}, {0, 4, 1, 2}}, {{0, 0, 8}}, false,
                        {{0, 3, 1, 3}, {0, 9, 1, 0}}}),
    [](const testing::TestParamInfo<LabelLookupCase> &info) { return std::string(info.param.name); });

TEST(MulL4, DeletionsUnlinkAndCount) {
  MUL_L4 *mul = two_band(2);
  add(mul, 0, 1, 0, 1);
  add(mul, 0, 2, 0, 1);
  add(mul, 0, 3, 0, 1);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  void *prev = fso->getTransX(fso);
  void *cur = fso->getTransX(fso);
  fso->firstTransX(fso, prev, 0);
  fso->firstTransX(fso, cur, 0);
  fso->nextTransX(fso, cur);
  ASSERT_NE(fso->deleteTransX(fso, 0, prev, cur), nullptr);
  EXPECT_EQ(fso->labelX(fso, cur, 0), 3u);
  EXPECT_EQ(fso->deleteFirstTransX(fso, 0), 1);
  EXPECT_EQ(lists_of(mul), "0:3,0->1");
  EXPECT_EQ(fso->nb_transitions, 1u);
  EXPECT_EQ(mul->nb_trans, 1u);
  fso->freeTransX(fso, prev);
  fso->freeTransX(fso, cur);
  rm_fsobject(fso);
}

TEST(MulL4, TheOldInterfaceIsRefused) {
  RecordingHooks hooks;
  MUL_L4 *mul = two_band(2);
  add(mul, 0, 1, 0, 1);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  // No handle: a caller looping until handle 0 stops at once.
  EXPECT_EQ(fso->firstTrans(fso, 0), 0u);
  EXPECT_TRUE(hooks.saw("Old protocol\n"));
  EXPECT_EQ(fso->firstTransLet(fso, 0, 1, 0), 0u);
  EXPECT_TRUE(hooks.saw("Erroneous code -- bad cast\n"));
  EXPECT_EQ(fso->deleteTrans(fso, 0, 0, 0), 0u);
  EXPECT_TRUE(hooks.saw("Obsolete function\n"));
  EXPECT_EQ(fso->label, nullptr);
  EXPECT_EQ(fso->arrState, nullptr);
  rm_fsobject(fso);
}

TEST(MulL4, DuplicateCopiesThroughTheCursorWithRhoSets) {
  ALPH_O *a = test_string_alph_of({"x", "y"});
  MUL_L4 *mul = two_band(3);
  set_alph_mul_l4(mul, 1, a);
  add(mul, 0, 1, 2, 1);
  add(mul, 1, 2, 1, 2);
  mul->state[2].type = 5;
  add_rho_mul_l4(mul, 2, 1, 1);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  FSOBJECT *copy = fso->duplicate(fso, nullptr);
  ASSERT_NE(copy, nullptr);
  auto *c = static_cast<MUL_L4 *>(copy->fso_object);
  EXPECT_EQ(lists_of(c), lists_of(mul));
  EXPECT_EQ(copy->getAlph(copy, 1), a);
  EXPECT_EQ(copy->stateType(copy, 2), 5);
  EXPECT_EQ(rho_of(c, 2, 1), std::vector<uint32_t>{1});
  EXPECT_EQ(copy->nb_transitions, 2u);
  // Into a buffer of another layout: refused.
  RecordingHooks hooks;
  FSOBJECT other = *copy;
  other.type = FSO_TYPE_AT_L44;
  EXPECT_EQ(fso->duplicate(fso, &other), nullptr);
  EXPECT_TRUE(hooks.saw("Cannot duplicate an FSO into a buffer of incorrect type\n"));
  rm_fsobject(copy);
  rm_fsobject(fso);
}

TEST(MulL4, BandSwapHoldsItsOwnAlphabetReferences) {
  ALPH_O *x = test_string_alph_of({"p"});
  ALPH_O *y = test_string_alph_of({"q"});
  MUL_L4 *mul = two_band(2);
  set_alph_mul_l4(mul, 0, x);
  set_alph_mul_l4(mul, 1, y);
  add(mul, 0, 4, 1, 1);
  add(mul, 0, 3, 2, 1);
  add_rho_mul_l4(mul, 1, 0, 8);
  MUL_L4 *swapped = swb_mul_l4(mul, 0, 1);
  ASSERT_NE(swapped, nullptr);
  EXPECT_EQ(lists_of(swapped), "0:1,4->1 0:2,3->1");
  EXPECT_EQ(swapped->alph[0], y);
  EXPECT_EQ(swapped->alph[1], x);
  EXPECT_TRUE(rho_of(swapped, 1, 0).empty());
  EXPECT_EQ(x->ref_count, 2);
  // Releasing the source leaves the swapped object's alphabets alive.
  rm_mul_l4(mul, 0);
  EXPECT_EQ(x->ref_count, 1);
  EXPECT_EQ(y->ref_count, 1);
  EXPECT_EQ(nb_elt_alph_o(swapped->alph[1]), nb_elt_alph_o(x));
  rm_mul_l4(swapped, 0);

  RecordingHooks hooks;
  MUL_L4 *two = two_band(1);
  EXPECT_EQ(swb_mul_l4(two, 0, 2), nullptr);
  EXPECT_TRUE(hooks.saw("Argument for second band is 2, but <mul> only has 2 bands (dimensions)\n"));
  EXPECT_EQ(swb_mul_l4(two, 5, 0), nullptr);
  EXPECT_TRUE(hooks.saw("Argument for first band is 5, but <mul> only has 2 bands (dimensions)\n"));
  rm_mul_l4(two, 0);
}

TEST(MulL4, ProjectionRepeatsBandsAndCopiesProps) {
  MUL_L4 *mul = two_band(2);
  add(mul, 0, 1, 2, 1);
  add(mul, 0, 3, 2, 1);
  mul->prop->det = PROP_TRUE;
  const uint32_t bands[2] = {1, 1};
  MUL_L4 *proj = proj_mul_l4(mul, 2, bands);
  ASSERT_NE(proj, nullptr);
  EXPECT_EQ(lists_of(proj), "0:2,2->1");  // the repeat is dropped
  EXPECT_EQ(proj->prop->det, PROP_TRUE);
  rm_mul_l4(proj, 0);
  rm_mul_l4(mul, 0);
}

TEST(MulL4, ClearKeepsCapacityBandsAndAlphabets) {
  ALPH_O *x = test_string_alph_of({"p"});
  MUL_L4 *mul = two_band(12);
  set_alph_mul_l4(mul, 0, x);
  add(mul, 3, 1, 1, 4);
  add_rho_mul_l4(mul, 3, 1, 9);
  uint32_t cap = mul->capacity;
  clear_mul_l4(mul);
  EXPECT_EQ(mul->nb_states, 0u);
  EXPECT_EQ(mul->nb_trans, 0u);
  EXPECT_EQ(mul->capacity, cap);
  EXPECT_EQ(mul->alph[0], x);
  for (uint32_t s = 0; s < 4; ++s) add_state_mul_l4(mul);
  EXPECT_EQ(lists_of(mul), "");
  EXPECT_TRUE(rho_of(mul, 3, 1).empty());
  rm_mul_l4(mul, 0);
}

// ---------------------------------------------------------------------------
// Files

namespace {

MUL_L4 *read_back(MUL_L4 *mul) {
  FILE *f = tmpfile();
  write_mul_l4(f, mul);
  rewind(f);
  MUL_L4 *back = read_mul_l4(f);
  p_fclose(f);
  return back;
}

// A file by hand: one INT band, the props of a fresh object, then the
// words of the states.
std::vector<unsigned char> hand_file(uint32_t states, std::initializer_list<uint32_t> body) {
  MUL_L4 *model = init_mul_l4(states, 1);
  FILE *f = tmpfile();
  ALPH_O *alph = alp_int_to_alph_o(init_alp_int(1));
  write_alph_o(f, alph);
  write_props(f, model->prop);
  std::vector<unsigned char> tail = stream_bytes(f);
  p_fclose(f);
  rm_alph_o(alph, 0);
  rm_mul_l4(model, 0);
  std::vector<unsigned char> bytes;
  put_words(bytes, {106, 17765, 0, 1, states, states});
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  put_words(bytes, body);
  return bytes;
}

}  // namespace

TEST(MulL4Files, WriteAndReadKeepEverythingAndGiveABandWithoutAlphabetAnIntOne) {
  ALPH_O *x = test_string_alph_of({"p", "q"});
  MUL_L4 *mul = two_band(3);
  set_alph_mul_l4(mul, 0, x);
  add(mul, 0, 2, 7, 1);
  add(mul, 0, 1, 8, 2);
  add(mul, 1, 1, 1, 2);
  mul->state[2].type = 6;
  add_rho_mul_l4(mul, 2, 1, 11);
  add_rho_mul_l4(mul, 2, 1, 12);
  mul->prop->p[1] = 2;
  MUL_L4 *back = read_back(mul);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(mul->alph[1], nullptr);  // kept by the object written
  EXPECT_EQ(mul->alph[1]->kind, ALPH_KIND_INT);
  EXPECT_EQ(back->alph[1]->kind, ALPH_KIND_INT);
  EXPECT_EQ(back->alph[0]->kind, ALPH_KIND_STRING);
  EXPECT_EQ(nb_elt_alph_o(back->alph[0]), nb_elt_alph_o(x));
  EXPECT_EQ(lists_of(back), lists_of(mul));
  EXPECT_EQ(back->nb_trans, 3u);
  EXPECT_EQ(back->state[2].type, 6);
  EXPECT_EQ(rho_of(back, 2, 1), (std::vector<uint32_t>{12, 11}));
  EXPECT_EQ(back->prop->p[1], 2);
  rm_mul_l4(back, 0);
  rm_mul_l4(mul, 0);
}

TEST(MulL4Files, UnsortedAndRepeatedTransitionsReadBackSortedWithoutRepeats) {
  // State 0: (5->1), (2->1), (5->1) again, (2->0); the count word says 9.
  std::vector<unsigned char> bytes =
      hand_file(2, {0, 0, 4, 5, 1, 2, 1, 5, 1, 2, 0,  // state 0: type, empty rho, 4 transitions
                    5, 0, 0});                         // state 1: final, empty rho, none
  bytes[8] = 9;
  FILE *f = stream_of(bytes);
  MUL_L4 *mul = read_mul_l4(f);
  p_fclose(f);
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(lists_of(mul), "0:2->1 0:2->0 0:5->1");
  EXPECT_EQ(mul->nb_trans, 3u);
  EXPECT_EQ(mul->state[1].type, 5);
  rm_mul_l4(mul, 0);
}

struct DamagedFile {
  const char *name;
  std::vector<uint32_t> body;  // after the header, alphabet and props
  uint32_t states;
};

class MulL4Damaged : public ::testing::TestWithParam<DamagedFile> {};

TEST_P(MulL4Damaged, IsRefusedWithItsMessage) {
  const DamagedFile &c = GetParam();
  std::vector<unsigned char> bytes = hand_file(c.states, {});
  for (uint32_t w : c.body) put_words(bytes, {w});
  RecordingHooks hooks;
  FILE *f = stream_of(bytes);
  EXPECT_EQ(read_mul_l4(f), nullptr);
  p_fclose(f);
  EXPECT_TRUE(hooks.saw("Bad MUL_L4 in file.")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MulL4Damaged,
    ::testing::Values(DamagedFile{"NoStates", {}, 2},
                      DamagedFile{"TransitionListCutShort", {0, 0, 3, 1, 1}, 1},
                      DamagedFile{"HugeTransitionCount", {0, 0, 0xFFFFFFF0u}, 1},
                      DamagedFile{"HugeRhoCount", {0, 0xFFFFFFF0u}, 1},
                      DamagedFile{"DestinationBeyondTheStates", {0, 0, 1, 1, 7}, 1},
                      DamagedFile{"StateCountBeyondTheFile", {0, 0, 0}, 100000}),
    [](const ::testing::TestParamInfo<DamagedFile> &info) { return info.param.name; });

TEST(MulL4Files, AnotherHeaderEndsTheProcess) {
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  put_words(bytes, {106, 649345, 0, 1, 0, 0});
  FILE *f = stream_of(bytes);
  EXPECT_EQ(read_mul_l4(f), nullptr);
  p_fclose(f);
  EXPECT_TRUE(hooks.saw("Incorrect object type\n"));
}

TEST(MulL4Files, TheGenericReaderKnowsTheLayout) {
  MUL_L4 *mul = two_band(2);
  add(mul, 0, 3, 4, 1);
  mul->state[1].type = 5;
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  FILE *f = tmpfile();
  write_fsobject(fso, f);
  rewind(f);
  FSOBJECT *back = read_fsobject(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, FSO_TYPE_MUL_L4);
  EXPECT_EQ(back->nb_states, 2u);
  EXPECT_EQ(back->nb_transitions, 1u);
  EXPECT_EQ(lists_of(static_cast<MUL_L4 *>(back->fso_object)), "0:3,4->1");
  rm_fsobject(back);
  rm_fsobject(fso);
}

// ---------------------------------------------------------------------------
// Through the view

TEST(MulL4View, WrappersLeaveTheObjectAsItWas) {
  MUL_L4 *mul = two_band(3);
  add(mul, 0, 1, 1, 1);
  add(mul, 0, 2, 1, 2);
  mul->state[1].type = 5;
  mul->state[2].type = 5;
  uint32_t later = 0, earlier = 0;
  EXPECT_EQ(check_min_mul_l4(&later, &earlier, mul), 0);
  EXPECT_EQ(later, 2u);
  EXPECT_EQ(earlier, 1u);
  EXPECT_EQ(mul->ref_count, 0);
  gmnm_mul_l4(mul, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(check_min_mul_l4(&later, &earlier, mul), 1);
  EXPECT_EQ(mul->ref_count, 0);
  std::string paths = fst_test::text_of([&](FILE *f) { lst_paths_mul_l4(f, mul); });
  EXPECT_FALSE(paths.empty());
  rm_mul_l4(mul, 0);
}

TEST(MulL4View, UnionOfTwoObjectsAcceptsBoth) {
  ALPH_O *x = test_string_alph_of({"a", "b", "c"});
  ALPH_O *y = test_string_alph_of({"a", "b", "c"});
  auto word = [&](uint32_t a, uint32_t b) {
    MUL_L4 *m = two_band(2);
    set_alph_mul_l4(m, 0, x);
    set_alph_mul_l4(m, 1, y);
    add(m, 0, a, b, 1);
    m->state[1].type = 5;
    return m;
  };
  MUL_L4 *one = word(1, 2), *two = word(3, 1);
  MUL_L4 *u = union_mul_l4(one, two);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->ref_count, 0);
  EXPECT_EQ(accepts(u, 1, 2), 5u);
  EXPECT_EQ(accepts(u, 3, 1), 5u);
  EXPECT_EQ(accepts(u, 1, 1), FSO_ABSENT);
  union_mul_l4_buff(one, two);
  EXPECT_EQ(accepts(one, 3, 1), 5u);
  EXPECT_EQ(accepts(one, 1, 2), 5u);
  for (MUL_L4 *m : {u, one, two}) rm_mul_l4(m, 0);
}

TEST(MulL4View, RecordCountsFollowTheObjectAndSizeIsCounted) {
  FSOBJECT *fso = init_shape_mul_l4(0, 3, nullptr);
  EXPECT_EQ(fso->spaceDim(fso), 3u);
  for (int k = 0; k < 30; ++k) fso->addState(fso);
  EXPECT_EQ(fso->nb_states, 30u);
  const uint32_t l[3] = {1, 2, 3};
  fso->props(fso)->tree = PROP_TRUE;
  fso->props(fso)->det = PROP_TRUE;
  EXPECT_EQ(fso->addTrans(fso, 4, l, 5), 1);
  EXPECT_EQ(fso->addTrans(fso, 4, l, 6), 1);
  EXPECT_EQ(fso->nb_transitions, 2u);
  EXPECT_EQ(fso->props(fso)->tree, PROP_UNKNOWN);
  EXPECT_EQ(fso->props(fso)->det, PROP_FALSE);
  EXPECT_GT(fso->memFSO(fso), sizeof(FSOBJECT) + sizeof(MUL_L4));
  EXPECT_EQ(assert_struct_mul_l4(static_cast<MUL_L4 *>(fso->fso_object)), 1);
  FSOBJECT *fresh = fso->init_new_fso(fso);
  EXPECT_EQ(fresh->spaceDim(fresh), 3u);
  EXPECT_EQ(fresh->nb_states, 0u);
  rm_fsobject(fresh);
  fso->clear(fso);
  EXPECT_EQ(fso->nb_states, 0u);
  EXPECT_EQ(fso->nb_transitions, 0u);
  rm_fsobject(fso);
}

// ---------------------------------------------------------------------------
// fsttool convert --layout mul_l4

TEST(MulL4Tool, ConvertCopiesAnyAutomatonIntoTheLayout) {
  char d[] = "/tmp/fsttool_mul_l4_XXXXXX";
  ASSERT_NE(mkdtemp(d), nullptr);
  const std::string dir = d;
  FSOBJECT *words = at_l13_to_fsobject(fst_test::words_at_l13({{"ab", 5}, {"b", 7}}));
  ASSERT_EQ(save_fso((dir + "/w.fso").c_str(), words), 1);
  const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool convert --layout mul_l4 " +
                              dir + "/w.fso " + dir + "/w.mul 2>/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  FSOBJECT *fso = load_fsobject((dir + "/w.mul").c_str());
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->type, FSO_TYPE_MUL_L4);
  EXPECT_EQ(fso->nb_transitions, words->nb_transitions);
  EXPECT_EQ(isin_asword_det_fso(fso, "ab"), 5u);
  EXPECT_EQ(isin_asword_det_fso(fso, "b"), 7u);
  EXPECT_EQ(isin_asword_det_fso(fso, "a"), FSO_ABSENT);
  rm_fsobject(fso);
  rm_fsobject(words);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(MulL4View, SequentialisationAnswersAMulL4OrReportsAnotherLayout) {
  MUL_L4 *mul = init_mul_l4(4, 2);
  set_alph_mul_l4(mul, 0, get_alp_ascii_alph_o(0));
  set_alph_mul_l4(mul, 1, get_alp_ascii_alph_o(0));
  for (int k = 0; k < 3; ++k) add_state_mul_l4(mul);
  add(mul, 0, 'a', 'x', 1);
  add(mul, 0, 'a', 'y', 2);
  mul->state[1].type = mul->state[2].type = 5;
  MUL_L4 *seq = sequ_mul_l4(mul, 0);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->ref_count, 0);
  EXPECT_EQ(seq->nb_states, 2u);
  EXPECT_EQ(nb_rho_mul_l4(seq, 1, 1), 2u);
  EXPECT_EQ(seq->prop->p[1], 2);
  rm_mul_l4(seq, 0);
  rm_mul_l4(mul, 0);

  // A number band stays a number band: the result is a two-band transducer
  // of another layout, reported and not answered.
  MUL_L4 *numbers = init_mul_l4(4, 2);
  set_alph_mul_l4(numbers, 0, get_alp_ascii_alph_o(0));
  set_alph_mul_l4(numbers, 1, alp_int_to_alph_o(init_alp_int(1)));
  for (int k = 0; k < 2; ++k) add_state_mul_l4(numbers);
  add(numbers, 0, 'a', 3, 1);
  numbers->state[1].type = 5;
  RecordingHooks hooks;
  EXPECT_EQ(sequ_mul_l4(numbers, 0), nullptr);
  EXPECT_TRUE(hooks.saw("The sequentialised object is not a MUL_L4 (layout 154).\n"));
  rm_mul_l4(numbers, 0);
}

// fsttool expand: a one-band object's reachable part, renumbered in the
// order its walk meets the states, as an AT_L44; more bands are refused.
TEST(MulL4Tool, ExpandWalksTheReachableStatesIntoAnAtL44) {
  char d[] = "/tmp/fsttool_expand_XXXXXX";
  ASSERT_NE(mkdtemp(d), nullptr);
  const std::string dir = d;
  FSOBJECT *fso = init_shape_mul_l4(10, 1, nullptr);
  fso->setAlph(fso, 0, get_alp_ascii_alph_o(0));
  for (int k = 0; k < 5; ++k) fso->addState(fso);
  const uint32_t a = 'a', b = 'b', c = 'c';
  fso->addTrans(fso, 0, &b, 3);
  fso->addTrans(fso, 0, &a, 4);
  fso->addTrans(fso, 3, &c, 0);
  fso->addTrans(fso, 2, &a, 1);  // unreachable
  fso->setStateType(fso, 4, 7);
  fso->setStateType(fso, 3, 5);
  ASSERT_EQ(save_fso((dir + "/m.fso").c_str(), fso), 1);
  const std::string tool = std::string(QUV_BUILD_ROOT) + "/bin/fsttool expand ";
  ASSERT_EQ(system((tool + dir + "/m.fso " + dir + "/e.fso 2>/dev/null").c_str()), 0);
  FSOBJECT *out = load_fsobject((dir + "/e.fso").c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->type, FSO_TYPE_AT_L44);
  EXPECT_EQ(out->nb_states, 3u);
  EXPECT_EQ(out->nb_transitions, 3u);
  EXPECT_EQ(isin_asword_det_fso(out, "a"), 7u);
  EXPECT_EQ(isin_asword_det_fso(out, "bcb"), 5u);
  EXPECT_EQ(out->stateType(out, 1), 7);  // a sorts before b: state 4 is met first
  rm_fsobject(out);
  rm_fsobject(fso);

  FSOBJECT *two = mul_l4_to_fsobject(two_band(1));
  ASSERT_EQ(save_fso((dir + "/two.fso").c_str(), two), 1);
  EXPECT_NE(system((tool + dir + "/two.fso " + dir + "/x.fso 2>/dev/null").c_str()), 0);
  rm_fsobject(two);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
