// Text checking and correction in context: which words are checked, where
// corrections come from, the context check, and the one filling
// convention of the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "fst/p_engine.h"
#include "spell/cspeller/cspeller_fixtures.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_fixtures.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sent_info.h"
#include "tokenize/specified_tokenizer.h"
#include "tokenize/tokenize_helpers.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t END_OF_LIST = 100000001;

// One correction as the tables hold it.
struct correction {
  int first_word, next_word, start, end;
  std::vector<std::string> suggestions;
  bool operator==(const correction &o) const {
    return first_word == o.first_word && next_word == o.next_word && start == o.start &&
           end == o.end && suggestions == o.suggestions;
  }
};

std::ostream &operator<<(std::ostream &os, const correction &c) {
  os << "{" << c.first_word << "," << c.next_word << " @" << c.start << "-" << c.end << ":";
  for (const std::string &s : c.suggestions) os << " " << s;
  return os << "}";
}

// A string classifier of '/'-joined patterns.
classifier *patterns(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l + ",x\n";
  TempFile file(text);
  set_trace_build_classifier(0);
  return build_classifier_with_strings(file.path.c_str(), 0, ',', 1);
}

void set_context_patterns(speller *sp, const std::vector<std::string> &lines) {
  classifier *cl = patterns(lines);
  // The matcher comes with its one reference, which the speller keeps.
  sp->context_matcher = build_clmatcher(regset_to_tokenizer_o("[A-Za-z]"), cl, nullptr);
  rm_classifier(cl, 0);
}

// Words with a predefined correction: "word,alternatives".
classifier *predefined(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::string text;
  for (const auto &[w, info] : entries) text += w + "," + info + "\n";
  TempFile file(text);
  set_trace_build_classifier(0);
  return build_classifier_with_strings(file.path.c_str(), 0, ',', 0);
}

struct text_run {
  std::vector<correction> corrections;
  std::vector<std::vector<float>> costs;  // by correction
  bool lists_ended = true;
  std::string text_after;
};

struct corrector {
  thread_speller *ts;
  thread_speller_engine *engine = init_thread_speller_engine();
  p_engine *pool = init_p_engine();
  explicit corrector(thread_speller *t) : ts(t) {}
  ~corrector() {
    rm_thread_speller_engine(engine, 0);
    rm_p_engine(pool, 0);
    rm_thread_speller(ts, 0);
  }

  text_run run(const std::string &input, int32_t context_spans = 0, int32_t force = 0,
               query_speller_result *result = nullptr) {
    dl_tab *spans = init_dl_tab(4), *offsets = init_dl_tab(4), *counts = init_dl_tab(4),
           *firsts = init_dl_tab(4), *sugg_offsets = init_dl_tab(4);
    d_string *sugg = init_d_string(16);
    df2_tab *costs = init_df2_tab(4);
    sent_info *si = init_sent_info();
    std::string text = input;
    tokenizer_o *tk = ts->speller != nullptr ? ts->speller->tokenizer : nullptr;
    tokenize_to_sent_info(si, text.c_str(), tk);
    const uint32_t n = check_and_correct_all_words_in_context_thread_speller(
        spans, offsets, counts, firsts, sugg_offsets, sugg, costs, si, text.data(), ts, 0, 2,
        context_spans, force, pool, engine, result);
    text_run out;
    for (uint32_t k = 0; k < n; ++k) {
      correction c{get_at_dl_tab(spans, 2 * k), get_at_dl_tab(spans, 2 * k + 1),
                   get_at_dl_tab(offsets, 2 * k), get_at_dl_tab(offsets, 2 * k + 1), {}};
      const int32_t count = get_at_dl_tab(counts, k);
      const int32_t first = get_at_dl_tab(firsts, k);
      std::vector<float> row;
      for (int32_t j = 0; j < count; ++j) {
        c.suggestions.emplace_back(sugg->buffer + get_at_dl_tab(sugg_offsets, first + j));
        if (static_cast<int32_t>(k) < costs->rows) row.push_back(get_at_df2_tab(costs, k, j));
      }
      if (get_at_dl_tab(sugg_offsets, first + count) != END_OF_LIST) out.lists_ended = false;
      out.corrections.push_back(c);
      out.costs.push_back(row);
    }
    out.text_after = text;
    rm_sent_info(si, tk, 0);
    free_df2_tab(costs);
    free_d_string(sugg);
    for (dl_tab *t : {spans, offsets, counts, firsts, sugg_offsets}) free_dl_tab(t);
    return out;
  }
};

