// The lazy intersection: matches on the selected bands, epsilon moves of
// either side, final outputs into the terminal state, default symbols and
// trash states, the cache's cursor, resets, re-targeting, clearing, files
// and bad bodies, and the intersection of two large word lists.
#include "fst/lazy/dyn_inter.h"
#include "fst/lazy/dyn_inter_internal.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "foundation/slp.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "fst/alph_o.h"
#include "lazy_walk.h"
#include "support/recording_hook.h"

using lazy_test::transitions_of;
using lazy_test::words_of;

namespace {

constexpr int32_t kEnd = static_cast<int32_t>(FSO_END);
const int32_t kFirstBand[] = {0, 0, kEnd};

class DynInter : public ::testing::Test {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
  static DYN_INTER *record(FSOBJECT *fso) { return static_cast<DYN_INTER *>(fso->fso_object); }
};

FSOBJECT *at_l13(const std::string &triples, std::initializer_list<uint32_t> finals) {
  return fst_test::char_fso(fst_test::layout_kinds()[0], triples, finals);
}

// A reference object of `bands` bands from (from, labels..., to) rows.
FSOBJECT *ref(uint32_t bands, std::initializer_list<std::vector<uint32_t>> rows,
              std::initializer_list<std::pair<uint32_t, int32_t>> types) {
  FSOBJECT *fso = fst_test::new_ref_fso(bands);
  fso->addState(fso);
  for (const auto &row : rows) {
    while (fso->nb_states <= std::max(row.front(), row.back())) fso->addState(fso);
    fso->addTrans(fso, row.front(), row.data() + 1, row.back());
  }
  for (const auto &[s, type] : types) {
    while (fso->nb_states <= s) fso->addState(fso);
    fso->setStateType(fso, s, type);
  }
  return fso;
}

TEST_F(DynInter, TwoAcceptorsGiveTheCommonWordsWithOperandOneTypes) {
  FSOBJECT *a = fst_test::typed_fso(fst_test::layout_kinds()[0], "0a1 1b2 0c3 1d4",
                                    {{1, 7}, {2, 8}, {3, 9}});
  FSOBJECT *b = at_l13("0a1 1b2 0c3 3c4", {1, 2, 4});
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, kFirstBand);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->type, FSO_TYPE_DYN_INTER);
  EXPECT_EQ(i->sizeTransX(i), 4u);
  EXPECT_EQ(words_of(i), (std::map<std::string, int32_t>{{"a", 7}, {"ab", 8}}));
  rm_fsobject(i);
}

// The cursor is an index into the record's cache: a byte copy keeps its
// place while later states are computed, and it holds zeros at the end.
TEST_F(DynInter, CursorCopiesKeepTheirPlaceAsTheCacheGrows) {
  FSOBJECT *i = dyn_inter_match_1(at_l13("0a1 0b2 1c3 2d4", {3, 4}),
                                  at_l13("0a1 0b2 1c3 2d4", {3, 4}), 0, 0, 0, kFirstBand);
  void *c = i->getTransX(i), *saved = i->getTransX(i), *other = i->getTransX(i);
  ASSERT_NE(i->firstTransX(i, c, 0), nullptr);
  memcpy(saved, c, 4);
  i->firstTransX(i, other, i->arrStateX(i, c));  // computes state 1
  ASSERT_NE(i->nextTransX(i, saved), nullptr);
  EXPECT_EQ(i->labelX(i, saved, 0), static_cast<uint32_t>('b'));
  EXPECT_EQ(i->nextTransX(i, saved), nullptr);
  EXPECT_TRUE(fst_test::all_zero(saved, 4));
  for (void *p : {c, saved, other}) i->freeTransX(i, p);
  rm_fsobject(i);
}

