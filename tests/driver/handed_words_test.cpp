// The default English entity rules over the words the sentence callback
// tagged: the rules tag as the engine does, so its words are handed over,
// and the groups and entities are those of the rules' own tagging; an
// engine whose tokenizer took multi-word compounds tags otherwise, and
// its words are not handed over.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "driver/oxle_groups.h"
#include "driver/tagged_words.h"
#include "engine_stubs.h"
#include "lexorine/parse_options.h"
#include "real_files.h"
#include "support/test_names.h"

namespace {

using stubs::Nodes;
using stubs::showAll;

constexpr uint32_t kFlags = PO_NOUN_GROUPS | PO_ENTITIES | PO_TAGGING;

class HandedWords : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = quv_test::missingEnglishFile(true);
    if (missing.empty() && !quv_test::present(rules_)) missing = rules_;
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    files_.attach("english", kFlags, true);
  }
  void TearDown() override {
    KXfreeOXLE(&files_.provider);
    KXrelease(0);
    files_.detach();
  }
  void load(const char *compounds = nullptr) {
    std::string path = compounds ? quv_test::misc(compounds) : std::string();
    if (compounds) files_.provider.compoundsPath = path.data();
    ASSERT_EQ(KXload(&files_.provider, &files_.options), 0);
    files_.provider.compoundsPath = nullptr;
    files_.provider.oxlePath = rules_.data();
    ASSERT_EQ(KXloadOXLE(&files_.provider), 0);
  }
  static Nodes groups(const std::string &text) {
    termNode *first =
        KXnounGroups(text.data(), static_cast<int32_t>(text.size()), "english", "UTF-8", kFlags);
    Nodes out = showAll(first);
    KXfreeList(first);
    return out;
  }
  static void tag(const std::string &text) {
    KXfreeList(KXsentence(text.data(), static_cast<int32_t>(text.size()), "english", "UTF-8",
                          kFlags));
  }
  // The groups of the rules' own tagging (no words of this text tagged
  // yet), then those over the words the sentence callback tagged.
  void compare(const std::string &text) {
    const Nodes own = groups(text);
    tag(text);
    EXPECT_EQ(groups(text), own);
  }

  std::string rules_ = quv_test::misc("en-oxle-ne.ox");
  quv_test::RealEnglishFiles files_;
};

