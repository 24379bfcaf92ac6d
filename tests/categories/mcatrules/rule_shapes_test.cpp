// Rule shapes through the whole round: built from rule text, written, read
// back and matched. Whatever the parser accepts, the writer writes and the
// reader keeps; a shape the stored code cannot hold (a NOT of other than
// one operand) is refused when it is parsed, as the validator refuses it,
// and the rule is replaced by one that never matches.
#include "categories/mcatrules/driver.h"

#include <string>
#include <vector>

#include "categories/mcatrules/rule_validator.h"
#include "matching_fixture.h"
#include "parse_harness.h"

namespace {

struct Shape {
  const char *name;
  std::string rule;
  bool parsed;
  // Of the texts below, those the rule matches; only a rule that received a
  // match of one of its terms is evaluated.
  std::vector<std::string> matching;
};

void PrintTo(const Shape &s, std::ostream *os) { *os << s.name; }

const std::vector<std::string> kTexts = {"a", "b", "a b", "a c", "b a", "c", "x y", "a b c"};

const std::vector<Shape> kShapes = {
    {"and_not", "(AND,\"a\",(NOT,\"b\"))", true, {"a", "a c"}},
    {"not_of_two", "(NOT,\"x\",\"y\")", false, {}},
    {"and_not_of_two", "(AND,\"a\",(NOT,\"b\",\"c\"))", false, {}},
    {"not_without_operand", "(AND,\"a\",(NOT))", false, {}},
    {"not_with_empty_operands", "(AND,\"a\",(NOT,,\"b\"))", true, {"a", "a c"}},
    {"not_of_not", "(AND,\"c\",(NOT,(NOT,\"a\")))", true, {"a c", "a b c"}},
    {"not_of_and", "(AND,\"a\",(NOT,(AND,\"b\",\"c\")))", true, {"a", "a b", "a c", "b a"}},
    {"not_of_or", "(AND,\"a\",(NOT,(OR,\"b\",\"c\")))", true, {"a"}},
    {"not_in_or", "(OR,(NOT,\"a\"),\"b\")", true, {"b", "a b", "b a", "a b c"}},
    {"not_at_the_top", "(NOT,\"a\")", true, {}},
    {"min", "(MIN_2,\"a\",\"b\",\"c\")", true, {"a b", "a c", "b a", "a b c"}},
    {"min_with_not", "(MIN_2,\"a\",(NOT,\"b\"),\"c\")", true, {"a", "a c", "c", "a b c"}},
    {"ord", "(ORD,\"a\",\"b\")", true, {"a b", "a b c"}},
    {"dist", "(DIST_1,\"a\",\"c\")", true, {"a c"}},
    {"notin", "(NOTIN,\"a\",\"c\")", true, {"a", "a b", "a c", "b a", "a b c"}},
    {"or", "(OR,\"x\",(AND,\"b\",\"c\"))", true, {"x y", "a b c"}},
};

class RuleShapes : public RuleSetMatching {
 protected:
  std::vector<std::vector<std::string>> answers(const mcatrules *set) {
    std::vector<std::vector<std::string>> out(kShapes.size());
    for (const std::string &text : kTexts) {
      set_type_mcat_input(input, "txt");
      set_string_mcat_input(input, text.c_str());
      match_mcatrules_2(result, input, set, context, engine, nullptr, 0, nullptr, nullptr);
      for (uint32_t i = 0; i < get_nb_rules_mcat_result(result); ++i)
        out[static_cast<size_t>(get_internal_id_mcat_result(result, i))].push_back(text);
    }
    return out;
  }
};

TEST_F(RuleShapes, BuiltWrittenReadAndMatchedAlike) {
  std::string text;
  for (size_t i = 0; i < kShapes.size(); ++i) text += std::to_string(i) + ":" + kShapes[i].rule + "\n";
  build(text);
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, rules); });
  FILE *f = stream_of(bytes);
  mcatrules *back = read_mcatrules(f);
  fclose(f);
  ASSERT_NE(back, nullptr) << "a written rule set did not read back";
  EXPECT_EQ(written([&](FILE *g) { write_mcatrules(g, back); }), bytes);
  const auto built = answers(rules), read = answers(back);
  rm_mcatrules(back, 0);
  for (size_t i = 0; i < kShapes.size(); ++i) {
    EXPECT_EQ(built[i], kShapes[i].matching) << kShapes[i].name << ": " << kShapes[i].rule;
    EXPECT_EQ(read[i], built[i]) << kShapes[i].name;
  }
}

class RuleShapeParse : public testing::TestWithParam<Shape> {};

// The parser, the validator and the stored code hold one rule for NOT.
TEST_P(RuleShapeParse, ParserAndValidatorAgreeOnNot) {
  const Shape &s = GetParam();
  ParseHarness h;
  EXPECT_EQ(h.parse("0:" + s.rule), s.parsed ? 1 : 0) << h.message();
  if (!s.parsed) {
    EXPECT_EQ(h.message(), "NOT takes exactly one operand.");
  }
  mcat_rule_validator *v = init_mcat_rule_validator();
  mcat_rule_validator_engine *e = init_mcat_rule_validator_engine();
  ASSERT_NE(v, nullptr);
  // The validator knows no empty operands.
  if (s.rule.find("(NOT") != std::string::npos && s.rule.find(",,") == std::string::npos) {
    EXPECT_EQ(rule_is_valid_mcat_rule_validator(v, e, s.rule.c_str()), s.parsed ? 1 : 0) << s.rule;
  }
  free_mcat_rule_validator_engine(e);
  free_mcat_rule_validator(v);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RuleShapeParse, testing::ValuesIn(kShapes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RuleShapeParse, AWrongNotIsReportedAtItsParenthesis) {
  ParseHarness h;
  EXPECT_EQ(h.parse("0:(AND,\"a\",(NOT,\"b\",\"c\"))"), 0);
  EXPECT_EQ(h.message(), "NOT takes exactly one operand.");
  EXPECT_EQ(h.error_pos, 12);
  EXPECT_EQ(h.parse("R0:(NOT)"), 0);
  EXPECT_EQ(h.message(), "NOT takes exactly one operand.");
  EXPECT_EQ(h.error_pos, 4);
}

}  // namespace