// A transducer on band 0 against an acceptor: its epsilon transitions move
// alone and keep the acceptor's state.
TEST_F(DynInter, TransducerEpsilonOnTheMatchBandMovesAlone) {
  const uint32_t eps = 0;
  FSOBJECT *t = ref(2, {{0, eps, 'x', 1}, {1, 'a', 'y', 2}}, {{2, 5}});
  t->props(t)->epsilon[0] = eps;
  t->props(t)->epsilon[1] = eps;
  FSOBJECT *a = ref(1, {{0, 'a', 1}}, {{1, 5}});
  const int32_t bands[] = {0, 0, 0, 1, kEnd};
  FSOBJECT *i = dyn_inter_match_1(t, a, 0, 0, 0, bands);
  EXPECT_EQ(i->spaceDim(i), 2u);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:0,120->1", "1:97,121->2"}));
  uint32_t s1 = 0, s2 = 0;
  get_pair_slp(&s1, &s2, 1, record(i)->pairs);
  EXPECT_EQ(s1, 1u);
  EXPECT_EQ(s2, 0u);
  EXPECT_EQ(i->stateType(i, 2), 5);
  rm_fsobject(i);
}

// Operand 2's epsilon moves are followed even where operand 1's state offers
// no ordinary label: the word is not lost.
TEST_F(DynInter, OperandTwoEpsilonsFollowedFromAStateWithoutOrdinaryLabels) {
  FSOBJECT *a = ref(1, {{0, 'a', 1}}, {{1, 5}});
  FSOBJECT *b = ref(1, {{0, 'a', 1}, {1, 0, 2}}, {{2, 5}});
  b->props(b)->epsilon[0] = 0;
  const int32_t second[] = {1, 0, kEnd};
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, second);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:97->1", "1:0->2"}));
  EXPECT_EQ(i->stateType(i, 2), 5);
  rm_fsobject(i);
}

// An operand without states (not even state 0) is asked nothing.
TEST_F(DynInter, OperandWithoutStatesGivesNothing) {
  FSOBJECT *i = dyn_inter_match_1(at_l13("0a1", {0, 1}), fst_test::new_ref_fso(1), 0, 0, 0,
                                  kFirstBand);
  EXPECT_TRUE(words_of(i).empty());
  EXPECT_TRUE(transitions_of(i).empty());
  rm_fsobject(i);
}

TEST_F(DynInter, ThreeResultBandsFromTwoOneBandOperands) {
  FSOBJECT *a = ref(1, {{0, 300, 1}}, {{1, 5}});
  FSOBJECT *b = ref(1, {{0, 300, 1}}, {{1, 6}});
  const int32_t bands[] = {0, 0, 1, 0, 0, 0, kEnd};
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, bands);
  EXPECT_EQ(i->spaceDim(i), 3u);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:300,300,300->1"}));
  rm_fsobject(i);
}

// Match bands over different dictionaries meet by text: operand 2 unified
// onto operand 1's alphabet, or its labels looked up by their texts.
TEST_F(DynInter, DifferentDictionariesMeetByText) {
  for (int32_t unify : {0, 1}) {
    ALPH_O *mine = test_string_alph_of({"x", "y"}), *theirs = test_string_alph_of({"y", "z"});
    FSOBJECT *a = fst_test::new_ref_fso(1, {mine});
    FSOBJECT *b = fst_test::new_ref_fso(1, {theirs});
    for (FSOBJECT *f : {a, b})
      for (int s = 0; s < 3; ++s) f->addState(f);
    const uint32_t x = 1, y1 = 2, y2 = 1, z = 2;
    a->addTrans(a, 0, &x, 1);
    a->addTrans(a, 0, &y1, 2);
    b->addTrans(b, 0, &y2, 1);
    b->addTrans(b, 0, &z, 2);
    for (FSOBJECT *f : {a, b}) f->setStateType(f, 1, 5), f->setStateType(f, 2, 5);
    FSOBJECT *i = dyn_inter_match_1(a, b, unify, 0, 0, kFirstBand);
    EXPECT_EQ(record(i)->same_alph, unify) << unify;
    EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:2->1"})) << unify;
    rm_fsobject(i);
  }
}

