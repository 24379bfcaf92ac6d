// Matching texts end to end: a rule path that makes a concept over two
// words, the chunks a text is cut into (word and byte offsets of later
// chunks, concepts across a cut, the empty text), the "_w" and "_cap"
// items, sorting after the last chunk, a match type that outputs nothing
// while the words still count, and a warm engine matching a chunk without
// allocating.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "foundation/hooks.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ti/ti.h"
#include "oxle_corpus.h"
#include "oxletool_compile.h"

namespace {

// Rules whose one trigger set holds the path 2, 4, New, York, 5, CITY, 3,
// 7, 29, 10: the words "New York" make a CITY concept of priority 10
// (another label for another rule object).
ox *city_rules(const char *label = "CITY") {
  ox *rules = compile_oxle_text("tokenizer charset [A-Za-z]\n", "/");
  ALPH_O *a = get_alph_ox(rules);
  std::vector<uint32_t> path = {2, 4, inAddString_alph_o(a, "New"), inAddString_alph_o(a, "York"),
                                5, inAddString_alph_o(a, label), 3, 7, 29, 10, 100000001};
  AT_L44 *acceptor = init_at_l44(16);
  add_state_at_l44(acceptor);
  add_path_tree_at_l44(acceptor, 0, path.data(), 5);
  FSOBJECT *f = at_l44_to_fsobject(acceptor);
  rules->nb_trigsets = 1;
  rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(sizeof(ox_trigset *)));
  rules->trigsets[0] = build_from_fso_ox_trigset(f);
  rm_fsobject(f);
  return rules;
}

