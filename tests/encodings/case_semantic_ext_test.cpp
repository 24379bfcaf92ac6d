// Extended case semantics: lowercasing text of another encoding through a
// character map (characters the case semantic's encoding lacks are kept,
// a text that does not convert stays as it is), the stored form and release.
#include <gtest/gtest.h>

#include <string>

#include "encodings/case_semantic_ext.h"
#include "encodings/chmap.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "case_fixtures.h"
#include "cjk_support.h"
#include "test_files.h"

namespace {

constexpr int32_t kLatin1 = 3, kCp1252 = 4, kUtf8 = 85;

case_semantic *semantic() {
  return case_fixtures::from_text(std::string("CASE_STANDARD\n") + case_fixtures::kBlock +
                                  case_fixtures::kRules);
}

// A small map: cp1252 and ISO-8859-1 only.
chmap *small_map() {
  ScratchFile config("chmap.cfg");
  config.write("CP1252=" + cjk_test::zxine_dir() + "charmaps/cp1252.txt\nISO_8859_1=" +
               cjk_test::zxine_dir() + "charmaps/iso8859-1.txt\n");
  return build_chmap(config.path());
}

struct Lowering {
  const char *name;
  int32_t cs_encoding, text_encoding;
  const char *text;
  const char *expected;
  int result;
};

class Lowercasing : public ::testing::TestWithParam<Lowering> {};

TEST_P(Lowercasing, ThroughTheMap) {
  const Lowering &c = GetParam();
  RecordingHooks hooks;
  case_semantic *cs = semantic();
  ASSERT_NE(cs, nullptr);
  // chmap.bin as the build made it: held, never released here.
  auto *map = const_cast<chmap *>(cjk_test::built_chmap());
  ASSERT_NE(map, nullptr);
  case_semantic_ext *ext = build_case_semantic_ext(cs, map, c.cs_encoding, c.text_encoding);
  d_string *out = strdup_d_string("stale bytes left from before");
  d_string *scratch = init_d_string(8);
  EXPECT_EQ(tolower_case_semantic_ext(out, c.text, ext, scratch), c.result);
  EXPECT_EQ(std::string(out->buffer, out->length), c.expected);
  EXPECT_TRUE(hooks.reports().empty());
  --map->ref_count;
  ext->map = nullptr;
  rm_case_semantic_ext(ext, 0);
  free_d_string(out);
  free_d_string(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lowercasing,
    ::testing::Values(
        Lowering{"utf8 capital e acute in cp1252", kCp1252, kUtf8, "\xC3\x89", "\xC3\xA9", 1},
        Lowering{"utf8 word", kCp1252, kUtf8, "\xC3\x89T\xC3\x89 x", "\xC3\xA9t\xC3\xA9 x", 1},
        Lowering{"what cp1252 lacks is kept", kCp1252, kUtf8, "\xC3\x89\xCE\xA9\xE6\x97\xA5",
                 "\xC3\xA9\xCE\xA9\xE6\x97\xA5", 1},
        Lowering{"a character beyond UCS-2 is kept", kCp1252, kUtf8, "\xC3\x89\xF0\x9F\x98\x80",
                 "\xC3\xA9\xF0\x9F\x98\x80", 1},
        Lowering{"same encoding lowercases directly", kLatin1, kLatin1, "\xC9T\xC0", "\xE9t\xE0", 1},
        Lowering{"cp1252 text into latin1", kLatin1, kCp1252, "\xC9T\x80", "\xE9t\x80", 1},
        Lowering{"unmapped byte leaves the text", kLatin1, kCp1252, "A\x81", "A\x81", 0},
        Lowering{"malformed utf8 leaves the text", kCp1252, kUtf8, "\xC3\x89\xC3", "\xC3\x89\xC3", 0},
        Lowering{"empty text", kCp1252, kUtf8, "", "", 1}),
    quv_test::named_by<&Lowering::name>);

TEST(CaseSemanticExt, EqualEncodingsNeedNoMap) {
  case_semantic_ext *ext = build_case_semantic_ext(semantic(), nullptr, kLatin1, kUtf8);
  d_string *out = init_d_string(8), *scratch = init_d_string(8);
  // The given encoding is the semantic's: lowercased directly.
  EXPECT_EQ(tolower_enc_case_semantic_ext(out, "\xC9T", kLatin1, ext, scratch), 1);
  EXPECT_STREQ(out->buffer, "\xE9t");
  // Otherwise a missing map leaves the text.
  EXPECT_EQ(tolower_case_semantic_ext(out, "\xC3\x89", ext, scratch), 0);
  EXPECT_STREQ(out->buffer, "\xC3\x89");
  rm_case_semantic_ext(ext, 0);
  free_d_string(out);
  free_d_string(scratch);
}

TEST(CaseSemanticExt, StoredFormRoundTrip) {
  case_semantic *cs = semantic();
  chmap *map = small_map();
  ASSERT_NE(map, nullptr);
  case_semantic_ext *ext = build_case_semantic_ext(cs, map, kCp1252, kUtf8);
  EXPECT_EQ(cs->ref_count, 1);
  EXPECT_EQ(map->ref_count, 1);
  ScratchFile file("ext.bin");
  FILE *fp = fopen(file.path(), "wb");
  write_case_semantic_ext(fp, ext);
  fclose(fp);
  const std::string bytes = file.read();
  EXPECT_EQ(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data())), 29347923u);
  EXPECT_EQ(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 4), 1u);
  case_semantic_ext *back = load_case_semantic_ext(file.path());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->cs_encoding, kCp1252);
  EXPECT_EQ(back->text_encoding, kUtf8);
  d_string *a = init_d_string(8), *b = init_d_string(8), *scratch = init_d_string(8);
  const char *text = "\xC3\x89T\xC3\x89 \xC3\x80 \xCE\xA9";
  EXPECT_EQ(tolower_case_semantic_ext(a, text, ext, scratch), 1);
  EXPECT_EQ(tolower_case_semantic_ext(b, text, back, scratch), 1);
  EXPECT_STREQ(a->buffer, b->buffer);
  EXPECT_STREQ(a->buffer, "\xC3\xA9t\xC3\xA9 \xC3\xA0 \xCE\xA9");
  // A record without a map stores an empty one.
  case_semantic_ext *bare = build_case_semantic_ext(semantic(), nullptr, kLatin1, kLatin1);
  fp = fopen(file.path(), "wb");
  write_case_semantic_ext(fp, bare);
  fclose(fp);
  case_semantic_ext *bare_back = load_case_semantic_ext(file.path());
  ASSERT_NE(bare_back, nullptr);
  EXPECT_EQ(bare_back->map->big5, nullptr);
  for (case_semantic_ext *e : {ext, back, bare, bare_back}) rm_case_semantic_ext(e, 0);
  for (d_string *s : {a, b, scratch}) free_d_string(s);
}

