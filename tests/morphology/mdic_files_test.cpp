// Dictionary files: the version each write date gives, what each version
// keeps, and the reader's refusal of damaged bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/binio.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/mdic_fixture.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"

using mdic_test::lookup;
using mdic_test::make_mdic;
using mdic_test::stream_text;
using mdic_test::text_stream;

namespace {

struct DateGuard {
  explicit DateGuard(int32_t date) { set_kx_write_time_stamp(date); }
  ~DateGuard() { set_kx_write_time_stamp(0); }
};

classifier *small_classifier(const std::filesystem::path &dir) {
  const auto path = dir / "split.txt";
  FILE *f = std::fopen(path.c_str(), "w");
  std::fputs("fussball,fuss:ball\n", f);
  std::fclose(f);
  return build_classifier_with_strings(path.c_str(), 0, ',', 0);
}

FSOBJECT *small_fso() {
  AT_L13 *aut = init_at_l13(4);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "x", 5);
  return at_l13_to_fsobject(aut);
}

std::string body_of(const mdic *md) {
  FILE *f = std::tmpfile();
  EXPECT_EQ(write_mdic(f, md), 1);
  std::string s = stream_text(f);
  std::fclose(f);
  return s;
}

mdic *read_body(const std::string &body) {
  FILE *f = text_stream(body);
  mdic *md = read_mdic(f);
  std::fclose(f);
  return md;
}

struct VersionCase {
  const char *name;
  int32_t date;
  bool extra_split;
  bool normalizer;
  int32_t version;
};

class WriteVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WriteVersion, FollowsTheDateAndTheFieldsPresent) {
  const auto &c = GetParam();
  auto dir = quv_test::scratch_dir("mdic_files_");
  mdic *md = make_mdic({{"abcdef", 1}}, {"2:V,en:N"});
  md->germanic = 1;
  md->split_cls = small_classifier(dir);
  if (c.extra_split) md->extra_split_cls = small_classifier(dir);
  if (c.normalizer) md->normalizer_fso = small_fso();
  std::string body;
  {
    DateGuard date(c.date);
    EXPECT_EQ(mdic_write_version(md), c.version);
    body = body_of(md);
  }
  ASSERT_GE(body.size(), 8u);
  const unsigned char head[8] = {0xA4, 0x61, 0x01, 0x00, static_cast<unsigned char>(c.version),
                                 0, 0, 0};
  EXPECT_EQ(body.substr(0, 8), std::string(reinterpret_cast<const char *>(head), 8));
  mdic *back = read_body(body);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(lookup(back, "abcdef"), (std::pair<std::string, int>{"abcd:V,abcdefen:N", 2}));
  EXPECT_EQ(back->germanic, 1);
  EXPECT_NE(back->split_cls, nullptr);
  EXPECT_EQ(back->extra_split_cls != nullptr, c.extra_split && c.version >= 10);
  EXPECT_EQ(back->normalizer_fso != nullptr, c.normalizer && c.version >= 9);
  rm_mdic(back, 0);
  rm_mdic(md, 0);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, WriteVersion,
    ::testing::Values(VersionCase{"NewestPlain", 0, false, false, 8},
                      VersionCase{"NewestNormalizer", 0, false, true, 9},
                      VersionCase{"NewestExtraSplit", 0, true, false, 10},
                      VersionCase{"NewestBoth", 0, true, true, 10},
                      VersionCase{"From20090514", 20090514, true, true, 11},
                      VersionCase{"Until20090513", 20090513, true, true, 10},
                      VersionCase{"After20051011", 20051012, true, false, 10},
                      VersionCase{"On20051011", 20051011, true, true, 9},
                      VersionCase{"After20050125", 20050126, false, true, 9},
                      VersionCase{"On20050125", 20050125, false, true, 8},
                      VersionCase{"On20030313", 20030313, false, false, 8},
                      VersionCase{"Before20030313", 20030312, true, true, 7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WriteVersionDetails, AnOldDateEmbedsAVersionTwoCodeTable) {
  mdic *md = make_mdic({{"unhappy", 1}}, {"2|:A"}, true);
  std::string body;
  {
    DateGuard date(20030101);
    body = body_of(md);
  }
  mdic *back = read_body(body);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->morpho_dic->has_prefixes, 0);
  EXPECT_EQ(back->morpho_dic->has_accents, 0);
  EXPECT_EQ(back->prefix_mode, 0);  // version 7 has no mode flags
  rm_mdic(back, 0);
  rm_mdic(md, 0);
}

TEST(WriteVersionDetails, PrefixesAndAccentsSurviveTheNewestVersion) {
  mdic *md = make_mdic({{"unhappy", 1}}, {"2|:A"}, true, true);
  md->remove_accent_tab = static_cast<unsigned char *>(kx_alloc0(256));
  md->latin1 = 0;
  mdic *back = read_body(body_of(md));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->prefix_mode, 1);
  EXPECT_NE(back->remove_accent_tab, nullptr);
  EXPECT_EQ(lookup(back, "unhappy").first, "happy:A");
  rm_mdic(back, 0);
  rm_mdic(md, 0);
}