// Operand 2's label vectors in operand 1's alphabets: carried by text (and
// added to operand 1's dictionary when absent), or copied when unified.
TEST_F(DynInter, OperandTwoVectorsConvertedIntoOperandOneAlphabets) {
  for (int32_t unify : {0, 1}) {
    ALPH_O *mine = test_string_alph_of({"x", "y"}), *theirs = test_string_alph_of({"y", "z"});
    FSOBJECT *a = fst_test::new_ref_fso(1, {mine});
    FSOBJECT *b = fst_test::new_ref_fso(1, {theirs});
    for (FSOBJECT *f : {a, b}) f->addState(f);
    FSOBJECT *i = dyn_inter_match_1(a, b, unify, 0, 0, kFirstBand);
    DYN_INTER *r = record(i);
    uint32_t out = 0;
    const uint32_t y_theirs = 1, z_theirs = 2;
    ASSERT_EQ(converts_labels_dif(&out, &y_theirs, r), 1);
    if (unify) {
      EXPECT_EQ(out, y_theirs);  // already in operand 1's numbering
    } else {
      EXPECT_EQ(out, 2u);  // "y" in mine
      ASSERT_EQ(converts_labels_dif(&out, &z_theirs, r), 1);
      EXPECT_EQ(out, 3u);  // "z" added to mine
    }
    rm_fsobject(i);
  }
}

// A new pair takes operand 1's type only when both components are final and
// final outputs are not led into the terminal state.
TEST_F(DynInter, NewPairStatesTakeOperandOneTypeWhenBothAreFinal) {
  FSOBJECT *a = ref(1, {{0, 'a', 1}}, {{1, 7}});
  FSOBJECT *b = ref(1, {{0, 'a', 1}}, {{1, 5}});
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, kFirstBand);
  void *c = i->getTransX(i);
  ASSERT_NE(i->firstTransX(i, c, 0), nullptr);
  i->freeTransX(i, c);
  DYN_INTER *r = record(i);
  ASSERT_EQ(nb_states_dyn_inter_fso(r), 2u);
  r->cache->types[1] = 0;
  terminal_state_dyn_inter(r, 1, 1, 1);
  EXPECT_EQ(i->stateType(i, 1), 7);
  r->cache->types[1] = 0;
  terminal_state_dyn_inter(r, 1, 0, 1);  // operand 1's state 0 is not final
  EXPECT_EQ(i->stateType(i, 1), 0);
  r->final_output = 1;
  terminal_state_dyn_inter(r, 1, 1, 1);
  EXPECT_EQ(i->stateType(i, 1), 0);
  r->final_output = 0;
  rm_fsobject(i);
}

TEST_F(DynInter, FinalOutputsLeadIntoTheTerminalState) {
  FSOBJECT *t = ref(2, {{0, 'a', 'x', 1}}, {{0, 5}, {1, 5}});
  t->props(t)->global_p = 1;
  t->props(t)->epsilon[0] = t->props(t)->epsilon[1] = 0;
  t->addRho(t, 1, 1, 'z');
  FSOBJECT *a = ref(1, {{0, 'a', 1}}, {{0, 5}, {1, 5}});
  const int32_t bands[] = {0, 0, 0, 1, kEnd};
  FSOBJECT *i = dyn_inter_match_1(t, a, 0, 0, 0, bands);
  EXPECT_EQ(i->stateType(i, 0), 5);  // both start states final
  EXPECT_EQ(transitions_of(i),
            (std::vector<std::string>{"0:0,0->1", "0:97,120->2", "2:0,122->1"}));
  EXPECT_EQ(record(i)->terminal, 1u);
  EXPECT_EQ(i->stateType(i, 1), 5);
  EXPECT_EQ(i->stateType(i, 2), 0);
  // After a full reset the terminal state is made anew in the new numbering.
  i->resetXFSO(i);
  EXPECT_EQ(record(i)->terminal, FSO_ABSENT);
  void *c = i->getTransX(i);
  ASSERT_NE(i->firstTransX(i, c, 0), nullptr);
  EXPECT_EQ(record(i)->terminal, 1u);
  i->freeTransX(i, c);
  rm_fsobject(i);
}

