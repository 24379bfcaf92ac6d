// The behaviour every read-only layout keeps behind FSOBJECT, run against
// each compiled kind: the same words and final types as the acceptor it was
// made from, the cursor's end, the common structure check, membership, and
// the round trip through the generic writer and reader.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "fst/fso_checks.h"
#include "fst/fso_image.h"
#include "foundation/images.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::compiled_kind;

namespace {

// "word=type" of every path from state 0, labels taken as bytes, in the
// order the cursor gives.
void words_from(FSOBJECT *fso, uint32_t s, std::string &word, std::vector<std::string> &out,
                int depth) {
  int32_t t = fso->stateType(fso, s);
  if (t != 0) out.push_back(word + "=" + std::to_string(t));
  if (depth > 64) return;
  void *c = fso->getTransX(fso);
  for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
    word.push_back(static_cast<char>(fso->labelX(fso, p, 0)));
    words_from(fso, fso->arrStateX(fso, p), word, out, depth + 1);
    word.pop_back();
  }
  fso->freeTransX(fso, c);
}

std::vector<std::string> words_of(FSOBJECT *fso) {
  std::vector<std::string> out;
  std::string word;
  if (fso->nb_states > 0) words_from(fso, 0, word, out, 0);
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::pair<const char *, int32_t>> kWords = {
    {"a", 5}, {"ab", 7}, {"abc", 5}, {"b", 9}, {"bab", 5}, {"cab", 5}, {"zz", 300}};

class CompiledLayouts : public ::testing::TestWithParam<compiled_kind> {
 protected:
  void SetUp() override {
    aut_ = init_at_l13(20);
    add_state_atl13(aut_);
    for (auto [w, t] : kWords) add_path_tree_atl13(aut_, 0, w, t);
    gmnm_atl13(aut_, 1, nullptr, nullptr);
    source_ = at_l13_to_fsobject(aut_);
    fso_ = GetParam().compile(source_);
    ASSERT_NE(fso_, nullptr);
  }
  void TearDown() override {
    if (fso_ != nullptr) rm_fsobject(fso_);
    rm_fsobject(source_);
  }
  AT_L13 *aut_ = nullptr;
  FSOBJECT *source_ = nullptr;
  FSOBJECT *fso_ = nullptr;
};

}  // namespace

TEST_P(CompiledLayouts, AcceptTheSourcesWordsWithTheirTypes) {
  EXPECT_EQ(words_of(fso_), words_of(source_));
  EXPECT_EQ(words_of(fso_).size(), kWords.size());
  EXPECT_EQ(fso_->spaceDim(fso_), 1u);
}

TEST_P(CompiledLayouts, MembershipAnswersAsTheSource) {
  for (const char *w : {"a", "ab", "abc", "abcd", "b", "ba", "bab", "c", "cab", "zz", "z", ""})
    EXPECT_EQ(isin_asword_det_fso(fso_, w), isin_asword_det_fso(source_, w)) << w;
}

TEST_P(CompiledLayouts, CursorHoldsZeroBytesOnceAWalkEnds) {
  uint32_t size = fso_->sizeTransX(fso_);
  void *c = fso_->getTransX(fso_);
  uint32_t n = 0;
  for (void *p = fso_->firstTransX(fso_, c, 0); p != nullptr; p = fso_->nextTransX(fso_, p)) ++n;
  EXPECT_EQ(n, 4u);  // a, b, c, z
  EXPECT_TRUE(fst_test::all_zero(c, size));
  EXPECT_EQ(fso_->firstTransLetX(fso_, c, 0, 'q', 0), nullptr);
  ASSERT_NE(fso_->firstTransLetX(fso_, c, 0, 'z', 0), nullptr);
  EXPECT_EQ(fso_->labelX(fso_, c, 0), static_cast<uint32_t>('z'));
  fso_->freeTransX(fso_, c);
}

TEST_P(CompiledLayouts, CommonCheckCountsTheRecordsTransitions) {
  RecordingHooks hooks;
  EXPECT_EQ(assert_struct_fsobject(fso_), 1);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(nb_transitions_fsobject(fso_), source_->nb_transitions);
  EXPECT_EQ(fso_->nb_transitions, source_->nb_transitions);
}

TEST_P(CompiledLayouts, RoundTripThroughTheGenericReader) {
  FILE *f = tmpfile();
  ASSERT_EQ(save_fso_std(f, fso_), 1);
  rewind(f);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 543);
  FSOBJECT *back = read_fsobject(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, fso_->type);
  EXPECT_EQ(back->nb_states, fso_->nb_states);
  EXPECT_EQ(back->nb_transitions, fso_->nb_transitions);
  EXPECT_EQ(words_of(back), words_of(source_));
  rm_fsobject(back);
}

TEST_P(CompiledLayouts, MemoryImageRelocatesToAnotherPlace) {
  if (fso_->memFSO == nullptr || fso_->serializeFSO == nullptr) GTEST_SKIP() << "no memory image";
  uint64_t n = fso_->memFSO(fso_);
  std::vector<uint64_t> made(n / 8 + 1), moved(n / 8 + 1);
  ASSERT_EQ(fso_->serializeFSO(fso_, made.data()), n);
  memcpy(moved.data(), made.data(), n);
  made.assign(made.size(), 0);  // nothing may still point at the first copy
  uint64_t delta;
  int sign;
  am_delta_sign(moved.data(), fso_image_get64(reinterpret_cast<unsigned char *>(moved.data()) +
                                              FSO_IMAGE_ADDRESS_AT),
                &delta, &sign);
  FSOBJECT *back;
  {
    am_relocation_window window(moved.data(), n);
    back = offset_pointers_fsobject(moved.data(), delta, sign);
  }
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, fso_->type);
  EXPECT_EQ(words_of(back), words_of(source_));
  rm_fsobject(back);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompiledLayouts, ::testing::ValuesIn(fst_test::compiled_layout_kinds()),
                         fst_test::compiled_kind_name);
