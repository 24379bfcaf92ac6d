// Sets of alphabets and extendable alphabets: a read-only alphabet that
// grows for one task and gives the numbers back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/alph_set.h"
#include "fst/hash_string_alph_o.h"
#include "fst/labels.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// A STRING dictionary of n strings: the empty text and w1 .. w(n-1).
ALPH_O *primary_of(uint32_t n) {
  ALPH_O *alph = new_test_string_alph();
  for (uint32_t i = 1; i < n; ++i) alph->inAddString(alph, ("w" + std::to_string(i)).c_str());
  return alph;
}

ALPH_O *empty_hash_string() {
  hash_string *table = init_hash_string(100, 0);
  set_id_mapping_hash_string(table);
  return hash_string_to_alph_o(table);
}

std::string text_of(ALPH_O *alph, uint32_t n) {
  d_string *s = init_d_string(10);
  strcpy_d_string(s, "<nothing>");
  alph->getDString(alph, s, n);
  std::string t = s->buffer;
  free_d_string(s);
  return t;
}

struct SetFixture {
  alph_set *set = init_alph_set();
  ALPH_O *alph = alph_set_to_alph_o(set);
  SetFixture(uint32_t primary_size) {
    set_primary_alph_alph_set(set, primary_of(primary_size));
    add_secondary_alph_alph_set(set, empty_hash_string());
  }
  ~SetFixture() { rm_alph_o(alph, 0); }
};

}  // namespace

TEST(AlphSet, SecondaryNumbersFollowThePrimaryAndAreGivenBack) {
  SetFixture f(10);
  ALPH_O *a = f.alph;
  EXPECT_EQ(a->kind, ALPH_KIND_ALPH_SET);
  EXPECT_EQ(a->nbStrings(a), 10u);
  EXPECT_EQ(a->inAddString(a, "document-word"), 10u);
  EXPECT_EQ(a->nbStrings(a), 11u);
  EXPECT_EQ(a->inAddString(a, "document-word"), 10u);
  EXPECT_EQ(a->inAddString(a, "w3"), 3u);  // known to the primary
  EXPECT_EQ(a->inString(a, "unknown", nullptr), 100000000u);
  EXPECT_EQ(text_of(a, 10), "document-word");
  EXPECT_EQ(text_of(a, 3), "w3");
  EXPECT_EQ(text_of(a, 25), "<nothing>");  // beyond the last bound

  EXPECT_EQ(reset_last_alph_alph_set(f.set), 1);
  EXPECT_EQ(a->nbStrings(a), 10u);
  EXPECT_EQ(a->inString(a, "document-word", nullptr), 100000000u);
  EXPECT_EQ(a->inAddString(a, "another"), 10u);
}

TEST(AlphSet, ReplacingThePrimaryMovesTheSecondaries) {
  SetFixture f(10);
  f.alph->inAddString(f.alph, "x");
  set_primary_alph_alph_set(f.set, primary_of(12));
  EXPECT_EQ(f.alph->inString(f.alph, "x", nullptr), 12u);
  EXPECT_EQ(f.alph->nbStrings(f.alph), 13u);
}

TEST(AlphSet, SecondaryBeforePrimaryIsRefused) {
  alph_set *set = init_alph_set();
  ALPH_O *lone = empty_hash_string();
  EXPECT_EQ(add_secondary_alph_alph_set(set, lone), 0);
  EXPECT_EQ(reset_last_alph_alph_set(set), 0);
  ALPH_O *alph = alph_set_to_alph_o(set);
  EXPECT_EQ(alph->nbStrings(alph), 0u);
  EXPECT_EQ(alph->inAddString(alph, "a"), 100000000u);
  rm_alph_o(alph, 0);
  rm_alph_o(lone, 0);
}

