// Results of the language taggers: the text forms, the noun phrases sharing
// the start and end tables with the entries, and the dispatching getters on
// kinds and indexes they do not serve.
#include <gtest/gtest.h>

#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "morphology/tagger_results.h"

namespace {

std::string text_of(const tagger_result_o *r) {
  d_string *out = init_d_string(8);
  strcpy_d_string(out, "stale");
  to_string_tagger_result_o(out, r);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

struct ResultPtr {
  tagger_result_o *r;
  explicit ResultPtr(int32_t kind) : r(init_tagger_result_o(kind)) {}
  ~ResultPtr() { free_tagger_result_o(r); }
};

void set_source(tagger_result_o *r, const char *text) {
  if (r->kind == TAGGER_RESULT_ARABIC)
    set_original_string_arabic_tagger_result(reinterpret_cast<arabic_tagger_result *>(r), text);
  else if (r->kind == TAGGER_RESULT_KOREAN)
    set_original_string_korean_tagger_result(reinterpret_cast<korean_tagger_result *>(r), text);
  else
    set_original_string_kr_tagger_result(reinterpret_cast<kr_tagger_result *>(r), text);
}

class EveryKind : public ::testing::TestWithParam<int32_t> {};

TEST_P(EveryKind, EntryLinesShowTheSourceBytesSpanRootAndTag) {
  ResultPtr p(GetParam());
  ASSERT_NE(p.r, nullptr);
  set_source(p.r, "big dogs");
  add_tagger_result_o(p.r, 0, 2, "A", "big", "big");
  add_tagger_result_o(p.r, 4, 7, "N", "dog", "dogs");
  EXPECT_EQ(get_nb_results_tagger_result_o(p.r), 2);
  EXPECT_EQ(text_of(p.r), "big [0-2]:big/A\ndogs [4-7]:dog/N\n");
}

TEST_P(EveryKind, GettersCheckTheIndex) {
  ResultPtr p(GetParam());
  set_source(p.r, "ab");
  add_tagger_result_o(p.r, 0, 1, "N", "ab", "ab");
  EXPECT_EQ(get_char_start_pos_tagger_result_o(p.r, 0), 0);
  EXPECT_EQ(get_char_end_pos_tagger_result_o(p.r, 0), 1);
  EXPECT_STREQ(get_tag_name_tagger_result_o(p.r, 0), "N");
  for (int32_t i : {-1, 1, 1000}) {
    EXPECT_EQ(get_char_start_pos_tagger_result_o(p.r, i), 100000000) << i;
    EXPECT_EQ(get_char_end_pos_tagger_result_o(p.r, i), 100000000) << i;
    EXPECT_EQ(get_tag_name_tagger_result_o(p.r, i), nullptr) << i;
    EXPECT_EQ(get_root_tagger_result_o(p.r, i), nullptr) << i;
    EXPECT_EQ(get_word_tagger_result_o(p.r, i), nullptr) << i;
    EXPECT_EQ(get_word_pos_start_tagger_result_o(p.r, i), 0) << i;
    EXPECT_EQ(get_np_tagger_result_o(p.r, i), nullptr) << i;
  }
}

TEST_P(EveryKind, ClearingEmptiesTheEntries) {
  ResultPtr p(GetParam());
  set_source(p.r, "ab");
  add_tagger_result_o(p.r, 0, 1, "N", "ab", "ab");
  clear_tagger_result_o(p.r);
  EXPECT_EQ(get_nb_results_tagger_result_o(p.r), 0);
  EXPECT_EQ(get_tag_name_tagger_result_o(p.r, 0), nullptr);
  add_tagger_result_o(p.r, 0, 0, "V", "a", "a");
  EXPECT_STREQ(get_word_tagger_result_o(p.r, 0), "a");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         ::testing::Values(TAGGER_RESULT_ARABIC, TAGGER_RESULT_KOREAN,
                                           TAGGER_RESULT_KR),
                         [](const auto &info) {
                           return std::string(info.param == 1   ? "Arabic"
                                              : info.param == 2 ? "Korean"
                                                                : "Kr");
                         });

TEST(TaggerResults, OnlyTheThreeKindsExist) {
  for (int32_t kind : {0, 3, 5, -1}) EXPECT_EQ(init_tagger_result_o(kind), nullptr) << kind;
}

TEST(TaggerResults, ArabicClearKeepsTheSourceTheKoreanFamiliesEmptyIt) {
  for (int32_t kind : {TAGGER_RESULT_ARABIC, TAGGER_RESULT_KOREAN, TAGGER_RESULT_KR}) {
    ResultPtr p(kind);
    set_source(p.r, "xyz");
    clear_tagger_result_o(p.r);
    add_tagger_result_o(p.r, 0, 2, "N", "xyz", "xyz");
    EXPECT_EQ(text_of(p.r), kind == TAGGER_RESULT_ARABIC ? "xyz [0-2]:xyz/N\n" : " [0-2]:xyz/N\n")
        << kind;
  }
}

TEST(TaggerResults, KoreanNounPhrasesReplaceTheEntryLines) {
  auto *r = init_korean_tagger_result();
  set_original_string_korean_tagger_result(r, "a b c");
  add_korean_tagger_result(r, 0, 0, "N", "a", "a");
  add_korean_tagger_result(r, 2, 2, "N", "b", "b");
  add_korean_tagger_result(r, 4, 4, "N", "c", "c");
  add_np_korean_tagger_result(r, "a b", "a#b", 0, 2, 0, 1);
  add_np_korean_tagger_result(r, "b c", "b#c", 2, 4, 1, 2);
  d_string *out = init_d_string(8);
  to_string_korean_tagger_result(out, r);
  EXPECT_STREQ(out->buffer, "0-2: a b\n2-4: b c\n");
  free_d_string(out);
  // The noun phrases took the first starts and ends.
  EXPECT_EQ(get_char_end_pos_korean_tagger_result(r, 0), 2);
  EXPECT_EQ(get_char_start_pos_korean_tagger_result(r, 1), 2);
  EXPECT_EQ(get_char_start_pos_korean_tagger_result(r, 2), 4);
  EXPECT_EQ(get_word_pos_start_korean_tagger_result(r, 1), 1);
  EXPECT_EQ(get_word_pos_end_korean_tagger_result(r, 1), 2);
  EXPECT_STREQ(get_at_d_strings(nullptr, get_np_roots_korean_tagger_result(r), 1), "b#c");
  // The Korean kind hands out no noun phrase through the object's getter.
  EXPECT_EQ(get_np_tagger_result_o(reinterpret_cast<tagger_result_o *>(r), 0), nullptr);
  EXPECT_EQ(get_part_of_speech_tagger_result_o(reinterpret_cast<tagger_result_o *>(r), 0),
            nullptr);
  free_korean_tagger_result(r);
}

TEST(TaggerResults, KrKeepsTheTagUpToItsFirstDot) {
  auto *r = init_kr_tagger_result();
  add_kr_tagger_result(r, 0, 1, "NNG.sub.x", "ab", "ab");
  add_kr_tagger_result(r, 2, 3, "V", "cd", "cd");
  auto *o = reinterpret_cast<tagger_result_o *>(r);
  EXPECT_STREQ(get_tag_name_tagger_result_o(o, 0), "NNG");
  EXPECT_STREQ(get_part_of_speech_tagger_result_o(o, 1), "V");
  add_np_kr_tagger_result(r, "abcd", "ab#cd", 0, 3, 0, 1);
  EXPECT_STREQ(get_np_tagger_result_o(o, 0), "abcd");
  EXPECT_STREQ(get_root_np_tagger_result_o(o, 0), "ab#cd");
  EXPECT_EQ(get_np_tagger_result_o(o, 1), nullptr);
  EXPECT_EQ(get_word_pos_end_tagger_result_o(o, 0), 1);
  free_kr_tagger_result(r);
}

TEST(TaggerResults, ArabicHasNoNounPhrasePart) {
  ResultPtr p(TAGGER_RESULT_ARABIC);
  add_tagger_result_o(p.r, 0, 1, "N", "ab", "ab");
  EXPECT_EQ(get_word_pos_start_tagger_result_o(p.r, 0), 0);
  EXPECT_EQ(get_word_pos_end_tagger_result_o(p.r, 0), 0);
  EXPECT_EQ(get_root_np_tagger_result_o(p.r, 0), nullptr);
}

TEST(TaggerResults, AnotherKindAnswersTheNeutralValues) {
  tagger_result_o other{7};
  add_tagger_result_o(&other, 0, 1, "N", "a", "a");  // nothing happens
  clear_tagger_result_o(&other);
  EXPECT_EQ(get_nb_results_tagger_result_o(&other), 0);
  EXPECT_EQ(get_char_start_pos_tagger_result_o(&other, 0), 100000000);
  EXPECT_EQ(get_char_end_pos_tagger_result_o(&other, 0), 100000000);
  EXPECT_EQ(get_tag_name_tagger_result_o(&other, 0), nullptr);
  EXPECT_EQ(get_root_tagger_result_o(&other, 0), nullptr);
  EXPECT_EQ(get_word_tagger_result_o(&other, 0), nullptr);
  EXPECT_EQ(get_word_pos_start_tagger_result_o(&other, 0), 0);
  EXPECT_EQ(get_np_tagger_result_o(&other, 0), nullptr);
  EXPECT_EQ(get_part_of_speech_tagger_result_o(&other, 0), nullptr);
  EXPECT_EQ(get_nb_results_tagger_result_o(nullptr), 0);
  EXPECT_EQ(text_of(&other), "stale");
  free_tagger_result_o(&other);  // not ours to free: nothing happens
}

}  // namespace
