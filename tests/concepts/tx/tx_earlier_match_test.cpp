// The earlier matching path over the word tagger's words: the order of
// its matches, the classifier and level markers its levels read, the
// selection rules, and the cases that give no match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_earlier.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"
#include "tx_fixture.h"
#include "tx_word_tagger_fixture.h"

namespace {

struct Level {
  std::vector<const char *> labels;
  int32_t pattern;
};

struct EarlierCase {
  const char *name;
  const char *text;
  int32_t tagging = 0, allwords = 0, longest = 0;
  std::vector<std::string> numbered = {};  // "entry,items" lines
  std::vector<std::string> named = {};
  std::vector<Level> levels = {};
  // "pattern:first-last:info" per match, in result order; a match
  // without pattern shown as "*".
  std::string listing;
};

std::string listing(tx_result *r, const tx_data *data) {
  std::string out;
  d_string *info = init_d_string(8), *names = init_d_string(8);
  for (uint32_t i = 0; i < get_nb_matches_tx_result(r); ++i) {
    const bool named = get_pattern_names_tx_result(names, i, r, data) > 0;
    clear_d_string(info);
    get_string_info_tx_result(info, i, r);
    if (!out.empty()) out += " ";
    out += (named ? std::string(get_buff_d_string(names)) : std::string("*")) + ":" +
           std::to_string(get_word_start_tx_result(i, r)) + "-" +
           std::to_string(get_word_end_tx_result(i, r)) + ":" + get_buff_d_string(info);
  }
  free_d_string(info);
  free_d_string(names);
  return out;
}

class EarlierPath : public ::testing::TestWithParam<EarlierCase> {};

TEST_P(EarlierPath, MatchesInTheirOrder) {
  const EarlierCase &c = GetParam();
  tx_test::WordTagger wt;
  ASSERT_NE(wt.tagger, nullptr);
  tx_data *data = tx_test::make_data({{"BARK", 3}, {"VERB", 2}, {"BARKING", 2}});
  data->wtagger = wt.give();
  // The levels and the pattern labels share the lexical syntax's alphabet.
  data->lex_syntax = tx_test::make_acceptor();
  ALPH_O *alph = data->lex_syntax->getAlph(data->lex_syntax, 0);
  for (uint32_t p = 0; p < data->nb_patterns; ++p)
    data->pattern_labels[p] = static_cast<int32_t>(alph->inAddString(
        alph, ("!" + std::string(data->names + data->name_offsets[p])).c_str()));
  const uint32_t levels = static_cast<uint32_t>(c.levels.size());
  if (levels > 0) {
    data->nb_levels = levels;
    data->level_fso = tx_test::cells<FSOBJECT *>(levels);
    data->level_index_count = tx_test::cells<uint32_t>(levels);
    data->level_index = tx_test::cells<int32_t *>(levels);
    data->level_lists_len = tx_test::cells<uint32_t>(levels);
    data->level_lists = tx_test::cells<int32_t *>(levels);
    for (uint32_t i = 0; i < levels; ++i) {
      FSOBJECT *level = tx_test::make_acceptor(alph);
      uint32_t s = 0;
      for (const char *l : c.levels[i].labels) {
        tx_test::add(level, s, l, s + 1);
        ++s;
      }
      level->setStateType(level, s, 1);
      data->level_fso[i] = level;
      data->level_index_count[i] = 2;
      data->level_index[i] = tx_test::cells<int32_t>(2);
      data->level_lists_len[i] = 2;
      data->level_lists[i] = tx_test::cells<int32_t>(2);
      data->level_lists[i][0] = c.levels[i].pattern;
      data->level_lists[i][1] = 100000001;
    }
  }
  const std::filesystem::path dir = quv_test::scratch_dir("quv_txold_");
  auto classifier_of = [&](const std::vector<std::string> &lines, const char *file) -> classifier * {
    if (lines.empty()) return nullptr;
    const std::string path = (dir / file).string();
    std::ofstream out(path);
    for (const std::string &l : lines) out << l << "\n";
    out.close();
    return build_classifier_with_strings(path.c_str(), '/', ',', 1);
  };
  data->classifier = classifier_of(c.numbered, "numbered.txt");
  data->precompiled_classifier = classifier_of(c.named, "named.txt");
  tx_context *ctx = init_tx_context();
  ctx->tagging = c.tagging;
  ctx->allwords = c.allwords;
  ctx->longest_match = c.longest;
  ctx->pruning_mode = 0;
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  EXPECT_EQ(match_analyze_tx_old(result, c.text, data, ctx, engine), 0u);
  EXPECT_EQ(listing(result, data), c.listing);
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
  std::filesystem::remove_all(dir);
}

const EarlierCase kEarlierCases[] = {
    {.name = "AllWordsFirstThenGrammarThenClassifier",
     .text = "he barks",
     .allwords = 1,
     .numbered = {"barks,0:c"},
     .levels = {{{"##", "Pro"}, 1}},
     .listing = "*:0-0: *:1-1: VERB:0-0: BARK:1-1:c"},
    {.name = "AllWordsSkipWordsWithoutALeadingLetter",
     .text = "he barks .",
     .allwords = 1,
     .listing = "*:0-0: *:1-1:"},
    {.name = "OneByteWordGivesNoClassifierMatch",
     .text = "a he",
     .numbered = {"a,0:x", "he,0:y"},
     .listing = "BARK:1-1:y"},
    {.name = "EveryItemOfANumberedMatch",
     .text = "he barks",
     .numbered = {"he/barks,0:x,2:y"},
     .listing = "BARK:0-1:x BARKING:0-1:y"},
    {.name = "NamedItemsTakeTheirPatternByName",
     .text = "he barks",
     .named = {"barks,BARKING:n,NOSUCH:m"},
     .listing = "BARKING:1-1:n"},
    {.name = "ClassifierMatchIsALabelForTheLevels",
     .text = "he barks",
     .numbered = {"barks,0:c"},
     .levels = {{{"!BARK"}, 2}},
     .listing = "BARKING:1-1: BARK:1-1:c"},
    {.name = "EarlierLevelIsALabelForTheNext",
     .text = "he barks",
     .tagging = 1,
     .levels = {{{"##", "V3s"}, 1}, {{"##", "Pro", "he", "he", "!VERB"}, 2}},
     .listing = "VERB:1-1: BARKING:0-1:"},
    {.name = "TaggingDropsTheOtherAnalysis",
     .text = "he barks",
     .tagging = 1,
     .levels = {{{"##", "Npl"}, 1}},
     .listing = ""},
    {.name = "UntaggedLatticeHoldsEveryAnalysis",
     .text = "he barks",
     .levels = {{{"##", "Npl"}, 1}},
     .listing = "VERB:1-1:"},
    {.name = "LongestMatchKeepsTheWiderCandidate",
     .text = "he barks",
     .longest = 1,
     .numbered = {"barks,0:c", "he/barks,2:w"},
     .listing = "BARKING:0-1:w"},
    {.name = "NoWordsNoMatches",
     .text = "",
     .allwords = 1,
     .numbered = {"he,0:y"},
     .listing = ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, EarlierPath, ::testing::ValuesIn(kEarlierCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Pattern data without a word tagger: the result holds the text and no
// match.
TEST(EarlierPathData, WithoutAWordTaggerNothingIsMatched) {
  tx_data *data = tx_test::make_data({{"X", 2}});
  tx_context *ctx = init_tx_context();
  ctx->allwords = 1;
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  EXPECT_EQ(match_analyze_tx_old(result, "he barks", data, ctx, engine), 0u);
  EXPECT_EQ(get_nb_matches_tx_result(result), 0u);
  EXPECT_STREQ(get_buff_d_string(result->text), "he barks");
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
}

}  // namespace
