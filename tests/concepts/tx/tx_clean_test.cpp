// The analysis of a grammar match: a parse DAG cleaned into words and
// brackets, and the text of its first path.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "concepts/tx/tx_clean.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"
#include "tx_fixture.h"

namespace {

struct Edge {
  uint32_t from;
  const char *label;
  uint32_t to;
};

struct CleanCase {
  const char *name;
  const char *text;                 // the sentence's words
  std::vector<Edge> dag;
  std::vector<uint32_t> positions;  // word position of each DAG state
  std::vector<std::pair<uint32_t, int32_t>> finals;
  std::vector<const char *> brackets;                            // label-type byte 1
  std::map<std::string, std::pair<const char *, const char *>> references;
  const char *analysis;
};

void PrintTo(const CleanCase &c, std::ostream *os) { *os << c.name; }

std::string print(const CleanCase &c, FSOBJECT **cleaned_out = nullptr) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
  sent_info *si = init_sent_info();
  tokenize_to_sent_info(si, c.text, tk);
  FSOBJECT *dag = tx_test::make_acceptor();
  for (const Edge &e : c.dag) tx_test::add(dag, e.from, e.label, e.to);
  while (nbStates_fsobject(dag) < c.positions.size()) dag->addState(dag);
  for (auto [s, t] : c.finals) dag->setStateType(dag, s, t);
  tx_data *data = tx_test::make_data({{"G", 2}});
  uint32_t types = 0;
  std::vector<uint32_t> bracket_labels;
  for (const char *b : c.brackets) bracket_labels.push_back(tx_test::label(dag, b));
  for (uint32_t l : bracket_labels) types = std::max(types, l + 1);
  data->label_types_len[0] = types;
  data->label_types[0] = tx_test::cells<uint8_t>(types);
  for (uint32_t l : bracket_labels) data->label_types[0][l] = 1;
  std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> refs;
  uint32_t pairs = 0;
  for (const auto &[ref, oc] : c.references) {
    const uint32_t r = tx_test::label(dag, ref.c_str());
    refs.push_back({r, {tx_test::label(dag, oc.first), tx_test::label(dag, oc.second)}});
    pairs = std::max(pairs, 2 * r + 2);
  }
  data->label_pairs_count[0] = pairs;
  data->label_pairs[0] = tx_test::cells<int32_t>(pairs);
  for (const auto &[r, oc] : refs) {
    data->label_pairs[0][2 * r] = static_cast<int32_t>(oc.first);
    data->label_pairs[0][2 * r + 1] = static_cast<int32_t>(oc.second);
  }
  dl_tab *identity = init_dl_tab(8), *words = init_dl_tab(8);
  for (uint32_t s = 0; s < c.positions.size(); ++s) {
    set_at_dl_tab(identity, s, static_cast<int32_t>(s));
    set_at_dl_tab(words, s, static_cast<int32_t>(c.positions[s]));
  }
  FSOBJECT *cleaned = tx_test::make_acceptor();
  parse_aut_cleaning_tx(cleaned, dag, 0, identity, identity, words, si, data, nullptr);
  d_string *out = init_d_string(16);
  write_cleaned_first_path_tx(out, cleaned, nullptr);
  std::string text = get_buff_d_string(out);
  free_d_string(out);
  if (cleaned_out != nullptr) *cleaned_out = cleaned;
  else rm_fsobject(cleaned);
  free_dl_tab(identity);
  free_dl_tab(words);
  rm_tx_data(data, 0);
  rm_fsobject(dag);
  rm_sent_info(si, tk, 0);
  rm_tokenizer_o(tk, 0);
  return text;
}

class CleanedAnalysis : public testing::TestWithParam<CleanCase> {};

// Plain labels become the words they advance over, brackets stay, a
// reference to another pattern is bracketed around its words; every
// printed analysis ends with a blank.
TEST_P(CleanedAnalysis, FirstPathPrintsWordsAndBrackets) {
  EXPECT_EQ(print(GetParam()), GetParam().analysis);
}

const CleanCase kCleanCases[] = {
    {"words_of_two_word_chain", "John went",
     {{0, "##", 1}, {1, "NNP", 2}, {2, "##", 3}, {3, "VB", 4}},
     {0, 1, 1, 2, 2}, {{4, 1}}, {}, {}, "John went "},
    {"starred_label_brackets_its_words", "John went",
     {{0, "(*NP", 1}, {1, "##", 2}, {2, "NNP", 3}, {3, "*NP)", 4}, {4, "##", 5}, {5, "VB", 6}},
     {0, 0, 1, 1, 1, 2, 2}, {{6, 1}}, {"(*NP", "*NP)"}, {}, "(*NP John *NP) went "},
    {"reference_to_other_pattern_is_bracketed", "in New York",
     {{0, "##", 1}, {1, "IN", 2}, {2, "!CITY", 3}},
     {0, 1, 1, 3}, {{3, 1}}, {}, {{"!CITY", {"(*CITY", "*CITY)"}}},
     "in (*CITY New York *CITY) "},
    {"one_word_position_gives_brackets_only", "John",
     {{0, "(*A", 1}, {1, "*A)", 2}},
     {0, 0, 0}, {{2, 1}}, {"(*A", "*A)"}, {}, "(*A *A) "},
    {"dead_end_before_final_gives_empty", "John went",
     {{0, "##", 1}, {1, "NNP", 2}},
     {0, 1, 1, 2}, {{3, 1}}, {}, {}, ""},
    {"only_first_advance_of_a_state_is_followed", "a b",
     {{0, "##", 1}, {0, "##", 2}, {1, "X", 3}, {2, "Y", 3}, {3, "##", 4}},
     {0, 1, 1, 1, 2}, {{4, 1}}, {}, {}, "a b "},
};

INSTANTIATE_TEST_SUITE_P(Cases, CleanedAnalysis, testing::ValuesIn(kCleanCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A DAG without states leaves the cleaned automaton empty and the analysis
// empty.
TEST(CleanedAnalysisEdges, EmptyParseGivesNoStatesAndEmptyText) {
  FSOBJECT *cleaned = nullptr;
  CleanCase c{"empty", "", {}, {}, {}, {}, {}, ""};
  EXPECT_EQ(print(c, &cleaned), "");
  EXPECT_EQ(nbStates_fsobject(cleaned), 0u);
  rm_fsobject(cleaned);
}

// Two parse states merged into one output state with different final types
// are reported, and the first type is kept.
TEST(CleanedAnalysisEdges, ConflictingFinalTypesAreReported) {
  RecordingHooks hooks;
  CleanCase c{"conflict", "a", {{0, "X", 1}, {0, "Y", 2}}, {0, 0, 0}, {{1, 3}, {2, 4}}, {}, {}, ""};
  print(c);
  EXPECT_TRUE(hooks.saw("Inconsisten state type\n"));
}

}  // namespace
