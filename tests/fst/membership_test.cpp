// Membership of strings and label strings, prefixes that are words, and
// matching over a text (modes, anchors, groups) on every layout kind.
#include "fst/isin_fso.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/string_alph.h"

namespace {

using fst_test::char_fso;

class Membership : public ::testing::TestWithParam<fst_test::layout_kind> {
 protected:
  void SetUp() override {
    fst_test::install_ref_layouts();
    positions_ = init_dl_tab(4);
    info_ = init_dl_tab(4);
  }
  void TearDown() override {
    free_dl_tab(positions_);
    free_dl_tab(info_);
    fst_test::uninstall_ref_layouts();
  }
  std::vector<int32_t> matches(int32_t count) const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < 2 * count; ++i) out.push_back(get_at_dl_tab(positions_, i));
    return out;
  }
  dl_tab *positions_ = nullptr, *info_ = nullptr;
};

TEST_P(Membership, WordsPrefixesAndTheEmptyLabelString) {
  FSOBJECT *f = fst_test::typed_fso(GetParam(), "0a1 1b2 2c3", {{1, 5}, {3, 9}});
  EXPECT_EQ(isin_fso("abc", f, '|', ' ', nullptr), 9u);
  EXPECT_EQ(isin_fso("ab", f, '|', ' ', nullptr), FSO_ABSENT);
  EXPECT_EQ(isin_asword_det_fso(f, "a"), 5u);
  EXPECT_EQ(isin_asword_from_state_det_fso(f, "bc", 1), 9u);
  const uint32_t empty[] = {FSO_END};
  EXPECT_EQ(isin_num_fso(f, empty), FSO_ABSENT);
  const uint32_t bc[] = {'b', 'c', FSO_END};
  EXPECT_EQ(isin_from_state_num_fso(f, bc, 1), 9u);
  dl_tab *lengths = init_dl_tab(2), *values = init_dl_tab(2);
  EXPECT_EQ(get_prefixes_asword_det_fso(lengths, values, f, "abcd", 4), 2);
  EXPECT_EQ(get_at_dl_tab(lengths, 0), 1);
  EXPECT_EQ(get_at_dl_tab(lengths, 1), 3);
  EXPECT_EQ(get_at_dl_tab(values, 1), 9);
  free_dl_tab(lengths);
  free_dl_tab(values);
  rm_fsobject(f);
}

TEST_P(Membership, LongWordsOfAnyLength) {
  for (size_t n : {99u, 100u, 1000u}) {
    std::string triples;
    for (size_t i = 0; i < n; ++i)
      triples += std::to_string(i) + "a" + std::to_string(i + 1) + " ";
    FSOBJECT *f = char_fso(GetParam(), triples, {static_cast<uint32_t>(n)});
    EXPECT_EQ(isin_asword_det_fso(f, std::string(n, 'a').c_str()), 5u) << n;
    EXPECT_EQ(isin_asword_det_fso(f, std::string(n + 1, 'a').c_str()), FSO_ABSENT) << n;
    rm_fsobject(f);
  }
}