TEST(CaseSemanticExt, DamagedFilesAreRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(load_case_semantic_ext("/nonexistent/ext.bin"), nullptr);
  EXPECT_TRUE(hooks.reports().empty());
  ScratchFile file("ext.bin");
  file.write(std::string("\x62\xd0\xbf\x01\x02\x00\x00\x00", 8));  // a character map's type
  EXPECT_EQ(load_case_semantic_ext(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type"));
  file.write(std::string("\x53\xd0\xbf\x01\x02\x00\x00\x00", 8));
  EXPECT_EQ(load_case_semantic_ext(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version"));
  // Cut anywhere after the header: null, and what was read is released.
  case_semantic_ext *ext = build_case_semantic_ext(semantic(), small_map(), kCp1252, kUtf8);
  const std::string whole = bytes_written([&](FILE *fp) { write_case_semantic_ext(fp, ext); });
  rm_case_semantic_ext(ext, 0);
  for (size_t length : {size_t{8}, size_t{40}, whole.size() / 3, whole.size() - 1}) {
    file.write(whole.substr(0, length));
    hook_reports().clear();
    EXPECT_EQ(load_case_semantic_ext(file.path()), nullptr) << length;
    EXPECT_FALSE(hooks.reports().empty()) << length;
  }
}

TEST(CaseSemanticExt, ReleaseActsForTheOwner) {
  case_semantic *cs = semantic();
  case_semantic_ext *ext = build_case_semantic_ext(cs, small_map(), kCp1252, kUtf8);
  ext->ref_count = 2;
  rm_case_semantic_ext(ext, 7);  // not the owner
  EXPECT_EQ(ext->ref_count, 2);
  rm_case_semantic_ext(ext, 0);
  EXPECT_EQ(ext->ref_count, 1);
  EXPECT_EQ(cs->ref_count, 1);
  rm_case_semantic_ext(ext, 0);  // frees the record, the semantic and the map
}

}  // namespace
