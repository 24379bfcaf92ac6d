// oxletool's rule statements: the trigger-set paths each element kind
// becomes, braces in concepts and facts, stages (one trigger set each, the
// union of their rules determinised and minimised), and the refusals that
// name their line.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_execute_pli.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/ox/ox_trigset.h"
#include "oxletool_compile.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "walker_support.h"

namespace {

constexpr uint32_t ABSENT = 100000000;

struct ScratchDir {
  std::filesystem::path dir = quv_test::scratch_dir("oxlerules_", true);
  ~ScratchDir() { std::filesystem::remove_all(dir); }
  std::string path() const { return dir.string(); }
};

// The labels of a rule object by text.
std::map<std::string, uint32_t> labels_of(const ox *rules) {
  std::map<std::string, uint32_t> out;
  d_string *text = init_d_string(64);
  for (uint32_t l = 0; l < rules->alph->nbStrings(rules->alph); ++l) {
    clear_d_string(text);
    getDString_alph_o(rules->alph, text, l);
    out[text->buffer] = l;
  }
  free_d_string(text);
  return out;
}

// True when trigger set i reads the sequence (numbers as themselves, other
// words as rule labels) from state 0 into a final state.
bool reads(const ox *rules, uint32_t i, const std::string &sequence) {
  const auto labels = labels_of(rules);
  const ox_trigset *t = rules->trigsets[i];
  std::istringstream in(sequence);
  std::string word;
  uint32_t s = 0;
  while (in >> word) {
    uint32_t label;
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      label = static_cast<uint32_t>(std::stoul(word));
    } else {
      auto it = labels.find(word);
      if (it == labels.end()) return false;
      label = it->second;
    }
    s = get_arr_state_ox_trigset(t, s, label);
    if (s == ABSENT) return false;
  }
  return t->state_types[s] == 5;
}

const std::string head = "tokenizer charset [A-Za-z0-9]\nlist city: Paris | Rome\nregex year: [0-9]+\n";

