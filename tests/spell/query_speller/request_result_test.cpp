// Request results: case restoration, the removal of unchanged words, the
// accessors' bounds, and results filled from ranked spelling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspeller_result.h"

namespace {

struct CaseRestoration {
  const char *name;
  const char *word;  // the query from the word's first byte
  const char *suggestion;
  const char *restored;
};

class SuggestionCase : public ::testing::TestWithParam<CaseRestoration> {};

TEST_P(SuggestionCase, FollowsTheWordsLetters) {
  std::string s = GetParam().suggestion;
  restore_case_query_speller_result(GetParam().word, s.data());
  EXPECT_EQ(s, GetParam().restored);
}

INSTANTIATE_TEST_SUITE_P(
    Words, SuggestionCase,
    ::testing::Values(
        CaseRestoration{"CapitalOnlyFirst", "Pqris", "paris", "Paris"},
        CaseRestoration{"CapitalsThenDifferenceRaisesTheSegment", "ABXD", "abcd", "ABCD"},
        CaseRestoration{"CapitalsRaiseEverySegment", "ABXD CAT", "abcd dog", "ABCD DOG"},
        CaseRestoration{"OneCapitalDoesNotRaise", "Axxx", "abcd", "Abcd"},
        CaseRestoration{"LowerWordKeepsSuggestion", "teh", "the", "the"},
        CaseRestoration{"SecondSegmentFollowsItsWord", "new York", "new york", "new York"},
        CaseRestoration{"LongerSuggestionReadsOnInTheQuery", "Ab cd", "abxcd", "Abxcd"},
        CaseRestoration{"EmptySuggestion", "Word", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A result of the query's words, each with the given suggestions.
struct Word {
  int32_t first, last;
  std::vector<std::string> suggestions;
};

query_speller_result *result_of(const std::string &query, const std::vector<Word> &words) {
  query_speller_result *r = init_query_speller_result();
  strcpy_d_string(r->query, query.c_str());
  int32_t slot = 0;
  for (size_t i = 0; i < words.size(); i++) {
    const auto w = static_cast<uint32_t>(i);
    set_at_dl_tab(r->word_spans, 2 * w, static_cast<int32_t>(i));
    set_at_dl_tab(r->word_spans, 2 * w + 1, static_cast<int32_t>(i + 1));
    set_at_dl_tab(r->byte_spans, 2 * w, words[i].first);
    set_at_dl_tab(r->byte_spans, 2 * w + 1, words[i].last);
    set_at_dl_tab(r->nb_suggestions, w, static_cast<int32_t>(words[i].suggestions.size()));
    set_at_dl_tab(r->first_suggestion, w, slot);
    for (size_t k = 0; k < words[i].suggestions.size(); k++) {
      set_at_dl_tab(r->suggestion_offsets, static_cast<uint32_t>(slot++),
                    static_cast<int32_t>(last_c_d_string(r->suggestion_text)));
      memcat_d_string(r->suggestion_text, words[i].suggestions[k].c_str(),
                      words[i].suggestions[k].size() + 1);
      set_at_dl2_tab(r->weights, w, static_cast<uint32_t>(k), static_cast<int32_t>(10 * i + k));
      set_at_df2_tab(r->costs, w, static_cast<uint32_t>(k), 0.5f * static_cast<float>(i));
    }
    set_at_dl_tab(r->suggestion_offsets, static_cast<uint32_t>(slot++), 100000001);
  }
  r->count = static_cast<int32_t>(words.size());
  return r;
}

TEST(ResultCleanup, MiddleWordEqualToItsSuggestionIsRemoved) {
  query_speller_result *r =
      result_of("teh cat sta", {{0, 2, {"the"}}, {4, 6, {"cat", "car"}}, {8, 10, {"sat"}}});
  query_speller_engine *engine = init_query_speller_engine();
  cleanup_equal_words_query_speller_result(r, engine);
  ASSERT_EQ(nb_incorrect_words_query_speller_result(r), 2);
  EXPECT_EQ(get_char_start_query_speller_result(1, r), 8);
  EXPECT_EQ(get_char_end_query_speller_result(1, r), 10);
  EXPECT_EQ(get_word_start_query_speller_result(1, r), 2);
  EXPECT_EQ(get_word_end_query_speller_result(1, r), 3);
  EXPECT_EQ(nth_weight_query_speller_result(1, 0, r), 20);
  EXPECT_FLOAT_EQ(nth_edit_distance_query_speller_result(1, 0, r), 1.0f);
  d_string *out = init_d_string(10);
  ASSERT_EQ(nth_suggestion_query_speller_result(out, 1, 0, r), 1);
  EXPECT_STREQ(get_buff_d_string(out), "sat");
  free_d_string(out);
  rm_query_speller_engine(engine, nullptr, 0);
  rm_query_speller_result(r, 0);
}

TEST(ResultCleanup, CaseRestoredSuggestionCountsAsEqual) {
  query_speller_result *r = result_of("Paris", {{0, 4, {"paris"}}});
  query_speller_engine *engine = init_query_speller_engine();
  cleanup_equal_words_query_speller_result(r, engine);
  EXPECT_EQ(nb_incorrect_words_query_speller_result(r), 0);
  rm_query_speller_engine(engine, nullptr, 0);
  rm_query_speller_result(r, 0);
}

TEST(ResultAccessors, IndexesPastTheEndAnswerNothing) {
  query_speller_result *r = result_of("teh", {{0, 2, {"the", "tea"}}});
  d_string *out = strdup_d_string("kept");
  EXPECT_EQ(nth_suggestion_query_speller_result(out, 0, 2, r), 0);
  EXPECT_EQ(nth_suggestion_query_speller_result(out, 1, 0, r), 0);
  EXPECT_STREQ(get_buff_d_string(out), "kept");
  EXPECT_EQ(nb_suggestions_for_word_query_speller_result(r, 1), 0);
  EXPECT_EQ(get_word_string_query_speller_result(out, 1, r), 0);
  EXPECT_EQ(get_word_string_query_speller_result(out, 0, r), 1);
  EXPECT_STREQ(get_buff_d_string(out), "teh");
  EXPECT_EQ(get_incorrect_nosugg_query_speller_result(nullptr, nullptr, nullptr, nullptr, 0, r),
            nullptr);
  free_d_string(out);
  rm_query_speller_result(r, 0);
}

TEST(ResultDisplay, ListsWordsWithTheirSuggestions) {
  query_speller_result *r = result_of("Teh cat", {{0, 2, {"the", "tea"}}, {4, 6, {}}});
  FILE *f = tmpfile();
  display_query_speller_result(f, r);
  std::string text(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  ASSERT_EQ(fread(text.data(), 1, text.size(), f), text.size());
  fclose(f);
  EXPECT_EQ(text, "Teh [0-2]: The |Tea |\n");
  rm_query_speller_result(r, 0);
}

TEST(ResultMapping, PositionsGoBackThroughTheMaps) {
  query_speller_result *r = result_of("xx", {{1, 2, {"y"}}});
  for (int32_t b = 0; b < 4; b++) {
    set_at_dl_tab(r->start_map, static_cast<uint32_t>(b), 10 + b);
    set_at_dl_tab(r->end_map, static_cast<uint32_t>(b), 20 + b);
  }
  map_back_positions_query_speller_result(r);
  EXPECT_EQ(get_char_start_query_speller_result(0, r), 11);
  EXPECT_EQ(get_char_end_query_speller_result(0, r), 22);
  rm_query_speller_result(r, 0);
}

}  // namespace
