// The Korean kind: chains of dictionaries per slot, give-back counts,
// compound nouns and their one-syllable rule, files and wrapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "morphology/mdic.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_korean.h"
#include "morphology/mdic_o.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

// Slots of dictionary texts: each slot a chain of sources.
struct Korean {
  std::filesystem::path dir;
  korean_mdic *object = nullptr;
  explicit Korean(const std::vector<std::vector<std::string>> &slots) {
    dir = quv_test::scratch_dir("mdic_korean_", true);
    std::filesystem::create_directories(dir / "work");
    std::vector<std::vector<std::string>> paths;
    std::vector<std::vector<const char *>> names;
    std::vector<const char *const *> table;
    std::vector<int32_t> counts;
    for (size_t s = 0; s < slots.size(); ++s) {
      paths.emplace_back();
      for (const std::string &text : slots[s]) {
        // Equal texts are one source: a dictionary shared by two positions.
        const auto path = dir / ("d" + std::to_string(std::hash<std::string>{}(text)));
        std::ofstream(path, std::ios::binary) << text;
        paths.back().push_back(path.string());
      }
    }
    for (auto &p : paths) {
      names.emplace_back();
      for (auto &s : p) names.back().push_back(s.c_str());
      counts.push_back(static_cast<int32_t>(p.size()));
    }
    for (auto &n : names) table.push_back(n.data());
    object = build_korean_mdic(table.data(), counts.data(), static_cast<uint32_t>(slots.size()),
                               (dir / "work").c_str());
  }
  ~Korean() {
    free_korean_mdic(object);
    std::filesystem::remove_all(dir);
  }
};

std::vector<std::string> analyses_of(const korean_mdic *o, const char *word) {
  return mdic_test::kind_analyses(get_roots_korean_mdic, o, word, "/");
}

struct KoreanCase {
  const char *name;
  std::vector<std::vector<std::string>> slots;
  const char *word;
  std::vector<std::string> analyses;
};

class KoreanLookup : public ::testing::TestWithParam<KoreanCase> {};

TEST_P(KoreanLookup, FollowsTheChains) {
  const auto &c = GetParam();
  Korean k(c.slots);
  ASSERT_NE(k.object, nullptr);
  EXPECT_EQ(analyses_of(k.object, c.word), c.analyses);
}

const std::string kHaus = "haus,haus/N/0\n";
const std::string kEnd = "en,/E/0\n";

INSTANTIATE_TEST_SUITE_P(
    Chains, KoreanLookup,
    ::testing::Values(
        KoreanCase{"OneDictionary", {{"abc,abc/N/0,abc/V/0\n"}}, "abc", {"abc/N", "abc/V"}},
        KoreanCase{"GiveBackThree", {{"abcdef,abc/V/3\n", "defgh,/E/0\n"}}, "abcdefgh",
                   {"abc/V"}},
        KoreanCase{"WithoutGiveBackNoMatch", {{"abcdef,abc/V/0\n", "defgh,/E/0\n"}}, "abcdefgh",
                   {}},
        KoreanCase{"TwoNounsMakeACompound", {{kHaus, "tuer,tuer/N/0\n", kEnd}}, "haustueren",
                   {"haustuer/N"}},
        KoreanCase{"OneSyllableNounEndsTheCompoundBefore",
                   {{kHaus, "\xec\xa7\x91,\xec\xa7\x91/N/0\n", kEnd}}, "haus\xec\xa7\x91" "en",
                   {"haus/N"}},
        KoreanCase{"LastRootOfThreeBytesWritesNothing", {{kHaus, "abc,abc/V/0\n"}}, "hausabc", {}},
        KoreanCase{"LastNounGetsTheCompoundInFront", {{kHaus, "baum,baum/N/0\n"}}, "hausbaum",
                   {"hausbaum/N"}},
        KoreanCase{"LastOtherTagGivesTheCompound", {{kHaus, "baum,baum/V/0\n"}}, "hausbaum",
                   {"haus/N"}},
        KoreanCase{"APairOfTwoSlotsIsWrittenOnce", {{"abc,abc/N/0\n"}, {"abc,abc/N/0\n"}}, "abc",
                   {"abc/N"}},
        KoreanCase{"TheLastPieceMustReachTheEnd", {{"abc,abc/N/0\n"}}, "abcd", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KoreanItems, AMissingCountTakesThePreviousOne) {
  RecordingHooks hooks;
  d_strings *roots = init_d_strings(4), *tags = init_d_strings(4);
  dl_tab *counts = init_dl_tab(4);
  EXPECT_EQ(split_fso_info_korean_mdic(roots, tags, counts, "a/X/2,b/Y/,c/Z/5"), 3);
  EXPECT_TRUE(hooks.saw("err: 03425093853"));
  EXPECT_EQ(get_at_dl_tab(counts, 1), 2);
  EXPECT_EQ(get_at_dl_tab(counts, 2), 5);
  EXPECT_STREQ(get_at_d_strings(nullptr, tags, 2), "Z");
  rm_d_strings(roots, 0);
  rm_d_strings(tags, 0);
  free_dl_tab(counts);
}

TEST(KoreanFiles, RoundTripWrappedAndDamaged) {
  RecordingHooks hooks;
  Korean k({{kHaus, "tuer,tuer/N/0\n", kEnd}, {kHaus}});
  ASSERT_NE(k.object, nullptr);
  EXPECT_EQ(k.object->nb_distinct, 3u);  // "haus" is held once
  mdic *md = init_mdic_korean_mdic(k.object);
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_mdic(f, md), 1);
  const std::string body = mdic_test::stream_text(f);
  std::fclose(f);
  FILE *g = mdic_test::text_stream(body);
  mdic *back = read_mdic(g);
  std::fclose(g);
  ASSERT_NE(back, nullptr);
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_word_mdic(out, "haustueren", back), 1);
  EXPECT_STREQ(out->buffer, "haustuer:N");
  EXPECT_EQ(lookup_word_mdic(out, "haus", back), 1);
  free_d_string(out);
  rm_mdic(back, 0);
  for (size_t n = 12; n < body.size(); ++n) {
    FILE *h = mdic_test::text_stream(body.substr(0, n));
    mdic *cut = read_mdic(h);
    std::fclose(h);
    EXPECT_EQ(cut, nullptr) << n;
    rm_mdic(cut, 0);
  }
  // The last slot index names a dictionary beyond U.
  std::string bad = body;
  kx_put_le32(reinterpret_cast<unsigned char *>(&bad[bad.size() - 4]), 3);
  hooks.clear();
  FILE *h = mdic_test::text_stream(bad);
  EXPECT_EQ(read_mdic(h), nullptr);
  std::fclose(h);
  EXPECT_TRUE(hooks.saw("Bad korean_mdic in file."));
  rm_mdic(md, 0);
}

}  // namespace
