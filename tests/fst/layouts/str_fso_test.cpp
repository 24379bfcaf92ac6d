// STR_FSO: strings cut into positions and bands, the linear object's
// states and transitions through both interfaces, reuse of one object,
// long strings, alphabet references, the file form, and membership of
// strings in non-deterministic objects through it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_cookies.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/mul_l4.h"
#include "fst/layouts/str_fso.h"
#include "fst/props.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// The labels of every transition, position after position.
std::vector<uint32_t> labels_of(FSOBJECT *fso) {
  std::vector<uint32_t> out, v(fso->spaceDim(fso));
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      EXPECT_EQ(fso->arrStateX(fso, p), s + 1);
      fso->labelsX(fso, v.data(), p);
      out.insert(out.end(), v.begin(), v.end());
    }
  fso->freeTransX(fso, c);
  return out;
}

class StrFso : public ::testing::Test {
 protected:
  void SetUp() override {
    words_ = test_string_alph_of({"ab", "cd", "x"});  // "" is 0, then 1, 2, 3
    tags_ = test_string_alph_of({"N", "V"});
    add_count_alph_o(words_);
    add_count_alph_o(tags_);
  }
  void TearDown() override {
    EXPECT_EQ(words_->ref_count, 1);  // every object gave its reference back
    EXPECT_EQ(tags_->ref_count, 1);
    rm_alph_o(words_, 0);
    rm_alph_o(tags_, 0);
  }
  ALPH_O *words_ = nullptr;
  ALPH_O *tags_ = nullptr;
};

}  // namespace

TEST_F(StrFso, PositionsAndBandsAreCutAtEitherSeparator) {
  ALPH_O *one[1] = {words_};
  FSOBJECT *fso = string_to_fso(nullptr, "ab cd", ':', ' ', 1, one);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->type, FSO_TYPE_STR_FSO);
  EXPECT_EQ(fso->nb_states, 3u);
  EXPECT_EQ(fso->nb_transitions, 2u);
  EXPECT_EQ(fso->stateType(fso, 2), 1);
  EXPECT_EQ(fso->stateType(fso, 1), 0);
  EXPECT_EQ(labels_of(fso), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(words_->ref_count, 2);  // held by the object
  rm_fsobject(fso);

  ALPH_O *two[2] = {words_, tags_};
  fso = string_to_fso(nullptr, "ab:N cd:V", ':', ' ', 2, two);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->nb_transitions, 2u);
  EXPECT_EQ(labels_of(fso), (std::vector<uint32_t>{1, 1, 2, 2}));
  rm_fsobject(fso);
}

TEST_F(StrFso, AStringEndingInsideAPositionFillsItWithEmptyFields) {
  ALPH_O *two[2] = {words_, tags_};
  FSOBJECT *fso = string_to_fso(nullptr, "x", ':', ' ', 2, two);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(labels_of(fso), (std::vector<uint32_t>{3, 0}));  // "" is label 0
  rm_fsobject(fso);
  // A field no alphabet knows: no object.
  EXPECT_EQ(string_to_fso(nullptr, "ab:Q", ':', ' ', 2, two), nullptr);
  EXPECT_EQ(string_to_fso(nullptr, "zz", ':', ' ', 2, two), nullptr);
  // The empty string: state 0 alone, final.
  fso = string_to_fso(nullptr, "", ':', ' ', 2, two);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->nb_states, 1u);
  EXPECT_EQ(fso->nb_transitions, 0u);
  EXPECT_EQ(fso->stateType(fso, 0), 1);
  rm_fsobject(fso);
  // No band to carry a non-empty string.
  EXPECT_EQ(string_to_fso(nullptr, "ab", ':', ' ', 0, nullptr), nullptr);
}

TEST_F(StrFso, BothInterfacesWalkTheOnePath) {
  ALPH_O *two[2] = {words_, tags_};
  FSOBJECT *fso = string_to_fso(nullptr, "ab:N cd:V", ':', ' ', 2, two);
  ASSERT_NE(fso, nullptr);
  void *c = fso->getTransX(fso);
  EXPECT_EQ(fso->sizeTransX(fso), 4u);
  EXPECT_EQ(fso->firstTransX(fso, c, 2), nullptr);
  ASSERT_NE(fso->firstTransX(fso, c, 1), nullptr);
  EXPECT_EQ(fso->labelX(fso, c, 0), 2u);
  EXPECT_EQ(fso->labelX(fso, c, 1), 2u);
  EXPECT_EQ(fso->nextTransX(fso, c), nullptr);
  EXPECT_TRUE(fst_test::all_zero(c, 4));
  EXPECT_NE(fso->firstTransLetX(fso, c, 0, 1, 1), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 2, 1), nullptr);
  fso->freeTransX(fso, c);
  EXPECT_EQ(fso->firstTrans(fso, 0), 1u);
  EXPECT_EQ(fso->firstTrans(fso, 2), 0u);
  EXPECT_EQ(fso->label(fso, 2, 0), 2u);
  EXPECT_EQ(fso->arrState(fso, 2), 2u);
  EXPECT_EQ(fso->firstTransLet(fso, 1, 2, 0), 2u);
  EXPECT_EQ(fso->firstTransLet(fso, 1, 1, 0), 0u);
  char text[1001];
  fso->vlabel(fso, text, 2, 1);
  EXPECT_STREQ(text, "V");
  rm_fsobject(fso);
}

