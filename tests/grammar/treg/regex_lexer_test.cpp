// The regex lexer: the tokens a pattern is cut into, by lexer state, and
// the texts it cannot cut.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "grammar/tlex/tlex.h"
#include "grammar/treg/treg_callbacks.h"

namespace {

class RegexLexer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lexer = build_tlex_regex(); }
  static void TearDownTestSuite() { rm_tlex(lexer, lexer->owner_tag); }

  // "id:match:output" per token, and whether the whole text was read.
  std::vector<std::string> tokens(const std::string &text, bool *complete) {
    std::vector<std::string> out;
    tlex_token *token = init_tlex_token();
    int32_t found = first_token_tlex(token, text.c_str(), lexer, nullptr);
    while (found != 0) {
      out.push_back(std::to_string(token->symbol_id) + ":" + token->match->buffer + ":" +
                    token->output->buffer);
      found = next_token_tlex(token, lexer, nullptr);
    }
    *complete = token->position != nullptr && *token->position == 0 && token->state == 0;
    rm_tlex_token(token, 0);
    return out;
  }

  static tlex *lexer;
};

tlex *RegexLexer::lexer = nullptr;

struct LexCase {
  const char *name;
  std::string text;
  std::vector<std::string> tokens;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LexCase &c, std::ostream *os) { *os << c.name; }

class RegexLexerCases : public RegexLexer, public ::testing::WithParamInterface<LexCase> {};

TEST_P(RegexLexerCases, CutsPatternIntoTokens) {
  ASSERT_NE(lexer, nullptr);
  bool complete = false;
  EXPECT_EQ(tokens(GetParam().text, &complete), GetParam().tokens);
  EXPECT_TRUE(complete);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RegexLexerCases,
    ::testing::Values(
        LexCase{"plain_and_operators", "a*b+?", {"1:a:", "3:*:", "1:b:", "4:+:", "13:?:"}},
        LexCase{"groups", "(?:a)(b)", {"7:(?::", "1:a:", "9:):", "8:(:", "1:b:", "9:):"}},
        LexCase{"special", "\\d.\\n", {"12:d:\\d", "12:.:", "12:n:\\n"}},
        LexCase{"escaped_byte", "\\.\\2", {"1:.:", "1:2:"}},
        LexCase{"hex", "\\x414", {"21:41:", "1:4:"}},
        LexCase{"octal", "\\101\\012", {"23:01:", "22:12:"}},
        LexCase{"set", "[a-z\\]]x", {"5:[:", "1:a-z\\]:", "0:]:", "1:x:"}},
        LexCase{"negated_set", "[^ab]", {"6:[^:", "1:ab:", "0:]:"}},
        LexCase{"counted", "a{2,10}b{3}c{1,}",
                {"1:a:", "14:{:", "16:2:", "20:,:", "17:10:", "15:}:", "1:b:", "14:{:", "16:3:",
                 "15:}:", "1:c:", "14:{:", "16:1:", "20:,:", "15:}:"}},
        LexCase{"named", "(?$dir/f.aut)", {"18:(?$:", "19:dir/f.aut:", "9:):"}},
        LexCase{"anchors", "^a$", {"24:^:", "1:a:", "25:$:"}}),
    [](const ::testing::TestParamInfo<LexCase> &info) { return std::string(info.param.name); });

struct StopCase {
  const char *name;
  std::string text;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }

class RegexLexerStops : public RegexLexer, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RegexLexerStops, CannotCutTheWholeText) {
  bool complete = true;
  tokens(GetParam().text, &complete);
  EXPECT_FALSE(complete);
}

INSTANTIATE_TEST_SUITE_P(Texts, RegexLexerStops,
                         ::testing::Values(StopCase{"closing_bracket", "a]"},
                                           StopCase{"closing_brace", "a}"},
                                           StopCase{"trailing_backslash", "a\\"},
                                           StopCase{"hex_without_digits", "\\xg"},
                                           StopCase{"brace_without_digit", "a{,3}"},
                                           StopCase{"raw_byte_253", "a\xfd"},
                                           StopCase{"empty_name", "(?$)"}),
                         [](const ::testing::TestParamInfo<StopCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
