// Query spelling: which requests are left alone (blocking bytes and
// addresses), which corrector serves a request (ranked speller, special
// speller, the multi-language speller by key), what the corrected request
// reads, and that the caller's context is only read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/chmap.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "support/recording_hook.h"
#include "query_speller_fixtures.h"
#include "../../../bench/alloc_counter.h"
#include "foundation/hooks.h"

namespace {

using qs_test::parts;
using qs_test::write_file;

// --- Blocking ------------------------------------------------------------------

struct blocking_case {
  std::string name;
  std::string query;
  std::string blocking;  // bytes that block
  int32_t urls;          // addresses blocked
  int32_t blocked;
};

class Blocking : public ::testing::TestWithParam<blocking_case> {};

TEST_P(Blocking, DecidesWhetherTheRequestIsSpelled) {
  query_speller_context *c = init_query_speller_context();
  set_spell_block_char_query_speller_context(c, GetParam().blocking.c_str());
  set_block_urls_query_speller_context(c, GetParam().urls);
  EXPECT_EQ(is_blocked_query_speller(GetParam().query.c_str(), c), GetParam().blocked);
  rm_query_speller_context(c, c->owner_tag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Blocking,
    ::testing::Values(blocking_case{"PlainWords", "the house", "@", 1, 0},
                      blocking_case{"Address", "ab.c", "", 1, 1},
                      blocking_case{"AddressesNotAsked", "ab.c", "", 0, 0},
                      blocking_case{"PeriodAfterABlank", "x b.c", "", 1, 0},
                      blocking_case{"PeriodAfterAPeriod", "x..b.c", "", 1, 0},
                      blocking_case{"DigitsAroundThePeriod", "v1.2", "", 1, 1},
                      blocking_case{"CapitalsAreNoAddress", "AB.C", "", 1, 0},
                      blocking_case{"LastRunDecides", "ab.c d.e", "", 1, 0},
                      blocking_case{"LastRunBlocks", "d.e ab.c", "", 1, 1},
                      blocking_case{"BlockingByte", "a@b", "@", 0, 1},
                      blocking_case{"AddressNeverLiftsABlockingByte", "a@b x.y", "@", 1, 1}),
    [](const ::testing::TestParamInfo<blocking_case> &info) { return info.param.name; });

// --- Spelling through the correctors ---------------------------------------------

// A query speller file of special spellers, and a text configuration naming
// it with the English and German spellers under keys.
query_speller *speller_of(const std::string &name, const std::vector<std::string> &specials,
                          const std::string &keys = "en: en.speller\nde: de.speller\n") {
  const parts &p = parts::get();
  query_speller *made = load_from_config_file_query_speller(p.special_config(name + ".cfg", specials).c_str());
  if (made == nullptr) return nullptr;
  const std::string file = (p.dir / (name + ".qsp")).string();
  const bool saved = save_query_speller(file.c_str(), made) == 1;
  rm_query_speller(made, 0);
  if (!saved) return nullptr;
  const std::string config = write_file(p.dir, name + ".qspeller", "BINDATA= " + file + "\n" + keys);
  return load_txt_query_speller(config.c_str());
}

struct Spelling : ::testing::Test {
  query_speller *qs = nullptr;
  query_speller_context *context = nullptr;
  query_speller_engine *engine = init_query_speller_engine();
  query_speller_result *result = init_query_speller_result();

  void use(query_speller *speller, const char *key = "en") {
    qs = speller;
    ASSERT_NE(qs, nullptr);
    context = create_default_context_query_speller(qs);
    if (key != nullptr) {
      ASSERT_EQ(set_active_key_query_speller_context(context, key, qs), 1);
    }
  }
  std::string corrected(const std::string &query, int32_t suggest = 0) {
    d_string *out = init_d_string(64);
    apply_top_suggestions_query_speller(out, query.c_str(), qs, context, engine, suggest);
    std::string text(get_buff_d_string(out));
    free_d_string(out);
    return text;
  }
  std::string first_suggestion(int32_t word) {
    d_string *out = init_d_string(64);
    const bool got = nth_suggestion_query_speller_result(out, word, 0, result) == 1;
    std::string text = got ? get_buff_d_string(out) : "";
    free_d_string(out);
    return text;
  }
  void TearDown() override {
    rm_query_speller_result(result, result->owner_tag);
    rm_query_speller_engine(engine, qs, engine->owner_tag);
    if (context) rm_query_speller_context(context, context->owner_tag);
    if (qs) rm_query_speller(qs, qs->owner_tag);
  }
};

TEST_F(Spelling, KeySpellerCorrectsAndRestoresTheCase) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}));
  EXPECT_EQ(corrected("Teh house"), "The house");
  EXPECT_EQ(spell_query_query_speller(result, "the hosue", qs, context, engine), 1);
  EXPECT_EQ(get_char_start_query_speller_result(0, result), 4);
  EXPECT_EQ(get_char_end_query_speller_result(0, result), 8);
  EXPECT_EQ(first_suggestion(0), "house");
  EXPECT_EQ(nth_freq_query_speller_result(0, 0, result), 1);
  EXPECT_EQ(nth_weight_query_speller_result(0, 0, result),
            weight_rspeller(nth_edit_distance_query_speller_result(0, 0, result)));
}