TEST(AlphSet, WrittenWithoutItsPrimaryAndReadBackEmptyInSlotZero) {
  SetFixture f(10);
  f.alph->inAddString(f.alph, "only-here");
  FILE *s = tmpfile();
  ASSERT_EQ(write_alph_o(s, f.alph), 1);
  rewind(s);
  ALPH_O *back = read_alph_o(s);
  p_fclose(s);
  ASSERT_NE(back, nullptr);
  auto *set = static_cast<alph_set *>(back->inner);
  EXPECT_EQ(set->count, 2u);
  EXPECT_EQ(get_at_dp_tab(set->alphs, 0), nullptr);
  ALPH_O *primary = primary_of(10);
  set_primary_alph_alph_set(set, primary);
  EXPECT_EQ(back->inString(back, "only-here", nullptr), 10u);
  EXPECT_EQ(back->inString(back, "w9", nullptr), 9u);
  rm_alph_o(back, 0);
}

TEST(AlphSet, DamagedPartialBlocksAnswerNone) {
  struct damage {
    const char *name;
    std::vector<unsigned char> bytes;
    const char *message;
  };
  std::vector<unsigned char> wrong_type, wrong_version, truncated;
  fst_test::put_words(wrong_type, {2309484, 1, 1, 0, 1, 0});
  fst_test::put_words(wrong_version, {2309483, 2, 1, 0, 1, 0});
  fst_test::put_words(truncated, {2309483, 1, 1, 0, 1000000, 5});
  for (const damage &d : {damage{"type", wrong_type, "Incorrect file type"},
                          damage{"version", wrong_version, "Unknown version"},
                          damage{"truncated", truncated, "Bad ALPH_SET in file."}}) {
    RecordingHooks hooks;
    FILE *f = fst_test::stream_of(d.bytes);
    EXPECT_EQ(read_partial_alph_set(nullptr, f), nullptr) << d.name;
    EXPECT_TRUE(hooks.saw(d.message)) << d.name;
    p_fclose(f);
  }
}

// A reference names an object by its number on the stream; one that names
// an object of another type (here the set itself, in place of an alphabet)
// is refused rather than used as that type.
TEST(AlphSet, AReferenceToAnObjectOfAnotherTypeIsRefused) {
  std::vector<unsigned char> bytes;
  fst_test::put_words(bytes, {ALPH_O_FILE_TYPE, ALPH_O_FILE_VERSION, 1, 0,  // alphabet 0 follows
                              KX_FAMILY_ENGINE, ALPH_KIND_ALPH_SET,         // ... a set
                              ALPH_SET_BLOCK_TYPE, 1, 1, 1, 2, 0, 5,  // set 1: two, bounds 0 5
                              ALPH_O_FILE_TYPE, ALPH_O_FILE_VERSION, 0, 1});  // "alphabet" 1
  RecordingHooks hooks;
  FILE *f = fst_test::stream_of(bytes);
  ALPH_O *alph = read_alph_o(f);
  EXPECT_EQ(alph, nullptr);
  EXPECT_TRUE(hooks.saw("Object not recovered from cookie."));
  if (alph != nullptr) rm_alph_o(alph, alph->owner_tag);
  p_fclose(f);
}

TEST(HashAlph, ExtendableCopyOfTenGives10Then11And10AfterTheReset) {
  ALPH_O *source = primary_of(10);
  ALPH_O *ext = create_extandable_alph_o(source);
  EXPECT_EQ(ext->nbStrings(ext), 10u);
  EXPECT_EQ(ext->inAddString(ext, "fresh"), 10u);
  EXPECT_EQ(ext->nbStrings(ext), 11u);
  reset_alph_alph(static_cast<hash_alph *>(ext->inner));
  EXPECT_EQ(ext->nbStrings(ext), 10u);
  EXPECT_EQ(ext->inAddString(ext, "fresh"), 10u);
  rm_alph_o(ext, 0);
  rm_alph_o(source, 0);
}

