// The generic alphabet: the file block with its cookie, the three readers
// and their messages, creation and copies by kind through the table of
// kinds, the STRING-only calls, display, label matching and the image
// dispatch. The kinds used here are the hash-string kinds and the test
// STRING alphabet; the value kinds have their own suite.
#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_display.h"
#include "fst/alph_o_image.h"
#include "fst/alph_o_io.h"
#include "fst/alph_o_match.h"
#include "fst/hash_string_alph_o.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::put_words;
using fst_test::stream_bytes;
using fst_test::words_of;

namespace {

ALPH_O *hash_alph(std::initializer_list<const char *> texts) {
  hash_string *t = init_hash_string(100, 0);
  set_id_mapping_hash_string(t);
  ALPH_O *alph = hash_string_to_alph_o(t);
  for (const char *text : texts) alph->inAddString(alph, text);
  return alph;
}

std::string text_of(ALPH_O *alph, uint32_t n) {
  d_string *s = init_d_string(10);
  getDString_alph_o(alph, s, n);
  std::string text = s->buffer;
  free_d_string(s);
  return text;
}

class AlphabetGeneric : public ::testing::Test {};

}  // namespace

TEST_F(AlphabetGeneric, SameAlphabetTwiceOnAStreamIsWrittenOnceAndReadAsOne) {
  ALPH_O *alph = hash_alph({"x", "yz"});
  FILE *f = tmpfile();
  ASSERT_EQ(write_alph_o(f, alph), 1);
  long first = ftell(f);
  ASSERT_EQ(write_alph_o(f, alph), 1);
  EXPECT_EQ(ftell(f) - first, 16);
  std::vector<unsigned char> bytes = stream_bytes(f);
  std::vector<uint32_t> words = words_of(bytes);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 6),
            (std::vector<uint32_t>{8533, 1, 1, 0, 106, 8389273}));
  EXPECT_EQ(words_of(std::vector<unsigned char>(bytes.end() - 16, bytes.end())),
            (std::vector<uint32_t>{8533, 1, 0, 0}));
  p_fclose(f);

  f = tmpfile();
  write_alph_o(f, alph);
  write_alph_o(f, alph);
  rewind(f);
  ALPH_O *a = read_alph_o(f);
  ALPH_O *b = read_alph_o(f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->kind, ALPH_KIND_HASH_STRING);
  EXPECT_EQ(text_of(a, 1), "yz");
  p_fclose(f);
  rm_alph_o(a, 0);
  rm_alph_o(alph, 0);
}

TEST_F(AlphabetGeneric, StringAlphabetRoundTripsThroughItsKindRow) {
  ALPH_O *alph = test_string_alph_of({"the", "cat"});
  alph->setEpsilon(alph, 1);
  FILE *f = tmpfile();
  write_alph_o(f, alph);
  rewind(f);
  ALPH_O *back = read_alph_o(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, ALPH_KIND_STRING);
  EXPECT_EQ(back->epsilon(back), 1u);
  EXPECT_EQ(inString_alph_o(back, "cat", nullptr), 2u);  // 0 is the empty text
  rm_alph_o(back, 0);
  rm_alph_o(alph, 0);
}

TEST_F(AlphabetGeneric, SavedFileCarriesTheHeaderThenTheBlock) {
  ALPH_O *alph = hash_alph({"a"});
  char path[] = "/tmp/alph_saveXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(save_alph_o(path, alph), 1);
  FILE *f = fopen(path, "rb");
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 8533);
  EXPECT_EQ(family, 106);
  ALPH_O *back = read_alph_o(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(text_of(back, 0), "a");
  rm_alph_o(back, 0);
  rm_alph_o(alph, 0);
  remove(path);
}

TEST_F(AlphabetGeneric, SaveToAnUnwritablePathReportsAndWritesNothing) {
  RecordingHooks hooks;
  ALPH_O *alph = hash_alph({});
  EXPECT_EQ(save_alph_o("/nonexistent/dir/alph", alph), 0);
  EXPECT_TRUE(hooks.saw("I can't open /nonexistent/dir/alph for writing.\n"));
  rm_alph_o(alph, 0);
}

TEST_F(AlphabetGeneric, AKindWithoutWriterWritesNothing) {
  RecordingHooks hooks;
  ALPH_O *alph = init_alph_o();
  alph->kind = ALPH_KIND_HASH_ALPH;
  FILE *f = tmpfile();
  EXPECT_EQ(write_alph_o(f, alph), 0);
  EXPECT_EQ(ftell(f), 0);
  EXPECT_EQ(hooks.count(), 1u);
  p_fclose(f);
  kx_free(alph);
}