struct CityRules {
  ox *rules = city_rules();
  ox_engine *e = init_ox_engine();
  ox_context *context = init_ox_context();
  ox_result *r = init_ox_result();
  CityRules() {
    // The engine driver's context.
    set_threadid_ox_engine(e, 1);
    set_match_type_ox_context(context, 2);
    set_longest_match_type_ox_context(context, 1);
  }
  ~CityRules() {
    rm_ox_result(r, 0);
    rm_ox_context(context, 0);
    rm_ox_engine(e, rules, 1);
    rm_ox(rules, 0);
  }
  CityRules(const CityRules &) = delete;
  std::string shown(const std::string &text) {
    clear_ox_result(r);
    EXPECT_EQ(match_ox(r, text.c_str(), rules, context, e), 1);
    testing::internal::CaptureStdout();
    display_ox_result_std(r, "text", rules, nullptr, 0);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  std::string shown_with_fresh_engine(const std::string &text) {
    e = init_ox_engine();
    set_threadid_ox_engine(e, 1);
    return shown(text);
  }
  uint32_t count(const char *label) {
    const uint32_t wanted = inString_alph_o(e->ti->alph, label, nullptr);
    uint32_t n = 0;
    for (uint32_t id = 0; id < e->ti->nb_items; ++id) n += get_item_at_ti(e->ti, id)->label == wanted;
    return n;
  }
};

TEST(MatchText, TheCityPathMakesOneConceptOverNewYork) {
  CityRules x;
  EXPECT_EQ(x.shown("I love New York"), "1 concepts\nCONCEPT 0: [2(7)-4(14)] /CITY/: New York\n");
  uint32_t cs, ce, first, end;
  ASSERT_EQ(get_concept_pos_ox_result(&cs, &ce, &first, &end, 0, x.r, x.rules), 1u);
  EXPECT_EQ(std::vector<uint32_t>({first, end, cs, ce}), std::vector<uint32_t>({2, 4, 7, 14}));
  const uint32_t city = inString_alph_o(x.e->ti->alph, "CITY", nullptr);
  uint32_t priority = 0;
  for (uint32_t id = 0; id < x.e->ti->nb_items; ++id)
    if (get_item_at_ti(x.e->ti, id)->label == city) priority = get_item_at_ti(x.e->ti, id)->priority;
  EXPECT_EQ(priority, 10u);
  EXPECT_EQ(x.r->nb_words, 4);
}

TEST(MatchText, ChunksCountTheWordsAndBytesBeforeThem) {
  struct Row {
    const char *name;
    uint32_t chunk_size;
    std::string text, shown;
    int32_t words;
  };
  const std::vector<Row> rows = {
      {"one chunk", 0, "New York. New York", "2 concepts\nCONCEPT 0: [0(0)-2(7)] /CITY/: New York\n"
                                              "CONCEPT 1: [2(10)-4(17)] /CITY/: New York\n", 4},
      {"a second chunk after a blank", 10, "New York. New York",
       "2 concepts\nCONCEPT 0: [0(0)-2(7)] /CITY/: New York\nCONCEPT 1: [2(10)-4(17)] /CITY/: New York\n", 4},
      {"a cut between the two words", 11, "I love New York", "0 concepts\n", 4},
      {"cut after the blank before New", 8, "I love New York",
       "1 concepts\nCONCEPT 0: [2(7)-4(14)] /CITY/: New York\n", 4},
      {"size 4 cuts abcde in two", 4, "abcde", "0 concepts\n", 2},
      {"the empty text", 4, "", "0 concepts\n", 0},
  };
  for (const Row &row : rows) {
    CityRules x;
    set_chunk_size_ox_context(x.context, row.chunk_size);
    EXPECT_EQ(x.shown(row.text), row.shown) << row.name;
    EXPECT_EQ(x.r->nb_words, row.words) << row.name;
  }
}

TEST(MatchText, EveryWordGetsAWordItemAndAsciiCapitalsACapitalItem) {
  CityRules x;
  x.shown("\xc3\x89mile met New York");
  EXPECT_EQ(x.count("_w"), 4u);
  EXPECT_EQ(x.count("_cap"), 2u);  // New and York, not the accented capital
}

// Plain items of labels no rule reads are left out of the lattice's
// indexes; what the rules find must not change. A row: the rule text, a
// trigger-set path of its own (labels by name, operator codes as numbers;
// none: the compiled rules), the text, the concepts shown, and whether the
// last chunk left any item out.
struct UnreadCase {
  std::string name, rules;
  std::vector<std::string> path;
  std::string text, shown;
  bool left_out;
};

void PrintTo(const UnreadCase &c, std::ostream *os) { *os << c.name; }

class UnreadLabels : public testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadLabels, LeaveTheConceptsAsTheyWere) {
  const UnreadCase &c = GetParam();
  ox *rules = compile_oxle_text(c.rules, "/");
  ASSERT_NE(rules, nullptr);
  if (!c.path.empty()) {
    std::vector<uint32_t> path;
    for (const std::string &t : c.path)
      path.push_back(std::isdigit(static_cast<unsigned char>(t[0]))
                         ? static_cast<uint32_t>(std::stoul(t))
                         : inAddString_alph_o(get_alph_ox(rules), t.c_str()));
    path.push_back(100000001);
    AT_L44 *acceptor = init_at_l44(32);
    add_state_at_l44(acceptor);
    add_path_tree_at_l44(acceptor, 0, path.data(), 5);
    FSOBJECT *f = at_l44_to_fsobject(acceptor);
    for (uint32_t i = 0; i < rules->nb_trigsets; ++i) rm_ox_trigset(rules->trigsets[i], 0);
    kx_free(rules->trigsets);
    rules->nb_trigsets = 1;
    rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(sizeof(ox_trigset *)));
    rules->trigsets[0] = build_from_fso_ox_trigset(f);
    rm_fsobject(f);
  }
  {
    oxle_corpus::Driver d(rules);
    EXPECT_EQ(match_ox(d.result, c.text.c_str(), rules, d.context, d.engine), 1);
    testing::internal::CaptureStdout();
    display_ox_result_std(d.result, c.text.c_str(), rules, nullptr, 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown);
    EXPECT_EQ(d.engine->ti->nb_unlisted > 0, c.left_out);
  }
  rm_ox(rules, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UnreadLabels,
    testing::Values(
        // "or", "_w" and "_cap" are read by no rule; the word "number"
        // spells the expression's label and is found as one.
        UnreadCase{"AWordSpellingAReadLabelIsFound",
                   "tokenizer charset [A-Za-z0-9]\nregex number: [0-9]+\n"
                   "concept AMOUNT 10 = number \"dollars\"\n",
                   {}, "5 dollars or number dollars",
                   "2 concepts\nCONCEPT 0: [0(0)-2(8)] /AMOUNT/: 5 dollars\n"
                   "CONCEPT 1: [3(13)-5(26)] /AMOUNT/: number dollars\n",
                   true},
        // A capture flag learns the words of "in New York" as a path of
        // their own, which finds the second New York too: every word item
        // must be there for it.
        UnreadCase{"LearnedPathsOverWordsFindEveryWord", "tokenizer charset [A-Za-z]\n",
                   {"2", "in", "4", "_cap", "_cap", "5", "CITY", "20", "3", "7", "29", "10"},
                   "We live in New York. New York is big.",
                   "2 concepts\nCONCEPT 0: [3(11)-5(18)] /CITY/: New York\n"
                   "CONCEPT 1: [5(21)-7(28)] /CITY/: New York\n",
                   false}),
    [](const testing::TestParamInfo<UnreadCase> &i) { return i.param.name; });

TEST(MatchText, SortingWaitsForTheLastChunk) {
  for (int32_t sort : {0, 1}) {
    CityRules x;
    set_sort_result_type_ox_context(x.context, sort);
    // Appended after a concept of a later offset.
    append_concept_ox_result(x.r, inAddString_alph_o(get_alph_ox(x.rules), "CITY"), 9, 11, 100, 107,
                             "New York", "", nullptr, nullptr);
    x.r->nb_words = 9;
    match_ox(x.r, "New York", x.rules, x.context, x.e);
    uint32_t cs, ce, first, end;
    get_concept_pos_ox_result(&cs, &ce, &first, &end, 0, x.r, x.rules);
    EXPECT_EQ(cs, sort ? 0u : 100u) << sort;
    EXPECT_EQ(first, 9u) << sort;  // the new words follow the old ones
  }
}

