// The default English entity rules over the words the sentence callback
// tagged: the rules tag as the engine does, so its words are handed over,
// and the groups and entities are those of the rules' own tagging; an
// engine whose tokenizer took multi-word compounds tags otherwise, and
// its words are not handed over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

}  // namespace
