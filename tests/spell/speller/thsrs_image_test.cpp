// The misuse speller inside speller images: a thesaurus of user lines
// travels in the image and answers as before; one over an indexed store
// has no image and refuses the thread speller that holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/images.h"
#include "spell/speller/image_fixtures.h"
#include "spell/speller/speller_image.h"
#include "spell/thsrs_speller/thsrs_fixture.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

TEST(ThsrsSpellerImage, UserThesaurusAndContextsAnswerAfterRelocation) {
  thsrs_test::Misuse m(quv_test::scratch_dir("thsrs_image_"), "x\ty\n", "piece/of/cake\n");
  ASSERT_NE(m.sp, nullptr);
  thesaurus *th = init_thesaurus();
  add_word_user_thesaurus(th, "peace,piece");
  thsrs_speller *sp = build_thsrs_speller(th, m.sp->contexts);
  rm_thesaurus(th);
  ASSERT_EQ(m.check_with(sp, "a peace of cake").phrase, "piece of cake");
  const uint64_t size = mem_thsrs_speller(sp);
  ASSERT_GT(size, 32u);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_thsrs_speller(b.data(), sp), size);
  std::vector<uint64_t> moved = b;
  uint64_t delta = 0;
  int sign = 0;
  am_delta_sign(moved.data(), am_bits(b.data()), &delta, &sign);
  thsrs_speller *back = image_test::kept([&] { return offset_pointers_thsrs_speller(moved.data(), delta, sign); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner_tag, -1);
  EXPECT_EQ(back->user_contexts, nullptr);
  const thsrs_test::Misuse::Answer a = m.check_with(back, "a peace of cake");
  EXPECT_EQ(a.found, 1);
  EXPECT_EQ(a.first, 1);
  EXPECT_EQ(a.last, 3);
  EXPECT_EQ(a.phrase, "piece of cake");
  EXPECT_EQ(m.check_with(back, "a slice of cake").found, 0);
  rm_thsrs_speller(sp, 0);
}

TEST(ThsrsSpellerImage, ThesaurusOverAStoreRefusesTheThreadSpeller) {
  thsrs_test::Misuse m(quv_test::scratch_dir("thsrs_image_"), "peace\tpiece\n", "piece/of/cake\n");
  ASSERT_NE(m.sp, nullptr);
  thread_speller *ts = init_thread_speller(image_test::image_speller(image_test::image_words()), nullptr);
  ts->thesaurus = m.sp;
  RecordingHooks hooks;
  EXPECT_EQ(mem_thread_speller(ts), 0u);
  std::vector<uint64_t> b(16, 0);
  EXPECT_EQ(serialize_thread_speller(b.data(), ts), 0u);
  EXPECT_TRUE(hooks.saw("thesaurus speller's thesaurus has no memory image: nothing written.\n"));
  ts->thesaurus = nullptr;
  rm_thread_speller(ts, 0);
}

}  // namespace
