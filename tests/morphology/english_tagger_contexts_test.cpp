// The English rule tagger of the ready tree chooses among a word's tags by
// the tag or word after it as well as before it; it reads "to" as a
// context of its own rather than as any preposition, and "is" after a
// word rather than as any third person of "be" (the possessive "'s" can
// be one). A word the lexicon lacks that WordNet lists only as a verb or
// an adverb is one rather than the unknown word's noun.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";

struct ContextCase {
  const char *name;
  const char *text;
  size_t word;      // the word looked at
  const char *tag;  // the tag it gets
};

class EnglishTaggerContexts : public testing::TestWithParam<ContextCase> {};

TEST_P(EnglishTaggerContexts, ChooseTheWordsTag) {
  const ContextCase &c = GetParam();
  if (!std::filesystem::exists(kTagger)) GTEST_SKIP() << "needs the built English tagger";
  hntagger *tagger = load_hntagger(kTagger.c_str());
  ASSERT_NE(tagger, nullptr);
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  const uint32_t n = tag_string_hntagger(r, c.text, tagger, e, nullptr, nullptr);
  ASSERT_GT(n, c.word) << c.text;
  EXPECT_STREQ(get_tagname_hntagger_result(r, static_cast<uint32_t>(c.word)), c.tag)
      << c.text << ": " << get_word_hntagger_result(r, static_cast<uint32_t>(c.word));
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, EnglishTaggerContexts,
    testing::Values(
        // "that" before a verb opens a relative clause; before a noun
        // phrase it is the conjunction.
        ContextCase{"ThatBeforeAVerb", "the features that are new", 2, "WDet"},
        // "is" stands for itself: its tag is shared with the possessive "'s".
        ContextCase{"ThatBeforeIs", "a notice that is included", 2, "WDet"},
        ContextCase{"ThatBeforeANounPhrase", "it says that the file is new", 2, "Prep"},
        // After "to" a verb; after a determiner the same word is a noun.
        ContextCase{"VerbAfterTo", "how to control the build", 2, "V"},
        ContextCase{"OtherVerbAfterTo", "to balance the load", 1, "V"},
        ContextCase{"NounAfterADeterminer", "the balance of the account", 1, "N"}),
    [](const auto &info) { return std::string(info.param.name); });

// Words WordNet lists only as adverbs or verbs and the lexicon lacks.
INSTANTIATE_TEST_SUITE_P(
    WordNetWords, EnglishTaggerContexts,
    testing::Values(ContextCase{"Adverb", "the options are tersely described", 3, "Adv"},
                    ContextCase{"Verb", "it can decompress the file", 2, "V"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
