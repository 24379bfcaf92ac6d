// The byte-tagger sentence callbacks over a stand-in tagger: terms, roles,
// stems, offsets, sentence numbers, German compounds, HTML, bad input,
// memory running out, and worker threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/term_arena.h"
#include "engine_stubs.h"
#include "support/test_names.h"

namespace {

using stubs::EngineFixture;
using stubs::Word;
using stubs::world;
using stubs::Nodes;
using stubs::showAll;

enum Callback { SENTENCE, STEM_TAG, NO_STEM_TAG, NO_STEM_NO_TAG };

kxSentenceFn callbackOf(Callback c) {
  switch (c) {
    case SENTENCE: return KXsentence;
    case STEM_TAG: return KXStemTag;
    case NO_STEM_TAG: return KXnoStemTag;
    default: return KXnoStemNoTag;
  }
}

struct CallbackCase {
  const char *name;
  const char *language;
  Callback callback;
  uint32_t flags;
  std::string text;
  std::vector<Word> words;
  Nodes nodes;
};

const std::string k300(300, 'x');

class MakesNodes : public EngineFixture, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(MakesNodes, FromTheTaggersWords) {
  const CallbackCase &c = GetParam();
  ASSERT_EQ(load(c.language), 0);
  world().words = c.words;
  world().compounds["Hausboot"] = {{"Haus", "Haus:N"}, {"boot", "Boot:N"}};
  world().compounds["Kindergarten"] = {{"Kinder", "Kind:N"}, {"garten", "Garten:N"}};
  world().compounds["Nutzungsbedingungen"] = {{"nutzungs", "nutzungs:W,nutzung:N"},
                                              {"bedingungen", "bedingen:W,bedingung:N"}};
  world().compounds["Haus-Boot"] = {{"haus", "haus:N"}, {"boot", "boot:N"}};
  termNode *first = callbackOf(c.callback)(c.text.data(), static_cast<int32_t>(c.text.size()),
                                           c.language, "UTF-8", c.flags);
  EXPECT_EQ(showAll(first), c.nodes);
  KXfreeList(first);
}

constexpr uint32_t kRoles = PO_TAGGING, kStems = PO_STEMMING, kBoth = PO_TAGGING | PO_STEMMING;
constexpr uint32_t kSentences = PO_SENTENCES;

INSTANTIATE_TEST_SUITE_P(
    Cases, MakesNodes,
    ::testing::Values(
        // Sentences are counted with or without words; offsets add the
        // sentence's start.
        CallbackCase{"sentence_numbers", "english", SENTENCE, kSentences | kRoles,
                     "Cats sleep. !. Dogs bark.",
                     {{"Cats", "Npl", "cat"}, {"sleep", "V", "sleep"}, {"Dogs", "Npl", "dog"},
                      {"bark", "V", "bark"}},
                     {"Cats|Noun||0|32|1", "sleep|Verb||5|32|1", "Dogs|Noun||15|32|3",
                      "bark|Verb||20|32|3"}},
        CallbackCase{"no_sentence_numbers_unasked", "english", SENTENCE, kStems,
                     "Cats sleep. Dogs bark.", {{"Dogs", "Npl", "dog"}}, {"Dogs||dog|12|32|0"}},
        CallbackCase{"pos_selection_maps_roles", "english", SENTENCE, PO_ROLE_FILTER, "Cats",
                     {{"Cats", "Npl", "cat"}}, {"Cats|Noun||0|32|0"}},
        CallbackCase{"raw_tags", "english", SENTENCE, kRoles | PO_RAWTAGS, "Cats",
                     {{"Cats", "Npl", "cat"}}, {"Cats|Npl||0|32|0"}},
        CallbackCase{"newline_is_eol", "english", SENTENCE, kBoth, "a\nb",
                     {{"\n", "newline", "x"}}, {"<EOL>|Newline|<EOL>|1|32|0"}},
        CallbackCase{"two_blanks_make_one_and_the_term_is_the_stem", "english", SENTENCE, kStems,
                     "New  York", {{"New  York", "PN", "new york"}}, {"New York||New York|0|32|0"}},
        CallbackCase{"a_word_of_300_bytes_is_cut_to_256", "english", SENTENCE, kStems, k300,
                     {{k300, "N", k300}},
                     {std::string(256, 'x') + "||" + std::string(256, 'x') + "|0|32|0"}},
        CallbackCase{"stemtag_without_roles_marks_the_tag", "french", STEM_TAG, kStems,
                     "chats noirs", {{"chats", "NOUN", "chat"}, {"noirs", "ADJ", "noir"}},
                     {"chats|~|chat|0|32|0", "noirs|~|noir|6|32|0"}},
        CallbackCase{"stemtag_keeps_a_root_only_for_unchanged_words", "french", STEM_TAG, kBoth,
                     "la  tour", {{"la  tour", "NOUN", "latour"}}, {"la tour|Noun|la tour|0|32|0"}},
        CallbackCase{"nostemtag_maps_always_and_keeps_blanks", "french", NO_STEM_TAG, 0,
                     "la  tour", {{"la  tour", "NOUN", "latour"}}, {"la  tour|Noun||0|32|0"}},
        CallbackCase{"nostemnotag_eol_has_tag_length_0", "french", NO_STEM_NO_TAG, kBoth, "a\nb",
                     {{"a", "NOUN", "a"}, {"\n", "newline", ""}},
                     {"a|~||0|32|0", "<EOL>|||1|32|0"}},
        CallbackCase{"nostemnotag_cuts_at_256", "french", NO_STEM_NO_TAG, 0, k300,
                     {{k300, "NOUN", ""}}, {std::string(256, 'x') + "|~||0|32|0"}},
        // German compounds: the parts (attribute 0, the word's role; the
        // part as the word writes it, its stem), then the word with the
        // part stems joined by "#".
        CallbackCase{"german_compound", "german", STEM_TAG, kBoth, "Ein Hausboot",
                     {{"Hausboot", "NN", "Hausboot"}},
                     {"Haus|Noun|Haus|4|0|0", "boot|Noun|Boot|8|0|0",
                      "Hausboot|Noun|Haus#Boot|4|32|0"}},
        // The root walked part by part: the parts' offsets and terms follow
        // their surface lengths, not the stems'.
        CallbackCase{"german_compound_by_its_root", "german", STEM_TAG, kStems, "Kindergarten",
                     {{"Kindergarten", "NN", "Kinder-garten"}},
                     {"Kinder|~|Kind|0|0|0", "garten|~|garten|6|0|0",
                      "Kindergarten|~|Kind#garten|0|32|0"}},
        // A part's term is its surface ("bedingungen", 11 bytes), its stem
        // the noun reading's root.
        CallbackCase{"german_part_terms_are_the_surface_stems_the_noun", "german", STEM_TAG,
                     kStems, "Nutzungsbedingungen",
                     {{"Nutzungsbedingungen", "NN", "Nutzungsbedingungen"}},
                     {"Nutzungs|~|nutzung|0|0|0", "bedingungen|~|bedingung|8|0|0",
                      "Nutzungsbedingungen|~|nutzung#bedingung|0|32|0"}},
        // A dropped hyphen leaves the parts short of the word: the stems
        // stand for the terms.
        CallbackCase{"german_parts_short_of_the_word_keep_their_stems", "german", STEM_TAG,
                     kStems, "Haus-Boot", {{"Haus-Boot", "NN", "Haus-Boot"}},
                     {"haus|~|haus|0|0|0", "boot|~|boot|4|0|0",
                      "Haus-Boot|~|haus#boot|0|32|0"}},
        CallbackCase{"german_plain_word", "german", STEM_TAG, kStems, "Haus",
                     {{"Haus", "NN", "Haus"}}, {"Haus|~|Haus|0|32|0"}},
        CallbackCase{"no_compounds_outside_german", "dutch", STEM_TAG, kStems, "Hausboot",
                     {{"Hausboot", "NN", "hausboot"}}, {"Hausboot|~|hausboot|0|32|0"}},
        // The tagger's offsets are checked against the text it was given.
        CallbackCase{"offsets_outside_the_text_are_passed_over", "english", SENTENCE, 0, "Cats",
                     {{"far", "N", "", 100, 104},
                      {"back", "N", "", 3, 1},
                      {"before", "N", "", -2, 1},
                      {"edge", "N", "", 0, 4},
                      {"Cats", "N", "", 0, 3}},
                     {"Cats|||0|32|0"}},
        CallbackCase{"stemtag_offsets_checked_too", "french", STEM_TAG, 0, "chat",
                     {{"loin", "NOUN", "", 10, 12}, {"chat", "NOUN", "", 0, 3}},
                     {"chat|~|chat|0|32|0"}},
        // Any bytes: an inner NUL reads as a blank, invalid UTF-8 passes.
        CallbackCase{"inner_nul", "english", SENTENCE, 0, std::string("Cats\0sleep", 10),
                     {{"Cats", "N", ""}, {"sleep", "V", ""}},
                     {"Cats|||0|32|0", "sleep|||5|32|0"}},
        CallbackCase{"invalid_utf8", "french", NO_STEM_NO_TAG, 0, "\xff\xfe chat\xc3",
                     {{"chat\xc3", "NOUN", ""}}, {"chat\xc3|~||3|32|0"}}),
    quv_test::named_by<&CallbackCase::name>);

TEST_F(EngineFixture, AnHtmlTextIsConvertedAndOffsetsReferToTheConversion) {
  ASSERT_EQ(load("english"), 0);
  world().words = {{"Cats", "Npl", "cat"}};
  for (const char *text : {"<!DOCTYPE HTML><html><body><p>Cats</p></body></html>",
                           "<!doctype html><P>Cats</P>", "  <HTML><b>Cats</b></HTML>"}) {
    world().tagged.clear();
    termNode *first = KXsentence(text, static_cast<int32_t>(std::strlen(text)), "english",
                                 "UTF-8", 0);
    ASSERT_NE(first, nullptr) << text;
    std::string seen;
    for (const std::string &t : world().tagged) seen += t;
    EXPECT_EQ(seen.find('<'), std::string::npos) << "tagged unconverted: " << seen;
    EXPECT_EQ(seen.substr(static_cast<size_t>(first->offset), 4), "Cats");
    KXfreeList(first);
  }
}

TEST_F(EngineFixture, EmptyTextsAndNothingLoadedGiveNothing) {
  world().words = {{"Cats", "N", ""}};
  EXPECT_EQ(KXsentence("Cats", 4, "english", "UTF-8", 0), nullptr) << "nothing loaded";
  ASSERT_EQ(load("english"), 0);
  for (kxSentenceFn f : {KXsentence, KXStemTag, KXnoStemTag, KXnoStemNoTag}) {
    EXPECT_EQ(f("Cats", 0, "english", "UTF-8", 0), nullptr);
    EXPECT_EQ(f("Cats", -1, "english", "UTF-8", 0), nullptr);
    EXPECT_EQ(f(nullptr, 4, "english", "UTF-8", 0), nullptr);
  }
}

// Wherever the pool runs out, the call gives nothing and every node and
// text it made is back in the pool.
TEST_F(EngineFixture, OutOfMemoryACallbackFreesItsNodes) {
  ASSERT_EQ(load("german"), 0);
  world().words = {{"Ein", "ART", "ein"}, {"Hausboot", "NN", "Hausboot"}, {"hier", "ADV", "hier"}};
  world().compounds["Hausboot"] = {{"Haus", "Haus:N"}, {"boot", "Boot:N"}};
  const std::string text = "Ein Hausboot hier";
  for (kxSentenceFn f : {KXStemTag, KXnoStemTag}) {
    bool failed = false, whole = false;
    for (long n = 0; n < 40 && !whole; ++n) {
      const size_t before = session_.pools.live_blocks();
      session_.pools.fail_after(n);
      termNode *first = f(text.data(), static_cast<int32_t>(text.size()), "german", "UTF-8",
                          PO_TAGGING | PO_STEMMING);
      session_.pools.fail_all(false);
      if (!first) {
        failed = true;
        EXPECT_EQ(session_.pools.live_blocks(), before) << "after " << n << " allocations";
      } else {
        whole = true;
        KXfreeList(first);
      }
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(whole);
  }
}

TEST_F(EngineFixture, OnAWorkerNodesComeFromTheArenaAndNoHostPoolIsUsed) {
  ASSERT_EQ(load("german"), 0);
  world().words = {{"Hausboot", "NN", "Hausboot"}};
  world().compounds["Hausboot"] = {{"Haus", "Haus:N"}, {"boot", "Boot:N"}};
  kxArena arena;
  std::vector<uint8_t> classes(256, 0), lower(256, 0);
  kxWorkerContext context{&arena, classes.data(), lower.data()};
  const size_t before = session_.pools.live_blocks();
  session_.pools.fail_all(true);  // any host allocation would fail the call
  Nodes got;
  std::thread([&] {
    kxSetWorker(&context);
    termNode *first = KXStemTag("Hausboot", 8, "german", "UTF-8", PO_TAGGING | PO_STEMMING);
    got = showAll(first);
    kxSetWorker(nullptr);
  }).join();
  session_.pools.fail_all(false);
  EXPECT_EQ(got, (Nodes{"Haus|Noun|Haus|0|0|0", "boot|Noun|Boot|4|0|0",
                        "Hausboot|Noun|Haus#Boot|0|32|0"}));
  EXPECT_EQ(session_.pools.live_blocks(), before);
  EXPECT_GE(arena.chunks(), 1u);
}

}  // namespace