TEST_P(Membership, MatchModes) {
  FSOBJECT *f = char_fso(GetParam(), "0a1 1b2", {1, 2});
  EXPECT_EQ(match_string_fso_with_info(positions_, info_, "xab", f, 0), 1);
  EXPECT_EQ(matches(1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(match_string_fso(positions_, "xab", f, 1), 2);
  EXPECT_EQ(matches(2), (std::vector<int32_t>{1, 1, 1, 2}));
  EXPECT_EQ(match_string_fso(positions_, "xab", f, 2), 1);
  EXPECT_EQ(matches(1), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(match_string_fso_insensitive(positions_, "XAB", f, 0), 1);
  EXPECT_EQ(match_string_fso(positions_, "", f, 1), 0);
  rm_fsobject(f);
}

TEST_P(Membership, OnlyWordInTheMiddle) {
  FSOBJECT *f = char_fso(GetParam(), "0b1 1c2", {2});
  EXPECT_EQ(match_string_fso_with_info(positions_, info_, "abcd", f, 1), 1);
  EXPECT_EQ(matches(1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(get_at_dl_tab(info_, 0), 5);
  rm_fsobject(f);
}

TEST_P(Membership, StartAnchorMatchesOnlyAtTheStart) {
  FSOBJECT *f = char_fso(GetParam(), std::string("0") + '\2' + "1 1a2", {2});
  f->props(f)->start_anchor = 1;
  EXPECT_EQ(match_string_fso(positions_, "aa", f, 1), 1);
  EXPECT_EQ(matches(1), (std::vector<int32_t>{0, 0}));
  rm_fsobject(f);
}

TEST_P(Membership, GroupsConsumeNothing) {
  SKIP_IF_LAZY(GetParam(), "a cycle of group labels is cut after twice the state count");
  FSOBJECT *f = char_fso(GetParam(), std::string("0") + '\21' + "1 1a2 2" + '\22' + "3 3b4", {4});
  dl_tab *counts = init_dl_tab(2);
  dl2_tab *groups = init_dl2_tab(2);
  EXPECT_EQ(match_string_fso_with_info_group(positions_, info_, counts, groups, "xab", f, 0), 1);
  EXPECT_EQ(matches(1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(get_at_dl_tab(counts, 0), 1);
  EXPECT_EQ(get_at_dl2_tab(groups, 0, 0), 1);
  EXPECT_EQ(get_at_dl2_tab(groups, 0, 1), 1);
  free_dl_tab(counts);
  free_dl2_tab(groups);
  rm_fsobject(f);
  // A close without an open records no group; a loop of group labels ends.
  FSOBJECT *g = char_fso(GetParam(), std::string("0") + '\22' + "1 1a2 1" + '\21' + "1", {2});
  counts = init_dl_tab(2);
  groups = init_dl2_tab(2);
  EXPECT_EQ(match_string_fso_with_info_group(positions_, info_, counts, groups, "a", g, 1), 1);
  EXPECT_EQ(get_at_dl_tab(counts, 0), 0);
  free_dl_tab(counts);
  free_dl2_tab(groups);
  rm_fsobject(g);
}

TEST_P(Membership, NonDeterministicBranchIntersects) {
  SKIP_IF_LAZY(GetParam(), "a lazy determinisation is deterministic");
  FSOBJECT *f = char_fso(GetParam(), "0a1 0a2 2b3", {3});
  f->props(f)->det = PROP_FALSE;
  EXPECT_EQ(isin_fso("ab", f, '|', ' ', nullptr), 5u);
  EXPECT_EQ(isin_fso("a", f, '|', ' ', nullptr), FSO_ABSENT);
  rm_fsobject(f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Membership, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, Membership, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(Lazy, Membership, ::testing::ValuesIn(fst_test::lazy_kinds()),
                         fst_test::layout_kind_name);

// ---------------------------------------------------------------------------
// Objects over STRING bands: pieces cut at the separators.

class PieceMembership : public ::testing::Test {
 protected:
  void SetUp() override {
    fst_test::install_ref_layouts();
    ALPH_O *in = test_string_alph_of({"", "cat", "dog"});
    ALPH_O *out = test_string_alph_of({"", "N", "V"});
    f_ = fst_test::new_ref_fso(2, {in, out});
    f_->addState(f_), f_->addState(f_), f_->addState(f_);
    uint32_t cat_n[] = {in->inString(in, "cat", nullptr), out->inString(out, "N", nullptr)};
    uint32_t dog_v[] = {in->inString(in, "dog", nullptr), out->inString(out, "V", nullptr)};
    f_->addTrans(f_, 0, cat_n, 1);
    f_->addTrans(f_, 0, dog_v, 2);
    f_->setStateType(f_, 1, 7);
    f_->setStateType(f_, 2, 8);
  }
  void TearDown() override {
    rm_fsobject(f_);
    fst_test::uninstall_ref_layouts();
  }
  FSOBJECT *f_ = nullptr;
};

// The string is only read: a constant string works and stays as it was.
TEST_F(PieceMembership, PiecesFormOneVectorFromAConstantString) {
  static const char kConstant[] = "cat|N";
  EXPECT_EQ(isin_fso(kConstant, f_, '|', ' ', nullptr), 7u);
  EXPECT_STREQ(kConstant, "cat|N");
  EXPECT_EQ(isin_det_fso("dog V", f_, '|', ' ', nullptr), 8u);
  // The missing band-1 piece is looked up as the empty text, which this
  // alphabet does not hold.
  EXPECT_EQ(isin_det_fso("dog", f_, '|', ' ', nullptr), FSO_ABSENT);
  uint32_t buffer[8];
  EXPECT_EQ(isin_det_fso("cat N", f_, '|', ' ', buffer), 7u);
  EXPECT_EQ(buffer[0], 1u);
  EXPECT_EQ(buffer[2], FSO_END);
}

// A piece missing from its alphabet is "not accepted" in both branches.
TEST_F(PieceMembership, AMissingPieceIsNotAccepted) {
  EXPECT_EQ(isin_fso("cow|N", f_, '|', ' ', nullptr), FSO_ABSENT);
  f_->props(f_)->det = PROP_FALSE;
  EXPECT_EQ(isin_fso("cow|N", f_, '|', ' ', nullptr), FSO_ABSENT);
  EXPECT_EQ(isin_undet_fso("cat|X", f_, '|', ' ', nullptr, nullptr), FSO_ABSENT);
}

TEST_F(PieceMembership, MultiBandLabelWalk) {
  const uint32_t cat_n[] = {1, 1, FSO_END};
  EXPECT_EQ(isin_num_fso(f_, cat_n), 7u);
  const uint32_t cat_v[] = {1, 2, FSO_END};
  EXPECT_EQ(isin_num_fso(f_, cat_v), FSO_ABSENT);
  set_trace_isin_num_fso(1);
  testing::internal::CaptureStderr();
  isin_num_fso(f_, cat_n);
  std::string text = testing::internal::GetCapturedStderr();
  set_trace_isin_num_fso(0);
  EXPECT_EQ(text, "*** FUNCTION isin_num_fso ***\n[state,letterpos]:\n[0,0]\n*** END OF FUNCTION ***\n");
}

}  // namespace