TEST_F(Spelling, CorrectRequestComesBackUnchanged) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}));
  EXPECT_EQ(spell_query_query_speller(result, "the house", qs, context, engine), 0);
  EXPECT_EQ(corrected("the house"), "the house");
}

TEST_F(Spelling, WordEqualToItsSuggestionStaysOnlyWhenSuggesting) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}));
  EXPECT_EQ(suggest_correct_query_speller(result, "the house", qs, context, engine), 2);
  EXPECT_EQ(first_suggestion(0), "the");
  EXPECT_EQ(spell_query_query_speller(result, "the house", qs, context, engine), 0);
}

TEST_F(Spelling, BlockedRequestIsNotCorrected) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}));
  set_spell_block_char_query_speller_context(context, "@");
  EXPECT_EQ(spell_query_query_speller(result, "teh@house", qs, context, engine), 0);
  EXPECT_EQ(corrected("teh@house"), "teh@house");
  set_spell_block_char_query_speller_context(context, "");
  set_block_urls_query_speller_context(context, 1);
  EXPECT_EQ(spell_query_query_speller(result, "teh.house", qs, context, engine), 0);
  EXPECT_EQ(spell_query_query_speller(result, "teh house", qs, context, engine), 1);
}

TEST_F(Spelling, NoCorrectorWithoutKeySpellers) {
  QS_REQUIRE_PARTS();
  use(speller_of("nokeys", {}, ""), nullptr);
  EXPECT_EQ(spell_query_query_speller(result, "teh hosue", qs, context, engine), 0);
  EXPECT_EQ(is_correct_query_speller("teh", qs, context, engine), 0);
}

// A key request selects its key speller without touching the context that
// the threads of the index share.
TEST_F(Spelling, KeyRequestLeavesTheContextAsItWas) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}));
  const int32_t languages[2] = {qs_test::kEnglish, qs_test::kGerman};
  set_active_languages_query_speller_context(context, 2, languages);
  ASSERT_EQ(set_active_key_query_speller_context(context, "de", qs), 1);
  EXPECT_EQ(corrected("das hause"), "das haus");
  EXPECT_EQ(context->single_language, 0);
  ASSERT_NE(context->active_languages, nullptr);
  EXPECT_EQ(context->active_languages[0], qs_test::kEnglish);
  EXPECT_EQ(context->active_languages[1], qs_test::kGerman);
  EXPECT_EQ(context->active_languages[2], 1);
}

TEST_F(Spelling, IsCorrectAnswersForTheKeySpeller) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}));
  EXPECT_EQ(is_correct_query_speller("the house", qs, context, engine), 1);
  EXPECT_EQ(is_correct_query_speller("teh house", qs, context, engine), 0);
  set_spell_block_char_query_speller_context(context, "@");
  EXPECT_EQ(is_correct_query_speller("teh@house", qs, context, engine), 1);
}