// A body of an old version written field by field.
std::string old_body(const mdic *md, int32_t version) {
  FILE *f = std::tmpfile();
  kx_write_int32_t(f, MDIC_TYPE);
  kx_write_int32_t(f, version);
  if (version >= 3) {
    kx_write_int32_t(f, 0);
    kx_write_int32_t(f, 0);
  }
  write_fsobject(md->fso, f);
  write_morpho_dic(f, md->morpho_dic);
  std::string s = stream_text(f);
  std::fclose(f);
  return s;
}

TEST(OldVersions, VersionsTwoAndThreeLowerCaseOnlyAToZ) {
  mdic *md = make_mdic({{"walk", 1}}, {":N"});
  for (int32_t version : {2, 3}) {
    mdic *back = read_body(old_body(md, version));
    ASSERT_NE(back, nullptr) << version;
    ASSERT_NE(back->tolower_tab, nullptr);
    for (int c = 0; c < 256; ++c)
      EXPECT_EQ(back->tolower_tab[c], c >= 'A' && c <= 'Z' ? c + 32 : c) << version << " " << c;
    EXPECT_EQ(lookup(back, "walk").second, 1);
    EXPECT_EQ(back->has_bang_branch, 0);
    rm_mdic(back, 0);
  }
  rm_mdic(md, 0);
}

TEST(BangBranch, ReadingFindsTheSecondWordList) {
  mdic *md = make_mdic({{"haus", 1}, {"!haus", 2}}, {":N", ":N2"});
  mdic *back = read_body(body_of(md));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->has_bang_branch, 1);
  EXPECT_EQ(lookup(back, "haus", 1), (std::pair<std::string, int>{"haus:N2", 1}));
  EXPECT_EQ(lookup(back, "haus", 0), (std::pair<std::string, int>{"haus:N", 1}));
  rm_mdic(back, 0);
  rm_mdic(md, 0);
}

TEST(DamagedBodies, EveryTruncationIsRefused) {
  RecordingHooks hooks;
  mdic *md = make_mdic({{"abcdef", 1}, {"walk", 2}}, {"2:V,en:N", ":N"});
  const std::string body = body_of(md);
  for (size_t n = 0; n < body.size(); ++n) {
    hooks.clear();
    mdic *back = read_body(body.substr(0, n));
    EXPECT_EQ(back, nullptr) << n;
    EXPECT_GT(hooks.count(), 0u) << n;
    rm_mdic(back, 0);
  }
  rm_mdic(md, 0);
}

// The offset of the code table inside a newest body (after the automaton).
size_t table_offset(const std::string &body) {
  const unsigned char mark[4] = {0xE7, 0x00, 0x11, 0x00};  // 1114343
  return body.find(std::string(reinterpret_cast<const char *>(mark), 4));
}

void put32(std::string &body, size_t at, int32_t v) {
  kx_put_le32(reinterpret_cast<unsigned char *>(&body[at]), static_cast<uint32_t>(v));
}

struct DamageCase {
  const char *name;
  size_t at;  // from the start of the code table; SIZE_MAX: the body's version
  int32_t value;
  const char *message;
};

