// The rule language: rule code, terms and their side tables, weights, and
// every message of the parser with the case that raises it.
#include "mcat_fixtures.h"
#include "parse_harness.h"

namespace {

TEST(RuleCode, PrefixOrderWithCountSlots) {
  ParseHarness h;
  h.next_term = 7;
  ASSERT_EQ(h.parse("0:(AND,\"a\",(NOT,\"b\"))"), 1) << h.message();
  EXPECT_EQ(h.rule_code(), (std::vector<int32_t>{1, 2, 1007, 3, 1008}));
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(h.next_term, 9);
  EXPECT_EQ(h.all_or, 0);
  EXPECT_EQ(h.node_count, 0);
}

struct CodeCase {
  const char *name;
  std::string line;
  std::vector<int32_t> code;
  int32_t all_or;
};

class RuleCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(RuleCodes, Accepted) {
  ParseHarness h;
  ASSERT_EQ(h.parse(GetParam().line), 1) << h.message();
  EXPECT_EQ(h.rule_code(), GetParam().code);
  EXPECT_EQ(h.all_or, GetParam().all_or);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RuleCodes,
    testing::Values(
        CodeCase{"empty_and", "0:(AND)", {1, 0}, 0},
        CodeCase{"empty_operands", "0:(AND,,\"a\")", {1, 1, 1000}, 0},
        CodeCase{"min_argument", "0:(MIN_2,\"a\",\"b\")", {4, 2, 2, 1000, 1001}, 0},
        CodeCase{"parpos_one", "0:(PARPOS_1,\"a\")", {17, 0, 1, 1000}, 0},
        CodeCase{"parpos_zero", "0:(PARPOS_0,\"a\")", {17, 0, 1, 1000}, 0},
        CodeCase{"orddist_before_ord", "0:(ORDDIST_3,\"a\",\"b\")", {18, 3, 2, 1000, 1001}, 0},
        CodeCase{"ord", "0:(ORD,\"a\")", {10, 1, 1000}, 0},
        CodeCase{"notinsent", "0:(NOTINSENT,\"a\")", {15, 1, 1000}, 0},
        CodeCase{"notinpar", "0:(NOTINPAR,\"a\")", {16, 1, 1000}, 0},
        CodeCase{"notindist", "0:(NOTINDIST_4,\"a\")", {20, 4, 1, 1000}, 0},
        CodeCase{"notin", "0:(NOTIN,\"a\")", {14, 1, 1000}, 0},
        CodeCase{"dist_bracket_ignored", "0:(DIST_3[0.5],\"a\")", {5, 3, 1, 1000}, 0},
        CodeCase{"sent_par", "0:(SENT,(PAR,\"a\"))", {6, 1, 7, 1, 1000}, 0},
        CodeCase{"start_end", "0:(START_1,(END_2,\"a\"))", {8, 1, 1, 9, 2, 1, 1000}, 0},
        CodeCase{"occurrences", "0:(MINOC_2,(MAXOC_3,\"a\"))", {11, 2, 1, 19, 3, 1, 1000}, 0},
        CodeCase{"max_units", "0:(MAXPAR_2,(MAXSENT_1,\"a\"))", {12, 2, 1, 13, 1, 1, 1000}, 0},
        CodeCase{"all_or", "0:(OR,(OR,\"a\"),\"b\")", {2, 2, 2, 1, 1000, 1001}, 1},
        CodeCase{"newline_after_keyword", "0:(AND\n,\"a\")", {1, 1, 1000}, 0},
        CodeCase{"rule_value", "0:(AND,\"a\") :5:", {1, 1, 1000}, 0},
        CodeCase{"leading_r", "R0:(OR,\"a\")", {2, 1, 1000}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

struct ErrorCase {
  const char *name;
  std::string line;
  std::string message;
  int32_t column;  // 0: not checked
};

class RuleErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(RuleErrors, MessageAndColumn) {
  ParseHarness h;
  EXPECT_EQ(h.parse(GetParam().line), 0);
  EXPECT_EQ(h.message(), GetParam().message);
  if (GetParam().column) {
    EXPECT_EQ(h.error_pos, GetParam().column);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RuleErrors,
    testing::Values(
        ErrorCase{"no_colon", "(AND,\"a\")", "Expecting ':'.", 0},
        ErrorCase{"open_node", "0:(AND,(OR,\"a\")", "Unexpected end of rule. (Perhaps missing ')'.)", 3},
        ErrorCase{"value_only_term", "0:\"a\":5", "Unexpected end of rule. (Perhaps missing ')'.)", 0},
        ErrorCase{"bare_top_term", "0:\"a\"", "Syntax Error.", 0},
        ErrorCase{"stray_character", "0:(AND,x)", "Syntax Error.", 8},
        ErrorCase{"newline_between_operands", "0:(AND,\"a\",\n\"b\")", "Syntax Error.", 0},
        ErrorCase{"value_on_inner_node", "0:(OR,(AND,\"a\"):5)", "Syntax Error.", 0},
        ErrorCase{"illegal_operator", "0:(XOR,\"a\")", "Illegal operator.", 3},
        ErrorCase{"missing_comma_after_operator", "0:(AND \"a\")",
                  "Illegal operator or missing comma after operator.", 3},
        ErrorCase{"keyword_with_letters", "0:(ANDX,\"a\")",
                  "Illegal operator or missing comma after operator.", 0},
        ErrorCase{"weight_one_under_nw", "0:(AND[NW],(OR[1.0],\"a\"))", "Illegal node weight.", 0},
        ErrorCase{"weight_inside_f", "0:(AND[F],(OR[0.5],\"a\"))", "Illegal node weight.", 0},
        ErrorCase{"weight_unreadable", "0:(AND[.],\"a\")", "Illegal node weight.", 0},
        ErrorCase{"weight_kind", "0:(AND[X],\"a\")", "Invalid node weight type.", 0},
        ErrorCase{"two_weight_types", "0:(AND[F][NW],\"a\")",
                  "Node cannot have more than one weight type.", 0},
        ErrorCase{"unclosed_bracket", "0:(AND[F,\"a\")", "Invalid node weight type or missing ']'.", 0},
        ErrorCase{"not_normalized_child", "0:(AND[NW],(OR[0.5],(AND[F],\"a\")))",
                  "All children of normalized weighted notes must be normalized.", 0},
        ErrorCase{"unweighted_child", "0:(AND[NW],(OR,\"a\"))",
                  "Child nodes of normalized weighted nodes must have weights.", 0},
        ErrorCase{"too_many_closing", "0:)", "Too many ')'s in rule.", 0},
        ErrorCase{"extra_closing", "0:(AND,\"a\"))",
                  "Extra characters after end of rule (Too many ')'s).", 0},
        ErrorCase{"missing_operand", "0:(OR,(AND,\"a\"),x)", "Invalid or missing operand.", 17},
        ErrorCase{"junk_after_rule", "0:(AND,\"a\")x", "Invalid operand or missing comma.", 0},
        ErrorCase{"attribute_without_quotes", "0:(AND,_f\\lang=x\":\"x\")",
                  "Quotes must follow fieldname\\attribute name= ", 0},
        ErrorCase{"attribute_unterminated", "0:(AND,_f\\lang=\"en", "attribute value must end with quotes ", 0},
        ErrorCase{"no_colon_after_field", "0:(AND,_f=\"x\")", "Expecting colon.", 0},
        ErrorCase{"negative_number", "0:(AND,_price>-3)", "Expecting a number.", 15},
        ErrorCase{"blank_in_number", "0:(AND,_price> 3)", "Expecting a number.", 0},
        ErrorCase{"no_quote", "0:(AND,_f:x)", "Expecting quotes.", 11},
        ErrorCase{"undefined_macro", "0:(AND,\"a???\")", "Undefined macro.", 0},
        ErrorCase{"missing_close_quote", "0:(AND,\"a)", "Unexpected end of rule. Missing close quote.", 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RuleWeights, NormalizedChildrenAndAncestors) {
  ParseHarness h;
  ASSERT_EQ(h.parse("0:(AND[NW],(OR[0.4],\"a\"),(OR[0.6],\"b\"))"), 1) << h.message();
  EXPECT_EQ(h.node_weights(), (std::vector<float>{1.0f, 0.4f, 0.6f}));
  EXPECT_EQ(h.node_types(), (std::vector<int32_t>{3, 0, 0}));
  ASSERT_EQ(h.parse("0:(AND,(OR[0.5],\"a\"))"), 1);
  EXPECT_EQ(h.node_types(), (std::vector<int32_t>{2, 0}));
  ASSERT_EQ(h.parse("0:(AND[F],(OR[F],\"a\"))"), 1);
  EXPECT_EQ(h.node_types(), (std::vector<int32_t>{1, 0}));
  ASSERT_EQ(h.parse("0:(AND,\"a\")"), 1);
  EXPECT_EQ(h.node_count, 0);
}

TEST(RuleTerms, SuffixesValuesAndOutputs) {
  ParseHarness h;
  ASSERT_EQ(h.parse("0:(AND,\"a\":3:x:,\"b\"::y:,\"c\":3:,\"d\")"), 1) << h.message();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(h.term_value(0), 3);
  EXPECT_EQ(h.output_text(0), "x");
  EXPECT_EQ(h.term_value(1), 0);
  EXPECT_EQ(h.output_text(1), "y");
  EXPECT_EQ(h.term_value(2), 3);
  EXPECT_EQ(h.output_flag(2), 0);
  EXPECT_EQ(h.output_text(2), "<none>");
  EXPECT_EQ(h.term_value(3), 100000000);
  // A rule with values reports positions only of the terms that have one.
  EXPECT_EQ(h.position_flag(0), 1);
  EXPECT_EQ(h.position_flag(3), 0);
  EXPECT_EQ(h.output_pool_length, 4);
}

TEST(RuleTerms, FieldsPresenceAndNumbers) {
  ParseHarness h;
  ASSERT_EQ(h.parse("0:(AND,_f:1,_f:\"1\",_g:0,_price>10.5,_price<2,_price>,\"z\")"), 1)
      << h.message();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"FIELDEXIST", "1", "FIELDNOTEXIST", "KXNUMGT10.5",
                                                 "KXNUMLT2", "KXNUMGT", "z"}));
  EXPECT_EQ(get_field_id_mcat_field_manager("f", h.fm), 0);
  EXPECT_EQ(get_at_dl_tab(h.term_fields, 6), get_field_id_mcat_field_manager("all", h.fm));
  EXPECT_EQ(h.position_flag(0), 0);
  EXPECT_EQ(h.position_flag(3), 1);
  ASSERT_EQ(h.parse("1:(AND,_f\\lang=\"en\":\"x\",\"a\\\"b\")"), 1) << h.message();
  EXPECT_NE(get_field_id_mcat_field_manager("f\\lang=\"en\"", h.fm), 100000000);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"x", "a\"b"}));
}

TEST(RuleTerms, DefaultFieldsForBareTerms) {
  ParseHarness h;
  h.default_fields = "body, text";
  ASSERT_EQ(h.parse("0:(AND,\"a\",_title:\"b\")"), 1);
  EXPECT_EQ(get_at_dl_tab(h.term_fields, 0), 0);
  EXPECT_EQ(h.fm->default_name_count, 2);
  EXPECT_EQ(get_at_dl_tab(h.term_fields, 1), 1);
}

TEST(RuleTerms, TermLimitsKeepTheBracketedName) {
  ParseHarness h;
  ASSERT_EQ(h.parse("0:(AND,\"[ORG_NAME]_U:3\",\"abc]_U:42\",\"a_b\")"), 1) << h.message();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"[ORG_NAME]", "abc]", "a_b"}));
  EXPECT_EQ(get_info_hash_long(0, h.limits), 3u);
  EXPECT_EQ(get_info_hash_long(1, h.limits), 42u);
  EXPECT_EQ(get_info_hash_long(2, h.limits), 100000000u);
}

TEST(RuleTerms, MacroReferences) {
  ParseHarness h;
  ASSERT_EQ(h.parse("3:(OR,_tmac:\"@12\",_other:\"@12\")"), 1) << h.message();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"12", "@12"}));
  ASSERT_EQ(h.macros->nb_refs, 1u);
  EXPECT_EQ(get_at_dl_tab(h.macros->refs, 0), 3);
  EXPECT_EQ(get_at_dl_tab(h.macros->refs, 1), 12);
}

TEST(RuleValues, StoredUnderTheRuleId) {
  ParseHarness h;
  ASSERT_EQ(h.parse("R5:(AND,\"a\"):7"), 1);
  EXPECT_EQ(h.rule_value(5), 7);
  ASSERT_EQ(h.parse("2:(AND,\"a\")"), 1);
  EXPECT_EQ(h.rule_value(2), 100000000);
  // A huge id takes no table cell.
  h.parse("999999999:(AND,\"a\"):4");
  EXPECT_EQ(h.rule_value(5), 7);
}

}  // namespace
