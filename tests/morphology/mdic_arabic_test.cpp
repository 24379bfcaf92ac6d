// The Arabic kind: prefix, stem and suffix lists per level, the retry
// without short-vowel marks, files and wrapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "morphology/mdic.h"
#include "morphology/mdic_arabic.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_o.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

// Level 0: prefixes "al", "wa"; suffixes "un", "u n" (both reach the end
// of "un"); stems "ktb" (line 0), "alktb" (line 1) and "k" FATHA "tb"
// (line 2). Level 1: the stem "xyz" (line 0).
struct Arabic {
  std::filesystem::path dir;
  arabic_mdic *object = nullptr;
  Arabic() {
    dir = quv_test::scratch_dir("mdic_arabic_", true);
    auto put = [&](const char *name, const std::string &text) {
      std::ofstream(dir / name, std::ios::binary) << text;
      return (dir / name).string();
    };
    const std::string s0 = put("stems0", "ktb,0\nalktb,1\nk\xd9\x8etb,2\n");
    const std::string p0 = put("prefixes0", "al\nwa\n");
    const std::string x0 = put("suffixes0", "un\nu n\n");
    const std::string i0 = put("infos0", "ktb/V,ktb/N\nalktb/N\nkatab/V\n");
    const std::string s1 = put("stems1", "xyz,0\n");
    const std::string i1 = put("infos1", "xyz/Q,\n");
    const char *stems[] = {s0.c_str(), s1.c_str()};
    const char *prefixes[] = {p0.c_str(), ""};
    const char *suffixes[] = {x0.c_str(), nullptr};
    const char *infos[] = {i0.c_str(), i1.c_str()};
    object = build_arabic_mdic(stems, prefixes, suffixes, infos, 2);
  }
  ~Arabic() {
    free_arabic_mdic(object);
    std::filesystem::remove_all(dir);
  }
};

std::vector<std::string> analyses_of(const arabic_mdic *o, const char *word) {
  return mdic_test::kind_analyses(get_roots_arabic_mdic, o, word, "/");
}

struct ArabicCase {
  const char *name;
  const char *word;
  std::vector<std::string> analyses;
};

class ArabicLookup : public ::testing::TestWithParam<ArabicCase> {};

TEST_P(ArabicLookup, GivesTheItems) {
  Arabic a;
  ASSERT_NE(a.object, nullptr);
  EXPECT_EQ(analyses_of(a.object, GetParam().word), GetParam().analyses);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ArabicLookup,
    ::testing::Values(
        ArabicCase{"BareStem", "ktb", {"ktb/V", "ktb/N"}},
        ArabicCase{"PrefixStemSuffix", "waktbun", {"ktb/V", "ktb/N", "ktb/V", "ktb/N"}},
        ArabicCase{"PrefixedReadingFirst", "alktb", {"ktb/V", "ktb/N", "alktb/N"}},
        ArabicCase{"StemWithoutEndingSuffix", "ktbu", {}},
        ArabicCase{"ShortVowelRetry", "k\xd9\x8etb\xd9\x8f", {"ktb/V", "ktb/N"}},
        ArabicCase{"FoundWithItsMarks", "k\xd9\x8etb", {"katab/V"}},
        ArabicCase{"SecondLevelEmptyLastItemNotCounted", "xyz", {"xyz/Q"}},
        ArabicCase{"Unknown", "qqq", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ArabicFiles, RoundTripWrappedAndDamaged) {
  RecordingHooks hooks;
  Arabic a;
  ASSERT_NE(a.object, nullptr);
  mdic *md = init_mdic_arabic_mdic(a.object);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md->mdic_o_mode, 1);
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_mdic(f, md), 1);
  const std::string body = mdic_test::stream_text(f);
  std::fclose(f);
  mdic *back = nullptr;
  {
    FILE *g = mdic_test::text_stream(body);
    back = read_mdic(g);
    std::fclose(g);
  }
  ASSERT_NE(back, nullptr);
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_word_mdic(out, "alktb", back), 3);
  EXPECT_STREQ(out->buffer, "ktb:V,ktb:N,alktb:N");
  free_d_string(out);
  rm_mdic(back, 0);
  for (size_t n = 12; n < body.size(); ++n) {
    FILE *g = mdic_test::text_stream(body.substr(0, n));
    mdic *cut = read_mdic(g);
    std::fclose(g);
    EXPECT_EQ(cut, nullptr) << n;
    rm_mdic(cut, 0);
  }
  rm_mdic(md, 0);
  EXPECT_EQ(a.object->extra_holders, 0);
}

TEST(ArabicFiles, AKindFileWrapsByItsKind) {
  RecordingHooks hooks;
  Arabic a;
  ASSERT_NE(a.object, nullptr);
  const auto path = a.dir / "arabic.mdic_o";
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_EQ(fwrite_mdic_o(reinterpret_cast<mdic_o *>(a.object), f), 1);
  std::fclose(f);
  mdic *md = build_from_mdic_o_mdic(path.c_str());
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md->mdic_o_mode, 1);
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_word_mdic(out, "ktb", md), 2);
  free_d_string(out);
  mdic *again = init_mdic_mdic_o(md->mdic_o);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->mdic_o_mode, 1);
  rm_mdic(again, 0);
  rm_mdic(md, 0);
  EXPECT_FALSE(hooks.saw("Invalid object type"));
}

}  // namespace
