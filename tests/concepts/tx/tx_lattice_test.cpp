// The match lattice and its stages: item gating by categories, classifier
// and regular-expression records, the word chain, and level labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_lattice.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "grammar/treg/treg.h"
#include "support/scratch_dir.h"
#include "thesaurus/tlp/tlp_lattice.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"
#include "tx_fixture.h"

namespace {

struct Record {
  uint32_t first, last, pattern;
  std::string info;
  bool operator==(const Record &o) const {
    return first == o.first && last == o.last && pattern == o.pattern && info == o.info;
  }
};

std::ostream &operator<<(std::ostream &os, const Record &r) {
  return os << r.pattern << " " << r.first << "-" << r.last << " (" << r.info << ")";
}

std::vector<Record> records_of(const dl_tab *records, uint32_t n, const d_string *infos,
                               const dl_tab *offsets) {
  std::vector<Record> out;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t from = static_cast<uint32_t>(get_at_dl_tab(offsets, i));
    const uint32_t to = static_cast<uint32_t>(get_at_dl_tab(offsets, i + 1));
    std::string info(infos->buffer + from, to - from);
    if (!info.empty() && info.back() == '\0') info.pop_back();
    out.push_back({static_cast<uint32_t>(get_at_dl_tab(records, 5 * i)),
                   static_cast<uint32_t>(get_at_dl_tab(records, 5 * i + 1)),
                   static_cast<uint32_t>(get_at_dl_tab(records, 5 * i + 2)), info});
    EXPECT_EQ(get_at_dl_tab(records, 5 * i + 3), 1);
    EXPECT_EQ(get_at_dl_tab(records, 5 * i + 4), static_cast<int32_t>(i));
  }
  return out;
}

// Nine patterns P0..P8; the named ones are P0..P8 by name.
tx_data *nine_patterns() {
  std::vector<std::pair<std::string, int32_t>> p;
  for (int i = 0; i < 9; ++i) p.push_back({"P" + std::to_string(i), 3});
  return tx_test::make_data(p);
}

struct GateCase {
  const char *name;
  const char *info;                       // the entry's information string
  int32_t entry_kind;
  std::vector<const char *> categories;   // found in the document; none: no table
  bool with_table;
  std::vector<Record> records;
  bool conditional;
};

void PrintTo(const GateCase &c, std::ostream *os) { *os << c.name; }

class ItemGating : public testing::TestWithParam<GateCase> {};

// One match of the entry "new/york" yields one record per accepted item.
TEST_P(ItemGating, AcceptedItemsBecomeRecords) {
  const GateCase &c = GetParam();
  const auto dir = quv_test::scratch_dir("quv_txlat_");
  const std::string path = (dir / "cl.txt").string();
  std::ofstream(path) << "new/york," << c.info << "\n";
  classifier *cl = build_classifier_with_strings(path.c_str(), '/', ',', 1);
  ASSERT_NE(cl, nullptr);
  tx_data *data = nine_patterns();
  tx_engine *engine = init_tx_engine();
  hash_string *cats = c.with_table ? init_hash_string(8, 0) : nullptr;
  for (const char *k : c.categories) add_elt_hash_string(cats, k, 0);
  dl_tab *records = init_dl_tab(10), *offsets = init_dl_tab(10);
  d_string *infos = init_d_string(10);
  char flat[] = "in/new/york";
  uint32_t n = 0;
  match_w_classifier_and_add_to_fso(nullptr, records, &n, infos, offsets, flat, '/', cl,
                                    c.entry_kind, cats, nullptr, data, engine);
  EXPECT_EQ(records_of(records, n, infos, offsets), c.records);
  EXPECT_EQ(engine->conditional_seen != 0, c.conditional);
  free_d_string(infos);
  free_dl_tab(records);
  free_dl_tab(offsets);
  if (cats) free_hash_string(cats);
  rm_tx_engine(engine, 0);
  rm_tx_data(data, 0);
  rm_classifier(cl, 0);
  std::filesystem::remove_all(dir);
}

