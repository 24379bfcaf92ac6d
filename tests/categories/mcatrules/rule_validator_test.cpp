// The rule validator: verdicts on rule texts under each switch, the tree the
// parse builds (the empty OR among it), field numbering and node reuse.
#include <gtest/gtest.h>

#include <string>

#include "categories/mcatrules/rule_validator.h"
#include "foundation/tables.h"
#include "grammar/ty/ty.h"

namespace {

// One validator per switch setting and a shared engine.
struct Validators {
  mcat_rule_validator *plain = init_mcat_rule_validator();
  mcat_rule_validator *counts = init_mcat_rule_validator();
  mcat_rule_validator *nesting = init_mcat_rule_validator();
  mcat_rule_validator *fields = init_mcat_rule_validator();
  mcat_rule_validator *strict = init_strict_mcat_rule_validator();
  mcat_rule_validator_engine *engine = init_mcat_rule_validator_engine();
  Validators() {
    set_strict_argument_counts_mcat_rule_validator(counts, 1);
    set_strict_nesting_mcat_rule_validator(nesting, 1);
    set_strict_fields_mcat_rule_validator(fields, 1);
  }
  ~Validators() {
    for (mcat_rule_validator *v : {plain, counts, nesting, fields, strict}) free_mcat_rule_validator(v);
    free_mcat_rule_validator_engine(engine);
  }
  int32_t valid(const mcat_rule_validator *v, const std::string &text) {
    return rule_is_valid_mcat_rule_validator(v, engine, text.c_str());
  }
};

Validators &shared() {
  static Validators v;
  return v;
}

struct verdict_case {
  const char *name;
  const char *text;
  int32_t plain, counts, nesting, fields;
};

void PrintTo(const verdict_case &c, std::ostream *out) { *out << c.name; }

class ValidatorVerdicts : public testing::TestWithParam<verdict_case> {};

TEST_P(ValidatorVerdicts, UnderEachSwitch) {
  const verdict_case &c = GetParam();
  Validators &v = shared();
  ASSERT_NE(v.plain, nullptr);
  EXPECT_EQ(v.valid(v.plain, c.text), c.plain) << "no switch";
  EXPECT_EQ(v.valid(v.counts, c.text), c.counts) << "strict argument counts";
  EXPECT_EQ(v.valid(v.nesting, c.text), c.nesting) << "strict nesting";
  EXPECT_EQ(v.valid(v.fields, c.text), c.fields) << "strict fields";
  // All three on: valid only where each alone is.
  EXPECT_EQ(v.valid(v.strict, c.text), c.counts && c.nesting && c.fields) << "all switches";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidatorVerdicts,
    testing::Values(
        verdict_case{"and_of_two_terms", R"((AND,"a","b"))", 1, 1, 1, 1},
        verdict_case{"not_under_or", R"((OR,_title:"x",(NOT,"y")))", 1, 1, 0, 1},
        verdict_case{"not_under_and", R"((AND,"x",(NOT,"y")))", 1, 1, 1, 1},
        verdict_case{"not_at_the_root", R"((NOT,"a"))", 1, 1, 0, 1},
        verdict_case{"and_of_one_at_the_root", R"((AND,"a"))", 1, 1, 1, 1},
        verdict_case{"and_of_one_below_the_root", R"((OR,(AND,"a"),"b"))", 1, 0, 1, 1},
        verdict_case{"min_above_its_operands", R"((MIN_3,"a","b"))", 1, 0, 1, 1},
        verdict_case{"min_at_its_operands", R"((MIN_2,"a","b"))", 1, 1, 1, 1},
        verdict_case{"dist_over_one_term", R"((DIST_5,"a"))", 1, 0, 1, 1},
        verdict_case{"dist_over_one_or", R"((DIST_5,(OR,"a","b")))", 1, 1, 1, 1},
        verdict_case{"sent_over_two_fields", R"((SENT,_title:"a",_body:"b"))", 1, 1, 1, 0},
        verdict_case{"sent_over_bare_terms", R"((SENT,"a","b"))", 1, 1, 1, 1},
        verdict_case{"sent_over_bare_and_fielded", R"((SENT,"a",_body:"b"))", 1, 1, 1, 0},
        verdict_case{"ord_over_one_field_twice", R"((ORD,_t:"a",(OR,_t:"b",_t:"c")))", 1, 1, 1, 1},
        verdict_case{"and_over_two_fields", R"((AND,_title:"a",_body:"b"))", 1, 1, 1, 1},
        verdict_case{"fields_differ_below_an_and_under_par", R"((PAR,(AND,_a:"x",_b:"y"),"z"))", 1, 1,
                     1, 0},
        verdict_case{"empty_or", "(OR)", 1, 0, 0, 0},
        verdict_case{"empty_or_as_an_operand", R"((AND,"a",(OR)))", 1, 0, 0, 0},
        verdict_case{"notin_of_two", R"((NOTIN,"a","b"))", 1, 1, 1, 1},
        verdict_case{"notinsent_over_two_fields", R"((NOTINSENT,_a:"x",_b:"y"))", 1, 1, 1, 0},
        verdict_case{"notindist_with_its_number", R"((NOTINDIST_3,"a",(OR,"b")))", 1, 1, 1, 1},
        verdict_case{"every_numbered_operator",
                     R"((AND,(MINOC_2,"a"),(MAXOC_2,"a"),(START_1,"a"),(END_1,"a"),(MAXSENT_2,"a"),(MAXPAR_2,"a"),(PARPOS_1,"a"),(ORDDIST_3,"a","b")))",
                     1, 1, 1, 1},
        verdict_case{"not_of_two", R"((NOT,"a","b"))", 0, 0, 0, 0},
        verdict_case{"notin_of_one", R"((NOTIN,"a"))", 0, 0, 0, 0},
        verdict_case{"empty_quoted_text", R"((AND,""))", 0, 0, 0, 0},
        verdict_case{"weight_bracket", R"((AND[0.5],"a"))", 0, 0, 0, 0},
        verdict_case{"value_after_a_term", R"((AND,"a":3))", 0, 0, 0, 0},
        verdict_case{"a_term_alone", R"("a")", 0, 0, 0, 0},
        verdict_case{"empty_text", "", 0, 0, 0, 0},
        verdict_case{"missing_close", R"((AND,"a")", 0, 0, 0, 0},
        verdict_case{"extra_close", R"((AND,"a")))", 0, 0, 0, 0},
        verdict_case{"unknown_operator", R"((XOR,"a","b"))", 0, 0, 0, 0},
        verdict_case{"signed_decimal_comparison", R"((AND,_price>-3.5,_n<+2))", 1, 1, 1, 1},
        verdict_case{"field_equals_text", R"((AND,_f="x"))", 1, 1, 1, 1},
        verdict_case{"presence_terms", R"((AND,_f:1,_g:0))", 1, 1, 1, 1},
        verdict_case{"presence_digit_two", R"((AND,_f:2))", 0, 0, 0, 0},
        verdict_case{"attribute_condition_field", R"((AND,_f\lang="en":"x"))", 1, 1, 1, 1},
        verdict_case{"escaped_quotes", R"((AND,"say \"hi\""))", 1, 1, 1, 1},
        verdict_case{"escaped_quote_in_place_of_the_closing_one", R"((AND,"say \"))", 0, 0, 0, 0},
        verdict_case{"high_bit_letters", "(AND,\"caf\xc3\xa9\",\"\xe9t\xe9\")", 1, 1, 1, 1},
        verdict_case{"blanks_tabs_and_line_breaks_between_tokens",
                     "( AND ,\t\"a\" ,\n_ title : \"b\" ,\r\n_n >\t3 )", 1, 1, 1, 1},
        verdict_case{"blank_inside_a_keyword", R"((A ND,"a"))", 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ValidatorTree, TheEmptyOrIsAFreshUntypedNodeOfTheEngine) {
  Validators &v = shared();
  ASSERT_EQ(v.valid(v.plain, R"((AND,"a",(OR)))"), 1);
  const mcat_rule_validator_node *root = last_root_mcat_rule_validator(v.engine);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, MCAT_RV_AND);
  ASSERT_EQ(root->nb_children, 2u);
  auto *empty = static_cast<const mcat_rule_validator_node *>(get_at_dp_tab(root->children, 1));
  // It must be one of the engine's own nodes, never the "(" token.
  bool own = false;
  for (uint32_t i = 0; i < v.engine->nb_free; ++i) own = own || get_at_dp_tab(v.engine->free_nodes, i) == empty;
  ASSERT_TRUE(own);
  EXPECT_EQ(empty->type, MCAT_RV_UNTYPED);
  EXPECT_EQ(empty->nb_children, 0u);
  EXPECT_EQ(empty->parent, root);
}

TEST(ValidatorTree, OperatorsTakeTheirNumbersAndTermsTheirFieldsInOrderOfAppearance) {
  Validators &v = shared();
  ASSERT_EQ(v.valid(v.plain, R"((MIN_2,_b:"x","y",_a:"z",_b:"w",(NOTINDIST_7,"p",_a:"q")))"), 1);
  const mcat_rule_validator_node *root = last_root_mcat_rule_validator(v.engine);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, MCAT_RV_MIN);
  EXPECT_EQ(root->number, 2);
  ASSERT_EQ(root->nb_children, 5u);
  auto child = [](const mcat_rule_validator_node *n, uint32_t i) {
    return static_cast<const mcat_rule_validator_node *>(get_at_dp_tab(n->children, i));
  };
  const int32_t expected[] = {0, 1, 2, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(child(root, i)->type, MCAT_RV_TERM);
    EXPECT_EQ(child(root, i)->field, expected[i]) << "term " << i;
    EXPECT_EQ(child(root, i)->parent, root);
  }
  const mcat_rule_validator_node *notin = child(root, 4);
  EXPECT_EQ(notin->type, MCAT_RV_NOTINDIST);
  EXPECT_EQ(notin->number, 7);
  ASSERT_EQ(notin->nb_children, 2u);
  EXPECT_EQ(child(notin, 0)->field, 1);  // the bare name's number again
  EXPECT_EQ(child(notin, 1)->field, 2);
}

