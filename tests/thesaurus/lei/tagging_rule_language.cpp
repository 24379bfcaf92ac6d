// Tagging-rule texts through the rule language's parser: the written forms
// of an element, operators, rejected lines and the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "thesaurus/lei/lei_gram.h"

namespace {

struct Elt {
  std::string input, output;
  int32_t op, weight;
  bool operator==(const Elt &) const = default;
};
using Rules = std::vector<std::vector<Elt>>;

std::ostream &operator<<(std::ostream &os, const Elt &e) {
  return os << e.input << "/" << e.output << "/" << e.op << "/" << e.weight;
}

Rules rules_of(const lei_gram *g) {
  Rules out;
  for (uint32_t r = 0; r < g->nb_rules; ++r) {
    std::vector<Elt> rule;
    const auto n = static_cast<uint32_t>(get_at_dl_tab(g->nb_elts, r));
    for (uint32_t k = 0; k < n; ++k)
      rule.push_back({get_at_d2_strings(g->input, r, k), get_at_d2_strings(g->output, r, k),
                      get_at_dl2_tab(g->op, r, k), get_at_dl2_tab(g->weight, r, k)});
    out.push_back(rule);
  }
  return out;
}

class RuleText : public ::testing::Test {
 protected:
  void SetUp() override {
    parser = build_ty_lei_gram();
    ASSERT_NE(parser, nullptr);
    engine = init_ty_engine();
    gram = init_lei_gram();
  }
  void TearDown() override {
    rm_lei_gram(gram, 0);
    rm_ty_engine(engine, 0);
    rm_ty(parser, 0);
  }
  Rules parse(const std::vector<std::string> &lines) {
    for (const std::string &l : lines) parse_line_lei_gram(gram, l.c_str(), parser, engine);
    return rules_of(gram);
  }
  ty *parser = nullptr;
  ty_engine *engine = nullptr;
  lei_gram *gram = nullptr;
};

struct TextCase {
  const char *name;
  std::vector<std::string> lines;
  Rules rules;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class RuleTexts : public RuleText, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RuleTexts, ParseIntoRulesOfElements) { EXPECT_EQ(parse(GetParam().lines), GetParam().rules); }

INSTANTIATE_TEST_SUITE_P(
    Forms, RuleTexts,
    ::testing::Values(
        TextCase{"AllFourFields", {"NN/NP/ADD/5"}, {{{"NN", "NP", 1, 5}}}},
        TextCase{"BracketOverThreeElements",
                 {"DET/NP/[ADD/5 ADJ/// NN//ADD]/"},
                 {{{"DET", "NP", 2, 5}, {"ADJ", "", 0, 0}, {"NN", "", 3, 0}}}},
        TextCase{"OperatorAndWeightWithoutOutput", {"A//ADDW/2 B//ADDW/3"},
                 {{{"A", "", 4, 2}, {"B", "", 4, 3}}}},
        TextCase{"WeightWithoutOperator", {"A///7"}, {{{"A", "", 0, 7}}}},
        TextCase{"OutputWithoutWeightIsRejected", {"A/B/ADD/"}, {}},
        TextCase{"OutputMayHoldBlanks", {"A/noun phrase/ADD/1"}, {{{"A", "noun phrase", 1, 1}}}},
        TextCase{"BracketedAddwIsAddw", {"A//[ADDW]/1 B//ADDW/1"}, {{{"A", "", 4, 1}, {"B", "", 4, 1}}}},
        TextCase{"UnknownOperatorIsNone", {"A//FOO/3"}, {{{"A", "", 0, 3}}}},
        TextCase{"EachLineIsARule", {"A///", "B/// C///"}, {{{"A", "", 0, 0}}, {{"B", "", 0, 0}, {"C", "", 0, 0}}}},
        TextCase{"EmptyLineAddsNothing", {"", "A///"}, {{{"A", "", 0, 0}}}},
        // Elements completed before the rejection do not join the next line.
        TextCase{"RejectedLineLeavesNothingForTheNextLine", {"A/// B/C/ADD/", "D///"}, {{{"D", "", 0, 0}}}},
        TextCase{"RejectedLineKeepsTheRulesBeforeIt", {"X///", "A/// B/C/ADD/", "D///"},
                 {{{"X", "", 0, 0}}, {{"D", "", 0, 0}}}}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST_F(RuleText, ALineTheGrammarRejectsIsReportedAsNotTaken) {
  EXPECT_EQ(parse_line_lei_gram(gram, "A/B/ADD/", parser, engine), 0);
  EXPECT_EQ(parse_line_lei_gram(gram, "A/B/ADD/1", parser, engine), 1);
  EXPECT_EQ(gram->open_rule, 0);
}

TEST(RuleOperators, TextsAndDisplayTexts) {
  struct Op {
    const char *text;
    int32_t code;
    const char *display;
  };
  const Op ops[] = {{"ADD", 1, "ADD"},   {"[ADD", 2, "[ADD"},   {"ADD]", 3, "ADD]"},
                    {"ADDW", 4, "ADDW"}, {"[ADDW]", 4, "ADDW"}, {"[ADDW", 5, "[ADDW"},
                    {"ADDW]", 6, "ADDW]"}, {"ADD_FACTI", 7, "ADD_FACTI"}, {"add", 0, nullptr},
                    {"", 0, nullptr}};
  d_string *out = init_d_string(16);
  for (const Op &o : ops) {
    SCOPED_TRACE(o.text);
    EXPECT_EQ(str_to_id_lei_op(o.text), o.code);
    strcpy_d_string(out, "kept");
    EXPECT_EQ(id_to_str_lei_op(out, o.code), o.display != nullptr ? 1 : 0);
    EXPECT_STREQ(out->buffer, o.display != nullptr ? o.display : "kept");
  }
  EXPECT_EQ(id_to_str_lei_op(out, 8), 0);
  free_d_string(out);
}

TEST_F(RuleText, TheListingShowsEveryElement) {
  parse({"DET/NP/[ADD/5 ADJ/// NN//ADD]/", "A//[ADDW]/2"});
  testing::internal::CaptureStdout();
  display_lei_gram_std(gram);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LEI_GRAM: 2 RULES\n DET/NP/[ADD/5 ADJ///0 NN//ADD]/0\n A//ADDW/2\n");
}

}  // namespace
