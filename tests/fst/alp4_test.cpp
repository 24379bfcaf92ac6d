// The four-byte alphabet: labels made of words, numbered through a word
// dictionary and a tree over word numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/alp4.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/labels.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

std::string text_of(alp4 *a, uint32_t n) {
  d_string *s = init_d_string(10);
  uint32_t answer = get_dstr_alp4(s, nullptr, n, a);
  std::string t = answer == FSO_ABSENT ? "<none>" : s->buffer;
  free_d_string(s);
  return t;
}

std::vector<int32_t> sequence_of(alp4 *a, uint32_t n) {
  dl_tab *t = init_dl_tab(4);
  std::vector<int32_t> out;
  if (get_dl_num_alp4(t, nullptr, n, a) != FSO_ABSENT)
    for (uint32_t k = 0; k < t->size; ++k) {
      out.push_back(t->cells[k]);
      if (t->cells[k] == 100000001) break;
    }
  free_dl_tab(t);
  return out;
}

}  // namespace

TEST(Alp4, LabelsAreWordSequences) {
  alp4 *a = init_alp4(10, nullptr, 0);
  uint32_t ab = in_add_alp4(nullptr, "a/b", a);
  EXPECT_EQ(ab, 0u);
  EXPECT_EQ(in_add_alp4(nullptr, "a/b/", a), ab);  // a separator at the end adds no word
  uint32_t gap = in_add_alp4(nullptr, "a//b", a);
  EXPECT_NE(gap, ab);
  uint32_t wa = in_alp_dic_d143(nullptr, "a", a->words, nullptr);
  uint32_t wb = in_alp_dic_d143(nullptr, "b", a->words, nullptr);
  EXPECT_EQ(sequence_of(a, gap), (std::vector<int32_t>{int32_t(wa), 0, int32_t(wb), 100000001}));
  uint32_t lead = in_add_alp4(nullptr, "/a", a);
  EXPECT_EQ(sequence_of(a, lead), (std::vector<int32_t>{0, int32_t(wa), 100000001}));
  EXPECT_EQ(text_of(a, ab), "a/b");
  EXPECT_EQ(text_of(a, gap), "a//b");
  EXPECT_EQ(text_of(a, lead), "/a");
  EXPECT_EQ(text_of(a, a->next), "<none>");
  uint32_t empty = in_add_alp4(nullptr, "", a);  // the label at state 0
  EXPECT_EQ(sequence_of(a, empty), (std::vector<int32_t>{100000001}));
  EXPECT_EQ(in_alp4(nullptr, "", a), empty);
  set_word_sep_alp4(a, 124);
  uint32_t one = in_add_alp4(nullptr, "a/b", a);
  EXPECT_EQ(sequence_of(a, one).size(), 2u);  // one word
  rm_alp4(a, 0);
}

TEST(Alp4, LookUpNeverAddsWordsToTheSharedDictionary) {
  RecordingHooks hooks;
  alp_dic_d143 *words = init_alp_dic_d143(10);
  words->ref_count = 1;  // the test's own reference; the alphabet takes another
  alp4 *a = init_alp4(10, words, 1);
  in_add_alp4(nullptr, "x/z", a);
  lock_alp_dic_d143(words);
  uint32_t before = words->next;
  EXPECT_EQ(in_alp4(nullptr, "x/y", a), 100000000u);
  EXPECT_EQ(words->next, before);
  EXPECT_EQ(hooks.count(), 0u);  // no locked-dictionary message either
  EXPECT_EQ(in_add_alp4(nullptr, "x/y", a), 100000000u);  // y cannot be added
  EXPECT_TRUE(hooks.saw("Alphabet is locked, modification not authorized\n"));
  rm_alp4(a, 0);
  rm_alp_dic_d143(words, 0);
}

TEST(Alp4, ValuesAreKeptWhenTheTableExists) {
  alp4 *a = init_alp4(10, nullptr, 1);
  int32_t v = 9;
  uint32_t n = in_add_alp4(&v, "p/q", a);
  int32_t got = 0;
  EXPECT_EQ(in_alp4(&got, "p/q", a), n);
  EXPECT_EQ(got, 9);
  uint32_t m = in_add_alp4(nullptr, "r", a);
  EXPECT_EQ(in_alp4(&got, "r", a), m);
  EXPECT_EQ(got, 5);
  rm_alp4(a, 0);
}

