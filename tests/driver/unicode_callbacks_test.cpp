// The Unicode-tagger sentence callbacks over a stand-in behind the entry
// table: stems, attributes, joined candidate tags, roots and offsets.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "driver/term_arena.h"
#include "driver/unicode_callbacks.h"
#include "engine_stubs.h"
#include "support/test_names.h"

namespace {

using stubs::EngineFixture;
using stubs::Nodes;
using stubs::showAll;
using stubs::Word;
using stubs::world;

struct UnicodeCase {
  const char *name;
  const char *language;
  uint32_t flags;
  std::string text;
  std::vector<Word> words;  // a tag "A|B" has the candidates A and B
  Nodes nodes;
};

const std::string kLongRoot(300, 'r');

class MakesUnicodeNodes : public EngineFixture,
                          public ::testing::WithParamInterface<UnicodeCase> {};

TEST_P(MakesUnicodeNodes, FromTheTaggersWords) {
  const UnicodeCase &c = GetParam();
  ASSERT_EQ(load(c.language), 0);
  world().words = c.words;
  termNode *first = provider_.stemTagSentence(c.text.data(), static_cast<int32_t>(c.text.size()),
                                              c.language, "UTF-8", c.flags);
  EXPECT_EQ(showAll(first), c.nodes);
  KXfreeList(first);
}

constexpr uint32_t kRoles = PO_TAGGING, kStems = PO_STEMMING, kBoth = PO_TAGGING | PO_STEMMING;

INSTANTIATE_TEST_SUITE_P(
    Cases, MakesUnicodeNodes,
    ::testing::Values(
        // Chinese stems are the terms, whatever the flags and roots; the
        // attribute comes from the tag.
        UnicodeCase{"chinese_stem_is_the_term", "chinese", kBoth,
                    "\xE4\xB8\x89\xE4\xB8\xAA\xE4\xBA\xBA",  // 三个人
                    {{"\xE4\xB8\x89", "M", "three"}, {"\xE4\xB8\xAA\xE4\xBA\xBA", "NN", "ren"}},
                    {"\xE4\xB8\x89|Num|\xE4\xB8\x89|0|2|0",
                     "\xE4\xB8\xAA\xE4\xBA\xBA|Prop|\xE4\xB8\xAA\xE4\xBA\xBA|3|1|0"}},
        UnicodeCase{"chinese_punctuation_attribute", "chinese", kRoles,
                    "\xEF\xBC\x8C", {{"\xEF\xBC\x8C", "W", ""}},
                    {"\xEF\xBC\x8C|Punct|\xEF\xBC\x8C|0|4|0"}},
        // The offsets of the second sentence start at its byte start.
        UnicodeCase{"chinese_second_sentence_offsets", "chinese", 0,
                    "\xE4\xBB\x8A\xE5\xA4\xA9\xE3\x80\x82\xE6\x88\x91",  // 今天。我
                    {{"\xE4\xBB\x8A\xE5\xA4\xA9", "NT", ""}, {"\xE6\x88\x91", "PN", ""}},
                    {"\xE4\xBB\x8A\xE5\xA4\xA9||\xE4\xBB\x8A\xE5\xA4\xA9|0|1|0",
                     "\xE6\x88\x91||\xE6\x88\x91|9|1|0"}},
        UnicodeCase{"japanese_num_is_2", "japanese", kStems, "12",
                    {{"12", "NUM", ""}}, {"12||12|0|2|0"}},
        UnicodeCase{"japanese_root_under_stems", "japanese", kStems, "tabeta",
                    {{"tabeta", "V", "taberu"}}, {"tabeta||taberu|0|1|0"}},
        UnicodeCase{"japanese_candidates_joined", "japanese", kRoles | PO_RAWTAGS, "hashi",
                    {{"hashi", "NN|VB", ""}}, {"hashi|NN_VB|hashi|0|2|0"}},
        // A part-of-speech selection needs the roles to select by.
        UnicodeCase{"pos_selection_maps_roles", "japanese", PO_ROLE_FILTER | PO_RAWTAGS, "hashi",
                    {{"hashi", "NN", ""}}, {"hashi|NN|hashi|0|2|0"}},
        UnicodeCase{"korean_without_stems_stem_is_term", "korean", kRoles, "ka",
                    {{"ka", "NN", "root"}}, {"ka|Noun|ka|0|32|0"}},
        UnicodeCase{"korean_root_kept_whole", "korean", kStems, "ka",
                    {{"ka", "NNG", kLongRoot}}, {"ka||" + kLongRoot + "|0|32|0"}},
        UnicodeCase{"korean_term_cut_at_256", "korean", 0, std::string(300, 'k'),
                    {{std::string(300, 'k'), "NNG", ""}},
                    {std::string(256, 'k') + "||" + std::string(256, 'k') + "|0|32|0"}},
        // Each sentence's words count from the sentence's byte start, not
        // from the previous sentence's last word.
        UnicodeCase{"korean_second_sentence_offsets", "korean", 0, "ab. cd.",
                    {{"ab", "NNG", ""}, {"cd", "NNG", ""}},
                    {"ab||ab|0|32|0", "cd||cd|4|32|0"}},
        UnicodeCase{"arabic_attribute_32", "arabic", 0, "kitab",
                    {{"kitab", "N", ""}}, {"kitab||kitab|0|32|0"}},
        UnicodeCase{"positions_outside_the_sentence_passed_over", "korean", 0, "ab",
                    {{"far", "NNG", "", 5, 9}, {"ab", "NNG", ""}}, {"ab||ab|0|32|0"}},
        UnicodeCase{"inner_nul_reads_as_blank", "korean", 0, std::string("ab\0cd", 5),
                    {{"ab cd", "NNG", ""}}, {"ab cd||ab cd|0|32|0"}}),
    quv_test::named_by<&UnicodeCase::name>);

TEST_F(EngineFixture, UnicodeCallbacksGiveNothingForEmptyTexts) {
  ASSERT_EQ(load("korean"), 0);
  EXPECT_EQ(KXu2Sentence("ab", 0, "korean", "UTF-8", 0), nullptr);
  EXPECT_EQ(KXuSentence(nullptr, 3, "chinese", "UTF-8", 0), nullptr);
}

TEST_F(EngineFixture, OutOfMemoryAUnicodeCallbackFreesItsNodes) {
  ASSERT_EQ(load("japanese"), 0);
  world().words = {{"a", "NN", "x"}, {"b", "VB|NN", "y"}, {"c", "NUM", ""}};
  bool failed = false, whole = false;
  for (long n = 0; n < 30 && !whole; ++n) {
    const size_t before = session_.pools.live_blocks();
    session_.pools.fail_after(n);
    termNode *first = KXuSentence("a b c", 5, "japanese", "UTF-8", PO_TAGGING | PO_STEMMING);
    session_.pools.fail_all(false);
    if (first) {
      whole = true;
      KXfreeList(first);
    } else {
      failed = true;
      EXPECT_EQ(session_.pools.live_blocks(), before) << "after " << n << " allocations";
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(whole);
}

TEST_F(EngineFixture, OnAWorkerUnicodeNodesComeFromTheArena) {
  ASSERT_EQ(load("korean"), 0);
  world().words = {{"ab", "NN", "r"}};
  kxArena arena;
  std::vector<uint8_t> classes(256, 0), lower(256, 0);
  kxWorkerContext context{&arena, classes.data(), lower.data()};
  session_.pools.fail_all(true);
  Nodes got;
  std::thread([&] {
    kxSetWorker(&context);
    got = showAll(KXu2Sentence("ab", 2, "korean", "UTF-8", PO_TAGGING | PO_STEMMING));
    kxSetWorker(nullptr);
  }).join();
  session_.pools.fail_all(false);
  EXPECT_EQ(got, (Nodes{"ab|Noun|r|0|32|0"}));
}

}  // namespace