// ---------------------------------------------------------------------------
// Default symbols and trash states

constexpr uint32_t kDef = '?';

TEST_F(DynInter, OperandOneDefaultTakesTheLabelsItLacks) {
  FSOBJECT *a = ref(2, {{0, 'a', 'A', 1}, {0, kDef, kDef, 2}}, {{1, 5}, {2, 5}});
  a->props(a)->defaults[0] = a->props(a)->defaults[1] = kDef;
  a->props(a)->default_band = 0;
  FSOBJECT *b = ref(1, {{0, 'a', 1}, {0, 'b', 2}}, {{1, 5}, {2, 5}});
  const int32_t bands[] = {0, 0, 0, 1, kEnd};
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, bands);
  EXPECT_EQ(record(i)->has_defaults, 1);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:97,65->1", "0:98,98->2"}));
  uint32_t s1 = 0, s2 = 0;
  get_pair_slp(&s1, &s2, 2, record(i)->pairs);
  EXPECT_EQ(s1, 2u);
  EXPECT_EQ(s2, 2u);
  EXPECT_EQ(i->props(i)->default_band, 0u);
  EXPECT_EQ(i->props(i)->defaults[0], kDef);
  rm_fsobject(i);
}

TEST_F(DynInter, OperandTwoDefaultMeetsOnlyTheLabelsItLacks) {
  FSOBJECT *a = ref(1, {{0, 'a', 1}, {0, 'c', 2}}, {{1, 5}, {2, 5}});
  FSOBJECT *b = ref(2, {{0, 'a', 'A', 1}, {0, kDef, kDef, 2}}, {{1, 5}, {2, 5}});
  b->props(b)->defaults[0] = b->props(b)->defaults[1] = kDef;
  b->props(b)->default_band = 0;
  const int32_t bands[] = {0, 0, 1, 1, kEnd};
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, bands);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:97,65->1", "0:99,99->2"}));
  rm_fsobject(i);
}

TEST_F(DynInter, TwoDefaultsMeetAsTheyAre) {
  FSOBJECT *a = ref(1, {{0, kDef, 1}}, {{1, 5}});
  FSOBJECT *b = ref(1, {{0, kDef, 1}}, {{1, 5}});
  a->props(a)->defaults[0] = b->props(b)->defaults[0] = kDef;
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, kFirstBand);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:63->1"}));
  rm_fsobject(i);
}

// With trash states and a default band, every pair with a trash component
// is state 1, and no cache state stands for no pair.
TEST_F(DynInter, TrashPairsGoToStateOne) {
  FSOBJECT *a = ref(1, {{0, 'a', 1}, {0, 'b', 2}, {1, 'c', 3}}, {{3, 5}});
  a->props(a)->trash_state = 2;
  FSOBJECT *b = ref(1, {{0, 'a', 1}, {0, kDef, 2}, {1, 'c', 3}}, {{3, 5}});
  b->props(b)->defaults[0] = kDef;
  b->props(b)->default_band = 0;
  b->props(b)->trash_state = 3;
  const int32_t bands[] = {1, 0, kEnd};
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, bands);
  EXPECT_EQ(transitions_of(i), (std::vector<std::string>{"0:97->2", "0:98->1", "2:99->1"}));
  EXPECT_EQ(i->props(i)->trash_state, 1u);
  EXPECT_EQ(record(i)->pairs->nb_pairs, nb_states_dyn_inter_fso(record(i)));
  uint32_t s1 = 0, s2 = 0;
  get_pair_slp(&s1, &s2, 1, record(i)->pairs);
  EXPECT_EQ(s1, 2u);
  EXPECT_EQ(s2, 3u);
  for (uint32_t id = 2; id < record(i)->pairs->nb_pairs; ++id) {
    get_pair_slp(&s1, &s2, id, record(i)->pairs);
    EXPECT_NE(s1, 2u);
    EXPECT_NE(s2, 3u);
  }
  rm_fsobject(i);
}