TEST_F(Spelling, LanguageGuessAmongTheActiveLanguages) {
  QS_REQUIRE_PARTS();
  use(speller_of("keys", {}), nullptr);
  EXPECT_EQ(get_best_lg_query_speller("das haus und", qs, context, engine), 0);  // none active
  const int32_t languages[2] = {qs_test::kEnglish, qs_test::kGerman};
  set_active_languages_query_speller_context(context, 2, languages);
  EXPECT_EQ(get_best_lg_query_speller("das haus und", qs, context, engine), qs_test::kGerman);
  EXPECT_EQ(get_best_lg_query_speller("the house", qs, context, engine), qs_test::kEnglish);
  EXPECT_EQ(get_best_lg_query_speller("", qs, context, engine), 0);
  set_language_query_speller_context(context, qs_test::kGerman);
  EXPECT_EQ(get_best_lg_query_speller("the house", qs, context, engine), qs_test::kGerman);
}

TEST_F(Spelling, RankedSpellerOfTheKey) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  rspeller *made = init_rspeller();
  made->speller = load_thread_speller(p.english.c_str(), 0);
  const std::string ranked = (p.dir / "rank.rs").string();
  ASSERT_EQ(save_rspeller(ranked.c_str(), made), 1);
  rm_rspeller(made, 0);
  use(speller_of("ranked", {}, "en: en.speller\nren: rank.rs\n"), "ren");
  EXPECT_EQ(corrected("teh house"), "the house");
  EXPECT_EQ(is_correct_query_speller("the house", qs, context, engine), 1);
  EXPECT_GT(get_edit_distance_query_speller("teh", "the", qs, context, engine), 0.0f);
  // A key speller's key selects no ranked speller.
  ASSERT_EQ(set_active_key_query_speller_context(context, "en", qs), 1);
  EXPECT_EQ(get_edit_distance_query_speller("teh", "the", qs, context, engine), 0.0f);
}

// --- Special spellers ---------------------------------------------------------------

std::string special(const std::string &speller, uint32_t max_words, bool first, bool next) {
  const parts &p = parts::get();
  std::string lines = "MAX_QUERY_WORDS:" + std::to_string(max_words) + "\nSPELLER:" + speller + "\n";
  if (first) lines += "FIRST_WORDS_TRIGGER:" + p.first_trigger + "\n";
  if (next) lines += "NEXT_WORDS_TRIGGER:" + p.next_trigger + "\n";
  return lines;
}

struct special_case {
  std::string name;
  uint32_t max_words;
  std::string query;
  std::string corrected;
};

class SpecialSpellers : public Spelling, public ::testing::WithParamInterface<special_case> {};

// The pizza speller takes requests triggered by "pizza" or "order" first,
// or by "margherita" or "funghi" later, of at most max_words tokens; the
// English key speller takes the rest.
TEST_P(SpecialSpellers, TakeTheRequestsTheyAreTriggeredBy) {
  QS_REQUIRE_PARTS();
  const special_case &c = GetParam();
  use(speller_of("special" + std::to_string(c.max_words),
                 {special(parts::get().special, c.max_words, true, true)}));
  set_spell_block_char_query_speller_context(context, "");
  context->apply_special_dictionaries = 1;
  EXPECT_EQ(corrected(c.query), c.corrected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialSpellers,
    ::testing::Values(special_case{"FirstWordTriggers", 2, "pizza margheritta", "pizza margherita"},
                      special_case{"LaterWordTriggers", 2, "quatro margherita", "quattro margherita"},
                      special_case{"ThreeTokensNeverReachATwoWordSpeller", 2, "pizza margheritta hous",
                                   "piece margheritta house"},
                      special_case{"ThreeTokensWithinTheLimit", 3, "pizza margheritta hous",
                                   "pizza margherita hous"},
                      special_case{"UntriggeredGoesToTheKeySpeller", 5, "teh house", "the house"}),
    [](const ::testing::TestParamInfo<special_case> &info) { return info.param.name; });

TEST_F(Spelling, SpecialSpellersAreOnlyAppliedWhenAsked) {
  QS_REQUIRE_PARTS();
  use(speller_of("special2", {special(parts::get().special, 2, true, true)}));
  context->apply_special_dictionaries = 0;
  // The English key speller takes the request: it knows neither word.
  EXPECT_EQ(corrected("pizza margheritta"), "piece margheritta");
}

// The first special speller finds nothing: the multi-language speller
// corrects the request, and the second one, also triggered, is not tried
// (it would make "hous" "hosues").
TEST_F(Spelling, SpecialSpellerFindingNothingLeavesItToTheMultiSpeller) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  use(speller_of("two", {special(p.special, 5, true, true), special(p.tech, 5, true, true)}));
  context->apply_special_dictionaries = 1;
  EXPECT_EQ(corrected("pizza hous"), "piece house");
}