TEST(CorrectInContext, ShortWordsPassAndAPredefinedEntryGivesItsAlternatives) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}), nullptr);
  ts->predefined = predefined({{"u", "a:b:c"}, {"r", ""}});
  corrector c(ts);
  const text_run r = c.run("x u hous r");
  EXPECT_EQ(r.corrections,
            (std::vector<correction>{{1, 2, 2, 2, {"a", "b", "c"}},
                                     {2, 3, 4, 7, {"house"}},
                                     {3, 4, 9, 9, {""}}}));
  EXPECT_TRUE(r.lists_ended);
  EXPECT_TRUE(r.costs[0].empty() || r.costs[0] == std::vector<float>(3, 0.0f))
      << "a predefined correction records no costs";
  EXPECT_EQ(r.text_after, "x u hous r");
}

// Costs are stored by correction, spans end one past the last word, and
// byte ends are the last byte.
TEST(CorrectInContext, TheTablesFollowOneConvention) {
  corrector c(init_thread_speller(spell_test::word_speller({"house", "mouse"}), nullptr));
  const text_run r = c.run("house hous mous");
  ASSERT_EQ(r.corrections.size(), 2u);
  EXPECT_EQ(r.corrections[0], (correction{1, 2, 6, 9, r.corrections[0].suggestions}));
  EXPECT_EQ(r.corrections[1], (correction{2, 3, 11, 14, r.corrections[1].suggestions}));
  EXPECT_EQ(r.corrections[0].suggestions.front(), "house");
  EXPECT_EQ(r.corrections[1].suggestions.front(), "mouse");
  ASSERT_EQ(r.costs[0].size(), r.corrections[0].suggestions.size());
  EXPECT_FLOAT_EQ(r.costs[0][0], 1.0f);
  ASSERT_EQ(r.costs[1].size(), r.corrections[1].suggestions.size());
  EXPECT_FLOAT_EQ(r.costs[1][0], 1.0f);
  EXPECT_TRUE(r.lists_ended);
}

TEST(CorrectInContext, ForceTreatsEveryCheckedWordAsMisspelled) {
  corrector c(init_thread_speller(spell_test::word_speller({"house"}), nullptr));
  EXPECT_TRUE(c.run("house").corrections.empty());
  const text_run r = c.run("house", 0, 1);
  ASSERT_EQ(r.corrections.size(), 1u);
  EXPECT_EQ(r.corrections[0].suggestions.front(), "house");
}

TEST(CorrectInContext, DigitWordsAreCheckedOnlyWhenTheEngineSaysSo) {
  corrector c(init_thread_speller(spell_test::word_speller({"house"}), nullptr));
  EXPECT_TRUE(c.run("h0use").corrections.empty());
  c.engine->spell_digit_words = 1;
  EXPECT_EQ(c.run("h0use").corrections.size(), 1u);
}

TEST(CorrectInContext, ACompoundCorrectionChangingTheFirstLetterIsRejected) {
  corrector c(init_thread_speller(spell_test::word_speller({"parks"}),
                                  cspeller_test::make({{"Paris", 5}, {"parish", 5}}, {}, false)));
  set_trace_thread_spelling(1);
  testing::internal::CaptureStdout();
  const text_run r = c.run("paris paris");
  const std::string trace = testing::internal::GetCapturedStdout();
  set_trace_thread_spelling(0);
  ASSERT_EQ(r.corrections.size(), 2u);
  EXPECT_EQ(r.corrections[0].suggestions, (std::vector<std::string>{"parks"}));
  EXPECT_NE(trace.find(" CORRECTION_REJECTED:(paris->Paris) "), std::string::npos) << trace;
  EXPECT_NE(trace.find(" CORRECTING(paris) "), std::string::npos) << trace;
}