class DamagedFields : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFields, GiveTheMessageAndNone) {
  RecordingHooks hooks;
  const auto &c = GetParam();
  mdic *md = make_mdic({{"abcdef", 1}, {"walk", 2}}, {"2:V,en:N", ":N"});
  std::string body = body_of(md);
  const size_t t = table_offset(body);
  ASSERT_NE(t, std::string::npos);
  put32(body, c.at == SIZE_MAX ? 4 : t + c.at, c.value);
  EXPECT_EQ(read_body(body), nullptr);
  EXPECT_TRUE(hooks.saw(c.message)) << (hooks.count() ? hooks.reports()[0].text : "");
  rm_mdic(md, 0);
}

// Version 3 table: type, version, nb_codes (2), offsets 0 and 17, size (20).
INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedFields,
    ::testing::Values(DamageCase{"VersionOne", SIZE_MAX, 1, "Unknown version (1)\n"},
                      DamageCase{"VersionTwelve", SIZE_MAX, 12, "Unknown version (12)\n"},
                      DamageCase{"TableVersion", 4, 4, "Unknown version (4)\n"},
                      DamageCase{"HugeCodeCount", 8, 0x7FFFFFF0, "Bad morpho_dic in file."},
                      DamageCase{"NegativeCodeCount", 8, -1, "Bad morpho_dic in file."},
                      DamageCase{"OffsetPastText", 16, 400, "Bad morpho_dic in file."},
                      DamageCase{"NegativeOffset", 12, -3, "Bad morpho_dic in file."},
                      DamageCase{"TextSizeBeyondFile", 20, 1 << 30, "Bad morpho_dic in file."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DamagedFields, ItemOffsetsBeyondTheCountsAreRefused) {
  RecordingHooks hooks;
  mdic *md = make_mdic({{"abcdef", 1}, {"walk", 2}}, {"2:V,en:N", ":N"});
  std::string body = body_of(md);
  const size_t t = table_offset(body);
  const int32_t text_size = md->morpho_dic->code_text_size;
  // item offsets follow the text: code 2's first item past the 3 counts.
  put32(body, t + 24 + static_cast<size_t>(text_size) + 4, 3);
  EXPECT_EQ(read_body(body), nullptr);
  EXPECT_TRUE(hooks.saw("Bad morpho_dic in file."));
  rm_mdic(md, 0);
}

TEST(Loading, MissingFilesAndOtherTypesAreReported) {
  RecordingHooks hooks;
  auto dir = quv_test::scratch_dir("mdic_files_");
  const auto missing = dir / "none.mdic";
  EXPECT_EQ(load_mdic(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(missing.string() + ": cannot open file\n"));
  const auto other = dir / "other.mdic";
  FILE *f = std::fopen(other.c_str(), "wb");
  write_file_type(f, KX_FAMILY_ENGINE, 1234);
  std::fclose(f);
  EXPECT_EQ(load_mdic(other.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(other.string() + ": incorrect file type (1234)\n"));
  mdic *md = make_mdic({{"walk", 1}}, {":N"});
  const auto good = dir / "good.mdic";
  ASSERT_EQ(save_mdic(good.c_str(), md), 1);
  mdic *back = load_mdic(good.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(lookup(back, "walk").first, "walk:N");
  rm_mdic(back, 0);
  rm_mdic(md, 0);
  std::filesystem::remove_all(dir);
}

TEST(Release, ADictionaryHeldTwiceIsFreedBySecondRelease) {
  mdic *md = make_mdic({{"walk", 1}}, {":N"});
  md->refcount = 2;
  rm_mdic(md, 0);
  EXPECT_EQ(md->refcount, 1);
  EXPECT_EQ(lookup(md, "walk").first, "walk:N");
  rm_mdic(md, 0);  // frees everything; ASan sees any leak or double free
}

TEST(Assert, ABuiltDictionaryIsSound) {
  mdic *md = make_mdic({{"walk", 1}, {"walks", 1}}, {":N"});
  EXPECT_EQ(assert_struct_mdic(md), 1);
  rm_mdic(md, 0);
}

}  // namespace