const GateCase kGateCases[] = {
    {"required_category_absent_keeps_plain_item", "3:a,4:__KXOP1:7:b", TX_ENTRY_NUMBERED,
     {"2"}, true, {{1, 2, 3, "a"}}, false},
    {"required_category_found_adds_its_item", "3:a,4:__KXOP1:7:b", TX_ENTRY_NUMBERED,
     {"7"}, true, {{1, 2, 3, "a"}, {1, 2, 4, "b"}}, false},
    {"required_category_without_table_is_dropped", "4:__KXOP1:7:b", TX_ENTRY_NUMBERED,
     {}, false, {}, false},
    {"excluded_category_without_table_is_accepted", "5:__KXOP2:7:c", TX_ENTRY_NUMBERED,
     {}, false, {{1, 2, 5, "c"}}, false},
    {"excluded_category_found_is_dropped", "5:__KXOP2:7:c", TX_ENTRY_NUMBERED,
     {"7"}, true, {}, false},
    {"conditional_mark_keeps_its_text_and_sets_flag", "6:__COND:x", TX_ENTRY_NUMBERED,
     {}, false, {{1, 2, 6, "__COND:x"}}, true},
    {"pattern_number_beyond_data_is_skipped", "9:z,2:y", TX_ENTRY_NUMBERED,
     {}, false, {{1, 2, 2, "y"}}, false},
    {"item_without_colon_has_empty_text", "8", TX_ENTRY_NUMBERED, {}, false, {{1, 2, 8, ""}}, false},
    {"named_items_look_names_up", "P1:t,NOPE:u,P2:__KXOP1:3:v", TX_ENTRY_NAMED,
     {"3"}, true, {{1, 2, 1, "t"}, {1, 2, 2, "v"}}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ItemGating, testing::ValuesIn(kGateCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The chain lattice of a text without tagging, with its word states.
struct Chain {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  tx_result *result = init_tx_result();
  tx_context *ctx = init_tx_context();
  tx_engine *engine = init_tx_engine();
  FSOBJECT *lattice = tx_test::make_acceptor();
  dl_tab *state_words = init_dl_tab(16), *word_states = init_dl_tab(16);
  Chain(const char *text, tx_data *data) {
    result->tokenizer = tk;
    ctx->tagging = 0;
    strcpy_d_string(result->text, text);
    add_tagging_results_to_fso_tx(lattice, result, text, lattice->getAlph(lattice, 0), data, ctx,
                                  engine, 0, nullptr);
    if (nbStates_fsobject(lattice) > 1)
      state_to_word_pos_fso(state_words, word_states, lattice, tx_test::label(lattice, "##"));
  }
  ~Chain() {
    free_dl_tab(state_words);
    free_dl_tab(word_states);
    rm_fsobject(lattice);
    rm_tx_engine(engine, 0);
    rm_tx_context(ctx, 0);
    rm_tx_result(result, 0);
    rm_tokenizer_o(tk, 0);
  }
  // The labels leaving a state, as texts.
  std::vector<std::string> labels_from(uint32_t state) {
    std::vector<std::string> out;
    void *cur = lattice->getTransX(lattice);
    d_string *t = init_d_string(8);
    for (void *c = lattice->firstTransX(lattice, cur, state); c; c = lattice->nextTransX(lattice, cur)) {
      ALPH_O *a = lattice->getAlph(lattice, 0);
      a->getDString(a, t, lattice->labelX(lattice, cur, 0));
      out.push_back(get_buff_d_string(t));
    }
    free_d_string(t);
    lattice->freeTransX(lattice, cur);
    return out;
  }
};

// Without tagging every word is "##" then its text, and the sentence
// record takes the words with their bytes.
TEST(WordChain, UntaggedWordsAreSeparatorThenText) {
  tx_data *data = nine_patterns();
  Chain c("New  York", data);
  ASSERT_EQ(nbStates_fsobject(c.lattice), 5u);
  const std::vector<std::vector<std::string>> expected = {{"##"}, {"New"}, {"##"}, {"York"}, {}};
  for (uint32_t s = 0; s < 5; ++s) EXPECT_EQ(c.labels_from(s), expected[s]) << s;
  EXPECT_EQ(c.lattice->stateType(c.lattice, 4), 5);
  ASSERT_EQ(nb_words_sent_info(c.result->sentence), 2u);
  EXPECT_EQ(si_start(c.result->sentence, 1), 5);
  EXPECT_EQ(si_end(c.result->sentence, 1), 8);
  rm_tx_data(data, 0);
}

// Asking for tagging from pattern data without a tagger leaves the start
// state alone.
TEST(WordChain, TaggingWithoutTaggerGivesStartStateOnly) {
  tx_data *data = nine_patterns();
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
  tx_result *result = init_tx_result();
  result->tokenizer = tk;
  tx_context *ctx = init_tx_context();
  tx_engine *engine = init_tx_engine();
  FSOBJECT *lattice = tx_test::make_acceptor();
  add_tagging_results_to_fso_tx(lattice, result, "New York", lattice->getAlph(lattice, 0), data,
                                ctx, engine, 0, nullptr);
  EXPECT_EQ(nbStates_fsobject(lattice), 1u);
  EXPECT_EQ(nb_words_sent_info(result->sentence), 0u);
  rm_fsobject(lattice);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_result(result, 0);
  rm_tokenizer_o(tk, 0);
  rm_tx_data(data, 0);
}

// A regular-expression set gives the longest match from every start byte;
// a match inside a word yields its record but no lattice label.
TEST(RegexStage, LongestFromEachStartAndLabelsOnlyOnWordEdges) {
  tx_data *data = nine_patterns();
  data->pattern_labels[3] = static_cast<int32_t>(100000000);
  fpat *set = tx_test::regex_set("[0-9][0-9]", "3:year");
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(is_regex_fpat_tx(set));
  const char *text = "in 99 x12";
  Chain c(text, data);
  data->pattern_labels[3] = static_cast<int32_t>(tx_test::label(c.lattice, "!P3"));
  // The raw map: byte to word, bytes between words belonging to the word before.
  dl_tab *raw = init_dl_tab(16);
  const int32_t words_of[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (int i = 0; i < 9; ++i) set_at_dl_tab(raw, i, words_of[i]);
  dl_tab *records = init_dl_tab(10), *offsets = init_dl_tab(10), *spans = init_dl_tab(10);
  d_string *infos = init_d_string(10);
  uint32_t n = 0, raw_count = 0;
  match_w_fpat_and_add_to_fso(c.lattice, records, &n, &raw_count, spans, infos, offsets, text, raw,
                              set, TX_FPAT_TEXT, nullptr, c.word_states, data, c.engine);
  const std::vector<Record> expected = {{1, 1, 3, "year"}, {2, 2, 3, "year"}};
  EXPECT_EQ(records_of(records, n, infos, offsets), expected);
  ASSERT_EQ(raw_count, 2u);
  EXPECT_EQ(get_at_dl_tab(spans, 0), 3);
  EXPECT_EQ(get_at_dl_tab(spans, 1), 4);
  EXPECT_EQ(get_at_dl_tab(spans, 2), 7);
  EXPECT_EQ(get_at_dl_tab(spans, 3), 8);
  const uint32_t word1 = static_cast<uint32_t>(get_at_dl_tab(c.word_states, 1));
  const uint32_t word2 = static_cast<uint32_t>(get_at_dl_tab(c.word_states, 2));
  EXPECT_EQ(c.labels_from(word1), (std::vector<std::string>{"##", "!P3"}));
  EXPECT_EQ(c.labels_from(word2), (std::vector<std::string>{"##"}));
  free_d_string(infos);
  free_dl_tab(records);
  free_dl_tab(offsets);
  free_dl_tab(spans);
  free_dl_tab(raw);
  rm_fpat(set, 0);
  rm_tx_data(data, 0);
}

struct LevelCase {
  const char *name;
  uint32_t levels;  // the automaton sits at level 0 of this many
  bool labelled;    // a later level can see the match
};

void PrintTo(const LevelCase &c, std::ostream *os) { *os << c.name; }

class LevelStage : public testing::TestWithParam<LevelCase> {};

// A level automaton reading "## york" gives a record for its pattern, and a
// pattern label only when a later level exists to read it.
TEST_P(LevelStage, LabelsOnlyForLaterLevels) {
  tx_data *data = nine_patterns();
  Chain c("new york", data);
  data->pattern_labels[5] = static_cast<int32_t>(tx_test::label(c.lattice, "!P5"));
  FSOBJECT *level = tx_test::make_acceptor(c.lattice->getAlph(c.lattice, 0));
  tx_test::add(level, 0, "##", 1);
  tx_test::add(level, 1, "york", 2);
  level->setStateType(level, 2, 1);
  tx_test::set_first_level(data, GetParam().levels, level, 5);
  dl_tab *records = init_dl_tab(10), *offsets = init_dl_tab(10);
  d_string *analyses = init_d_string(10);
  uint32_t n = 0;
  match_w_tx_fso(records, &n, analyses, offsets, c.lattice, c.lattice->getAlph(c.lattice, 0),
                 c.result->sentence, c.state_words, data, c.ctx, c.engine);
  EXPECT_EQ(records_of(records, n, analyses, offsets), (std::vector<Record>{{1, 1, 5, ""}}));
  const std::vector<std::string> from = c.labels_from(2);
  EXPECT_EQ(std::find(from.begin(), from.end(), "!P5") != from.end(), GetParam().labelled);
  free_d_string(analyses);
  free_dl_tab(records);
  free_dl_tab(offsets);
  rm_tx_data(data, 0);
}

const LevelCase kLevelCases[] = {
    {"last_level_adds_no_label", 1, false},
    {"earlier_level_labels_its_match", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, LevelStage, testing::ValuesIn(kLevelCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

class RegexWalk : public testing::TestWithParam<const char *> {};

// The regular-expression stage's own walk finds what the automaton
// library's longest-match walk finds, groups included.
TEST_P(RegexWalk, AgreesWithLibraryLongestMatch) {
  FSOBJECT *aut = regex_to_fso_treg(GetParam(), nullptr, nullptr, nullptr);
  ASSERT_NE(aut, nullptr);
  const char *text =
      "In 1999 and 2005, v1.2.3 of 3.14 was sent to bob@mail.example.org at 12:30 on "
      "1,000,000 mornings; singing, walking 20 years";
  dl_tab *p1 = init_dl_tab(8), *v1 = init_dl_tab(8), *p2 = init_dl_tab(8), *v2 = init_dl_tab(8);
  const int32_t n1 = match_string_fso_with_info_group(p1, v1, nullptr, nullptr, text, aut, 0);
  const int32_t n2 = match_regex_set_tx(p2, v2, text, aut);
  ASSERT_EQ(n1, n2);
  EXPECT_GT(n1, 0);
  for (int32_t i = 0; i < n1; ++i) {
    EXPECT_EQ(get_at_dl_tab(p1, 2 * i), get_at_dl_tab(p2, 2 * i)) << i;
    EXPECT_EQ(get_at_dl_tab(p1, 2 * i + 1), get_at_dl_tab(p2, 2 * i + 1)) << i;
    EXPECT_EQ(get_at_dl_tab(v1, i), get_at_dl_tab(v2, i)) << i;
  }
  // A second call over the same automaton answers the same from its memo.
  EXPECT_EQ(match_regex_set_tx(p2, v2, text, aut), n1);
  for (dl_tab *t : {p1, v1, p2, v2}) free_dl_tab(t);
  rm_fsobject(aut);
}

INSTANTIATE_TEST_SUITE_P(Expressions, RegexWalk,
                         testing::Values("(19|20)[0-9][0-9]", "[0-9]+(\\.[0-9]+)+",
                                         "v[0-9]+(\\.[0-9]+)*", "(walk|sing)ing",
                                         "[a-z]+ing", "[0-9][0-9]?:[0-9][0-9]"),
                         [](const auto &info) { return "expression_" + std::to_string(info.index); });

}  // namespace