TEST(CorrectInContext, AKeptCompoundCorrectionCoversTheWordAlone) {
  corrector c(init_thread_speller(spell_test::word_speller({"zzz"}),
                                  cspeller_test::make({{"word", 5}}, {}, false)));
  const text_run r = c.run("zzz wxord");
  EXPECT_EQ(r.corrections, (std::vector<correction>{{1, 2, 4, 8, {"word"}}}));
}

TEST(CorrectInContext, AFollowingPeriodGoesWithTheWord) {
  corrector c(init_thread_speller(spell_test::word_speller({"Paris.", "Parix"}), nullptr));
  const text_run r = c.run("Pariz. ok");
  ASSERT_EQ(r.corrections.size(), 1u);
  EXPECT_EQ(r.corrections[0].suggestions.front(), "Paris.");
  EXPECT_EQ(r.text_after, "Pariz. ok");
}

// The suggestions of "cax", in the speller's order.
std::vector<std::string> plain_suggestions(const std::vector<std::string> &words,
                                           const char *text) {
  corrector c(init_thread_speller(spell_test::word_speller(words), nullptr));
  const text_run r = c.run(text);
  return r.corrections.empty() ? std::vector<std::string>{} : r.corrections[0].suggestions;
}

TEST(CorrectInContext, TheContextKeepsTheSuggestionThatFormsAPhrase) {
  const std::vector<std::string> words = {"my", "cat", "car", "park"};
  const std::vector<std::string> plain = plain_suggestions(words, "my cax park");
  ASSERT_GE(plain.size(), 2u);
  const std::string second = plain[1];
  speller *sp = spell_test::word_speller(words);
  set_context_patterns(sp, {"my/" + second});
  corrector c(init_thread_speller(sp, nullptr));
  EXPECT_EQ(c.run("my cax park").corrections,
            (std::vector<correction>{{1, 2, 3, 5, {second}}}));
  // With context spans the correction grows to the phrase.
  EXPECT_EQ(c.run("my cax park", 1).corrections,
            (std::vector<correction>{{0, 2, 0, 5, {"my " + second}}}));
}

TEST(CorrectInContext, ARequiredContextThatNothingFormsGivesNoCorrection) {
  speller *sp = spell_test::word_speller({"my", "cat", "park"});
  set_context_patterns(sp, {"your/cat"});
  sp->context_required = 1;
  corrector c(init_thread_speller(sp, nullptr));
  query_speller_result *result = init_query_speller_result();
  EXPECT_TRUE(c.run("my cax park", 0, 0, result).corrections.empty());
  int32_t start = 0, end = 0, first = 0, next = 0;
  ASSERT_EQ(nb_incorrect_nosugg_query_speller_result(result), 1);
  const char *word = get_incorrect_nosugg_query_speller_result(&start, &end, &first, &next, 0,
                                                               result);
  ASSERT_NE(word, nullptr);
  EXPECT_STREQ(word, "cax");
  EXPECT_EQ((std::vector<int>{start, end, first, next}), (std::vector<int>{3, 5, 1, 2}));
  rm_query_speller_result(result, 0);
}

TEST(CorrectInContext, AWordWithoutSuggestionIsRecordedInTheResultOnly) {
  corrector c(init_thread_speller(spell_test::word_speller({"house"}), nullptr));
  query_speller_result *result = init_query_speller_result();
  EXPECT_TRUE(c.run("house zqxwvy", 0, 0, result).corrections.empty());
  EXPECT_EQ(nb_incorrect_nosugg_query_speller_result(result), 1);
  rm_query_speller_result(result, 0);
}

struct phrase_case {
  const char *name;
  const char *text;
  int32_t spell_digits;
  int32_t correct;
};

class PhraseCheck : public ::testing::TestWithParam<phrase_case> {};

