// Matching over the words a tagger gives (the rule-based tagger and the
// noun-phrase tagger): each word's labels follow its tag's syntax, so a
// level automaton can read roots.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "morphology/htagger_classic_fixture.h"
#include "morphology/small_tagger.h"
#include "morphology/u_htagger.h"
#include "tokenize/sent_info.h"
#include "tx_fixture.h"

namespace {

// The root and tag name of the k-th tagged word; empty when there is none.
std::pair<std::string, std::string> pps_of(tx_result *result, uint32_t k) {
  d_string *root = init_d_string(8), *tag = init_d_string(8);
  std::pair<std::string, std::string> out;
  if (get_pps_info_tx_result(root, tag, result, k) == 1)
    out = {get_buff_d_string(root), get_buff_d_string(tag)};
  free_d_string(root);
  free_d_string(tag);
  return out;
}

// "dogs" has the root "dog": a level reading "## dog" finds it over
// "the dogs bark", the match spans the word's bytes, and the part-of-speech
// info keeps the word's root and tag name.
void expect_root_match(tx_data *data, const char *tag_of_dogs) {
  FSOBJECT *level = tx_test::make_acceptor();
  tx_test::add(level, 0, "##", 1);
  tx_test::add(level, 1, "dog", 2);
  level->setStateType(level, 2, 1);
  tx_test::set_first_level(data, 1, level, 0);
  tx_context *ctx = init_tx_context();
  ctx->pps_info = 1;
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  ASSERT_EQ(match_analyze_tx(result, "the dogs bark", data, ctx, engine), 1u);
  EXPECT_EQ(get_word_start_tx_result(0, result), 1);
  EXPECT_EQ(get_char_start_tx_result(0, result), 4);
  EXPECT_EQ(get_char_end_tx_result(0, result), 7);
  EXPECT_EQ(pps_of(result, 1), std::make_pair(std::string("dog"), std::string(tag_of_dogs)));
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
}

class RuleTaggedMatching : public ClassicTaggerTest {};

TEST_F(RuleTaggedMatching, LevelReadsTheRootOfATaggedWord) {
  ClassicTexts texts;
  texts.syntax = "N ##/CAN/WORD\nV ##/CAN/WORD\nDT ##/WORD\nA ##/WORD\n";
  start(texts);
  tx_data *data = tx_test::make_data({{"ANIMAL", 2}});
  data->htagger = tagger;  // the data's from now on
  tagger = nullptr;
  expect_root_match(data, "N");
}

class PhraseTaggedMatching : public SmallTaggerTest {};

TEST_F(PhraseTaggedMatching, LevelReadsTheRootOfATaggedWord) {
  SmallTaggerTexts texts;
  texts.syntax = "NNS ##/CAN/WORD\nVB ##/CAN/WORD\nDT ##/WORD\n";
  start(texts);
  tx_data *data = tx_test::make_data({{"ANIMAL", 2}});
  data->hntagger = tagger;  // the data's from now on
  tagger = nullptr;
  expect_root_match(data, "NNS");
}

}  // namespace

namespace {

// The Unicode tagger of the build's resources cuts and tags the words
// itself (its rule-based tagger has no tokenizer): the result's sentence
// holds them with their bytes, and the part-of-speech info their tags.
TEST(UnicodeTaggedMatching, TaggedWordsKeepTheirBytes) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/chinese.uhtagger";
  u_htagger *tagger = load_u_htagger(path.c_str());
  if (tagger == nullptr) GTEST_SKIP() << "no " << path;
  tx_data *data = tx_test::make_data({{"WORD", 2}});
  data->u_htagger = tagger;
  FSOBJECT *level = tx_test::make_acceptor();
  tx_test::add(level, 0, "##", 1);
  level->setStateType(level, 1, 1);
  tx_test::set_first_level(data, 1, level, 0);
  tx_context *ctx = init_tx_context();
  ctx->pps_info = 1;
  set_encoding_tx_context(ctx, "utf-8");
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  // Two words of two characters: "China" and "people".
  match_analyze_tx(result, "\xe4\xb8\xad\xe5\x9b\xbd\xe4\xba\xba\xe6\xb0\x91", data, ctx,
                   engine);
  ASSERT_EQ(result->word_count, 2);
  EXPECT_EQ(si_start(result->sentence, 0), 0);
  EXPECT_EQ(si_end(result->sentence, 0), 5);
  EXPECT_EQ(si_start(result->sentence, 1), 6);
  EXPECT_EQ(si_end(result->sentence, 1), 11);
  // No root in the dictionary: the word stands for it.
  EXPECT_EQ(pps_of(result, 0),
            std::make_pair(std::string("\xe4\xb8\xad\xe5\x9b\xbd"), std::string("NS")));
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
}

}  // namespace