// --- Requests in another encoding ------------------------------------------------------

// A UTF-8 request for a Latin-1 speller is converted, lowered in Latin-1
// and given back at its own bytes.
TEST_F(Spelling, ConvertedRequestIsLoweredInTheSpellersEncoding) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  use(speller_of("french", {}, "fr: fr.speller\n"), "fr");
  qs->map = build_chmap(p.chmap_config.c_str());
  qs->cmapping = build_case_mapping(p.unicode_data.c_str());
  ASSERT_NE(qs->map, nullptr);
  ASSERT_NE(qs->cmapping, nullptr);
  set_encoding_query_speller_context(context, 85);
  EXPECT_EQ(spell_query_query_speller(result, "\xc3\x89L\xc3\x88VE", qs, context, engine), 0);
  EXPECT_EQ(spell_query_query_speller(result, "le caf maison", qs, context, engine), 1);
  EXPECT_EQ(first_suggestion(0), "caf\xc3\xa9");
  // "élve" is five bytes in UTF-8: its span covers them all.
  ASSERT_EQ(spell_query_query_speller(result, "le \xc3\xa9lve", qs, context, engine), 1);
  EXPECT_EQ(get_char_start_query_speller_result(0, result), 3);
  EXPECT_EQ(get_char_end_query_speller_result(0, result), 7);
  EXPECT_EQ(corrected("le \xc3\xa9lve"), "le \xc3\xa9l\xc3\xa8ve");
}

// --- One thread speller -------------------------------------------------------------------

TEST(ThreadSpellerCorrections, AddToTheResult) {
  QS_REQUIRE_PARTS();
  thread_speller *ts = load_thread_speller(parts::get().english.c_str(), 0);
  ASSERT_NE(ts, nullptr);
  query_speller_engine *engine = init_query_speller_engine();
  query_speller_result *result = init_query_speller_result();
  EXPECT_EQ(qs_check_and_correct_all_words_in_context_thread_speller(ts, "teh house", result, engine, 0), 1);
  EXPECT_EQ(get_char_start_query_speller_result(0, result), 0);
  EXPECT_EQ(get_char_end_query_speller_result(0, result), 2);
  EXPECT_EQ(qs_check_and_correct_all_words_in_context_thread_speller(ts, "the house", result, engine, 0), 0);
  // Forced, every word is corrected and kept.
  EXPECT_EQ(qs_check_and_correct_all_words_in_context_thread_speller(ts, "the house", result, engine, 1), 2);
  rm_query_speller_result(result, result->owner_tag);
  rm_query_speller_engine(engine, nullptr, engine->owner_tag);
  rm_thread_speller(ts, 0);
}

// --- Thread speller items of a text configuration --------------------------------------------

struct item_case {
  std::string name;
  std::string items;    // after the English dictionary; {dir} is the folder
  bool loads;
  std::string request;  // spelled under "en" when the speller loads
  int32_t corrected;
  std::string message;  // a report that must be given ("" for none asked)
};

class ThreadSpellerItems : public Spelling, public ::testing::WithParamInterface<item_case> {};