TEST_P(PhraseCheck, EveryWordMustPass) {
  const phrase_case &c = GetParam();
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"the", "house"}), nullptr);
  ts->predefined = predefined({{"u", "you"}});
  sent_info *si = init_sent_info();
  std::string text = c.text;
  EXPECT_EQ(is_phrase_correct_thread_speller(text.data(), ts, si, nullptr, 2, c.spell_digits),
            c.correct);
  rm_sent_info(si, ts->speller->tokenizer, 0);
  rm_thread_speller(ts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseCheck,
    ::testing::Values(phrase_case{"all_known", "the house", 0, 1},
                      phrase_case{"one_unknown", "the hous", 0, 0},
                      phrase_case{"empty", "", 0, 1},
                      phrase_case{"short_only", "a b", 0, 1},
                      phrase_case{"short_predefined", "the u house", 0, 0},
                      phrase_case{"digit_word_passes", "the h0use", 0, 1},
                      phrase_case{"digit_word_spelled", "the h0use", 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpellBuffer, KeepsTheTextAsGivenWhenSomethingIsCorrected) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}), nullptr);
  query_speller_engine *engine = init_query_speller_engine();
  query_speller_result *result = init_query_speller_result();
  query_speller_context *settings = init_query_speller_context();
  EXPECT_EQ(spell_buff_thread_speller(result, "house", ts, settings, engine), 0u);
  EXPECT_EQ(result->count, 0);
  EXPECT_EQ(spell_buff_thread_speller(result, "a hous", ts, settings, engine), 1u);
  EXPECT_EQ(result->count, 1);
  EXPECT_STREQ(result->query->buffer, "a hous");
  EXPECT_EQ(get_word_start_query_speller_result(0, result), 1);
  EXPECT_EQ(get_word_end_query_speller_result(0, result), 2);
  d_string *s = init_d_string(8);
  ASSERT_EQ(nth_suggestion_query_speller_result(s, 0, 0, result), 1);
  EXPECT_STREQ(s->buffer, "house");
  free_d_string(s);
  set_correct_to_phrase_query_speller_context(settings, 1);
  EXPECT_EQ(spell_buff_thread_speller(result, "house", ts, settings, engine), 1u)
      << "force treats every word as misspelled";
  rm_query_speller_context(settings, 0);
  rm_query_speller_result(result, 0);
  rm_query_speller_engine(engine, nullptr, 0);
  rm_thread_speller(ts, 0);
}

}  // namespace

namespace {

struct one_word_case {
  const char *name;
  std::vector<std::pair<std::string, int32_t>> compound_words;  // empty: no compound speller
  const char *text;
  int32_t start, end;
  const char *first;  // null: no suggestion
};

class CorrectOneWord : public ::testing::TestWithParam<one_word_case> {};

TEST_P(CorrectOneWord, TakesTheCompoundSpellerFirstWhenItKeepsTheFirstLetter) {
  const one_word_case &c = GetParam();
  thread_speller *ts = init_thread_speller(
      spell_test::word_speller({"parks", "house"}),
      c.compound_words.empty() ? nullptr : cspeller_test::make(c.compound_words, {}, false));
  thread_speller_engine *engine = init_thread_speller_engine();
  d_string *out = init_d_string(16);
  dl_tab *offsets = init_dl_tab(4);
  std::string text = c.text;
  int32_t first = 0, last = 0;
  const uint32_t n = correct_word_in_context_thread_speller(
      out, offsets, nullptr, 0, text.data(), c.start, c.end, &first, &last, nullptr, ts, engine,
      nullptr);
  EXPECT_EQ(n > 0 ? std::string(out->buffer + get_at_dl_tab(offsets, 0)) : "<none>",
            c.first == nullptr ? "<none>" : c.first);
  EXPECT_EQ(text, c.text);
  free_dl_tab(offsets);
  free_d_string(out);
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectOneWord,
    ::testing::Values(
        one_word_case{"phases_only", {}, "a hous b", 2, 5, "house"},
        one_word_case{"compound_kept", {{"hoose", 5}}, "a hoosxe b", 2, 7, "hoose"},
        one_word_case{"compound_rejected", {{"Paris", 5}}, "a paris b", 2, 6, "parks"},
        one_word_case{"nothing", {}, "a zqxwvy b", 2, 7, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
