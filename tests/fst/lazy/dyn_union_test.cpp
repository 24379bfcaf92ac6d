// The lazy union: merged transitions and pair states, types, alphabets, the
// reset policy, clearing, files and bad bodies, and the union of two large
// word lists.
#include "fst/lazy/dyn_union.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <gtest/gtest.h>

#include "foundation/slp.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "lazy_walk.h"
#include "support/recording_hook.h"

using lazy_test::transitions_of;
using lazy_test::words_of;

namespace {

class DynUnion : public ::testing::Test {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
  static DYN_UNION *record(FSOBJECT *fso) {
    return static_cast<DYN_UNION *>(fso->fso_object);
  }
};

FSOBJECT *at_l13(const std::string &triples, std::initializer_list<uint32_t> finals) {
  return fst_test::char_fso(fst_test::layout_kinds()[0], triples, finals);
}

// An object over one INT band holding the transitions (from, label, to).
FSOBJECT *int_fso(std::initializer_list<std::array<uint32_t, 3>> trans,
                  std::initializer_list<uint32_t> finals) {
  FSOBJECT *fso = fst_test::new_ref_fso(1, {alp_int_to_alph_o(init_alp_int(FSO_ABSENT))});
  for (const auto &t : trans) {
    while (fso->nb_states <= std::max(t[0], t[2])) fso->addState(fso);
    fso->addTrans(fso, t[0], &t[1], t[2]);
  }
  for (uint32_t s : finals) fso->setStateType(fso, s, 5);
  return fso;
}

TEST_F(DynUnion, SharedPrefixThenEachOperandAlone) {
  FSOBJECT *u = dyn_union_fso(at_l13("0a1 1b2", {2}), at_l13("0a1 1c2", {2}), 0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->type, FSO_TYPE_DYN_UNION);
  EXPECT_EQ(u->nb_states, FSO_ABSENT);
  EXPECT_EQ(transitions_of(u), (std::vector<std::string>{"0:97->1", "1:98->2", "1:99->3"}));
  uint32_t s = 0, t = 0;
  get_pair_slp(&s, &t, 2, record(u)->pairs);
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(t, FSO_END);
  get_pair_slp(&s, &t, 3, record(u)->pairs);
  EXPECT_EQ(s, FSO_END);
  EXPECT_EQ(t, 2u);
  EXPECT_EQ(u->stateType(u, 2), 5);
  EXPECT_EQ(u->stateType(u, 3), 5);
  rm_fsobject(u);
}

TEST_F(DynUnion, OperandOneTypeWinsThenOperandTwos) {
  FSOBJECT *a = fst_test::typed_fso(fst_test::layout_kinds()[0], "0a1", {{1, 7}});
  FSOBJECT *b = fst_test::typed_fso(fst_test::layout_kinds()[0], "0a1 0b2", {{1, 9}, {2, 9}});
  FSOBJECT *u = dyn_union_fso(a, b, 0);
  EXPECT_EQ(words_of(u), (std::map<std::string, int32_t>{{"a", 7}, {"b", 9}}));
  rm_fsobject(u);
}

TEST_F(DynUnion, EmptyStartOfOperandOneGivesOperandTwosTransitions) {
  FSOBJECT *u = dyn_union_fso(at_l13("", {}), at_l13("0x1 0y2", {1, 2}), 0);
  EXPECT_EQ(transitions_of(u), (std::vector<std::string>{"0:120->1", "0:121->2"}));
  rm_fsobject(u);
}

// An operand without states (not even state 0) is asked nothing.
TEST_F(DynUnion, OperandWithoutStatesAddsNothing) {
  FSOBJECT *u = dyn_union_fso(fst_test::new_ref_fso(1), at_l13("0a1", {1}), 0);
  EXPECT_EQ(words_of(u), (std::map<std::string, int32_t>{{"a", 5}}));
  rm_fsobject(u);
}

// Labels above 255 meet their equals: vectors are compared as numbers.
TEST_F(DynUnion, WideLabelsMeetTheirEqualsUnderNumericOrder) {
  FSOBJECT *a = int_fso({{0, 1, 1}, {0, 256, 2}}, {1, 2});
  FSOBJECT *b = int_fso({{0, 256, 1}}, {1});
  FSOBJECT *u = dyn_union_fso(a, b, 0);
  EXPECT_EQ(transitions_of(u), (std::vector<std::string>{"0:1->1", "0:256->2"}));
  rm_fsobject(u);
}

// A one-band object over a STRING alphabet from (from, label, to) rows,
// its states final.
FSOBJECT *string_fso(ALPH_O *alph, std::initializer_list<std::array<uint32_t, 3>> trans) {
  FSOBJECT *fso = fst_test::new_ref_fso(1, {alph});
  for (const auto &t : trans) {
    while (fso->nb_states <= std::max(t[0], t[2])) fso->addState(fso);
    fso->addTrans(fso, t[0], &t[1], t[2]);
    fso->setStateType(fso, t[2], 5);
  }
  return fso;
}

// Operand 2's labels reach the union as operand 1's numbers of the same
// texts: carried over one by one, or by unifying operand 2 first.
TEST_F(DynUnion, DifferentDictionariesAreBridgedByText) {
  for (int32_t unify : {0, 1}) {
    ALPH_O *mine = test_string_alph_of({"x", "y"}), *theirs = test_string_alph_of({"y", "z"});
    FSOBJECT *a = string_fso(mine, {{0, 1, 1}});
    FSOBJECT *b = string_fso(theirs, {{0, 1, 1}, {0, 2, 2}});
    FSOBJECT *u = dyn_union_fso(a, b, unify);
    EXPECT_EQ(record(u)->same_alph, unify) << unify;
    EXPECT_EQ(transitions_of(u), (std::vector<std::string>{"0:1->1", "0:2->2", "0:3->3"})) << unify;
    EXPECT_EQ(mine->inString(mine, "z", nullptr), 3u) << unify;
    rm_fsobject(u);
  }
}

// Two byte transducers: the cache is a transducer too, and pairs of labels
// are compared band 0 first.
TEST_F(DynUnion, TransducersMergeTheirLabelPairs) {
  FSOBJECT *t[2];
  const uint32_t rows[2][2][2] = {{{'a', 'x'}, {'b', 'y'}}, {{'a', 'x'}, {'a', 'z'}}};
  for (int k = 0; k < 2; ++k) {
    t[k] = init_shape_tr_l143(10, 2, nullptr);
    for (int s = 0; s < 3; ++s) t[k]->addState(t[k]);
    t[k]->addTrans(t[k], 0, rows[k][0], 1);
    t[k]->addTrans(t[k], 0, rows[k][1], 2);
    t[k]->setStateType(t[k], 1, 5);
    t[k]->setStateType(t[k], 2, 5);
  }
  FSOBJECT *u = dyn_union_fso(t[0], t[1], 0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->spaceDim(u), 2u);
  EXPECT_EQ(transitions_of(u),
            (std::vector<std::string>{"0:97,120->1", "0:97,122->2", "0:98,121->3"}));
  rm_fsobject(u);
}

TEST_F(DynUnion, UnorderedOperandStillAcceptsTheUnion) {
  FSOBJECT *a = at_l13("0b1 0a2", {1, 2});
  FSOBJECT *b = fst_test::new_ref_fso(1);
  fst_test::add_char_transitions(b, "0b1 0a2");
  b->setStateType(b, 1, 5);
  b->setStateType(b, 2, 5);
  FSOBJECT *u = dyn_union_fso(a, b, 0);
  EXPECT_EQ(words_of(u), (std::map<std::string, int32_t>{{"a", 5}, {"b", 5}}));
  rm_fsobject(u);
}

TEST_F(DynUnion, DeterministicOnlyOverDeterministicOrderedOperands) {
  FSOBJECT *a = at_l13("0a1", {1}), *b = at_l13("0b1", {1});
  a->props(a)->det = b->props(b)->det = PROP_TRUE;
  a->props(a)->trans_ordered = b->props(b)->trans_ordered = PROP_TRUE;
  FSOBJECT *u = dyn_union_fso(a, b, 0);
  EXPECT_EQ(u->props(u)->det, PROP_TRUE);
  rm_fsobject(u);
  a = at_l13("0a1", {1}), b = at_l13("0b1", {1});
  a->props(a)->det = PROP_TRUE;
  b->props(b)->det = PROP_UNKNOWN;
  u = dyn_union_fso(a, b, 0);
  EXPECT_EQ(u->props(u)->det, PROP_UNKNOWN);
  rm_fsobject(u);
}

TEST_F(DynUnion, BoundedResetDropsAboveTheBoundAndTakesOperandOneEpsilons) {
  FSOBJECT *a = at_l13("0a1 1b2 2c3 3d4 4e5 5f6", {6});
  a->props(a)->epsilon[0] = '_';
  FSOBJECT *u = dyn_union_with_reset_type_fso(a, at_l13("0z1", {1}), 0, 2, 5);
  const auto walk_to = [&](const char *word) {
    uint32_t s = 0;
    void *c = u->getTransX(u);
    for (const char *p = word; *p != 0; ++p) {
      void *t = u->firstTransX(u, c, s);
      while (t != nullptr && u->labelX(u, t, 0) != static_cast<unsigned char>(*p)) t = u->nextTransX(u, t);
      ASSERT_NE(t, nullptr);
      s = u->arrStateX(u, t);
    }
    u->freeTransX(u, c);
  };
  walk_to("abcd");  // states 0 to 4 and z's target: 6 states
  EXPECT_EQ(record(u)->fso3->nb_states, 6u);
  u->props(u)->epsilon[0] = 0;
  u->resetXFSO(u);
  EXPECT_EQ(record(u)->fso3->nb_states, 0u);
  EXPECT_EQ(record(u)->pairs->nb_pairs, 0u);
  EXPECT_EQ(u->props(u)->epsilon[0], static_cast<uint32_t>('_'));
  walk_to("abc");  // 5 states: kept
  EXPECT_EQ(record(u)->fso3->nb_states, 5u);
  u->resetXFSO(u);
  EXPECT_EQ(record(u)->fso3->nb_states, 5u);
  rm_fsobject(u);
}

TEST_F(DynUnion, ResetTypesOneAndThree) {
  for (int32_t type : {1, 3, 7}) {
    FSOBJECT *u = dyn_union_with_reset_type_fso(at_l13("0a1", {1}), at_l13("0b1", {1}), 0, type, 0);
    words_of(u);
    u->resetXFSO(u);
    EXPECT_EQ(record(u)->pairs->nb_pairs, type == 3 ? 3u : 0u) << type;
    EXPECT_EQ(words_of(u).size(), 2u) << type;
    rm_fsobject(u);
  }
}

// A cleared union gives back its operands' cursors and holdings at once,
// answers nothing, and its release touches neither again.
TEST_F(DynUnion, ClearReleasesOperandsOnceAndForAll) {
  FSOBJECT *a = at_l13("0a1", {1}), *b = at_l13("0b1", {1});
  ++a->ref_count;  // the test's own holdings
  ++b->ref_count;
  FSOBJECT *u = dyn_union_fso(a, b, 0);
  EXPECT_EQ(a->ref_count, 2);
  words_of(u);
  u->clear(u);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(b->ref_count, 1);
  void *c = u->getTransX(u);
  EXPECT_EQ(u->firstTransX(u, c, 0), nullptr);
  EXPECT_EQ(u->stateType(u, 0), 0);
  u->freeTransX(u, c);
  rm_fsobject(u);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(words_of(a).size(), 1u);
  rm_fsobject(a);
  rm_fsobject(b);
}

TEST_F(DynUnion, WrittenAndReadBackKeepsEverySetting) {
  FSOBJECT *u = dyn_union_with_reset_type_fso(at_l13("0a1", {1}), at_l13("0b1", {1}), 0, 2, 17);
  words_of(u);
  FILE *f = tmpfile();
  ASSERT_EQ(write_fsobject(u, f), 1);
  rewind(f);
  FSOBJECT *back = read_fsobject(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, FSO_TYPE_DYN_UNION);
  EXPECT_EQ(back->nb_states, FSO_ABSENT);
  EXPECT_EQ(record(back)->reset_type, 2);
  EXPECT_EQ(record(back)->bound, 17u);
  EXPECT_EQ(record(back)->same_alph, 1);
  EXPECT_EQ(record(back)->pairs->nb_pairs, 0u);
  EXPECT_EQ(words_of(back), words_of(u));
  rm_fsobject(back);
  rm_fsobject(u);
}

TEST_F(DynUnion, TruncatedBodiesAreRefused) {
  FSOBJECT *u = dyn_union_fso(at_l13("0a1", {1}), at_l13("0b1", {1}), 0);
  FILE *f = tmpfile();
  write_fsobject(u, f);
  const std::vector<unsigned char> bytes = fst_test::stream_bytes(f);
  fclose(f);
  rm_fsobject(u);
  RecordingHooks hooks;
  for (size_t cut : {bytes.size() - 1, bytes.size() - 5, bytes.size() - 9, size_t{6}}) {
    FILE *g = fst_test::stream_of(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(read_fsobject(g), nullptr) << cut;
    fclose(g);
  }
  EXPECT_TRUE(hooks.saw("Bad DYN_UNION in file.")) << hooks.count();
}

TEST_F(DynUnion, OperandsOfDifferentDimensionsAreRefused) {
  RecordingHooks hooks;
  FSOBJECT *a = at_l13("0a1", {1});
  FSOBJECT *b = fst_test::new_ref_fso(2);
  EXPECT_EQ(dyn_union_fso(a, b, 0), nullptr);
  EXPECT_TRUE(hooks.saw("dyn_union: operands of 1 and 2 bands\n"));
  rm_fsobject(a);
  rm_fsobject(b);
}

TEST_F(DynUnion, DictionariesAcceptExactlyBothLists) {
  const auto american = lazy_test::lines_of("/usr/share/dict/american-english");
  const auto british = lazy_test::lines_of("/usr/share/dict/british-english");
  ASSERT_FALSE(american.empty());
  ASSERT_FALSE(british.empty());
  std::set<std::string> both;
  std::set_union(american.begin(), american.end(), british.begin(), british.end(),
                 std::inserter(both, both.end()));
  FSOBJECT *u = dyn_union_with_reset_type_fso(lazy_test::acceptor_of(american),
                                              lazy_test::acceptor_of(british), 0, 3, 0);
  std::set<std::string> got;
  for (const auto &[w, type] : words_of(u)) got.insert(w);
  EXPECT_EQ(got.size(), both.size());
  EXPECT_TRUE(got == both);
  rm_fsobject(u);
}

}  // namespace
