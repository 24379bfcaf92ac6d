// Loading the engine for a language and releasing it, over stand-in
// loaders: which objects are opened, which slots are filled, what a
// failing object does, and the order of release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "categories/category_services.h"
#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "driver/simple_provider.h"
#include "driver/tag_mapping.h"
#include "driver/tag_tables.h"
#include "driver/unicode_callbacks.h"
#include "engine_stubs.h"
#include "oxle/ox/ox_services.h"
#include "support/test_names.h"

namespace {

using stubs::EngineFixture;
using stubs::world;

using Names = std::vector<std::string>;

struct LoadCase {
  const char *language;
  kxSentenceFn stemTag, stem, tag, plain;
  kxTagMapperFn mapper;
  Names opened;  // in order
};

class LoadsTheBranch : public EngineFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadsTheBranch, SlotsAndObjects) {
  const LoadCase &c = GetParam();
  ASSERT_EQ(load(c.language), 0);
  EXPECT_EQ(provider_.stemTagSentence, c.stemTag);
  EXPECT_EQ(provider_.stemSentence, c.stem);
  EXPECT_EQ(provider_.tagSentence, c.tag);
  EXPECT_EQ(provider_.plainSentence, c.plain);
  EXPECT_EQ(provider_.tagMapper, c.mapper);
  EXPECT_EQ(provider_.freeList, KXfreeList);
  EXPECT_EQ(provider_.release, KXrelease);
  EXPECT_NE(provider_.concurrent, 0);
  EXPECT_EQ(opened(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LoadsTheBranch,
    ::testing::Values(
        LoadCase{"english", KXsentence, KXsentence, KXsentence, KXsentence, fillTag,
                 {"case_mapping", "htagger", "tkeaah", "sentence_tkzo", "engine", "htagger_result",
                  "ltk_engine", "stoken", "mdic"}},
        LoadCase{"german", KXStemTag, KXStemTag, KXnoStemTag, KXnoStemNoTag, deFillTag,
                 {"case_mapping", "htagger", "sentence_tkzo", "engine", "htagger_result",
                  "stoken", "mrph_engine", "mdic"}},
        LoadCase{"french", KXStemTag, KXStemTag, KXnoStemTag, KXnoStemNoTag, frFillTag,
                 {"case_mapping", "htagger", "sentence_tkzo", "engine", "htagger_result",
                  "stoken", "mdic"}},
        // Any other name takes the English tagger's road, without KXsentence.
        LoadCase{"klingon", KXStemTag, KXStemTag, KXnoStemTag, KXnoStemNoTag, fillTag,
                 {"case_mapping", "htagger", "tkeaah", "sentence_tkzo", "engine", "htagger_result",
                  "ltk_engine", "stoken", "mdic"}},
        LoadCase{"korean", KXu2Sentence, KXu2Sentence, KXu2Sentence, KXu2Sentence, fillTag,
                 {"case_mapping", "uhtagger", "tkeaah", "sentence_tkzo", "ustkzo", "engine",
                  "uengine", "ltk_engine", "stoken", "ustk"}},
        LoadCase{"arabic", KXu2Sentence, KXu2Sentence, KXu2Sentence, KXu2Sentence, fillTag,
                 {"case_mapping", "uhtagger", "tkeaah", "sentence_tkzo", "engine", "uengine",
                  "ltk_engine", "stoken"}},
        LoadCase{"chinese", KXuSentence, KXuSentence, KXuSentence, KXuSentence, zhFillTag,
                 {"case_mapping", "uhtagger", "ustkzo", "engine", "uengine", "ustk", "mdic"}},
        LoadCase{"japanese", KXuSentence, KXuSentence, KXuSentence, KXuSentence, jpFillTag,
                 {"case_mapping", "uhtagger", "ustkzo", "engine", "uengine", "ustk", "mdic"}}),
    quv_test::named_by<&LoadCase::language>);

TEST_F(EngineFixture, EnglishMapsEveryPairOfItsTable) {
  ASSERT_EQ(load("english"), 0);
  ASSERT_EQ(en_kx2quv_count, 75);
  for (int32_t i = 0; i < en_kx2quv_count; ++i) {
    termNode node{};
    const kxTagPair &p = en_kx2quv[i];
    ASSERT_EQ(provider_.tagMapper(PO_ROLES, &node, p.tag, static_cast<int32_t>(std::strlen(p.tag))),
              0);
    // A tag may come twice; the first pair holds.
    const kxTagPair *first = std::find_if(en_kx2quv, en_kx2quv + en_kx2quv_count,
                                          [&](const kxTagPair &q) { return !std::strcmp(q.tag, p.tag); });
    EXPECT_STREQ(node.tag, first->role) << p.tag;
    xmfree(node.tag, static_cast<size_t>(node.tagLength) + 1);
  }
}

TEST_F(EngineFixture, AnUnloadableUnicodeTaggerGivesOneAndEmptySlots) {
  world().failing = {KX_OBJ_UNICODE_TAGGER};
  EXPECT_EQ(load("chinese"), 1);
  EXPECT_EQ(provider_.stemTagSentence, nullptr);
  EXPECT_EQ(provider_.stemSentence, nullptr);
  EXPECT_EQ(provider_.tagSentence, nullptr);
  EXPECT_EQ(provider_.plainSentence, nullptr);
  EXPECT_EQ(provider_.tagMapper, nullptr);
  EXPECT_EQ(provider_.freeList, nullptr);
  EXPECT_EQ(provider_.release, nullptr);
  EXPECT_EQ(provider_.unicodeTagger, nullptr);
  // The byte-tagger engine is made all the same, the dictionary is not;
  // nothing stays loaded, since nobody would release it.
  EXPECT_EQ(opened(), (Names{"case_mapping", "uhtagger", "engine"}));
  EXPECT_EQ(world().objects, 0);
}

TEST_F(EngineFixture, GermanWithoutItsTaggerStillMadeTokenizerAndMorphology) {
  world().failing = {KX_OBJ_TAGGER};
  EXPECT_EQ(load("german"), 1);
  EXPECT_EQ(opened(), (Names{"case_mapping", "htagger", "sentence_tkzo", "engine", "mrph_engine"}));
  EXPECT_EQ(provider_.tagMapper, nullptr);
  EXPECT_EQ(world().objects, 0);
}

// Stored category objects with concept terms and rule files with a
// concepts pass find the concepts' readers once the engine is loaded.
TEST_F(EngineFixture, ALoadFillsTheConceptsServicesBeforeAnyResourceIsRead) {
  world().failing = {KX_OBJ_CASE_MAPPING};  // the tables are filled even so
  load("english");
  EXPECT_NE(get_mcat_services()->read_concepts, nullptr);
  EXPECT_NE(get_mcat_services()->extract_concepts, nullptr);
  EXPECT_NE(get_ox_services()->concepts.read, nullptr);
  EXPECT_NE(get_ox_services()->concepts_matching.extract, nullptr);
}

TEST_F(EngineFixture, NoCaseMappingOpensNothingElse) {
  world().failing = {KX_OBJ_CASE_MAPPING};
  EXPECT_EQ(load("english"), static_cast<int32_t>(0x80000803u));
  EXPECT_EQ(opened(), (Names{"case_mapping"}));
  EXPECT_EQ(provider_.stemTagSentence, nullptr);
  EXPECT_EQ(provider_.release, nullptr);
}

TEST_F(EngineFixture, RefusedCompoundsAreNotedAndLoadingGoesOn) {
  world().compoundsRefused = true;
  char path[] = "/data/multiterms.txt";
  compounds_ = path;
  EXPECT_EQ(load("english"), 0);
  EXPECT_TRUE(session_.log.saw(710, 954));
  EXPECT_TRUE(session_.log.contains("/data/multiterms.txt"));
  EXPECT_EQ(opened().back(), "mdic");
}

TEST_F(EngineFixture, AcceptedCompoundsAreNotNoted) {
  char path[] = "/data/multiterms.txt";
  compounds_ = path;
  EXPECT_EQ(load("english"), 0);
  EXPECT_FALSE(session_.log.saw(710, 954));
}

TEST_F(EngineFixture, ReleaseGoesInItsOrderAndEmptiesEverything) {
  ASSERT_EQ(load("korean"), 0);
  world().log.clear();
  EXPECT_EQ(KXrelease(0), 0);
  EXPECT_EQ(world().log, (Names{"close case_mapping", "close tkeaah", "close engine",
                                "close uengine", "close uhtagger", "close stoken",
                                "close sentence_tkzo", "close ltk_engine", "close ustk",
                                "close ustkzo"}));
  EXPECT_EQ(world().objects, 0);
  world().log.clear();
  EXPECT_EQ(KXrelease(0), 0);
  EXPECT_TRUE(world().log.empty()) << "nothing is released twice";
}

TEST_F(EngineFixture, ReleaseOfGermanTakesTheTaggerBeforeTheDictionary) {
  ASSERT_EQ(load("german"), 0);
  world().log.clear();
  KXrelease(0);
  EXPECT_EQ(world().log, (Names{"close case_mapping", "close engine", "close htagger_result",
                                "close htagger",
                                "close mdic", "close mrph_engine", "close stoken",
                                "close sentence_tkzo"}));
}

TEST_F(EngineFixture, ASecondLoadReleasesTheFirstAndActsAsTheFirst) {
  ASSERT_EQ(load("english"), 0);
  const Names first = opened();
  world().log.clear();
  ASSERT_EQ(load("english"), 0);
  Names closes, opens;
  for (const std::string &l : world().log) (l.rfind("close ", 0) == 0 ? closes : opens).push_back(l);
  EXPECT_EQ(closes.size(), first.size()) << "the first load's objects are released";
  EXPECT_EQ(opened(), first);
  // Every close comes before the first open of the new load.
  EXPECT_EQ(world().log.front().rfind("close ", 0), 0u);
  EXPECT_EQ(world().log[closes.size()], "open case_mapping");
  EXPECT_EQ(world().objects, static_cast<int>(first.size()) - 1);  // tkeaah is no object
}

TEST_F(EngineFixture, EveryThreadMakesItsOwnScratchAndReleaseTakesThemAll) {
  ASSERT_EQ(load("english"), 0);
  const int before = world().objects;
  std::thread([] { EXPECT_NE(kxThreadScratch(), nullptr); }).join();
  // engine, its result, ltk_engine and stoken once more; the loaded
  // objects are shared.
  EXPECT_EQ(world().objects, before + 4);
  KXrelease(0);
  EXPECT_EQ(world().objects, 0);
}

TEST_F(EngineFixture, WithoutItsTaggerFileALanguageKeepsTheSimpleParser) {
  std::remove(tagger_.c_str());
  EXPECT_EQ(load("dutch"), 0);
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(provider_.stemTagSentence, KXsimpleSentence);
  EXPECT_EQ(provider_.plainSentence, KXsimpleSentence);
  EXPECT_EQ(provider_.release, KXrelease);
  EXPECT_TRUE(session_.log.contains("dutch"));
  int notes = 0;
  for (const auto &r : session_.log.records()) notes += r.text.find("no tagger") != std::string::npos;
  EXPECT_EQ(notes, 1);
}

TEST_F(EngineFixture, WithoutUnicodeEntriesChineseKeepsTheSimpleParser) {
  kxSetUnicodeEntries(nullptr);
  EXPECT_EQ(load("chinese"), 0);
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(provider_.stemTagSentence, KXsimpleSentence);
}

}  // namespace
