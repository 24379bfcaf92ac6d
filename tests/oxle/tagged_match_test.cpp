// Matching over words tagged already: the default English entity rules
// over real text give the same concepts from their own tagger's words
// handed over as from their own tagging; the lattice is filled from the
// words given, not from a tagging of its own; words that do not fit the
// text, and texts the words cannot stand for, are matched as match_ox
// matches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "morphology/htagger_run.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_build.h"
#include "oxle_corpus.h"
#include "support/test_names.h"

namespace {

const std::string kRules = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en-oxle-ne.ox";

// Every fact and concept with its positions and text, and the word count.
std::string shown(const ox_result *r, const ox *rules) {
  d_string *s = init_d_string(256);
  to_lrt_string_ox_result(s, r, "t", rules);
  std::string out = std::to_string(r->nb_words) + " words\n" + s->buffer;
  free_d_string(s);
  return out;
}

// The words of the rules' own tagging of a text, with their strings kept.
struct OwnWords {
  std::vector<std::string> words, tags;
  std::vector<ti_tagged_word> list;
};

// What the rules' own run gave: their tagger's words, tags and sentences
// in the lattice and tagger result of an engine that matched the text.
OwnWords ownWords(const ox_engine *e) {
  OwnWords w;
  const ti *l = e->ti;
  const auto *r = static_cast<const htagger_result *>(l->htagger_result);
  for (uint32_t j = 0; r && j < l->nb_words; ++j) {
    w.words.push_back(get_word_htagger_result(r, j));
    const char *tag = get_tagname_htagger_result(r, j);
    w.tags.push_back(tag ? tag : "");
  }
  for (uint32_t j = 0; r && j < l->nb_words; ++j)
    w.list.push_back(ti_tagged_word{static_cast<uint32_t>(get_start_htagger_result(r, j)),
                                    static_cast<uint32_t>(get_end_htagger_result(r, j)),
                                    w.words[j].c_str(), w.tags[j].c_str(),
                                    static_cast<uint32_t>(get_at_dl_tab(l->word_sentence, j))});
  return w;
}

class Rules : public testing::Test {
 protected:
  static void SetUpTestSuite() { rules_ = load_ox(kRules.c_str()); }
  static void TearDownTestSuite() {
    if (rules_) rm_ox(rules_, rules_->owner);
    rules_ = nullptr;
  }
  void SetUp() override {
    if (!rules_) GTEST_SKIP() << kRules << " is not built";
  }
  static ox *rules_;
};
ox *Rules::rules_ = nullptr;

struct TextCase {
  const char *name;
  std::string text;
};
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

const std::vector<TextCase> kTexts = {
    {"sentence_ends", "The old red barn fell.  Drain the water tank now. Big cities grow fast!"},
    {"punctuation", "Adventure, civilization; the (green) river: a short-lived \"paper mill\"."},
    {"contractions", "Don't touch the kitchen table. We'll buy cheap wooden chairs, won't we?"},
    {"web_addresses",
     "See http://www.debian.org/doc/ and mail debian-user@lists.debian.org. www.example.com/x."},
    {"names_and_dates",
     "Dr Ann Lee met Mr Bo Smith in Paris on June 12, 2023 at 9:30 pm; 12% of 1,200 dollars."},
    {"chinese_bytes", "\xe4\xb8\xad\xe6\x96\x87 text beside the \xe6\x96\x87\xe5\xad\x97 garden wall."},
    {"line_ends", "Fresh apple pie\n\nand hot black coffee\r\nin the small village square"},
    {"only_blanks", "   \n\t "},
    {"empty", ""},
};

class TaggedMatch : public Rules, public testing::WithParamInterface<TextCase> {};

// The words the rules' own tagger gives, handed over, give what the rules'
// own run gives.
TEST_P(TaggedMatch, GivesTheRulesOwnResultsFromTheirTaggersWords) {
  const std::string &text = GetParam().text;
  oxle_corpus::Driver own(rules_), handed(rules_);
  match_ox(own.result, text.c_str(), rules_, own.context, own.engine);
  const OwnWords w = ownWords(own.engine);
  match_tagged_ox(handed.result, text.c_str(), w.list.data(), static_cast<uint32_t>(w.list.size()),
                  rules_, handed.context, handed.engine);
  EXPECT_EQ(shown(handed.result, rules_), shown(own.result, rules_));
}

INSTANTIATE_TEST_SUITE_P(RealText, TaggedMatch, testing::ValuesIn(kTexts),
                         quv_test::named_by<&TextCase::name>);

// The lattice is made of the words given: the same words all tagged as
// determiners give no noun group, where the rules' own tags give some.
TEST_F(Rules, TheWordsTagsAreTheLatticesTags) {
  const std::string text = "The old red barn fell near the big stone wall.";
  oxle_corpus::Driver own(rules_), handed(rules_);
  match_ox(own.result, text.c_str(), rules_, own.context, own.engine);
  ASSERT_NE(shown(own.result, rules_).find("NOUN_GROUP"), std::string::npos);
  OwnWords w = ownWords(own.engine);
  for (ti_tagged_word &x : w.list) x.tag = "DET";
  match_tagged_ox(handed.result, text.c_str(), w.list.data(), static_cast<uint32_t>(w.list.size()),
                  rules_, handed.context, handed.engine);
  EXPECT_EQ(shown(handed.result, rules_).find("NOUN_GROUP"), std::string::npos)
      << shown(handed.result, rules_);
}

struct BadWordsCase {
  const char *name;
  // Spoils the words of "The old red barn fell. Drain the water tank."
  void (*spoil)(std::vector<ti_tagged_word> &);
};
void PrintTo(const BadWordsCase &c, std::ostream *os) { *os << c.name; }

class WordsThatDoNotFit : public Rules, public testing::WithParamInterface<BadWordsCase> {};

// Words outside the text, out of order, over one another or without a
// string are none of its words: the rules tag the text themselves.
TEST_P(WordsThatDoNotFit, AreMatchedByTheRulesOwnTagging) {
  const std::string text = "The old red barn fell. Drain the water tank.";
  oxle_corpus::Driver own(rules_), handed(rules_);
  match_ox(own.result, text.c_str(), rules_, own.context, own.engine);
  OwnWords w = ownWords(own.engine);
  ASSERT_GE(w.list.size(), 4u);
  GetParam().spoil(w.list);
  match_tagged_ox(handed.result, text.c_str(), w.list.data(), static_cast<uint32_t>(w.list.size()),
                  rules_, handed.context, handed.engine);
  EXPECT_EQ(shown(handed.result, rules_), shown(own.result, rules_));
}

const BadWordsCase kBadWords[] = {
    {"end_at_the_texts_end", [](std::vector<ti_tagged_word> &w) { w.back().end = 44; }},
    {"far_outside", [](std::vector<ti_tagged_word> &w) { w[1].start = w[1].end = 100000; }},
    {"start_after_end", [](std::vector<ti_tagged_word> &w) { w[2].start = w[2].end + 1; }},
    {"swapped", [](std::vector<ti_tagged_word> &w) { std::swap(w[1], w[2]); }},
    {"overlapping", [](std::vector<ti_tagged_word> &w) { w[2].start = w[1].end; }},
    {"sentence_going_back", [](std::vector<ti_tagged_word> &w) { w.front().sentence = 1; }},
    {"no_string", [](std::vector<ti_tagged_word> &w) { w[0].word = nullptr; }},
};

INSTANTIATE_TEST_SUITE_P(Spoiled, WordsThatDoNotFit, testing::ValuesIn(kBadWords),
                         quv_test::named_by<&BadWordsCase::name>);

// A text longer than a chunk is matched chunk by chunk by the rules' own
// tagging, whatever words are given.
TEST_F(Rules, ATextOfSeveralChunksIsMatchedAsMatchOxMatchesIt) {
  std::string text;
  for (int k = 0; k < 20; ++k) text += "Dr Ann Lee sold the old red barn to Mr Bo Smith. ";
  oxle_corpus::Driver own(rules_), handed(rules_);
  set_chunk_size_ox_context(own.context, 200);
  set_chunk_size_ox_context(handed.context, 200);
  match_ox(own.result, text.c_str(), rules_, own.context, own.engine);
  const std::vector<ti_tagged_word> none;
  match_tagged_ox(handed.result, text.c_str(), none.data(), 0, rules_, handed.context,
                  handed.engine);
  EXPECT_EQ(shown(handed.result, rules_), shown(own.result, rules_));
  EXPECT_NE(shown(own.result, rules_).find("PERSON"), std::string::npos);
}

// A text of several chunks matched chunk by chunk over each chunk's words
// as the rules' own tagging of that chunk alone gives them (their bytes in
// the chunk, sentences counted over the chunk) gives match_ox's results;
// the words are the ones matched: one chunk's as determiners lose that
// chunk's groups and keep the others'.
TEST_F(Rules, ATextMatchedChunkByChunkOverItsWordsGivesMatchOxsResults) {
  std::string text;
  for (int k = 0; k < 12; ++k)
    text += "Dr Ann Lee sold the old red barn to Mr Bo Smith in Paris. The big stone wall fell, "
            "and the water tank\nleaked near 51 Franklin Street! ";
  oxle_corpus::Driver own(rules_), handed(rules_), spoiled(rules_), chunker(rules_);
  for (ox_context *c : {own.context, handed.context, spoiled.context, chunker.context})
    set_chunk_size_ox_context(c, 300);
  match_ox(own.result, text.c_str(), rules_, own.context, own.engine);
  const auto length = static_cast<uint32_t>(text.size());
  uint32_t chunks = 0;
  for (uint32_t at = 0; at < length; ++chunks) {
    const uint32_t n = chunk_length_ox(text.c_str(), at, length, 300);
    // The rules' own words of the chunk alone.
    const std::string chunk = text.substr(at, n);
    clear_ox_result(chunker.result);
    match_ox_chunk(chunker.result, chunk.c_str(), rules_, chunker.context, chunker.engine);
    OwnWords w = ownWords(chunker.engine);
    ASSERT_FALSE(w.list.empty());
    match_tagged_chunk_ox(handed.result, text.c_str(), at, n, w.list.data(),
                          static_cast<uint32_t>(w.list.size()), rules_, handed.context,
                          handed.engine);
    if (chunks == 1)
      for (ti_tagged_word &x : w.list) x.tag = "DET";
    match_tagged_chunk_ox(spoiled.result, text.c_str(), at, n, w.list.data(),
                          static_cast<uint32_t>(w.list.size()), rules_, spoiled.context,
                          spoiled.engine);
    at += n;
  }
  ASSERT_GE(chunks, 3u);
  end_chunks_ox(handed.result, handed.context);
  end_chunks_ox(spoiled.result, spoiled.context);
  EXPECT_EQ(shown(handed.result, rules_), shown(own.result, rules_));
  auto groups = [](const std::string &shown) {
    size_t n = 0;
    for (size_t at = shown.find("NOUN_GROUP"); at != std::string::npos; at = shown.find("NOUN_GROUP", at + 1)) ++n;
    return n;
  };
  const size_t all = groups(shown(own.result, rules_)), left = groups(shown(spoiled.result, rules_));
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, all);
}