struct BadBlockCase {
  const char *name;
  std::vector<uint32_t> words;
  int reader;  // 0 read_alph_o, 1 fsz_read_alph_o, 2 dt_read_alph_o
  const char *message;
  long position_after;  // -1: not checked
};

class AlphabetBadBlocks : public AlphabetGeneric,
                          public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(AlphabetBadBlocks, GiveTheReadersMessageAndNull) {
  const BadBlockCase &c = GetParam();
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  for (uint32_t w : c.words) put_words(bytes, {w});
  FILE *f = fst_test::stream_of(bytes);
  ALPH_O *(*readers[])(FILE *) = {read_alph_o, fsz_read_alph_o, dt_read_alph_o};
  EXPECT_EQ(readers[c.reader](f), nullptr);
  if (c.position_after >= 0) {
    EXPECT_EQ(ftell(f), c.position_after);
  }
  ASSERT_GE(hooks.count(), 1u);
  std::string last = hooks.reports().back().text;
  EXPECT_NE(last.find(c.message), std::string::npos) << last;
  EXPECT_EQ(hooks.reports().back().level, KX_LEVEL_ERROR);
  p_fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlphabetBadBlocks,
    ::testing::Values(
        BadBlockCase{"Version2", {8533, 2, 1, 0, 106, 8389273}, 0, "Unknown version.\n", 8},
        BadBlockCase{"Version2Fsz", {8533, 2, 1, 0}, 1, "Unknown version.", 8},
        BadBlockCase{"Version2Dt", {8533, 2, 1, 0}, 2, "Unknown version.", 8},
        BadBlockCase{"Kind11111", {8533, 1, 1, 0, 106, 11111}, 0,
                     "error read_alph_o :Unknwon alphabet type.", -1},
        BadBlockCase{"Kind11111Fsz", {8533, 1, 1, 0, 106, 11111}, 1, "Unknown alphabet type.", -1},
        BadBlockCase{"StaticHashIsNotRead", {8533, 1, 1, 0, 106, 2987832}, 0,
                     "error read_alph_o :Unknwon alphabet type.", -1},
        BadBlockCase{"DtTakesHashStringOnly", {8533, 1, 1, 0, 106, 9977}, 2,
                     "error read_alph_o :Unknwon alphabet type.", -1},
        BadBlockCase{"CookieToNothing", {8533, 1, 0, 3}, 0, "Object not recovered from cookie.",
                     -1},
        BadBlockCase{"CutShort", {8533, 1}, 0, "", -1},
        BadBlockCase{"Empty", {}, 0, "Unknown version.", -1}),
    [](const ::testing::TestParamInfo<BadBlockCase> &info) { return info.param.name; });

TEST_F(AlphabetGeneric, UnknownKindIsRecordedUnderItsCookieAsNothing) {
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  put_words(bytes, {8533, 1, 1, 0, 106, 11111, 8533, 1, 0, 0});
  FILE *f = fst_test::stream_of(bytes);
  EXPECT_EQ(read_alph_o(f), nullptr);
  EXPECT_EQ(read_alph_o(f), nullptr);
  EXPECT_TRUE(hooks.saw("Object not recovered from cookie."));
  p_fclose(f);
}

TEST_F(AlphabetGeneric, CreationByKindUsesTheRowsOrReports) {
  RecordingHooks hooks;
  ALPH_O *s = init_alph_o_from_type(ALPH_KIND_STRING);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, ALPH_KIND_STRING);
  ALPH_O *m = init_alph_o_from_model(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, ALPH_KIND_STRING);
  EXPECT_EQ(hooks.count(), 0u);
  for (int32_t kind : {int32_t{ALPH_KIND_HASH_STRING}, int32_t{ALPH_KIND_FLOAT}, int32_t{4242}}) {
    hooks.clear();
    EXPECT_EQ(init_alph_o_from_type(kind), nullptr) << kind;
    EXPECT_TRUE(hooks.saw("I can't create this type of alphabet in init_alph_o_from_type"));
  }
  rm_alph_o(s, 0);
  rm_alph_o(m, 0);
}

TEST_F(AlphabetGeneric, CopyTakesEveryTextInNumberOrder) {
  ALPH_O *src = test_string_alph_of({"b", "a", "c"});
  ALPH_O *copy = cp_alph_o(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, src);
  EXPECT_EQ(copy->nbStrings(copy), 4u);  // the empty text, then b, a, c
  EXPECT_EQ(text_of(copy, 1), "b");
  EXPECT_EQ(text_of(copy, 3), "c");
  rm_alph_o(src, 0);
  rm_alph_o(copy, 0);
}