TEST(HashAlph, ExtendableCopyGrowsAfterTheSourceAndEmptiesItsExtension) {
  ALPH_O *source = primary_of(5);
  ALPH_O *ext = create_extandable_alph_o(source);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->kind, ALPH_KIND_HASH_ALPH);
  EXPECT_EQ(ext->source_alph, source);
  EXPECT_EQ(ext->nbStrings(ext), 5u);
  for (const char *t : {"", "w1", "w4"})
    EXPECT_EQ(ext->inString(ext, t, nullptr), source->inString(source, t, nullptr)) << t;
  EXPECT_EQ(ext->inAddString(ext, "fresh"), 5u);
  EXPECT_EQ(ext->inAddString(ext, "fresh"), 5u);
  EXPECT_EQ(ext->nbStrings(ext), 6u);
  EXPECT_EQ(text_of(ext, 5), "fresh");
  EXPECT_EQ(text_of(ext, 2), "w2");
  EXPECT_EQ(source->inString(source, "fresh", nullptr), 100000000u);
  reset_alph_alph(static_cast<hash_alph *>(ext->inner));
  EXPECT_EQ(ext->nbStrings(ext), 5u);
  EXPECT_EQ(ext->inString(ext, "fresh", nullptr), 100000000u);
  EXPECT_EQ(ext->inAddString(ext, "other"), 5u);
  rm_alph_o(ext, 0);
  rm_alph_o(source, 0);
}

// A copy lives as long as its engine: a large base and an extension that
// has grown and been emptied many times must still number every text.
TEST(HashAlph, ManyTextsKeepTheirNumbersThroughGrowthAndResets) {
  constexpr uint32_t kBase = 3000, kAdded = 5000;
  ALPH_O *source = primary_of(kBase);
  ALPH_O *ext = create_extandable_alph_o(source);
  ASSERT_NE(ext, nullptr);
  for (uint32_t i = 1; i < kBase; ++i) ASSERT_EQ(ext->inString(ext, ("w" + std::to_string(i)).c_str(), nullptr), i);
  for (int round = 0; round < 3; ++round) {
    const std::string tag = "r" + std::to_string(round) + "-";
    for (uint32_t i = 0; i < kAdded; ++i) ASSERT_EQ(ext->inAddString(ext, (tag + std::to_string(i)).c_str()), kBase + i);
    for (uint32_t i = 0; i < kAdded; i += 7) {
      EXPECT_EQ(ext->inAddString(ext, (tag + std::to_string(i)).c_str()), kBase + i);
      EXPECT_EQ(text_of(ext, kBase + i), tag + std::to_string(i));
    }
    EXPECT_EQ(ext->nbStrings(ext), kBase + kAdded);
    reset_alph_alph(static_cast<hash_alph *>(ext->inner));
    for (uint32_t i = 0; i < kAdded; i += 13)
      EXPECT_EQ(ext->inString(ext, (tag + std::to_string(i)).c_str(), nullptr), 100000000u);
    EXPECT_EQ(ext->inString(ext, "w2999", nullptr), 2999u);
  }
  rm_alph_o(ext, 0);
  rm_alph_o(source, 0);
}

// The later of two numbers of one spelling answers; both numbers keep the
// text.
TEST(HashAlph, ATextAddedTwiceAnswersItsLaterNumber) {
  hash_alph *h = init_hash_alph();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(add_elt_hash_alph(h, "a", 0), 1);
  ASSERT_EQ(add_elt_hash_alph(h, "", 1), 1);
  ASSERT_EQ(add_elt_hash_alph(h, "a", 2), 1);
  EXPECT_EQ(get_info_hash_alph("a", h), 2u);
  EXPECT_EQ(get_info_hash_alph("", h), 1u);
  EXPECT_EQ(get_info_hash_alph("b", h), 100000000u);
  d_string *s = init_d_string(8);
  get_dstr_hash_alph(s, 0, h);
  EXPECT_STREQ(s->buffer, "a");
  get_dstr_hash_alph(s, 2, h);
  EXPECT_STREQ(s->buffer, "a");
  free_d_string(s);
  rm_hash_alph(h, 0);
}

TEST(HashAlph, LockedAlphabetAddsNothing) {
  RecordingHooks hooks;
  ALPH_O *source = primary_of(3);
  ALPH_O *ext = create_extandable_alph_o(source);
  static_cast<hash_alph *>(ext->inner)->locked = 1;
  EXPECT_EQ(ext->inAddString(ext, "new"), 100000000u);
  EXPECT_TRUE(hooks.saw("Operation not permitted, alphabet locked."));
  EXPECT_EQ(ext->nbStrings(ext), 3u);
  rm_alph_o(ext, 0);
  rm_alph_o(source, 0);
}

