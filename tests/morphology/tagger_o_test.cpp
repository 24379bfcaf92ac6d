// The tagger object over every kind: names, files that keep their kind,
// dispatch of tagging and noun phrases through the result's own kind, the
// default kind, and bodies a kind refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "language_tagger_fixture.h"
#include "morphology/arabic_tagger.h"
#include "morphology/korean_tagger.h"
#include "morphology/kr_tagger.h"
#include "morphology/mdic_o.h"
#include "morphology/tagger_o.h"
#include "morphology/thai_tagger.h"

namespace {

struct NameCase {
  const char *label;
  const char *name;
  int32_t kind;
};

class TaggerKindNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TaggerKindNames, AreComparedWholeAndCaseSensitively) {
  EXPECT_EQ(type_string_to_type_tagger_o(GetParam().name), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TaggerKindNames,
    ::testing::Values(NameCase{"Arabic", "arabic", 1}, NameCase{"Korean", "korean", 2},
                      NameCase{"Thai", "thai", 3}, NameCase{"Kr", "kr", 4},
                      NameCase{"UpperCaseKr", "KR", 0}, NameCase{"KrAndALetter", "krx", 0},
                      NameCase{"PrefixOfKorean", "kor", 0},
                      NameCase{"CapitalisedKorean", "Korean", 0}, NameCase{"Empty", "", 0}),
    [](const auto &info) { return std::string(info.param.label); });

class TaggerObject : public LanguageTaggerTest {
 protected:
  void TearDown() override {
    free_tagger_o(tagger);
    LanguageTaggerTest::TearDown();
  }
  tagger_o *build(int32_t kind) { return build_tagger_o(kind); }
  tagger_o *save_and_load(const tagger_o *t) {
    const std::string path = (dir / "tagger.tgo").string();
    save_tagger_o(t, path.c_str());
    return load_tagger_o(path.c_str());
  }
  std::string file_bytes(const tagger_o *t) {
    return bytes_of([&](FILE *f) { EXPECT_EQ(fwrite_tagger_o(t, f), 1); });
  }
  static tagger_o *read(const std::string &b) {
    FILE *f = fmemopen(const_cast<char *>(b.data()), b.size(), "rb");
    tagger_o *t = fread_tagger_o(f);
    p_fclose(f);
    return t;
  }
  tagger_o *tagger = nullptr;
};

struct KindCase {
  const char *name;
  int32_t kind;
  int32_t result_kind;
  int32_t entries;      // for "a b w"
  int32_t noun_phrases;
};

class TaggerObjectKinds : public TaggerObject, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TaggerObjectKinds, AFileKeepsItsKindAndTagsAsBuilt) {
  const auto &c = GetParam();
  tagger_o *built = build(c.kind);
  ASSERT_NE(built, nullptr);
  tagger = save_and_load(built);
  ASSERT_NE(tagger, nullptr);
  EXPECT_EQ(get_type_tagger_o(tagger), c.kind);
  EXPECT_EQ(file_bytes(tagger), file_bytes(built));
  free_tagger_o(built);
  result = init_tagger_result_o(c.result_kind);
  // Tagging clears the result first: a second call gives the same count.
  EXPECT_EQ(tag_string_tagger_o(result, "a b w", tagger), c.entries);
  EXPECT_EQ(tag_string_tagger_o(result, "a b w", tagger), c.entries);
  EXPECT_EQ(get_nb_results_tagger_result_o(result), c.entries);
  EXPECT_EQ(extract_np_string_tagger_o(result, "a b w", tagger), c.noun_phrases);
  // Extraction clears the result too, also for the kinds that find none.
  if (c.noun_phrases == 0 && c.kind != 0) {
    EXPECT_EQ(get_nb_results_tagger_result_o(result), 0);
  }
  EXPECT_NE(get_mdic_o_tagger_o(tagger), nullptr);
  EXPECT_EQ(get_mdic_tagger_o(tagger) != nullptr, c.kind != 3);
  EXPECT_EQ(mem_tagger_o(tagger), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TaggerObjectKinds,
    ::testing::Values(KindCase{"Arabic", 1, TAGGER_RESULT_ARABIC, 3, 0},
                      KindCase{"Korean", 2, TAGGER_RESULT_KOREAN, 3, 1},
                      KindCase{"Thai", 3, TAGGER_RESULT_KR, 0, 0},
                      KindCase{"Kr", 4, TAGGER_RESULT_KR, 3, 1},
                      KindCase{"Default", 0, TAGGER_RESULT_KR, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TaggerObject, AKoreanTaggerWritesIntoAKrResult) {
  tagger = build(2);
  ASSERT_NE(tagger, nullptr);
  result = init_tagger_result_o(TAGGER_RESULT_KR);
  EXPECT_EQ(extract_np_string_tagger_o(result, "a b", tagger), 1);
  EXPECT_STREQ(get_np_tagger_result_o(result, 0), "a b");
}

TEST_F(TaggerObject, AnUnknownKindIsReadAndTaggedAsTheDefaultAndKeepsItsCode) {
  tagger_o *built = build(0);
  ASSERT_NE(built, nullptr);
  std::string bytes = file_bytes(built);
  free_tagger_o(built);
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[0]), 7);
  tagger = read(bytes);
  ASSERT_NE(tagger, nullptr);
  EXPECT_EQ(get_type_tagger_o(tagger), 7);
  result = init_tagger_result_o(TAGGER_RESULT_KR);
  EXPECT_EQ(tag_string_tagger_o(result, "a b w. a", tagger), 0);
  EXPECT_EQ(file_bytes(tagger), bytes);
}

struct RefusedCase {
  const char *name;
  int32_t kind;
  const char *message;
};

class TaggerObjectRefused : public TaggerObject,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TaggerObjectRefused, ARefusedBodyGivesNoTaggerAndReleasesWhatWasRead) {
  const auto &c = GetParam();
  tagger_o *built = build(c.kind);
  ASSERT_NE(built, nullptr);
  const std::string bytes = file_bytes(built);
  free_tagger_o(built);
  RecordingHooks hooks;
  // Cut after the dictionary's start: the parts read before it must be
  // released (AddressSanitizer watches for the leak).
  for (size_t cut : {size_t{4}, size_t{8}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    hooks.clear();
    EXPECT_EQ(read(bytes.substr(0, cut)), nullptr) << cut;
    EXPECT_TRUE(hooks.saw(c.message)) << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TaggerObjectRefused,
    ::testing::Values(RefusedCase{"Arabic", 1, "Bad arabic_tagger in file."},
                      RefusedCase{"Korean", 2, "Bad korean_tagger in file."},
                      RefusedCase{"Thai", 3, "Bad thai_tagger in file."},
                      RefusedCase{"Kr", 4, "Bad kr_tagger in file."},
                      RefusedCase{"Default", 0, "Bad def_tagger in file."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TaggerObject, AKrBodyOfAnotherVersionGivesNoTagger) {
  tagger_o *built = build(4);
  ASSERT_NE(built, nullptr);
  std::string bytes = file_bytes(built);
  free_tagger_o(built);
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[4]), 2);
  RecordingHooks hooks;
  EXPECT_EQ(read(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (2)\n"));
}

TEST_F(TaggerObject, MissingFilesAndEmptyStreams) {
  EXPECT_EQ(load_tagger_o((dir / "missing").c_str()), nullptr);
  RecordingHooks hooks;
  EXPECT_EQ(read(""), nullptr);
  EXPECT_TRUE(hooks.saw("Bad tagger_o in file."));
  tagger = build(2);
  save_tagger_o(tagger, (dir / "no" / "such" / "folder").c_str());  // nothing happens
  EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