struct PathCase {
  std::string name;
  std::string rules;
  std::vector<std::string> read;
  std::vector<std::string> not_read;
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

class RulePaths : public testing::TestWithParam<PathCase> {};

TEST_P(RulePaths, ElementsBecomeTriggerSetPaths) {
  const PathCase &c = GetParam();
  RecordingHooks hooks;
  ox *rules = compile_oxle_text(head + c.rules, "");
  ASSERT_NE(rules, nullptr) << (hooks.count() ? hooks.reports()[0].text : "");
  ASSERT_EQ(rules->nb_trigsets, 1u);
  for (const std::string &s : c.read) EXPECT_TRUE(reads(rules, 0, s)) << s;
  for (const std::string &s : c.not_read) EXPECT_FALSE(reads(rules, 0, s)) << s;
  rm_ox(rules, 0);
}

const PathCase path_cases[] = {
    {"words", "concept CITY 10 = \"New\" \"York\"\n",
     {"2 4 New York 5 CITY 3 7 29 10"}, {"2 4 New 5 CITY 3 7 29 10", "2 4 York New 5 CITY 3 7 29 10"}},
    {"word_and_capital_items", "concept P 12 = _cap _w\n", {"2 4 _cap _w 5 P 3 7 29 12"}, {}},
    {"a_list", "concept PLACE 20 = city\n", {"2 4 city 5 PLACE 3 7 29 20"}, {}},
    {"a_regular_expression", "concept Y 10 = \"in\" year\n", {"2 4 in year 5 Y 3 7 29 10"}, {}},
    {"an_earlier_concept", "concept A 10 = \"x\"\nconcept B 11 = A \"y\"\n",
     {"2 4 x 5 A 3 7 29 10", "2 4 A y 5 B 3 7 29 11"}, {}},
    {"a_tag", "concept N 10 = :DT :NN\n", {"2 4 :DT :NN 5 N 3 7 29 10"}, {"2 4 DT NN 5 N 3 7 29 10"}},
    {"an_alternative", "concept C 10 = (\"a\" \"b\" | city)\n",
     {"2 4 a b 5 C 3 7 29 10", "2 4 city 5 C 3 7 29 10"}, {"2 4 a 5 C 3 7 29 10"}},
    {"an_optional_element", "concept C 10 = \"a\" \"b\"?\n",
     {"2 4 a 5 C 3 7 29 10", "2 4 a b 5 C 3 7 29 10"}, {"2 4 a b b 5 C 3 7 29 10"}},
    {"a_repetition", "concept C 10 = \"a\" \"b\"*\n",
     {"2 4 a 5 C 3 7 29 10", "2 4 a b b b 5 C 3 7 29 10"}, {"2 4 b 5 C 3 7 29 10"}},
    {"at_least_once", "concept C 10 = (\"a\" | \"b\")+\n",
     {"2 4 a 5 C 3 7 29 10", "2 4 b a b 5 C 3 7 29 10"}, {"2 4 5 C 3 7 29 10"}},
    {"braces_mark_the_covered_part", "concept PER 15 = \"Mr\" {_cap _cap?} \"said\"\n",
     {"2 Mr 4 _cap 5 PER said 3 7 29 15", "2 Mr 4 _cap _cap 5 PER said 3 7 29 15"},
     {"2 4 Mr _cap 5 PER said 3 7 29 15"}},
    {"fact_arguments", "fact WORKS 10 = {WHO: _cap+} \"works\" \"at\" {WHERE: city}\n",
     {"2 4 _cap 5 WHO works at 4 city 5 WHERE 3 10 WORKS 7 28 10",
      "2 4 _cap _cap 5 WHO works at 4 city 5 WHERE 3 10 WORKS 7 28 10"},
     {"2 4 _cap 5 WHO works at city 3 10 WORKS 7 28 10"}},
    {"the_rules_of_a_stage_share_one_set", "concept A 10 = \"a\" \"x\"\nconcept B 11 = \"b\" \"x\"\n",
     {"2 4 a x 5 A 3 7 29 10", "2 4 b x 5 B 3 7 29 11"}, {"2 4 a x 5 B 3 7 29 11"}},
};

INSTANTIATE_TEST_SUITE_P(Elements, RulePaths, testing::ValuesIn(path_cases),
                         [](const auto &info) { return info.param.name; });

TEST(RuleStages, EachStageIsOneMinimalTriggerSetInStatementOrder) {
  ScratchDir dir;
  AT_L44 *a = init_at_l44(3);
  for (int i = 0; i < 3; ++i) add_state_at_l44(a);
  add_tr_at_l44_ordered(a, 0, 7, 1);
  add_tr_at_l44_ordered(a, 1, 32, 2);
  a->state[2].type = 5;
  FSOBJECT *f = at_l44_to_fsobject(a);
  ASSERT_EQ(save_fso((dir.path() + "/t.fso").c_str(), f), 1);
  rm_fsobject(f);
  RecordingHooks hooks;
  ox *rules = compile_oxle_text(
      "concept A 10 = \"a\" \"x\"\nconcept A 10 = \"b\" \"x\"\nstage\nstage\n"
      "trigset t.fso\nconcept B 10 = A \"y\"\n",
      dir.path());
  ASSERT_NE(rules, nullptr) << (hooks.count() ? hooks.reports()[0].text : "");
  ASSERT_EQ(rules->nb_trigsets, 3u);  // the empty stage makes none
  EXPECT_TRUE(reads(rules, 0, "2 4 b x 5 A 3 7 29 10"));
  EXPECT_FALSE(reads(rules, 0, "2 4 A y 5 B 3 7 29 10"));
  EXPECT_TRUE(reads(rules, 1, "7 32"));
  EXPECT_TRUE(reads(rules, 2, "2 4 A y 5 B 3 7 29 10"));
  // 2 4 (a|b) x 5 A 3 7 29 10: the two rules share every state but none.
  EXPECT_EQ(rules->trigsets[0]->nb_states, 11u);
  rm_ox(rules, 0);
}

TEST(CompiledRules, AConceptRuleFindsItsWordsAndTheActionMakesTheConcept) {
  ox *rules = compile_oxle_text("concept CITY 10 = \"New\" \"York\"\n", "");
  ASSERT_NE(rules, nullptr);
  oxle_test::Engine engine;
  oxle_test::Words words(rules->alph);
  words.set({"I", "love", "New", "York"});
  trigset_match_result *r = engine->match_result;
  match_trigset_ox(r, words.l, rules, rules->trigsets[0], nullptr, engine.get());
  ASSERT_EQ(r->nb_matches, 1u);
  EXPECT_EQ(execute_all_trigset_matches_ox(r, words.l, rules, nullptr, engine.get()), 1);
  ASSERT_EQ(words.l->nb_items, 5u);
  const ti_item *city = get_item_at_ti(words.l, 4);
  EXPECT_EQ(city->kind, TI_KIND_CONCEPT);
  EXPECT_EQ(city->label, labels_of(rules).at("CITY"));
  EXPECT_EQ(city->start, 2u);
  EXPECT_EQ(city->end, 4u);
  EXPECT_EQ(city->priority, 10u);
  rm_ox(rules, 0);
}

struct Refusal {
  std::string name;
  std::string text;
  std::string message;
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

class RuleRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(RuleRefusals, NameTheLine) {
  RecordingHooks hooks;
  EXPECT_EQ(compile_oxle_text(GetParam().text, "/nonexistent"), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message)) << (hooks.count() ? hooks.reports()[0].text : "none");
}

const Refusal refusals[] = {
    {"an_optional_word_alone", "\nconcept C 10 = \"a\"?\n", "line 2: the rule can match no item"},
    {"a_repetition_alone", "concept C 10 = _w*\n", "line 1: the rule can match no item"},
    {"an_alternative_with_an_empty_branch", "concept C 10 = (\"a\" | \"b\"?)\n",
     "line 1: the rule can match no item"},
    {"an_empty_braced_part", "concept C 10 = \"a\" {\"b\"*}\n",
     "line 1: the braced part can match no item"},
    {"an_empty_argument", "fact F 10 = {X: _w?} \"a\"\n", "line 1: the argument X can match no item"},
    {"a_fact_without_argument", "fact F 10 = \"a\"\n",
     "line 1: a fact needs an argument {ARG: ELEMENTS}"},
    {"an_unknown_name", "concept C 10 = Foo\n",
     "line 1: Foo is no list, regular expression or earlier concept"},
    {"a_later_concept", "concept B 10 = A\nconcept A 10 = \"a\"\n",
     "line 1: A is no list, regular expression or earlier concept"},
    {"a_missing_equals_sign", "concept C 10 \"a\"\n", "line 1: concept NAME N = ELEMENTS"},
    {"a_missing_priority", "fact F = {X: _w}\n", "line 1: fact NAME N = ELEMENTS"},
    {"a_bad_priority", "concept C x1 = \"a\"\n", "line 1: bad number x1"},
    {"a_reserved_name", "concept #4 10 = \"a\"\n", "line 1: concept names may not begin with #: #4"},
    {"an_open_parenthesis", "concept C 10 = (\"a\" | \"b\"\n", "line 1: a '(' is not closed"},
    {"a_stray_parenthesis", "concept C 10 = \"a\")\n", "line 1: unexpected ')'"},
    {"an_open_brace", "concept C 10 = {\"a\"\n", "line 1: a '{' is not closed"},
    {"nested_braces", "concept C 10 = (\"a\" {\"b\"})\n",
     "line 1: braces stand only at the top of a rule"},
    {"two_braced_parts", "concept C 10 = {\"a\"} {\"b\"}\n", "line 1: a concept has one braced part"},
    {"an_argument_without_colon", "fact F 10 = {X \"a\"}\n", "line 1: an argument is {ARG: ELEMENTS}"},
    {"an_open_quote", "concept C 10 = \"a\n", "line 1: a quoted word is not closed"},
    {"an_empty_quote", "concept C 10 = \"\"\n", "line 1: an empty quoted word"},
    {"two_words_in_one_quote", "concept C 10 = \"New York\"\n",
     "line 1: a quoted word holds one word: \"New York\""},
    {"a_tag_without_name", "concept C 10 = : \"a\"\n", "line 1: a tag name is missing after ':'"},
    {"a_stage_with_words", "stage two\n", "line 1: stage stands alone"},
    {"no_elements", "concept C 10 =\n", "line 1: the rule has no elements"},
    {"parentheses_nested_too_deeply",
     "concept C 10 = " + std::string(201, '(') + "\"a\"" + std::string(201, ')') + "\n",
     "line 1: the elements nest too deeply"},
    {"repetitions_nested_too_deeply", "concept C 10 = \"a\"" + std::string(201, '?') + " \"b\"\n",
     "line 1: the elements nest too deeply"},
};

INSTANTIATE_TEST_SUITE_P(Rules, RuleRefusals, testing::ValuesIn(refusals),
                         [](const auto &info) { return info.param.name; });

}  // namespace