// Texts of every length from 1 to past two eight-byte words (the empty
// text is the base's, below), and texts of one length that differ in a
// single byte (first, middle, last): each keeps a number of its own and its
// exact bytes, whether added by its length alone (the bytes after it in the
// caller's buffer not read) or through the wrapper, and both ways find the
// same number.
struct TextsOfOneLength : ::testing::TestWithParam<uint32_t> {};

TEST_P(TextsOfOneLength, KeepTheirOwnNumbersAndBytes) {
  const uint32_t length = GetParam();
  ALPH_O *source = primary_of(4);
  ALPH_O *ext = create_extandable_alph_o(source);
  ASSERT_NE(ext, nullptr);
  auto *inner = static_cast<hash_alph *>(ext->inner);
  std::vector<std::string> texts{std::string(length, 'q')};
  for (uint32_t at : {0u, length / 2, length == 0 ? 0u : length - 1})
    if (length > 0) {
      std::string t(length, 'q');
      t[at] = 'r';
      if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
    }
  for (int round = 0; round < 2; ++round) {
    std::vector<uint32_t> numbers;
    for (const std::string &t : texts) {
      // The text followed by bytes of another text, which must not count.
      const std::string buffer = t + "/tail";
      numbers.push_back(in_add_text_hash_alph(inner, buffer.data(), length));
    }
    for (size_t k = 0; k < texts.size(); ++k) {
      EXPECT_EQ(numbers[k], 4u + k) << texts[k];
      EXPECT_EQ(text_of(ext, numbers[k]), texts[k]);
      EXPECT_EQ(ext->inAddString(ext, texts[k].c_str()), numbers[k]) << texts[k];
      EXPECT_EQ(ext->inString(ext, texts[k].c_str(), nullptr), numbers[k]) << texts[k];
    }
    EXPECT_EQ(ext->nbStrings(ext), 4u + texts.size());
    reset_alph_alph(inner);
    for (const std::string &t : texts) EXPECT_EQ(ext->inString(ext, t.c_str(), nullptr), 100000000u) << t;
  }
  // The base's own texts are still found through the length alone.
  const std::string w2 = "w2 and more";
  EXPECT_EQ(in_add_text_hash_alph(inner, w2.data(), 2), 2u);
  rm_alph_o(ext, 0);
  rm_alph_o(source, 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextsOfOneLength, ::testing::Range(1u, 26u),
                         [](const ::testing::TestParamInfo<uint32_t> &p) {
                           return "Length" + std::to_string(p.param);
                         });

// A base large enough to set every bit of the look-up filter, and one of a
// single text: every base text is still found, and a text outside the base
// is added after it.
struct BaseOfSize : ::testing::TestWithParam<uint32_t> {};

TEST_P(BaseOfSize, FindsEveryBaseTextAndAddsOthersAfterIt) {
  const uint32_t n = GetParam();
  ALPH_O *source = primary_of(n);
  ALPH_O *ext = create_extandable_alph_o(source);
  ASSERT_NE(ext, nullptr);
  auto *inner = static_cast<hash_alph *>(ext->inner);
  for (uint32_t i = 1; i < n; ++i) {
    const std::string t = "w" + std::to_string(i);
    ASSERT_EQ(in_add_text_hash_alph(inner, t.data(), static_cast<uint32_t>(t.size())), i) << t;
  }
  EXPECT_EQ(in_add_text_hash_alph(inner, "", 0), 0u);
  EXPECT_EQ(in_add_text_hash_alph(inner, "x1", 2), n);
  EXPECT_EQ(ext->inAddString(ext, "x2"), n + 1);
  EXPECT_EQ(in_add_text_hash_alph(inner, "x1", 2), n);
  rm_alph_o(ext, 0);
  rm_alph_o(source, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BaseOfSize, ::testing::Values(1u, 7u, 2000u),
                         [](const ::testing::TestParamInfo<uint32_t> &p) {
                           return "Base" + std::to_string(p.param);
                         });

namespace {

// Texts added in one call against the same texts added one by one, on two
// copies of one source: every number, every text and the count alike, then
// again after the extension is emptied, and again while texts from earlier
// calls are held.
struct BatchCase {
  std::string name;
  uint32_t base;
  std::vector<std::string> texts;
  int mode = 1, locked = 0;
};

std::vector<std::string> numbered(const std::string &tag, uint32_t n) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(tag + std::to_string(i * 7919 % n));
  return out;
}

std::vector<std::string> of_every_length(uint32_t to) {
  std::vector<std::string> out;
  for (uint32_t n = 1; n <= to; ++n) out.push_back(std::string(n, static_cast<char>('a' + n % 26)));
  return out;
}

// The texts twice over in one list, so that the second half repeats texts
// added after the room for their bytes has grown.
std::vector<std::string> twice(std::vector<std::string> texts) {
  const size_t n = texts.size();
  for (size_t k = 0; k < n; ++k) texts.push_back(texts[k]);
  return texts;
}

struct InOneCall : ::testing::TestWithParam<BatchCase> {};

TEST_P(InOneCall, NumbersAsOneByOne) {
  RecordingHooks hooks;
  const BatchCase &c = GetParam();
  ALPH_O *source = primary_of(c.base);
  ALPH_O *one = create_extandable_alph_o(source), *all = create_extandable_alph_o(source);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(all, nullptr);
  auto *a = static_cast<hash_alph *>(one->inner), *b = static_cast<hash_alph *>(all->inner);
  a->mode = b->mode = c.mode;
  a->locked = b->locked = c.locked;
  // Each text followed by bytes that must not count.
  std::vector<std::string> buffers;
  for (const std::string &t : c.texts) buffers.push_back(t + "tail");
  std::vector<const char *> texts;
  std::vector<uint32_t> lengths;
  for (size_t k = 0; k < c.texts.size(); ++k) {
    texts.push_back(buffers[k].data());
    lengths.push_back(static_cast<uint32_t>(c.texts[k].size()));
  }
  const auto n = static_cast<uint32_t>(c.texts.size());
  for (int round = 0; round < 3; ++round) {
    std::vector<uint32_t> singly, together(n, 12345);
    for (uint32_t k = 0; k < n; ++k) singly.push_back(in_add_text_hash_alph(a, texts[k], lengths[k]));
    in_add_texts_hash_alph(b, texts.data(), lengths.data(), n, together.data());
    EXPECT_EQ(together, singly) << round;
    ASSERT_EQ(all->nbStrings(all), one->nbStrings(one)) << round;
    for (uint32_t i = 0; i < one->nbStrings(one); ++i) EXPECT_EQ(text_of(all, i), text_of(one, i)) << i;
    for (const std::string &t : c.texts)
      EXPECT_EQ(all->inString(all, t.c_str(), nullptr), one->inString(one, t.c_str(), nullptr)) << t;
    // Round 1 adds to what round 0 holds; round 2 starts empty.
    if (round == 1) {
      reset_alph_alph(a);
      reset_alph_alph(b);
    }
  }
  rm_alph_o(one, 0);
  rm_alph_o(all, 0);
  rm_alph_o(source, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InOneCall,
    ::testing::Values(BatchCase{"nothing", 4, {}},
                      BatchCase{"one_new_text", 4, {"fresh"}},
                      BatchCase{"repeats_within_the_call", 4, {"a", "b", "a", "c", "b", "a"}},
                      BatchCase{"base_texts_and_new_ones", 10, {"w3", "new", "", "w9", "new", "w1"}},
                      BatchCase{"every_length_to_40", 4, of_every_length(40)},
                      BatchCase{"enough_to_grow_the_index_many_times", 2000, numbered("t", 3000)},
                      BatchCase{"base_and_extension_alike_spelt", 2000, numbered("w", 2500)},
                      BatchCase{"repeats_after_the_texts_grow", 4, twice(numbered("a-rather-long-word-", 400))},
                      BatchCase{"additions_to_the_base", 4, {"x", "w1", "x", "y"}, 0},
                      BatchCase{"locked", 4, {"x", "w1", "y"}, 1, 1}),
    [](const ::testing::TestParamInfo<BatchCase> &p) { return p.param.name; });

}  // namespace