struct TextCase {
  const char *name;
  std::string text;
};
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class HandedWordsOver : public HandedWords, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HandedWordsOver, GiveTheGroupsAndEntitiesOfTheRulesOwnTagging) {
  load();
  ASSERT_EQ(kxOxleRulesTaggingAsTheEngine(), 1u);
  compare(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    RealText, HandedWordsOver,
    ::testing::Values(
        TextCase{"sentence_ends",
                 "The old red barn fell.  Drain the water tank now. Big cities grow fast!"},
        TextCase{"punctuation",
                 "Adventure, civilization; the (green) river: a short-lived \"paper mill\"."},
        TextCase{"contractions",
                 "Don't touch the kitchen table. We'll buy cheap wooden chairs, won't we?"},
        TextCase{"web_addresses", "See http://www.debian.org/doc/ and mail "
                                  "debian-user@lists.debian.org. www.example.com/x."},
        TextCase{"names_dates_amounts", "Dr Ann Lee met Mr Bo Smith in France on June 12, 2023 "
                                        "at 9:30 pm; 12% of 1,200 dollars."},
        TextCase{"chinese_bytes", "\xe4\xb8\xad\xe6\x96\x87 text beside the "
                                  "\xe6\x96\x87\xe5\xad\x97 garden wall."},
        TextCase{"inner_nul", std::string("Hot black coffee\0and fresh apple pie.", 38)},
        TextCase{"html", "<html><body><p>The big stone wall.</p><p>Mr Bo Smith's "
                         "red car</p></body></html>"},
        TextCase{"line_ends", "Fresh apple pie\n\nand hot black coffee\r\nin the small "
                              "village square"}),
    quv_test::named_by<&TextCase::name>);

// A tokenizer with the compounds file's multi-word words cuts a text
// otherwise than the rules' tokenizer: the rules tag for themselves.
TEST_F(HandedWords, AnEngineWithCompoundsTagsOtherwiseThanTheRules) {
  if (!quv_test::present(quv_test::misc("compounds.txt"))) GTEST_SKIP() << "no compounds.txt";
  load("compounds.txt");
  EXPECT_EQ(kxOxleRulesTaggingAsTheEngine(), 0u);
  compare("The old red barn fell near the big stone wall of New York.");
}

bool anyGroup(const Nodes &nodes) {
  for (const std::string &n : nodes)
    if (n.find("|NOUN_GROUP|") != std::string::npos) return true;
  return false;
}

// The thread's tagged words as determiners: a group found after this came
// from the rules' own tagging.
void spoilHandedWords() {
  for (kxTaggedWord &w : kxThreadTagged().words) w.tag = "DET";
}

// The words handed over are the ones matched, and only for the text and
// the load that tagged them.
TEST_F(HandedWords, AreTakenOnlyForTheTextAndTheLoadThatTaggedThem) {
  load();
  const std::string text = "The old red barn fell near the big stone wall.";
  const Nodes own = groups(text);
  ASSERT_TRUE(anyGroup(own));
  tag(text);
  spoilHandedWords();
  EXPECT_FALSE(anyGroup(groups(text))) << "the words were not handed over";
  tag("Cheap wooden chairs.");
  spoilHandedWords();
  EXPECT_EQ(groups(text), own) << "another text's words";
  tag(text);
  spoilHandedWords();
  KXfreeOXLE(&files_.provider);
  KXrelease(0);
  load();
  EXPECT_EQ(groups(text), own) << "the words of the load before";
}

// The rules match a text longer than a chunk chunk by chunk with their own
// tagging: its words are not kept for them.
TEST_F(HandedWords, AreNotKeptForATextLongerThanAChunk) {
  load();
  std::string text;
  while (text.size() <= kxTaggedTextLongest) text += "The old red barn fell near the big stone wall. ";
  tag(text);
  EXPECT_EQ(kxThreadTagged().generation, 0u);
  EXPECT_TRUE(kxThreadTagged().words.empty());
  EXPECT_TRUE(anyGroup(groups(text)));
}

// Real text of several chunks: Debian's common licences one after another
// (empty when they are not there), repeated to at least `least` bytes.
std::string licences(size_t least) {
  std::string one;
  for (const char *name : {"GPL-3", "LGPL-2.1", "Apache-2.0", "GFDL-1.3", "MPL-2.0"}) {
    std::ifstream in(std::string("/usr/share/common-licenses/") + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    one += ss.str() + "\n\n";
  }
  if (one.size() < 1000) return {};
  std::string text;
  while (text.size() < least) text += one;
  return text;
}

struct LongCase {
  const char *name;
  std::string (*text)();
};
void PrintTo(const LongCase &c, std::ostream *os) { *os << c.name; }

const LongCase kLongTexts[] = {
    {"licences", [] { return licences(5 * kxTaggedTextLongest); }},
    // No sentence ends: every sentence is longer than a chunk, so every
    // chunk's words are tagged again as the chunk's own.
    {"one_long_sentence",
     [] {
       std::string text = licences(3 * kxTaggedTextLongest);
       for (char &c : text)
         if (c == '.' || c == '!' || c == '?' || c == ';' || c == ':') c = ',';
       return text;
     }},
    {"html", [] { return "<html><body><p>" + licences(3 * kxTaggedTextLongest) + "</p></body></html>"; }},
};

class HandedWordsOfALongText : public HandedWords, public ::testing::WithParamInterface<LongCase> {};

// A text longer than a chunk gives the groups and entities of the rules'
// own tagging from the words the sentence callback tagged, handed over
// chunk by chunk; only the sentences a chunk's edge cuts are tagged again.
TEST_P(HandedWordsOfALongText, GivesTheRulesOwnGroupsChunkByChunk) {
  const std::string text = GetParam().text();
  if (text.empty()) GTEST_SKIP() << "no /usr/share/common-licenses";
  load();
  const Nodes own = groups(text);
  ASSERT_TRUE(anyGroup(own));
  tag(text);
  const kxChunkedCounts c = kxThreadChunkedCounts();
  EXPECT_EQ(groups(text), own);
  EXPECT_GE(c.chunks, 3u);
  EXPECT_EQ(c.handed, c.chunks);
  if (std::string(GetParam().name) != "one_long_sentence") {
    EXPECT_LE(c.tagged_again, 3 * c.chunks);
  }
  EXPECT_TRUE(kxThreadTagged().words.empty()) << "the words are not kept whole";
}

INSTANTIATE_TEST_SUITE_P(RealText, HandedWordsOfALongText, ::testing::ValuesIn(kLongTexts),
                         quv_test::named_by<&LongCase::name>);

// The sentence callback's words as determiners, set once the rules are
// loaded (the rules were compared with the real engine): a long text then
// gives the groups of those words, none, where the rules' own tagging finds
// some.
bool tagAsDeterminers(void *tagger, void *engine, void *result, void *sentences, void *cursor,
                      const char *text, std::vector<kxTaggedWord> *out) {
  const size_t before = out->size();
  if (!kxDefaultEngineOps().tag(tagger, engine, result, sentences, cursor, text, out)) return false;
  for (size_t i = before; i < out->size(); ++i) (*out)[i].tag = "DET";
  return true;
}

TEST_F(HandedWords, OfALongTextAreTheOnesMatched) {
  const std::string text = licences(3 * kxTaggedTextLongest);
  if (text.empty()) GTEST_SKIP() << "no /usr/share/common-licenses";
  load();
  ASSERT_TRUE(anyGroup(groups(text)));
  kxEngineOps spoiled = kxDefaultEngineOps();
  spoiled.tag = tagAsDeterminers;
  kxSetEngineOps(&spoiled);
  tag(text);
  const Nodes handed = groups(text);
  kxSetEngineOps(nullptr);
  EXPECT_FALSE(anyGroup(handed)) << "the rules tagged the text themselves";
}

// The words held at once are a chunk's, however long the text: the same
// at three times the length.
TEST_F(HandedWords, OfALongTextAreHeldNoMoreThanAChunkAtATime) {
  const std::string shorter = licences(3 * kxTaggedTextLongest);
  if (shorter.empty()) GTEST_SKIP() << "no /usr/share/common-licenses";
  const std::string longer = licences(3 * shorter.size());
  load();
  tag(shorter);
  const kxChunkedCounts a = kxThreadChunkedCounts();
  tag(longer);
  const kxChunkedCounts b = kxThreadChunkedCounts();
  ASSERT_GE(b.chunks, 2 * a.chunks);
  EXPECT_GT(a.most_words, 1000u);
  // A chunk of 32 KB holds some 6,000 words.
  EXPECT_LT(a.most_words, kxTaggedTextLongest / 3);
  EXPECT_LT(b.most_words, a.most_words * 3 / 2);
}

}  // namespace