// Words that do not fit a chunk are none of its words: the chunk is
// tagged by the rules themselves.
TEST_F(Rules, AChunksWordsThatDoNotFitAreTaggedByTheRules) {
  const std::string text = "Padding words before the chunk. The old red barn fell near the big stone wall.";
  const uint32_t at = 31, n = static_cast<uint32_t>(text.size()) - at;
  oxle_corpus::Driver own(rules_), handed(rules_);
  match_ox(own.result, text.substr(at).c_str(), rules_, own.context, own.engine);
  OwnWords w = ownWords(own.engine);
  ASSERT_GE(w.list.size(), 3u);
  std::swap(w.list[1], w.list[2]);
  match_tagged_chunk_ox(handed.result, text.c_str(), at, n, w.list.data(),
                        static_cast<uint32_t>(w.list.size()), rules_, handed.context,
                        handed.engine);
  end_chunks_ox(handed.result, handed.context);
  // The same concepts, at the chunk's offset in the text.
  oxle_corpus::Driver whole(rules_);
  set_chunk_size_ox_context(whole.context, 0);
  clear_ox_result(whole.result);
  ox_result *expected = init_ox_result();
  match_ox_chunk(whole.result, text.substr(at).c_str(), rules_, whole.context, whole.engine);
  const std::string chunk = text.substr(at);
  append_ox_result(expected, chunk.c_str(), at, whole.result, rules_);
  EXPECT_EQ(shown(handed.result, rules_), shown(expected, rules_));
  rm_ox_result(expected, 0);
}

}  // namespace