TEST(MatchText, AnotherMatchTypeAddsNothingButCountsTheWords) {
  CityRules x;
  set_match_type_ox_context(x.context, 5);
  EXPECT_EQ(x.shown("I love New York"), "0 concepts\n");
  EXPECT_EQ(x.r->nb_words, 4);
}

// The engine driver's set-up: one engine of owner 1 for rule objects of
// owner 0, matched in turn; each chunk gets its own rule object's labels,
// and releasing the engine leaves the rule objects whole.
TEST(MatchText, OneEngineServesSeveralRuleObjectsInTurn) {
  CityRules x;
  ox *town = city_rules("TOWN");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(x.shown("I love New York"), "1 concepts\nCONCEPT 0: [2(7)-4(14)] /CITY/: New York\n");
    clear_ox_result(x.r);
    match_ox(x.r, "New York", town, x.context, x.e);
    d_string *label = init_d_string(10);
    ASSERT_EQ(get_concept_ox_result(label, 0, x.r, town), 1u);
    EXPECT_STREQ(label->buffer, "TOWN");
    free_d_string(label);
  }
  rm_ox_engine(x.e, town, 1);
  x.e = nullptr;
  EXPECT_EQ(x.shown_with_fresh_engine("I love New York"), "1 concepts\nCONCEPT 0: [2(7)-4(14)] /CITY/: New York\n");
  rm_ox(town, 0);
}

// Allocations while `counting` is on: the engine's (through the allocation
// hooks) and the standard library's (operator new).
bool counting = false;
uint64_t allocations = 0;
void *counted_malloc(size_t n) {
  ++allocations;
  return std::malloc(n);
}
void *counted_realloc(void *p, size_t n) {
  ++allocations;
  return std::realloc(p, n);
}

struct WarmCase {
  std::string name;
  std::string head;  // the tokenizer statements
};

void PrintTo(const WarmCase &c, std::ostream *os) { *os << c.name; }

class WarmEngine : public testing::TestWithParam<WarmCase> {};

// Once the engine has matched a text, matching it again takes everything
// from the engine: its lattice, tables, token records, pools and chunk
// result.
TEST_P(WarmEngine, MatchesAChunkAgainWithoutAllocating) {
  const std::string rules_text = GetParam().head +
                                 "list city: New York | Paris | Rome\n"
                                 "list title: Mr | Dr\n"
                                 "regex year: (19|20)[0-9][0-9]\n"
                                 "concept PERSON 20 = title _cap _cap?\n"
                                 "concept TRIP 15 = \"to\" {city} \"in\" year\n"
                                 "stage\n"
                                 "concept VISIT 25 = PERSON \"went\" TRIP\n";
  ox *rules = compile_oxle_text(rules_text, QUV_BUILD_ROOT "/../resources/oxle");
  ASSERT_NE(rules, nullptr);
  std::string text;
  for (int k = 0; k < 50; ++k)
    text += "Dr Ann Lee went to Paris in 1999. Mr Bo went to Rome in 2001, and then to New York. ";
  {
    oxle_corpus::Driver d(rules);
    match_ox(d.result, text.c_str(), rules, d.context, d.engine);
    const uint32_t found = get_nb_concepts_ox_result(d.result);
    EXPECT_GT(found, 100u);
    clear_ox_result(d.result);
    allocations = 0;
    set_extern_malloc(counted_malloc, counted_realloc, std::free);
    counting = true;
    match_ox(d.result, text.c_str(), rules, d.context, d.engine);
    counting = false;
    reset_extern_malloc();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(get_nb_concepts_ox_result(d.result), found);
  }
  rm_ox(rules, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tokenizations, WarmEngine,
    testing::Values(WarmCase{"WholeText", "tokenizer charset [A-Za-z0-9]\n"},
                    WarmCase{"SentenceBySentence",
                             "tokenizer charset [A-Za-z0-9]\nsentences en.utf8.stkzo\nmode 1\n"},
                    // The English tagger tags each chunk sentence by
                    // sentence: its run keeps its sentence cursor too.
                    WarmCase{"TaggedSentenceBySentence",
                             "tokenizer file en.words.tkzo\ntagger en.utf8.std.htagger\n"
                             "sentences en.utf8.stkzo\nmode 1\n"}),
    [](const testing::TestParamInfo<WarmCase> &i) { return i.param.name; });

}  // namespace

// operator new counted while `counting` is on. Not under AddressSanitizer,
// whose own operator new the replacement would meet halfway (memory made by
// one and released by the other); there the hooks' count stands alone.
#if !defined(__SANITIZE_ADDRESS__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n) {
  if (counting) ++allocations;
  void *p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void *operator new[](size_t n) {
  if (counting) ++allocations;
  void *p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
#endif