TEST(Alp4, NonZeroBaseIsReportedNotFatal) {
  RecordingHooks hooks;
  alp4 *a = init_alp4(10, nullptr, 0);
  in_add_alp4(nullptr, "a", a);
  a->base = 1;
  d_string *s = init_d_string(10);
  EXPECT_EQ(get_dstr_alp4(s, nullptr, 0, a), 100000000u);
  EXPECT_GT(hooks.count(), 0u);
  free_d_string(s);
  a->base = 0;
  rm_alp4(a, 0);
}

TEST(Alp4, WrittenAndReadThroughTheGenericBlock) {
  for (int32_t values : {0, 1}) {
    alp4 *inner = init_alp4(10, nullptr, values);
    ALPH_O *alph = alp4_to_alph_o(inner);
    std::vector<uint32_t> numbers;
    for (const char *t : {"NOUN/sg", "VERB/pres/3", "NOUN/pl", "ADJ", "NOUN"})
      numbers.push_back(alph->inAddString(alph, t));
    FILE *f = tmpfile();
    ASSERT_EQ(write_alph_o(f, alph), 1);
    rewind(f);
    ALPH_O *back = read_alph_o(f);
    p_fclose(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, ALPH_KIND_ALP4);
    EXPECT_EQ(back->nbStrings(back), 5u);
    EXPECT_EQ(static_cast<alp4 *>(back->inner)->values != nullptr, values != 0);
    EXPECT_EQ(back->inString(back, "VERB/pres/3", nullptr), numbers[1]);
    EXPECT_EQ(back->inString(back, "NOUN", nullptr), numbers[4]);
    d_string *s = init_d_string(10);
    back->getDString(back, s, numbers[2]);
    EXPECT_STREQ(s->buffer, "NOUN/pl");
    free_d_string(s);
    ALPH_O *words = back->getSubAlph(back);
    EXPECT_EQ(words->kind, ALPH_KIND_STRING);
    EXPECT_NE(words->inString(words, "pres", nullptr), 100000000u);
    rm_alph_o(words, 0);
    rm_alph_o(back, 0);
    rm_alph_o(alph, 0);
  }
}

TEST(Alp4, DamagedBlocksStopWithTheirMessage) {
  alp4 *a = init_alp4(10, nullptr, 0);
  in_add_alp4(nullptr, "a/b", a);
  in_add_alp4(nullptr, "c", a);
  std::vector<unsigned char> good = fst_test::bytes_of([&](FILE *f) {
    write_alp4(f, a);
    release_file_file_cookies(f);
  });
  rm_alp4(a, 0);
  {
    RecordingHooks hooks;
    alp4 *back = fst_test::read_from(good, read_alp4);
    ASSERT_NE(back, nullptr);
    rm_alp4(back, 0);
    EXPECT_EQ(hooks.count(), 0u);
  }
  std::vector<unsigned char> wrong = good;
  wrong[4] = 0x69;
  // Every truncation, and the header, stop the reading with a message.
  std::vector<std::vector<unsigned char>> damaged = {wrong};
  for (size_t cut = 8; cut < good.size(); cut += 7)
    damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  for (const auto &bytes : damaged) {
    RecordingHooks hooks;
    EXPECT_EQ(fst_test::read_from(bytes, read_alp4), nullptr) << bytes.size();
    EXPECT_GT(hooks.count(), 0u) << bytes.size();
  }
  RecordingHooks hooks;
  fst_test::read_from(wrong, read_alp4);
  EXPECT_EQ(hooks.reports().front().text.find("The file is of incorrect type."),
            hooks.reports().front().text.size() - 30);
}

TEST(Alp4, KindRowCreatesAnEmptyAlphabet) {
  ALPH_O *alph = init_alph_o_from_type(ALPH_KIND_ALP4);
  ASSERT_NE(alph, nullptr);
  EXPECT_EQ(alph->nbStrings(alph), 0u);
  EXPECT_EQ(alph->inAddString(alph, "x/y"), 0u);
  rm_alph_o(alph, 0);
}
