// The syntax check of category lines: the quick scan's verdict and message
// per fault, and the extended check that adds the rule validator.
#include <gtest/gtest.h>

#include <string>

#include "categories/mcatobj/rule_syntax_check.h"
#include "categories/mcatrules/rule_validator.h"
#include "foundation/d_string.h"

namespace {

struct scan_case {
  const char *name;
  const char *line;
  int32_t passes;
  const char *message;  // on failure
};

void PrintTo(const scan_case &c, std::ostream *out) { *out << c.name; }

class RuleScan : public testing::TestWithParam<scan_case> {};

TEST_P(RuleScan, GivesItsVerdictAndMessage) {
  const scan_case &c = GetParam();
  d_string *message = strdup_d_string("untouched");
  EXPECT_EQ(check_rule_syntax_mcatobj(message, c.line), c.passes);
  EXPECT_EQ(std::string(message->buffer), c.passes ? "untouched" : c.message);
  free_d_string(message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RuleScan,
    testing::Values(
        scan_case{"terms_and_fielded_terms", R"(12:Sports:(AND,"ball",_title:"goal"))", 1, ""},
        scan_case{"empty_rule_text", "1:a:", 1, ""},
        scan_case{"every_keyword",
                  R"(1:a:(AND,(MIN_2,"a"),(NOTINDIST_3,"a"),(ORDDIST_2,"a"),(DIST_2,"a"),(SENT,"a"),(START_2,"a"),(END_2,"a"),(MINOC_2,"a"),(MAXOC_2,"a"),(MAXPAR_2,"a"),(MAXSENT_2,"a"),(NOTINSENT,"a"),(NOTINPAR,"a"),(NOTIN,"a"),(PARPOS_2,"a"),(PAR,"a"),(ORD,"a"),(OR,"a"),(NOT,"a")))",
                  1, ""},
        scan_case{"blanks_between_operands", R"(1:a: (AND, "x", (OR ,"y")))", 1, ""},
        scan_case{"blank_before_a_keyword", R"(1:a:( AND,"x"))", 0, R"(Unknown operator at AND,"x"))"},
        scan_case{"presence_values", R"(1:a:(AND,_title:1,_title:0))", 1, ""},
        scan_case{"comparison", "1:a:(AND,_price<5,_price>2.5)", 1, ""},
        scan_case{"attribute_condition", R"(1:a:(AND,_f\lang="en":"x"))", 1, ""},
        scan_case{"macro_reference", R"(1:a:(AND,_tmac:"@12"))", 1, ""},
        scan_case{"escaped_quote_inside_a_value", R"(1:a:(AND,"say \"hi\""))", 1, ""},
        scan_case{"argument_not_examined", R"(1:a:(MIN_x,"a","b"))", 1, ""},
        scan_case{"line_without_a_leading_digit", R"(a:b:(AND,"x"))", 0, "Rule Id Missing"},
        scan_case{"digits_followed_by_another_character", R"(12x:b:(AND,"x"))", 0, "Rule Id Missing"},
        scan_case{"no_second_colon", R"(12)", 0, "Rule Id Missing"},
        scan_case{"no_second_colon_after_the_name", "12:name", 0, "Rule Id Missing"},
        scan_case{"empty_line", "", 0, "Rule Id Missing"},
        scan_case{"open_parenthesis_left", R"(1:a:(AND,(OR,"x"))", 0, "Unbalanced parenthesis.\n"},
        scan_case{"one_close_too_many", R"(1:a:(AND,"x")))", 0, "Unbalanced parenthesis.\n"},
        scan_case{"line_ending_after_a_value", R"(1:a:(AND,"x")", 0, "Syntax error at "},
        scan_case{"unknown_operator", R"(1:a:(XOR,"x"))", 0, R"(Unknown operator atXOR,"x"))"},
        scan_case{"unquoted_operand", "1:a:(AND,x)", 0, "Syntax error at x)"},
        scan_case{"blank_after_a_value", R"(1:a:(AND,"x" ,"y"))", 0, R"(Syntax error at  ,"y"))"},
        scan_case{"character_outside_a_term", R"(1:a:x(AND,"x"))", 0, R"(Syntax error at x(AND,"x"))"},
        scan_case{"line_ending_inside_a_value", R"(1:a:(AND,"abc)", 0, "Missing closing quote.\n"},
        scan_case{"unquoted_field_value", "1:a:(AND,_title:abc)", 0, "Missing quote.\n"},
        scan_case{"field_name_without_a_value", "1:a:(AND,_title)", 0, "Error at \n)"},
        scan_case{"field_name_to_the_end", "1:a:(AND,_title", 0, "Error at \n"},
        scan_case{"quote_in_a_field_name", R"(1:a:(AND,_ti"tle:"x"))", 0, "Error at \n\"tle:\"x\")"},
        scan_case{"comparison_with_or_equal", R"(1:a:(AND,_price<="5"))", 0, "Missing quote.\n"},
        scan_case{"comparison_with_a_quote", R"(1:a:(AND,_price<"5"))", 0, "Missing numeric argument.\n"},
        scan_case{"comparison_followed_by_letters", "1:a:(AND,_price<5x)", 0, "Syntax error at x)"},
        scan_case{"attribute_condition_without_its_colon", R"(1:a:(AND,_f\lang="en"))", 0,
                  "Missing quote.\n"},
        scan_case{"node_weight", R"(1:a:(AND[0.5],"x"))", 0, R"(Syntax error at [0.5],"x"))"},
        scan_case{"value_after_a_term", R"(1:a:(AND,"x":3))", 0, "Syntax error at :3)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RuleScan, AMissingMessageStringIsNotWritten) {
  EXPECT_EQ(check_rule_syntax_mcatobj(nullptr, "1:a:(XOR)"), 0);
  EXPECT_EQ(check_rule_syntax_mcatobj(nullptr, nullptr), 0);
}

struct extended_case {
  const char *name;
  const char *line;
  bool strict;
  int32_t passes;
  const char *message;
};

void PrintTo(const extended_case &c, std::ostream *out) { *out << c.name; }

class ExtendedCheck : public testing::TestWithParam<extended_case> {};

TEST_P(ExtendedCheck, AddsTheValidatorsVerdict) {
  const extended_case &c = GetParam();
  mcat_rule_validator *v = c.strict ? init_strict_mcat_rule_validator() : init_mcat_rule_validator();
  mcat_rule_validator_engine *e = init_mcat_rule_validator_engine();
  d_string *message = strdup_d_string("untouched");
  EXPECT_EQ(extended_check_rule_syntax_mcatobj(message, c.line, v, e), c.passes);
  EXPECT_EQ(std::string(message->buffer), c.passes ? "untouched" : c.message);
  free_d_string(message);
  free_mcat_rule_validator_engine(e);
  free_mcat_rule_validator(v);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExtendedCheck,
    testing::Values(
        extended_case{"both_accept", R"(12:Sports:(AND,"ball",_title:"goal"))", false, 1, ""},
        extended_case{"scan_fault_comes_first", R"(1:a:(XOR,"x"))", false, 0, R"(Unknown operator atXOR,"x"))"},
        extended_case{"argument_the_scan_passes_over", R"(1:a:(MIN_x,"a","b"))", false, 0, "Syntax Error"},
        extended_case{"empty_rule_text", "1:a:", false, 0, "Syntax Error"},
        extended_case{"not_under_or_plain", R"(1:a:(OR,_t:"x",(NOT,"y")))", false, 1, ""},
        extended_case{"not_under_or_strict", R"(1:a:(OR,_t:"x",(NOT,"y")))", true, 0, "Syntax Error"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
