// Matching over the words a rule-based tagger gives: each word's labels
// follow its tag's syntax, so a level automaton can read roots.
#include <gtest/gtest.h>

#include <string>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "morphology/htagger_classic_fixture.h"
#include "tx_fixture.h"

namespace {

class TaggedMatching : public ClassicTaggerTest {};

// "dogs" is tagged N with root "dog": a level reading "## dog" finds it,
// the match spans the word's bytes, and the part-of-speech info records
// each word's root and tag.
TEST_F(TaggedMatching, LevelReadsTheRootOfATaggedWord) {
  ClassicTexts texts;
  texts.syntax = "N ##/CAN/WORD\nV ##/CAN/WORD\nDT ##/WORD\nA ##/WORD\n";
  start(texts);
  tx_data *data = tx_test::make_data({{"ANIMAL", 2}});
  data->htagger = tagger;  // the data's from now on
  tagger = nullptr;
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
  d_string *root = init_d_string(8), *tag = init_d_string(8);
  ASSERT_EQ(get_pps_info_tx_result(root, tag, result, 1), 1);
  EXPECT_STREQ(get_buff_d_string(root), "dog");
  EXPECT_STREQ(get_buff_d_string(tag), "N");
  free_d_string(root);
  free_d_string(tag);
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
}

}  // namespace