TEST_F(StrFso, ABufferIsReusedAndGrowsPastItsFirstRoom) {
  ALPH_O *one[1] = {words_};
  FSOBJECT *fso = string_to_fso_buff(nullptr, "ab cd ab", ':', ' ', 1, one);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->nb_transitions, 3u);
  ASSERT_EQ(string_to_fso_buff(fso, "cd", ':', ' ', 1, one), fso);
  EXPECT_EQ(fso->nb_states, 2u);
  EXPECT_EQ(fso->nb_transitions, 1u);
  auto *rec = static_cast<STR_FSO *>(fso->fso_object);
  EXPECT_EQ(rec->labels[1], FSO_END);
  // Far more than the first 999 labels.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += i % 2 ? "cd " : "ab ";
  ASSERT_EQ(string_to_fso_buff(fso, many.c_str(), ':', ' ', 1, one), fso);
  EXPECT_EQ(fso->nb_transitions, 3000u);
  EXPECT_EQ(rec->labels[2999], 2u);
  EXPECT_EQ(rec->labels[3000], FSO_END);
  // A field the alphabet lacks: no result, the object left empty.
  EXPECT_EQ(string_to_fso_buff(fso, "ab zz", ':', ' ', 1, one), nullptr);
  EXPECT_EQ(fso->nb_transitions, 0u);
  rm_fsobject(fso);
}

TEST_F(StrFso, OneCharBandIsTakenByteByByte) {
  ALPH_O *ascii[1] = {get_alp_ascii_alph_o('0')};
  FSOBJECT *fso = string_to_fso_buff(nullptr, "a b", ':', ' ', 1, ascii);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(labels_of(fso), (std::vector<uint32_t>{'a', ' ', 'b'}));
  rm_fsobject(fso);
}

TEST_F(StrFso, ABufferOfAnotherLayoutIsRefused) {
  RecordingHooks hooks;
  FSOBJECT *other = init_shape_mul_l4(2, 1, nullptr);
  ALPH_O *one[1] = {words_};
  EXPECT_EQ(string_to_fso_buff(other, "ab", ':', ' ', 1, one), nullptr);
  EXPECT_TRUE(hooks.saw("The fso in string_to_fso_buff has to be of type STR_FSO"));
  rm_fsobject(other);
}

TEST_F(StrFso, SetAlphReleasesOnlyTheReferenceItHolds) {
  ALPH_O *one[1] = {words_};
  FSOBJECT *fso = string_to_fso(nullptr, "ab", ':', ' ', 1, one);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(words_->ref_count, 2);
  fso->setAlph(fso, 0, tags_);
  EXPECT_EQ(words_->ref_count, 1);  // given back, not freed
  EXPECT_EQ(tags_->ref_count, 2);
  EXPECT_EQ(fso->getAlph(fso, 0), tags_);
  fso->destroy(fso);
}

TEST_F(StrFso, FileFormRoundTripsAndRefusesATruncatedBody) {
  ALPH_O *two[2] = {words_, tags_};
  FSOBJECT *fso = string_to_fso(nullptr, "ab:N cd:V", ':', ' ', 2, two);
  FILE *f = tmpfile();
  fso->write(fso, f);
  std::vector<unsigned char> bytes = fst_test::stream_bytes(f);
  rewind(f);
  FSOBJECT *back = read_fsobject(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, FSO_TYPE_STR_FSO);
  EXPECT_EQ(labels_of(back), labels_of(fso));
  EXPECT_EQ(back->getAlph(back, 0), nullptr);
  rm_fsobject(back);
  rm_fsobject(fso);

  RecordingHooks hooks;
  bytes.resize(bytes.size() - 2);
  FILE *cut = fst_test::stream_of(std::vector<unsigned char>(bytes.begin() + 4, bytes.end()));
  EXPECT_EQ(read_str_fso(cut), nullptr);
  p_fclose(cut);
  EXPECT_TRUE(hooks.saw("Bad STR_FSO in file."));
  std::vector<unsigned char> huge;
  fst_test::put_words(huge, {0x40000000u, 2});
  cut = fst_test::stream_of(huge);
  EXPECT_EQ(read_str_fso(cut), nullptr);
  p_fclose(cut);
}

TEST_F(StrFso, MembershipInANonDeterministicObjectGoesThroughTheString) {
  // Two readings of "ab": N into state 1 (type 7) and N into state 2 (type 8).
  MUL_L4 *mul = init_mul_l4(4, 2);
  set_alph_mul_l4(mul, 0, words_);
  set_alph_mul_l4(mul, 1, tags_);
  for (int k = 0; k < 3; ++k) add_state_mul_l4(mul);
  const uint32_t ab_n[2] = {1, 1}, cd_v[2] = {2, 2};
  add_tr_mul_l4_ordered(mul, 0, ab_n, 1);
  add_tr_mul_l4_ordered(mul, 0, ab_n, 2);
  add_tr_mul_l4_ordered(mul, 1, cd_v, 3);
  mul->state[1].type = 7;
  mul->state[3].type = 9;
  mul->prop->det = PROP_FALSE;
  EXPECT_EQ(isin_mul_l4("ab:N", mul, ':', ' ', nullptr), 7u);
  EXPECT_EQ(isin_mul_l4("ab:N cd:V", mul, ':', ' ', nullptr), 9u);
  EXPECT_EQ(isin_mul_l4("ab:V", mul, ':', ' ', nullptr), FSO_ABSENT);
  EXPECT_EQ(isin_mul_l4("zz:N", mul, ':', ' ', nullptr), FSO_ABSENT);
  rm_mul_l4(mul, 0);
}
