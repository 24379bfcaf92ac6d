// Union by pairs of states on every layout kind, the default-symbol union,
// anchor loops, alphabet unification and its refusals, the start-state
// join, the tree merge and the unions of the objects of a file.
#include "fst/union_fso.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/slp.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/string_alph.h"
#include "support/recording_hook.h"

namespace {

using fst_test::char_fso;
using fst_test::triples_of;

class Union : public ::testing::TestWithParam<fst_test::layout_kind> {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
};

TEST_P(Union, PairsAreStatesInOrderOfDiscovery) {
  FSOBJECT *a = char_fso(GetParam(), "0a1 1b2", {2});
  FSOBJECT *b = char_fso(GetParam(), "0a1 1c2", {2});
  FSOBJECT *u = union_fso(a, b);
  ASSERT_NE(u, nullptr);
  // (0,0), (1,1), (2,-), (-,2).
  EXPECT_EQ(triples_of(u), "0a1 1b2 1c3");
  EXPECT_EQ(u->nb_states, 4u);
  EXPECT_NE(u->stateType(u, 2), 0);
  EXPECT_NE(u->stateType(u, 3), 0);
  for (FSOBJECT *f : {u, a, b}) rm_fsobject(f);
}

TEST_P(Union, DeterministicOperandsGiveADeterministicUnion) {
  FSOBJECT *a = char_fso(GetParam(), "0a1 0b2", {1});
  FSOBJECT *b = char_fso(GetParam(), "0b1 0c1", {1});
  a->props(a)->det = b->props(b)->det = PROP_TRUE;
  FSOBJECT *u = union_fso(a, b);
  EXPECT_EQ(triples_of(u), "0a1 0b2 0c3");
  EXPECT_EQ(u->props(u)->det, PROP_TRUE);
  EXPECT_NE(u->stateType(u, 2), 0);  // (2,1): b's final state
  for (FSOBJECT *f : {u, a, b}) rm_fsobject(f);
}

TEST_P(Union, AWordOfBothKeepsTheFirstType) {
  FSOBJECT *a = fst_test::typed_fso(GetParam(), "0a1", {{1, 3}});
  FSOBJECT *b = fst_test::typed_fso(GetParam(), "0a1", {{1, 4}});
  FSOBJECT *u = union_fso(a, b);
  EXPECT_EQ(u->stateType(u, 1), 3);
  for (FSOBJECT *f : {u, a, b}) rm_fsobject(f);
}

// With a merge, a word of both takes the merged type; a word of one side
// its own type, and a merge answering 0 leaves the state non-final.
TEST_P(Union, AWordOfBothTakesTheMergedType) {
  FSOBJECT *a = fst_test::typed_fso(GetParam(), "0a1 0b2 0c3", {{1, 3}, {2, 3}, {3, 3}});
  FSOBJECT *b = fst_test::typed_fso(GetParam(), "0a1 0c2 0d3", {{1, 4}, {2, 5}, {3, 4}});
  auto merge = [](int32_t x, int32_t y, void *calls) {
    ++*static_cast<int *>(calls);
    return y == 5 ? 0 : 10 * x + y;
  };
  int calls = 0;
  FSOBJECT *u = union_fso_merging_types(a, b, merge, &calls);
  ASSERT_NE(u, nullptr);
  // (1,1) on a, (2,-) on b, (3,2) on c, (-,3) on d.
  EXPECT_EQ(triples_of(u), "0a1 0b2 0c3 0d4");
  EXPECT_EQ(u->stateType(u, 1), 34);
  EXPECT_EQ(u->stateType(u, 2), 3);
  EXPECT_EQ(u->stateType(u, 3), 0);
  EXPECT_EQ(u->stateType(u, 4), 4);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(union_fso_merging_types(a, b, nullptr, nullptr), nullptr);
  for (FSOBJECT *f : {u, a, b}) rm_fsobject(f);
}

// The loops go into the operand itself: a read-only one is refused with a
// message naming its layout, and there is no union.
TEST_P(Union, AStartAnchorGivesTheOtherALoop) {
  RecordingHooks hooks;
  FSOBJECT *a = char_fso(GetParam(), "0a1", {1});
  FSOBJECT *b = char_fso(GetParam(), "0b1", {1});
  b->props(b)->start_anchor = 1;
  FSOBJECT *u = union_fso(a, b);
  if (fst_test::read_only(GetParam())) {
    EXPECT_EQ(u, nullptr);
    EXPECT_TRUE(hooks.saw(fst_test::refusal_of("union_fso", a)));
    EXPECT_EQ(triples_of(a), "0a1");
    EXPECT_EQ(a->props(a)->anchor_mark, 0);
  } else {
    ASSERT_NE(u, nullptr);
    EXPECT_NE(triples_of(a).find(std::string("0") + '\2' + "0"), std::string::npos);
    EXPECT_EQ(a->props(a)->anchor_mark, 1);
    EXPECT_EQ(u->props(u)->start_anchor, 1);
  }
  for (FSOBJECT *f : {u, a, b}) rm_fsobject(f);
}

TEST_P(Union, EmptyOperands) {
  FSOBJECT *a = GetParam().make();
  FSOBJECT *b = char_fso(GetParam(), "0x1", {1});
  FSOBJECT *u = union_fso(a, b);
  EXPECT_EQ(triples_of(u), "0x1");
  rm_fsobject(u);
  FSOBJECT *empty = GetParam().make();
  u = union_fso(a, empty);
  EXPECT_EQ(u->nb_states, 0u);
  for (FSOBJECT *f : {u, a, b, empty}) rm_fsobject(f);
}

// The tree merge changes its destination: a read-only one is refused with a
// message naming its layout and left as it was.
TEST_P(Union, StartJoinAndTreeMerge) {
  RecordingHooks hooks;
  FSOBJECT *a = char_fso(GetParam(), "0a1", {1});
  FSOBJECT *b = char_fso(GetParam(), "0b1 1c2", {2});
  FSOBJECT *j = GetParam().make();
  join_start_fso_buff(j, a, b);
  EXPECT_EQ(triples_of(j), "0a1 0b2 2c3");
  EXPECT_NE(j->stateType(j, 3), 0);
  FSOBJECT *tree = char_fso(GetParam(), "0a1 1d2 0e3", {2, 3});
  union_tree_fso(a, tree);
  if (fst_test::read_only(GetParam())) {
    EXPECT_TRUE(hooks.saw(fst_test::refusal_of("union_tree_fso", a)));
    EXPECT_EQ(triples_of(a), "0a1");
  } else {
    EXPECT_EQ(hooks.count(), 0u);
    EXPECT_EQ(triples_of(a), "0a1 0e2 1d3");
  }
  for (FSOBJECT *f : {a, b, j, tree}) rm_fsobject(f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Union, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, Union, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);

// ---------------------------------------------------------------------------

class UnionReference : public ::testing::Test {
 protected:
  void SetUp() override {
    fst_test::install_ref_layouts();
  }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
};

TEST_F(UnionReference, TupleOrder) {
  uint32_t x[] = {1, 5}, y[] = {1, 6}, z[] = {0xFFFFFFFFu, 0};
  EXPECT_EQ(cell_fso_cmp(x, y, 2), -1);
  EXPECT_EQ(cell_fso_cmp(y, x, 2), 1);
  EXPECT_EQ(cell_fso_cmp(x, x, 2), 0);
  EXPECT_EQ(cell_fso_cmp(z, x, 1), 1);  // unsigned
  FSOBJECT *f = fst_test::new_ref_fso(1);
  fst_test::add_char_transitions(f, "0a1 0a2 0b1 1c0 1b0");
  uint32_t state = 99;
  EXPECT_EQ(are_trans_ordered_for_union_fso(f, &state), 0);
  EXPECT_EQ(state, 1u);
  rm_fsobject(f);
}

TEST_F(UnionReference, DefaultUnionMeetsTheOtherSidesLabels) {
  const uint32_t H = '?';
  FSOBJECT *a = fst_test::new_ref_fso(1);
  fst_test::add_char_transitions(a, "0?1 0a2");
  a->setStateType(a, 1, 3);
  a->setStateType(a, 2, 3);
  a->props(a)->default_band = 0;
  a->props(a)->defaults[0] = H;
  FSOBJECT *b = fst_test::new_ref_fso(1);
  fst_test::add_char_transitions(b, "0a1 0b1");
  b->setStateType(b, 1, 4);
  FSOBJECT *u = union_fso(a, b);
  // '?' to (1,-), a to (2,1), b alone to (-,1), then b through a's
  // default to (1,1).
  EXPECT_EQ(triples_of(u), "0?1 0a2 0b3 0b4");
  EXPECT_EQ(u->stateType(u, 2), 4);  // both final: b's type wins
  EXPECT_EQ(u->stateType(u, 4), 4);
  EXPECT_EQ(u->props(u)->det, PROP_UNKNOWN);
  for (FSOBJECT *f : {u, a, b}) rm_fsobject(f);
}

TEST_F(UnionReference, StringBandIsRelabelledOntoTheOtherAlphabet) {
  ALPH_O *ga = test_string_alph_of({"x", "y"});
  ALPH_O *gb = test_string_alph_of({"y", "z"});
  FSOBJECT *a = fst_test::new_ref_fso(1, {ga});
  FSOBJECT *b = fst_test::new_ref_fso(1, {gb});
  a->addState(a), a->addState(a);
  uint32_t x = 1, y = 2;  // 0 is the empty text
  a->addTrans(a, 0, &x, 1);
  a->addTrans(a, 0, &y, 1);
  EXPECT_EQ(is_unified_with_alph_fso(a, gb, 0), 0);
  EXPECT_EQ(unify_alph_o_for_fso(a, gb, 0), 1);
  EXPECT_EQ(a->getAlph(a, 0), gb);
  EXPECT_EQ(nb_elt_alph_o(gb), 4u);  // "x" added
  EXPECT_EQ(triples_of(a), std::string("0") + '\1' + "1 0" + '\3' + "1");
  EXPECT_EQ(are_alph_unified_fso(a, b), 1);
  for (FSOBJECT *f : {a, b}) rm_fsobject(f);
}

// An object that cannot change its labels, or that lies in a mapped image,
// is refused rather than calling an empty slot or writing into the image.
TEST_F(UnionReference, UnificationRefusesObjectsThatCannotBeRelabelled) {
  struct refusal {
    const char *name;
    void (*spoil)(FSOBJECT *);
  };
  const refusal cases[] = {
      {"no_label_change",
       [](FSOBJECT *f) {
         f->chgLabelX = nullptr;
         f->chgLabel = nullptr;
       }},
      {"mapped_image", [](FSOBJECT *f) { f->owner_tag = -1; }},
  };
  for (const refusal &c : cases) {
    ALPH_O *ga = test_string_alph_of({"x"});
    ALPH_O *gb = test_string_alph_of({"z"});
    FSOBJECT *a = fst_test::new_ref_fso(1, {ga});
    a->addState(a), a->addState(a);
    uint32_t x = 1;
    a->addTrans(a, 0, &x, 1);
    FSOBJECT *saved = static_cast<FSOBJECT *>(malloc(sizeof(FSOBJECT)));
    *saved = *a;
    c.spoil(a);
    EXPECT_EQ(unify_alph_o_for_fso(a, gb, 0), 0) << c.name;
    EXPECT_EQ(a->getAlph(a, 0), ga) << c.name;
    EXPECT_EQ(nb_elt_alph_o(gb), 2u) << c.name;
    *a = *saved;
    free(saved);
    rm_fsobject(a);
    rm_alph_o(gb, 0);
  }
}

// ---------------------------------------------------------------------------
// Objects of a file.

class UnionFile : public UnionReference {
 protected:
  FILE *stream_ = nullptr;
  void SetUp() override {
    UnionReference::SetUp();
    stream_ = tmpfile();
  }
  void TearDown() override {
    fclose(stream_);
    UnionReference::TearDown();
  }
  void put(const std::string &triples, std::initializer_list<uint32_t> finals) {
    FSOBJECT *f = char_fso(fst_test::layout_kinds()[0], triples, finals);
    save_fso_std(stream_, f);
    rm_fsobject(f);
  }
};

TEST_F(UnionFile, UnitesEveryObjectAndStopsAtARefusedOne) {
  RecordingHooks hooks;
  put("0a1", {1});
  put("0b1", {1});
  write_file_type(stream_, 106, T_FSOBJECT);
  int32_t junk = 777777;
  fwrite(&junk, 4, 1, stream_);
  put("0c1", {1});
  rewind(stream_);
  FSOBJECT *start = char_fso(fst_test::layout_kinds()[0], "0z1", {1});
  FSOBJECT *u = union_infile_fso(start, stream_);
  ASSERT_NE(u, start);
  EXPECT_EQ(triples_of(u), "0a1 0b2 0z3");
  EXPECT_EQ(triples_of(start), "0z1");
  rm_fsobject(u);
  rm_fsobject(start);
}

TEST_F(UnionFile, AnIncompatibleObjectIsReportedAndSkipped) {
  RecordingHooks hooks;
  put("0a1", {1});
  FSOBJECT *two = fst_test::new_ref_fso(2);
  two->addState(two);
  save_fso_std(stream_, two);
  rm_fsobject(two);
  put("0b1", {1});
  rewind(stream_);
  FSOBJECT *start = char_fso(fst_test::layout_kinds()[0], "0z1", {1});
  FSOBJECT *u = union_infile_fso(start, stream_);
  EXPECT_TRUE(hooks.saw("The alphabets of the objects to be unified are incompatible"));
  EXPECT_EQ(triples_of(u), "0a1 0b2 0z3");
  rm_fsobject(u);
  rm_fsobject(start);
}

TEST_F(UnionFile, AnEmptyStreamGivesTheObjectBack) {
  FSOBJECT *start = char_fso(fst_test::layout_kinds()[0], "0z1", {1});
  EXPECT_EQ(union_infile_fso(start, stream_), start);
  EXPECT_EQ(join_start_infile_fso(start, stream_), start);
  rm_fsobject(start);
}

TEST_F(UnionFile, JoinOfTheObjectsOfAFile) {
  put("0a1", {1});
  rewind(stream_);
  FSOBJECT *start = char_fso(fst_test::layout_kinds()[0], "0z1", {1});
  FSOBJECT *j = join_start_infile_fso(start, stream_);
  EXPECT_EQ(triples_of(j), "0a2 0z1");
  rm_fsobject(j);
  rm_fsobject(start);
}

}  // namespace
