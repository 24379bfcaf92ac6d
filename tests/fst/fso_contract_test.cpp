// The contract every layout keeps behind FSOBJECT, run against each kind:
// release by owner tag, the cursor's end, state numbering after clear, the
// record's counts, alphabets held and given back, new objects of the same
// layout, and the round trip through the generic reader.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/test_util.h"

using fst_test::layout_kind;

namespace {

class FsoContract : public ::testing::TestWithParam<layout_kind> {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
  FSOBJECT *make(const std::string &triples, std::initializer_list<uint32_t> finals = {}) {
    return fst_test::char_fso(GetParam(), triples, finals);
  }
};

}  // namespace

TEST_P(FsoContract, ReleaseFollowsTheOwnerTag) {
  FSOBJECT *fso = make("0a1", {1});
  fso->owner_tag = 6;
  fso->ref_count = 2;
  EXPECT_EQ(rm_fsobject(fso), 0);  // tag 0 is not the owner's: nothing
  EXPECT_EQ(fso->ref_count, 2);
  fso->rmO(fso, 6);
  EXPECT_EQ(fso->ref_count, 1);
  fso->rmO(fso, 1);  // below two holdings: freed whatever the tag (the leak checker watches)
}

TEST_P(FsoContract, CursorHoldsZeroBytesOnceAWalkEnds) {
  FSOBJECT *fso = make("0a1 0b2", {1, 2});
  uint32_t size = fso->sizeTransX(fso);
  void *c = fso->getTransX(fso);
  void *p = fso->firstTransX(fso, c, 0);
  ASSERT_EQ(p, c);
  EXPECT_EQ(fso->nextTransX(fso, c), c);
  EXPECT_EQ(fso->nextTransX(fso, c), nullptr);
  EXPECT_TRUE(fst_test::all_zero(c, size));
  EXPECT_EQ(fso->firstTransX(fso, c, 1), nullptr);
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST_P(FsoContract, ClearKeepsAlphabetsAndNumbersStatesAfreshFromZero) {
  SKIP_IF_READ_ONLY(GetParam());
  FSOBJECT *fso = make("0a1 1b2", {2});
  ALPH_O *alph = fso->getAlph(fso, 0);
  fso->clear(fso);
  EXPECT_EQ(fso->nb_states, 0u);
  EXPECT_EQ(fso->nb_transitions, 0u);
  EXPECT_EQ(fso->getAlph(fso, 0), alph);
  for (uint32_t s = 0; s < 3; ++s) {
    uint32_t before = fso->nb_states;
    fso->addState(fso);
    EXPECT_EQ(fso->nb_states, before + 1);
    EXPECT_EQ(fso->stateType(fso, s), 0);
  }
  uint32_t letter = 'q';
  fso->addTrans(fso, 2, &letter, 4);  // an arrival not added yet
  fso->addState(fso);
  fso->addState(fso);
  EXPECT_EQ(fst_test::triples_of(fso), "2q4");
  EXPECT_EQ(fso->nb_transitions, 1u);
  rm_fsobject(fso);
}

TEST_P(FsoContract, AlphabetsAreHeldAndGivenBack) {
  SKIP_IF_READ_ONLY(GetParam());
  FSOBJECT *fso = make("0a1", {1});
  ALPH_O *mine = get_alp_ascii_alph_o('#');
  add_count_alph_o(mine);  // the test's own holding
  fso->setAlph(fso, 0, mine);
  EXPECT_EQ(mine->ref_count, 2);
  EXPECT_EQ(fso->getAlph(fso, 0), mine);
  rm_fsobject(fso);
  EXPECT_EQ(mine->ref_count, 1);
  rm_alph_o(mine, 0);
}

TEST_P(FsoContract, NewObjectsAreEmptyAndOfTheSameLayout) {
  FSOBJECT *fso = make("0a1", {1});
  FSOBJECT *fresh = fso->init_new_fso(fso);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->type, fso->type);
  EXPECT_EQ(fresh->nb_states, 0u);
  EXPECT_EQ(fresh->spaceDim(fresh), 1u);
  rm_fsobject(fresh);
  rm_fsobject(fso);
}

TEST_P(FsoContract, RoundTripThroughTheGenericReader) {
  FSOBJECT *fso = fst_test::typed_fso(GetParam(), "0a1 0b2 1c2", {{1, 9}, {2, 5}});
  FILE *f = tmpfile();
  ASSERT_EQ(save_fso_std(f, fso), 1);
  rewind(f);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 543);
  FSOBJECT *back = read_fsobject(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, fso->type);
  EXPECT_EQ(back->nb_states, 3u);
  EXPECT_EQ(back->nb_transitions, 3u);
  EXPECT_EQ(fst_test::triples_of(back), fst_test::triples_of(fso));
  EXPECT_EQ(back->stateType(back, 1), 9);
  EXPECT_EQ(back->stateType(back, 2), 5);
  rm_fsobject(back);
  rm_fsobject(fso);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FsoContract, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, FsoContract, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);

TEST(ReferenceLayout, FinalOutputListsPerStateAndBandWithoutRepeats) {
  FSOBJECT *fso = fst_test::new_ref_fso(2);
  fso->addState(fso);
  for (uint32_t label : {7u, 3u, 7u}) fso->addRho(fso, 0, 1, label);
  uint32_t out = 0;
  EXPECT_EQ(fso->firstRho(fso, &out, 0, 0), 0u);
  uint32_t position = fso->firstRho(fso, &out, 0, 1);
  ASSERT_NE(position, 0u);
  EXPECT_EQ(out, 7u);
  position = fso->nextRho(fso, &out, position);
  ASSERT_NE(position, 0u);
  EXPECT_EQ(out, 3u);
  EXPECT_EQ(fso->nextRho(fso, &out, position), 0u);
  rm_fsobject(fso);
}