// The acceptance callback keeps the root production's value as the tree's
// root; it is the one the validator's parser calls.
TEST(ValidatorTree, TheAcceptanceCallbackKeepsTheRootProductionsValue) {
  mcat_rule_validator_engine *e = init_mcat_rule_validator_engine();
  mcat_rule_validator_node rule{};
  rule.type = MCAT_RV_OR;
  dp_tab *values = init_dp_tab(2);
  set_at_dp_tab(values, 0, &rule);
  EXPECT_EQ(accept_callback_mcat_rule_validator(e, values), nullptr);
  EXPECT_EQ(last_root_mcat_rule_validator(e), &rule);
  EXPECT_EQ(accept_callback_mcat_rule_validator(nullptr, values), nullptr);
  free_dp_tab(values);
  free_mcat_rule_validator_engine(e);
  Validators &v = shared();
  EXPECT_EQ(v.plain->parser->tables->accept_callback, &accept_callback_mcat_rule_validator);
  ASSERT_EQ(v.valid(v.plain, R"((OR,"a"))"), 1);
  ASSERT_NE(last_root_mcat_rule_validator(v.engine), nullptr);
  EXPECT_EQ(last_root_mcat_rule_validator(v.engine)->type, MCAT_RV_OR);
}

TEST(ValidatorEngine, NodesAreReusedFromOneRuleToTheNext) {
  Validators &v = shared();
  const std::string rule = R"((AND,(OR,"a","b"),(NOT,"c")))";
  ASSERT_EQ(v.valid(v.plain, rule), 1);
  const uint32_t pool = v.engine->nb_free;
  ASSERT_EQ(v.valid(v.plain, rule), 1);
  ASSERT_EQ(v.valid(v.plain, R"((AND,(OR,"a")))"), 1);
  EXPECT_EQ(v.engine->nb_free, pool);
  EXPECT_EQ(v.engine->nb_taken, 0u);
}

TEST(ValidatorEngine, MissingPartsGiveInvalid) {
  Validators &v = shared();
  EXPECT_EQ(rule_is_valid_mcat_rule_validator(nullptr, v.engine, "(AND,\"a\")"), 0);
  EXPECT_EQ(rule_is_valid_mcat_rule_validator(v.plain, nullptr, "(AND,\"a\")"), 0);
  EXPECT_EQ(rule_is_valid_mcat_rule_validator(v.plain, v.engine, nullptr), 0);
}

// A deep rule is checked without deep recursion.
TEST(ValidatorEngine, DeeplyNestedRulesAreChecked) {
  Validators &v = shared();
  std::string rule;
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) rule += i % 2 ? "(SENT,\"a\"," : "(AND,\"a\",";
  rule += "\"b\"";
  for (int i = 0; i < depth; ++i) rule += ")";
  EXPECT_EQ(v.valid(v.strict, rule), 1);
}

}  // namespace