TEST_P(ThreadSpellerItems, ShapeTheKeySpeller) {
  QS_REQUIRE_PARTS();
  const item_case &c = GetParam();
  const parts &p = parts::get();
  write_file(p.dir, "keep.txt", "teh\n");
  write_file(p.dir, "mine.txt", "hous\n");
  std::string items = c.items;
  for (size_t at; (at = items.find("{dir}")) != std::string::npos;) items.replace(at, 5, p.dir.string());
  RecordingHooks hooks;
  query_speller *loaded = speller_of("items_" + c.name, {}, "en: en.speller" + items + "\n");
  if (!c.message.empty()) {
    std::string message = c.message;
    for (size_t at; (at = message.find("{dir}")) != std::string::npos;) message.replace(at, 5, p.dir.string());
    EXPECT_TRUE(hooks.saw(message)) << message;
  }
  ASSERT_EQ(loaded != nullptr, c.loads);
  if (loaded == nullptr) return;
  use(loaded);
  EXPECT_EQ(spell_query_query_speller(result, c.request.c_str(), qs, context, engine), c.corrected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadSpellerItems,
    ::testing::Values(
        item_case{"Plain", "", true, "teh hous", 2, ""},
        item_case{"ExcludedWordsAccepted", ", EXCLUDED_WORDS=keep.txt", true, "teh hous", 1, ""},
        item_case{"UserDictionaryWordsAccepted", ", USER_DIC=mine.txt", true, "teh hous", 1, ""},
        item_case{"UnopenableUserDictionaryPassedOver", ", USER_DIC=absent.txt", true, "teh hous", 2,
                  "{dir}/absent.txt: cannot open file\n"},
        item_case{"ThesaurusSpellerThatCannotBeLoaded", ", VARIATIONS=absent.ths", false, "", 0, ""},
        item_case{"PredefinedThatCannotBeLoaded", ", PREDEFINED=absent.cl", false, "", 0, ""}),
    [](const ::testing::TestParamInfo<item_case> &info) { return info.param.name; });

// --- Allocations of a warm engine ------------------------------------------------

// The engine keeps what a request needs from one request to the next: once
// a request has gone through, the same request again allocates at most
// the few records the spellers make afresh each time (the bound: the
// multi-language speller's string and table, the word check's costs),
// never the result, the strings or the tables of the request.
struct repeat_case {
  std::string name;
  std::string keys;  // the text configuration's key lines
  const char *key;
  std::string request;
  uint64_t bound;
};

class RepeatedRequest : public Spelling, public ::testing::WithParamInterface<repeat_case> {};

TEST_P(RepeatedRequest, AllocatesNoMoreThanTheBound) {
  QS_REQUIRE_PARTS();
  const repeat_case &c = GetParam();
  if (c.keys.find("rank.rs") != std::string::npos) {
    const parts &p = parts::get();
    rspeller *made = init_rspeller();
    made->speller = load_thread_speller(p.english.c_str(), 0);
    ASSERT_EQ(save_rspeller((p.dir / "rank.rs").string().c_str(), made), 1);
    rm_rspeller(made, 0);
  }
  use(speller_of("repeat_" + c.name, {}, c.keys), c.key);
  const std::string first = corrected(c.request);
  d_string *out = init_d_string(256);
  apply_top_suggestions_query_speller(out, c.request.c_str(), qs, context, engine, 0);
  clear_d_string(out);
  bench_alloc::allocations = 0;
  set_extern_malloc(bench_alloc::counting_malloc, bench_alloc::counting_realloc, free);
  apply_top_suggestions_query_speller(out, c.request.c_str(), qs, context, engine, 0);
  reset_extern_malloc();
  const uint64_t counted = bench_alloc::allocations;
  EXPECT_EQ(get_buff_d_string(out), first);
  free_d_string(out);
  EXPECT_LE(counted, c.bound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedRequest,
    ::testing::Values(
        repeat_case{"KeySpellerOneWord", "en: en.speller\n", "en", "teh", 6},
        repeat_case{"KeySpellerSeveralWords", "en: en.speller\n", "en", "Teh hous is nise", 6},
        repeat_case{"KeySpellerCorrectRequest", "en: en.speller\n", "en", "the house", 6},
        repeat_case{"RankedSpellerSeveralWords", "en: en.speller\nren: rank.rs\n", "ren",
                    "teh hous is nise", 0}),
    [](const ::testing::TestParamInfo<repeat_case> &info) { return info.param.name; });

}  // namespace