TEST_F(AlphabetGeneric, StringOnlyCallsNeedTheStringKind) {
  RecordingHooks hooks;
  ALPH_O *d = init_default_alph_o(50);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, ALPH_KIND_STRING);
  set_point_alph_o(d);
  d->inAddString(d, "x");
  EXPECT_EQ(nb_elt_alph_o(d), 2u);
  EXPECT_EQ(reset_alph_o(d), 1);
  EXPECT_EQ(nb_elt_alph_o(d), 1u);
  rm_alph_o(d, 0);

  ALPH_O *h = hash_alph({"x"});
  EXPECT_EQ(nb_elt_alph_o(h), 100000000u);
  EXPECT_EQ(reset_alph_o(h), 0);
  EXPECT_EQ(compress_alph_o(h), nullptr);
  rm_alph_o(h, 0);
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_F(AlphabetGeneric, WrappersForwardAndTestOptionalSlots) {
  ALPH_O *h = hash_alph({"p", "q"});
  add_count_alph_o(h);
  EXPECT_EQ(h->ref_count, 1);
  EXPECT_EQ(get_object_type_alph_o(h), ALPH_KIND_HASH_STRING);
  EXPECT_EQ(inAddString_alph_o(h, "r"), 2u);
  EXPECT_EQ(assert_struct_alph_o(h), 1);  // no assertO slot
  clear_alph_o(h);
  EXPECT_EQ(h->nbStrings(h), 0u);
  ALPH_O *bare = init_alph_o();
  clear_alph_o(bare);  // no clearO slot: nothing
  EXPECT_EQ(assert_struct_alph_o(bare), 1);
  rm_alph_o(nullptr, 0);
  kx_free(bare);
  h->ref_count = 0;
  rm_alph_o(h, 0);
}

TEST_F(AlphabetGeneric, DisplayAndListing) {
  ALPH_O *s = test_string_alph_of({"one", "two"});
  std::string shown = fst_test::text_of([&](FILE *f) { display_alph_o(f, s, 2); });
  EXPECT_EQ(shown.substr(0, 74),
            "ALPH_O: alphabet\nALP_DIC_D143: alphabet\nnb_strings: 3\nnb_string1: 0\n------");
  EXPECT_NE(shown.find("STRINGS (2):\n[0]:\n[1]:one\n[2]:two\n"), std::string::npos);
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { lst_alph_o(f, s); }), " : 1\none : 5\ntwo : 5\n");
  ALPH_O *h = hash_alph({"one", "two"});
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { display_alph_o(f, h, 0); }), "ALPH_O: alphabet\n");
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { lst_alph_o(f, h); }), "one\ntwo\n");
  rm_alph_o(s, 0);
  rm_alph_o(h, 0);
}

TEST_F(AlphabetGeneric, LabelMatching) {
  EXPECT_EQ(match_lets_alph_o(nullptr, nullptr, 7, 0, 7, 1), 7u);
  EXPECT_EQ(match_lets_alph_o(nullptr, nullptr, 7, 0, 8, 1), 100000000u);
  EXPECT_EQ(match_lets_alph_o(nullptr, nullptr, 7, 0, 7, 2), 0u);
}

TEST_F(AlphabetGeneric, StringImageIsItsStaticHashForm) {
  ALPH_O *s = test_string_alph_of({"alpha", "beta", "gamma"});
  uint64_t size = mem_alph_o(s);
  ASSERT_GT(size, 8u);
  std::vector<unsigned char> buffer(size + 8);
  uint64_t used = serialize_alph_o(buffer.data(), s);
  EXPECT_EQ(used, (size + 7) / 8 * 8);
  EXPECT_EQ(kx_get_le32(buffer.data()), 2987832u);
  ALPH_O *back = offset_pointers_alph_o(buffer.data(), 0, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, ALPH_KIND_STATIC_HASH_STRING);
  EXPECT_EQ(back->inString(back, "beta", nullptr), 2u);
  EXPECT_EQ(text_of(back, 3), "gamma");
  rm_alph_o(back, -1);
  rm_alph_o(s, 0);
}

TEST_F(AlphabetGeneric, RelocatingKindsWithoutImageReports) {
  RecordingHooks hooks;
  unsigned char image[16] = {};
  kx_put_le32(image, 9977);
  EXPECT_EQ(offset_pointers_alph_o(image, 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("There should be a STATIC_HASH_STRING here.\n"));
  kx_put_le32(image, 77927);
  EXPECT_EQ(offset_pointers_alph_o(image, 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown ALPH_O inner object type (77927)\n"));
  hooks.clear();
  EXPECT_EQ(serialize_to_file_alph_o(nullptr, nullptr), 0u);
  EXPECT_TRUE(hooks.saw("NOT IMPLEMENTED"));
  ALPH_O *h = hash_alph({});
  EXPECT_EQ(mem_alph_o(h), 0u);
  EXPECT_EQ(hooks.reports().back().level, KX_LEVEL_ERROR);
  rm_alph_o(h, 0);
}
