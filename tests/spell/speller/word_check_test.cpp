// Word checking: the lookups and both check orders, over small
// dictionaries.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "fst/layouts/at_dir_13.h"
#include "spell/cspeller/cspeller_fixtures.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/word_check.h"
#include "support/recording_hook.h"

namespace {

// E's class holds É, its lowercase string e and é; the other letters of
// ECOLE are plain.
accentuated_char *ecole_alphabet() {
  FILE *f = spell_test::stream_of("Ee\xe9 \xc9\xe9\nCc\nOo\nLl\n");
  accentuated_char *a = read_from_alphabet_file(f);
  fclose(f);
  return a;
}

struct check_case {
  const char *name;
  std::vector<std::string> words;
  bool alphabet;
  const char *word;
  bool correct;
};

class WordCheck : public ::testing::TestWithParam<check_case> {};

// Both orders agree where nothing but the speller decides; the thread
// check gives the same answer with its own engine and with a temporary one.
TEST_P(WordCheck, BothOrdersAgree) {
  const check_case &c = GetParam();
  speller *sp = spell_test::word_speller(c.words);
  if (c.alphabet) {
    sp->alphabet = ecole_alphabet();
    ++sp->alphabet->ref_count;
  }
  thread_speller *ts = init_thread_speller(sp, nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  std::string word = c.word;
  EXPECT_EQ(is_word_correct_speller(word.data(), sp), c.correct ? 1 : 0);
  EXPECT_EQ(is_word_correct_thread_speller(word.data(), ts, engine), c.correct ? 1 : 0);
  EXPECT_EQ(is_word_correct_thread_speller(word.data(), ts, nullptr), c.correct ? 1 : 0);
  EXPECT_EQ(word, c.word) << "the word is restored";
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordCheck,
    ::testing::Values(
        check_case{"as_is", {"house"}, false, "house", true},
        check_case{"unknown", {"house"}, false, "hous", false},
        check_case{"longer_than_any", {"house"}, false, "houses", false},
        check_case{"PARIS_after_first", {"Paris"}, false, "PARIS", true},
        check_case{"PARIS_lowered", {"paris"}, false, "PARIS", true},
        check_case{"Paris_first_lowered", {"paris"}, false, "Paris", true},
        check_case{"paris_never_raised", {"Paris"}, false, "paris", false},
        check_case{"roman", {"house"}, false, "XIV", true},
        check_case{"ECOLE_upper_accented", {"\xc9" "COLE"}, true, "ECOLE", true},
        check_case{"ECOLE_lower_accented", {"\xe9" "cole"}, true, "ECOLE", true},
        check_case{"ECOLE_capitalised", {"\xc9" "cole"}, true, "ECOLE", true},
        check_case{"ECOLE_without_alphabet", {"\xc9" "cole"}, false, "ECOLE", false},
        check_case{"Ecole_first_letter_only", {"\xe9" "cole"}, true, "Ecole", true},
        check_case{"Ecole_rest_not_varied", {"\xe9" "COLE"}, true, "Ecole", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct bound_case {
  const char *name;
  uint32_t maxstates;
  bool correct;
};

class WordCheckBound : public ::testing::TestWithParam<bound_case> {};

// "abcdef" takes six pushes from the first-letter table: the walk must be
// allowed to pop the last one.
TEST_P(WordCheckBound, StopsAfterMaxstatesMinusOnePushes) {
  speller *sp = spell_test::word_speller({"abcdef"});
  sp->context->maxstates = GetParam().maxstates;
  thread_speller *ts = init_thread_speller(sp, nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  char word[] = "abcdef";
  EXPECT_EQ(is_word_correct_as_is_speller(word, sp), GetParam().correct ? 1 : 0);
  EXPECT_EQ(is_word_correct_thread_speller(word, ts, engine), GetParam().correct ? 1 : 0);
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, WordCheckBound,
                         ::testing::Values(bound_case{"too_few", 7, false},
                                           bound_case{"just_enough", 8, true},
                                           bound_case{"unbounded", 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A speller whose complete-word dictionary is the whole truth.
speller *complete_speller(const std::vector<std::string> &words = {"house"}) {
  speller *sp = spell_test::word_speller(words);
  sp->core->fcheck = cspeller_test::dictionary(words);
  ++sp->core->fcheck->ref_count;
  sp->core->checking_complete = 1;
  return sp;
}

// Capitals find a common word, a name and a word with an apostrophe.
TEST(WordCheckComplete, CaseVariantsOfTheCompleteDictionaryAreFound) {
  speller *sp = complete_speller({"house", "Paris", "don't"});
  thread_speller *ts = init_thread_speller(sp, nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  for (const char *w : {"house", "HOUSE", "House", "PARIS", "DON'T", "Don't"}) {
    std::string word = w;
    EXPECT_EQ(is_word_correct_speller(word.data(), sp), 1) << w;
    EXPECT_EQ(is_word_correct_thread_speller(word.data(), ts, engine), 1) << w;
  }
  std::string other = "hous";
  EXPECT_EQ(is_word_correct_thread_speller(other.data(), ts, engine), 0);
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

// The words a user added or told the speller to ignore stay correct for
// the thread check when the complete-word dictionary is the whole truth.
TEST(WordCheckComplete, TheThreadCheckConsultsIgnoredAndUserWords) {
  speller *sp = complete_speller();
  char added[] = "zebra";
  add_word_current_user_dic_speller(sp, added);
  char ignored[] = "qwerty";
  ignore_word_speller(sp, ignored);
  thread_speller *ts = init_thread_speller(sp, nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  for (const char *w : {"zebra", "qwerty"}) {
    std::string word = w;
    EXPECT_EQ(is_word_correct_speller(word.data(), sp), 1) << w;
    EXPECT_EQ(is_word_correct_thread_speller(word.data(), ts, engine), 1) << w;
  }
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

TEST(ThreadWordCheck, AcceptedWordsAndTheCompoundSpellerComeFirst) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}),
                                           cspeller_test::make({{"Paris", 5}}, {}, false));
  ts->accepted_words = init_hash_string(8, 0);
  add_elt_hash_string(ts->accepted_words, "foo", 1);
  thread_speller_engine *engine = init_thread_speller_engine();
  for (auto [w, expected] : {std::pair{"foo", 1}, std::pair{"Paris", 1}, std::pair{"house", 1},
                             std::pair{"fooo", 0}}) {
    std::string word = w;
    EXPECT_EQ(is_word_correct_thread_speller(word.data(), ts, engine), expected) << w;
  }
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

TEST(ThreadWordCheck, WithoutASpellerOnlyTheCompoundSpellerAnswers) {
  thread_speller *ts = init_thread_speller(nullptr, cspeller_test::make({{"Paris", 5}}, {}, false));
  std::string known = "Paris", other = "London";
  EXPECT_EQ(is_word_correct_thread_speller(known.data(), ts, nullptr), 1);
  EXPECT_EQ(is_word_correct_thread_speller(other.data(), ts, nullptr), 0);
  rm_thread_speller(ts, 0);
}

TEST(ThreadWordCheck, DigitWordsPassUncheckedOnlyWhenNotSpelled) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}), nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  std::string word = "a1b";
  EXPECT_EQ(is_word_correct_thread_speller_cond(word.data(), ts, engine, 0), 1);
  EXPECT_EQ(is_word_correct_thread_speller_cond(word.data(), ts, engine, 1), 0);
  std::string plain = "hous";
  EXPECT_EQ(is_word_correct_thread_speller_cond(plain.data(), ts, engine, 0), 0);
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

// The lowered copies of a thread's checks stay in its own engine: the
// speller's word engine, shared by every thread, is never written.
TEST(ThreadWordCheck, LoweredCopiesStayInTheThreadsEngine) {
  speller *sp = spell_test::word_speller({"Paris"});
  thread_speller *ts = init_thread_speller(sp, nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  std::string word = "PARIS";
  ASSERT_EQ(is_word_correct_thread_speller(word.data(), ts, engine), 1);
  EXPECT_EQ(sp->word_engine->d2s->length, 0u);
  EXPECT_EQ(std::string(engine->word_engine->d2s->buffer), "Paris");
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
}

TEST(ThreadsSharingOneSpeller, CheckWithTheirOwnEnginesAndAgree) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"Paris", "house"}), nullptr);
  const std::vector<std::pair<std::string, int>> words = {
      {"PARIS", 1}, {"Paris", 1}, {"HOUSE", 1}, {"House", 1}, {"PARI", 0}, {"HOUS", 0}};
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      thread_speller_engine *engine = init_thread_speller_engine();
      for (int round = 0; round < 200; ++round)
        for (const auto &[w, expected] : words) {
          std::string word = w;
          if (is_word_correct_thread_speller(word.data(), ts, engine) != expected) ++wrong[t];
        }
      rm_thread_speller_engine(engine, 0);
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  rm_thread_speller(ts, 0);
}

TEST(SpellerWordCheck, ABusyWordEngineRefusesTheCheck) {
  RecordingHooks hooks;
  speller *sp = spell_test::word_speller({"house"});
  ASSERT_NE(get_speller_word_engine(sp), nullptr);
  char word[] = "house";
  EXPECT_EQ(is_word_correct_speller(word, sp), 0);
  EXPECT_TRUE(hooks.saw("The speller cannot recognize several words simultaneously."));
  release_speller_word_engine(sp);
  EXPECT_EQ(is_word_correct_speller(word, sp), 1);
  rm_speller(sp, 0);
}

struct case_fn_case {
  const char *name;
  const char *text;
  int upper;
  int lower;
  const char *all_lowered;
  const char *after_first;
};

class CaseOperations : public ::testing::TestWithParam<case_fn_case> {};

TEST_P(CaseOperations, WithoutAnAlphabetFollowTheCLibrary) {
  const case_fn_case &c = GetParam();
  EXPECT_EQ(all_upper(c.text, nullptr), c.upper);
  EXPECT_EQ(all_lower(c.text, nullptr), c.lower);
  d_string *out = init_d_string(8);
  tolower_all_brute(out, c.text, nullptr);
  EXPECT_STREQ(out->buffer, c.all_lowered);
  tolower_after_first(out, c.text, nullptr);
  EXPECT_STREQ(out->buffer, c.after_first);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseOperations,
    ::testing::Values(case_fn_case{"empty", "", 1, 1, "", ""},
                      case_fn_case{"upper", "ABC", 1, 0, "abc", "Abc"},
                      case_fn_case{"lower", "abc", 0, 1, "abc", "abc"},
                      case_fn_case{"mixed", "Abc", 0, 0, "abc", "Abc"},
                      case_fn_case{"digit_is_neither", "AB1", 0, 0, "ab1", "Ab1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CaseOperations, AnAlphabetGivesTheFirstLowerForm) {
  accentuated_char *a = ecole_alphabet();
  d_string *out = init_d_string(8);
  tolower_all_brute(out, "\xc9" "COLE", a);
  EXPECT_STREQ(out->buffer, "\xe9" "cole");
  EXPECT_EQ(all_upper("\xc9" "COLE", a), 1);
  EXPECT_EQ(is_upper(0xc9, a), 1);
  EXPECT_EQ(is_upper('e', a), 0);
  EXPECT_EQ(has_num("ab9"), 1);
  EXPECT_EQ(has_num("abc"), 0);
  free_d_string(out);
  rm_accentuated_char(a, 0);
}

}  // namespace
