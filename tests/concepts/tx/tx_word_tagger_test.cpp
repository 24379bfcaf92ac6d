// Matching over the lattices the word tagger and the reduced builders
// make, and tagged words of a text converted into the tagger's encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_lattice.h"
#include "concepts/tx/tx_result.h"
#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "morphology/htagger_classic_fixture.h"
#include "morphology/htagger_run.h"
#include "morphology/small_tagger.h"
#include "tokenize/sent_info.h"
#include "tx_fixture.h"
#include "tx_word_tagger_fixture.h"

namespace {

// The labels of a chain lattice from its start state, blank-separated.
std::string chain(FSOBJECT *f) {
  std::string out;
  ALPH_O *a = f->getAlph(f, 0);
  d_string *t = init_d_string(8);
  void *c = f->getTransX(f);
  uint32_t s = 0;
  for (uint32_t steps = 0; steps < nbStates_fsobject(f); ++steps) {
    void *p = f->firstTransX(f, c, s);
    if (p == nullptr) break;
    clear_d_string(t);
    a->getDString(a, t, f->labelX(f, p, 0));
    if (!out.empty()) out += " ";
    out += get_buff_d_string(t);
    s = f->arrStateX(f, p);
  }
  f->freeTransX(f, c);
  free_d_string(t);
  return out;
}

// A level reading the given labels one after another.
FSOBJECT *level_of(const std::vector<const char *> &labels) {
  FSOBJECT *level = tx_test::make_acceptor();
  uint32_t s = 0;
  for (const char *l : labels) {
    tx_test::add(level, s, l, s + 1);
    ++s;
  }
  level->setStateType(level, s, 1);
  return level;
}

struct WordTaggerCase {
  const char *name;
  int32_t tagging;
  const char *text;
  std::vector<const char *> level;
  // "first-last:start-end" of the one match, or empty for none.
  std::string match;
};

std::string span_of(tx_result *r, uint32_t n) {
  if (n != 1) return n == 0 ? "" : std::to_string(n) + " matches";
  return std::to_string(get_word_start_tx_result(0, r)) + "-" +
         std::to_string(get_word_end_tx_result(0, r)) + ":" +
         std::to_string(get_char_start_tx_result(0, r)) + "-" +
         std::to_string(get_char_end_tx_result(0, r));
}

class WordTaggerMatching : public ::testing::TestWithParam<WordTaggerCase> {};

// Without tagging the lattice holds every analysis the dictionary gives a
// word; with tagging only the best tagged path, so that a context decides
// between "barks" as a plural noun and as a verb.
TEST_P(WordTaggerMatching, LevelsReadTheDictionaryLattice) {
  const WordTaggerCase &c = GetParam();
  tx_test::WordTagger wt;
  ASSERT_NE(wt.tagger, nullptr);
  tx_data *data = tx_test::make_data({{"FOUND", 2}});
  data->wtagger = wt.give();
  tx_test::set_first_level(data, 1, level_of(c.level), 0);
  tx_context *ctx = init_tx_context();
  ctx->tagging = c.tagging;
  ctx->longest_match = 0;
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  const uint32_t n = match_analyze_tx(result, c.text, data, ctx, engine);
  EXPECT_EQ(span_of(result, n), c.match);
  EXPECT_EQ(result->word_count, 2);
  // The integer alphabet of the tagger's weights is made by tagged
  // matching only, once, and kept.
  ALPH_O *kept = engine->tag_alphabet;
  EXPECT_EQ(kept != nullptr, c.tagging != 0);
  match_analyze_tx(result, c.text, data, ctx, engine);
  EXPECT_EQ(engine->tag_alphabet, kept);
  EXPECT_EQ(span_of(result, result->match_count), c.match) << "second matching";
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
}

const WordTaggerCase kWordTaggerCases[] = {
    {"UntaggedNounReading", 0, "he barks", {"##", "Npl"}, "1-1:3-7"},
    {"UntaggedVerbReading", 0, "he barks", {"##", "V3s"}, "1-1:3-7"},
    {"TaggedContextDropsTheNoun", 1, "he barks", {"##", "Npl"}, ""},
    {"TaggedContextKeepsTheVerb", 1, "he barks", {"##", "V3s"}, "1-1:3-7"},
    {"TaggedRootOfTheWord", 1, "he barks", {"##", "V3s", "bark"}, "1-1:3-7"},
    {"TaggedAcrossTwoWords", 1, "the dogs", {"##", "DET", "the", "the", "##", "Npl"}, "0-1:0-7"},
    {"UnknownWordGetsTheDefaultCode", 0, "he walks", {"##", "N"}, "1-1:3-7"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WordTaggerMatching, ::testing::ValuesIn(kWordTaggerCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The full builder's chain of a tagged text, for the reduced builders to
// be held against.
std::string full_chain(tx_data *data, const char *text, tx_engine *engine) {
  tx_context *ctx = init_tx_context();
  tx_result *result = init_tx_result();
  set_tx_result_tkzo(result, data);
  FSOBJECT *lattice = tx_test::make_acceptor();
  add_tagging_results_to_fso_tx(lattice, result, text, nullptr, data, ctx, engine, 0, nullptr);
  const std::string out = chain(lattice);
  rm_fsobject(lattice);
  rm_tx_result(result, 0);
  rm_tx_context(ctx, 0);
  return out;
}

class PhraseReducedBuilder : public SmallTaggerTest {};

// The noun-phrase tagger's reduced chain is the full builder's with
// tagging, and a second text replaces the first.
TEST_F(PhraseReducedBuilder, GivesTheTaggedChain) {
  SmallTaggerTexts texts;
  texts.syntax = "NNS ##/CAN/WORD\nVBZ ##/CAN/WORD\nDT ##/WORD\n";
  start(texts);
  tx_data *data = tx_test::make_data({{"X", 2}});
  data->hntagger = tagger;
  tagger = nullptr;
  tx_engine *engine = init_tx_engine();
  const std::string full = full_chain(data, "the dogs", engine);
  EXPECT_EQ(full, "## the ## dog dogs");
  FSOBJECT *lattice = tx_test::make_acceptor();
  add_hntagger_results_to_fso_tx(lattice, "he barks", data->hntagger, engine,
                                 data->hntagger->tokenizer);
  add_hntagger_results_to_fso_tx(lattice, "the dogs", data->hntagger, engine,
                                 data->hntagger->tokenizer);
  EXPECT_EQ(chain(lattice), full);
  add_hntagger_results_to_fso_tx(lattice, "", data->hntagger, engine, data->hntagger->tokenizer);
  EXPECT_EQ(nbStates_fsobject(lattice), 1u);
  rm_fsobject(lattice);
  rm_tx_engine(engine, 0);
  rm_tx_data(data, 0);
}

class RuleReducedBuilder : public ClassicTaggerTest {};

// A sentence and the annotations the rule-based tagger gave it make the
// same chain as tagging the text in the full builder.
TEST_F(RuleReducedBuilder, GivesTheTaggedChainOfTheAnnotations) {
  ClassicTexts texts;
  texts.syntax = "N ##/CAN/WORD\nV ##/CAN/WORD\nDT ##/WORD\nA ##/WORD\n";
  start(texts);
  tx_data *data = tx_test::make_data({{"X", 2}});
  data->htagger = tagger;
  tagger = nullptr;
  tx_engine *engine = init_tx_engine();
  const std::string full = full_chain(data, "the dogs bark", engine);
  ASSERT_FALSE(full.empty());
  run(data->htagger, "the dogs bark");
  ASSERT_NE(result->sentence, nullptr);
  FSOBJECT *lattice = tx_test::make_acceptor();
  add_tag_results_to_fso_tx(lattice, result->sentence, result->tags, data, engine);
  EXPECT_EQ(chain(lattice), full);
  rm_fsobject(lattice);
  rm_tx_engine(engine, 0);
  rm_tx_data(data, 0);
}

// A tagger working in Latin-1 under a UTF-8 context: the text goes to the
// tagger converted through the character map, and its words come back
// with the bytes and the encoding of the caller's text.
TEST_F(PhraseReducedBuilder, ConvertedTextKeepsTheCallersBytes) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin";
  chmap *map = load_chmap(path.c_str());
  if (map == nullptr) GTEST_SKIP() << "no " << path;
  SmallTaggerTexts texts;
  texts.tokens = "[A-Za-z\\xe9]+,2\n[ \\t\\r\\n]+,1\n";
  texts.dic += "caf\xe9,0:NN\n";
  texts.syntax = "NNS ##/CAN/WORD\nNN ##/CAN/WORD\nDT ##/WORD\n";
  start(texts);
  tx_data *data = tx_test::make_data({{"FOUND", 2}});
  data->hntagger = tagger;
  tagger = nullptr;
  data->chmap = map;
  ASSERT_EQ(data->hntagger->internal_encoding, 3);
  tx_test::set_first_level(data, 1, level_of({"##", "dog"}), 0);
  tx_context *ctx = init_tx_context();
  ctx->encoding = static_cast<int32_t>(str_to_id_kx_encoding("utf-8"));
  ctx->longest_match = 0;
  tx_engine *eng = init_tx_engine();
  tx_result *r = init_tx_result();
  // "the café dogs": é is two bytes here and one in Latin-1.
  ASSERT_EQ(match_analyze_tx(r, "the caf\xc3\xa9 dogs", data, ctx, eng), 1u);
  EXPECT_EQ(span_of(r, 1), "2-2:10-13");
  ASSERT_EQ(nb_words_sent_info(r->sentence), 3u);
  EXPECT_STREQ(si_word(r->sentence, 1), "caf\xc3\xa9");
  EXPECT_EQ(si_start(r->sentence, 1), 4);
  EXPECT_EQ(si_end(r->sentence, 1), 8);
  rm_tx_result(r, 0);
  rm_tx_engine(eng, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
}

}  // namespace