// ---------------------------------------------------------------------------
// Life cycle, files, bad input

TEST_F(DynInter, TheCacheAsAnEditableObject) {
  FSOBJECT *i = dyn_inter_match_1(at_l13("0a1 1b2 0c3", {2, 3}), at_l13("0a1 1b2", {2}), 0, 0, 0,
                                  kFirstBand);
  words_of(i);
  FSOBJECT *copy = internal_fso3_dyn_inter_fso(i);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->nb_states, 3u);
  EXPECT_EQ(fst_test::triples_of(copy), "0a1 1b2");
  EXPECT_EQ(copy->stateType(copy, 2), 5);
  rm_fsobject(copy);
  rm_fsobject(i);
}

TEST_F(DynInter, ResetPolicies) {
  for (int32_t type : {1, 2, 3, 9}) {
    FSOBJECT *i = dyn_inter_match_1_with_reset_type_fso(at_l13("0a1 1b2", {2}),
                                                        at_l13("0a1 1b2", {2}), 0, 0, 0,
                                                        kFirstBand, type, 3);
    words_of(i);
    EXPECT_EQ(nb_states_dyn_inter_fso(record(i)), 3u);
    i->resetXFSO(i);
    EXPECT_EQ(nb_states_dyn_inter_fso(record(i)), type == 2 || type == 3 ? 3u : 0u) << type;
    EXPECT_EQ(words_of(i).size(), 1u);
    rm_fsobject(i);
  }
}

TEST_F(DynInter, RetargetingReplacesTheOperands) {
  FSOBJECT *i = dyn_inter_match_1(at_l13("0a1", {1}), at_l13("0a1", {1}), 0, 0, 0, kFirstBand);
  words_of(i);
  FSOBJECT *a = at_l13("0b1", {1}), *b = at_l13("0b1 0c2", {1, 2});
  EXPECT_EQ(dyn_inter_match_1_fso_buff(i, a, b, 0, 0, 0, kFirstBand), i);
  EXPECT_EQ(words_of(i), (std::map<std::string, int32_t>{{"b", 5}}));
  RecordingHooks hooks;
  const int32_t two[] = {0, 0, 1, 0, kEnd};
  EXPECT_EQ(dyn_inter_match_1_fso_buff(i, a, b, 0, 0, 0, two), nullptr);
  EXPECT_EQ(words_of(i).size(), 1u);
  rm_fsobject(i);
}

TEST_F(DynInter, ClearReleasesOperandsOnceAndForAll) {
  FSOBJECT *a = at_l13("0a1", {1}), *b = at_l13("0a1", {1});
  ++a->ref_count;
  ++b->ref_count;
  FSOBJECT *i = dyn_inter_match_1(a, b, 0, 0, 0, kFirstBand);
  words_of(i);
  i->clear(i);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(b->ref_count, 1);
  EXPECT_EQ(i->stateType(i, 0), 0);
  rm_fsobject(i);
  EXPECT_EQ(b->ref_count, 1);
  rm_fsobject(a);
  rm_fsobject(b);
}

