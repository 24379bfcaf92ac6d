// The morphology scratch pool and the tag annotation of a sentence.
#include <gtest/gtest.h>

#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "morphology/mrph_engine.h"
#include "morphology/sent_info_tags.h"
#include "small_tagger.h"
#include "tokenize/sent_info.h"

namespace {

TEST(MorphologyPool, StringsAreDistinctUntilReleasedThenComeBackCleared) {
  mrph_engine *e = init_mrph_engine();
  d_string *a = get_ds_mrph_engine(e);
  d_string *b = get_ds_mrph_engine(e);
  EXPECT_NE(a, b);
  strcpy_d_string(a, "left over");
  release_ds_mrph_engine(e, a);
  d_string *c = get_ds_mrph_engine(e);
  EXPECT_EQ(c, a);
  EXPECT_EQ(c->length, 0u);
  release_ds_mrph_engine(e, b);
  release_ds_mrph_engine(e, c);
  rm_mrph_engine(e, 0);
}

TEST(MorphologyPool, AlphabetCopiesAreReusedWithTheirAdditionsEmptied) {
  mrph_engine *e = init_mrph_engine();
  ALPH_O *source = alp_dic_d143_to_alph_o(init_alp_dic_d143(10));
  add_count_alph_o(source);
  inAddString_alph_o(source, "base");
  ALPH_O *one = get_alph_cp_mrph_engine(e, source);
  ALPH_O *two = get_alph_cp_mrph_engine(e, source);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one, two);
  inAddString_alph_o(one, "added");
  EXPECT_NE(inString_alph_o(one, "added", nullptr), 100000000u);
  release_alph_cp_mrph_engine(e, one);
  ALPH_O *again = get_alph_cp_mrph_engine(e, source);
  EXPECT_EQ(again, one);
  EXPECT_EQ(inString_alph_o(again, "added", nullptr), 100000000u);
  EXPECT_NE(inString_alph_o(again, "base", nullptr), 100000000u);
  rm_mrph_engine(e, 0);
  rm_alph_o(source, 0);
}

class SentenceTags : public SmallTaggerTest {};

TEST_F(SentenceTags, ElementsPositionsAndDisplay) {
  start(SmallTaggerTexts{});
  ALPH_O *alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(10));
  const int32_t A = static_cast<int32_t>(inAddString_alph_o(alph, "A"));
  const int32_t B = static_cast<int32_t>(inAddString_alph_o(alph, "B"));
  const int32_t C = static_cast<int32_t>(inAddString_alph_o(alph, "C"));
  sent_info_tags *t = init_sent_info_tags();
  set_alph_sent_info_tags(t, alph);

  emit_word_sep_sent_info_tags(t, 5);
  EXPECT_EQ(t->nb_words, 6);
  EXPECT_EQ(word_first_pps_sent_info_tags(5, t), 100000000);
  EXPECT_EQ(word_first_pps_sent_info_tags(6, t), 100000000);
  clear_sent_info_tags(t);
  EXPECT_EQ(t->next_elt, 1);

  sent_info *s = init_sent_info();
  tokenize_to_sent_info(s, "ab cd", tagger->tokenizer);
  emit_word_sep_sent_info_tags(t, 0);
  emit_elt_sent_info_tags(t, 0, A);
  EXPECT_EQ(get_at_dl_tab(t->first_elt, 0), 1);  // the first element stored goes to position 1
  emit_elt_sent_info_tags(t, 0, B);
  emit_word_sep_sent_info_tags(t, 1);
  emit_elt_sent_info_tags(t, 1, C);
  EXPECT_EQ(word_first_pps_sent_info_tags(0, t), A);
  d_string *out = init_d_string(8);
  get_rootstrings_sent_info_tags(out, 0, nullptr, t);
  EXPECT_STREQ(get_buff_d_string(out), "A");

  testing::internal::CaptureStdout();
  display_sent_info_tags(stdout, s, t, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ab(A,B) cd(C) \n");

  update_string_tags_sent_info_tags(t, s);
  t->strings_ready = 1;
  mrph_engine *pool = init_mrph_engine();
  testing::internal::CaptureStdout();
  display_sent_info_tags(stdout, s, t, pool);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ab(A,B) cd(C,) \n");
  rm_mrph_engine(pool, 0);

  free_d_string(out);
  rm_sent_info(s, tagger->tokenizer, 0);
  rm_sent_info_tags(t, 0);
}

}  // namespace