TEST_F(DynInter, WrittenAndReadBackKeepsEverySetting) {
  FSOBJECT *t = ref(2, {{0, 'a', 'x', 1}}, {{1, 5}});
  FSOBJECT *a = ref(1, {{0, 'a', 1}}, {{1, 5}});
  const int32_t bands[] = {1, 0, 0, 1, kEnd};
  FSOBJECT *i = dyn_inter_match_1_with_reset_type_fso(t, a, 0, 0, 0, bands, 2, 40);
  FILE *f = tmpfile();
  ASSERT_EQ(write_fsobject(i, f), 1);
  rewind(f);
  FSOBJECT *back = read_fsobject(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, FSO_TYPE_DYN_INTER);
  DYN_INTER *r = record(back);
  EXPECT_EQ(r->reset_type, 2);
  EXPECT_EQ(r->bound, 40u);
  EXPECT_EQ(r->same_alph, 1);
  EXPECT_EQ(r->band1, 0u);
  EXPECT_EQ(r->band2, 0u);
  EXPECT_EQ(std::vector<int32_t>(r->bands, r->bands + 5), std::vector<int32_t>(bands, bands + 5));
  EXPECT_EQ(r->pairs->nb_pairs, 0u);
  EXPECT_EQ(transitions_of(back), transitions_of(i));
  rm_fsobject(back);
  rm_fsobject(i);
}

TEST_F(DynInter, BadBodiesAreRefused) {
  FSOBJECT *i = dyn_inter_match_1(at_l13("0a1", {1}), at_l13("0a1", {1}), 0, 0, 0, kFirstBand);
  FILE *f = tmpfile();
  write_fsobject(i, f);
  std::vector<unsigned char> bytes = fst_test::stream_bytes(f);
  fclose(f);
  rm_fsobject(i);
  RecordingHooks hooks;
  for (size_t cut : {bytes.size() - 1, bytes.size() - 4, bytes.size() - 13, size_t{6}}) {
    FILE *g = fst_test::stream_of(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(read_fsobject(g), nullptr) << cut;
    fclose(g);
  }
  EXPECT_TRUE(hooks.saw("Bad DYN_INTER in file."));
  // A list whose count is even, or whose end word is missing.
  for (size_t back : {16u, 4u}) {
    std::vector<unsigned char> bad = bytes;
    bad[bad.size() - back] ^= 1;
    FILE *g = fst_test::stream_of(bad);
    EXPECT_EQ(read_fsobject(g), nullptr) << back;
    fclose(g);
  }
}

TEST_F(DynInter, BandsOutsideTheOperandsAreRefused) {
  RecordingHooks hooks;
  FSOBJECT *a = at_l13("0a1", {1}), *b = at_l13("0a1", {1});
  const int32_t wrong[] = {1, 3, kEnd};
  EXPECT_EQ(dyn_inter_match_1(a, b, 0, 0, 0, wrong), nullptr);
  EXPECT_EQ(dyn_inter_match_1(a, b, 0, 1, 0, kFirstBand), nullptr);
  const int32_t none[] = {kEnd};
  EXPECT_EQ(dyn_inter_match_1(a, b, 0, 0, 0, none), nullptr);
  EXPECT_EQ(hooks.count(), 3u);
  rm_fsobject(a);
  rm_fsobject(b);
}

TEST_F(DynInter, DictionariesGiveExactlyTheCommonWords) {
  const auto american = lazy_test::lines_of("/usr/share/dict/american-english");
  const auto british = lazy_test::lines_of("/usr/share/dict/british-english");
  std::set<std::string> common;
  std::set_intersection(american.begin(), american.end(), british.begin(), british.end(),
                        std::inserter(common, common.end()));
  ASSERT_GT(common.size(), 50000u);
  FSOBJECT *i = dyn_inter_match_1_with_reset_type_fso(lazy_test::acceptor_of(american),
                                                      lazy_test::acceptor_of(british), 0, 0, 0,
                                                      kFirstBand, 3, 0);
  std::set<std::string> got;
  for (const auto &[w, type] : words_of(i)) got.insert(w);
  EXPECT_EQ(got.size(), common.size());
  EXPECT_TRUE(got == common);
  rm_fsobject(i);
}

}  // namespace
