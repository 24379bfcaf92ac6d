// Lexing: longest match, ignored text, no empty token, lexer states, symbol
// ids and output strings, the token's copies and its display line.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tlex_fixtures.h"

namespace {

using tlex_test::lex_all;
using tlex_test::lexer_of;
using tlex_test::matches;
using tlex_test::rule;
using tlex_test::seen;

// a, ab, digits one by one, blanks ignored, "let" with an output string.
std::vector<rule> small_rules() {
  return {{rule::text, 0, "a", 0, "A"},
          {rule::text, 0, "ab", 0, "AB"},
          {rule::set, 0, "[0-9]", 0, "DIGIT"},
          {rule::set, 0, "[ \t]", 0, "__ignore"},
          {rule::text, 0, "let", 0, "KW", "LET"}};
}

struct text_case {
  std::string text;
  std::vector<std::string> tokens;
  int32_t stop;  // the cursor's offset once no rule matches
};

class TlexTexts : public ::testing::TestWithParam<text_case> {};

TEST_P(TlexTexts, GiveTheirTokensAndStopWhereNoRuleMatches) {
  tlex *lexer = lexer_of(1, small_rules());
  auto got = lex_all(lexer, GetParam().text);
  std::vector<std::string> texts;
  for (const seen &s : got.tokens) texts.push_back(s.match);
  EXPECT_EQ(texts, GetParam().tokens);
  EXPECT_EQ(got.stop, GetParam().stop);
  rm_tlex(lexer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TlexTexts,
    ::testing::Values(text_case{"abc", {"ab"}, 2}, text_case{"", {}, 0},
                      text_case{"  \t ", {}, 4}, text_case{" a ab 7 ", {"a", "ab", "7"}, 8},
                      text_case{"aab", {"a", "ab"}, 3}, text_case{"let a", {"let", "a"}, 5},
                      text_case{"le", {}, 0}, text_case{"ab  x", {"ab"}, 4},
                      text_case{"12", {"1", "2"}, 2}, text_case{"7ab 3", {"7", "ab", "3"}, 5},
                      text_case{"a7", {"a", "7"}, 2}, text_case{"7x", {"7"}, 1}),
    quv_test::named_by<&text_case::text>);

TEST(TlexLexing, LongestOfTwoRulesComesFirstWithItsSpanAndType) {
  tlex *lexer = lexer_of(1, small_rules());
  auto got = lex_all(lexer, "abc");
  ASSERT_EQ(got.tokens.size(), 1u);
  EXPECT_EQ(got.tokens[0], (seen{"ab", "AB", "", 0, 1, 0}));
  rm_tlex(lexer, 0);
}

TEST(TlexLexing, EmptyAndIgnoredTextsGiveNoToken) {
  tlex *lexer = lexer_of(1, small_rules());
  tlex_token *token = init_tlex_token();
  EXPECT_EQ(first_token_tlex(token, "", lexer, nullptr), 0);
  EXPECT_EQ(first_token_tlex(token, " \t  ", lexer, nullptr), 0);
  EXPECT_EQ(token->offset, 4);
  EXPECT_EQ(*token->position, '\0');
  EXPECT_EQ(first_token_tlex(token, nullptr, lexer, nullptr), 0);
  rm_tlex_token(token, 0);
  rm_tlex(lexer, 0);
}

// A rule whose language holds the empty string: the start state is final,
// yet a token is never empty, at the start or after other tokens.
TEST(TlexLexing, NeverGivesAnEmptyToken) {
  tlex *lexer = lexer_of(1, {{rule::text, 0, "", 0, "EMPTY"}, {rule::text, 0, "b", 0, "B"}});
  auto at_start = lex_all(lexer, "xb");
  EXPECT_TRUE(at_start.tokens.empty());
  EXPECT_EQ(at_start.stop, 0);
  auto later = lex_all(lexer, "bbx");
  EXPECT_EQ(later.tokens.size(), 2u);
  EXPECT_EQ(later.stop, 2);
  rm_tlex(lexer, 0);
}

TEST(TlexLexing, ActionsMoveBetweenLexerStates) {
  tlex *lexer = lexer_of(2, {{rule::text, 0, "\"", 1, "OPEN"},
                             {rule::set, 1, "[a-z ]", 1, "CHAR"},
                             {rule::text, 1, "\"", 0, "CLOSE"},
                             {rule::set, 0, "[a-z]", 0, "NAME"}});
  auto got = lex_all(lexer, "x\"a b\"y");
  std::vector<seen> want = {{"x", "NAME", "", 0, 0, 0},  {"\"", "OPEN", "", 1, 1, 1},
                            {"a", "CHAR", "", 2, 2, 1},  {" ", "CHAR", "", 3, 3, 1},
                            {"b", "CHAR", "", 4, 4, 1},  {"\"", "CLOSE", "", 5, 5, 0},
                            {"y", "NAME", "", 6, 6, 0}};
  EXPECT_EQ(got.tokens, want);
  rm_tlex(lexer, 0);
}

TEST(TlexLexing, TokensCarryOutputStringsAndSymbolIds) {
  tlex_builder *b = tlex_test::builder_of(1, small_rules());
  set_symbol_id_tlex_builder(b, "KW", 40);
  set_symbol_id_tlex_builder(b, "A", 41);
  tlex *lexer = compile_tlex_tlex_builder(b);
  tlex_token *token = init_tlex_token();
  ASSERT_EQ(first_token_tlex(token, "let ab", lexer, nullptr), 1);
  EXPECT_STREQ(get_output_string_tlex_token(token), "LET");
  EXPECT_EQ(token->symbol_id, 40);
  ASSERT_EQ(next_token_tlex(token, lexer, nullptr), 1);
  EXPECT_STREQ(get_output_string_tlex_token(token), "");
  EXPECT_EQ(token->symbol_id, 0);  // AB was given no id
  EXPECT_EQ(get_token_type_tlex_token(token), static_cast<int32_t>(get_token_type_tlex(lexer, "AB")));
  EXPECT_EQ(get_token_type_tlex(lexer, "nothing"), 100000000u);
  rm_tlex_token(token, 0);
  rm_tlex(lexer, 0);
  rm_tlex_builder(b, 0);
}

TEST(TlexLexing, WithoutSymbolIdsTokensKeepIdZero) {
  tlex *lexer = lexer_of(1, small_rules());
  EXPECT_EQ(lexer->symbol_ids, nullptr);
  tlex_token *token = init_tlex_token();
  ASSERT_EQ(first_token_tlex(token, "let", lexer, nullptr), 1);
  EXPECT_EQ(token->symbol_id, 0);
  rm_tlex_token(token, 0);
  rm_tlex(lexer, 0);
}

// A state whose rules use every byte but NUL leaves no bytes for the
// direct-access layout's marks: it stays an editable acceptor, laid out in
// rows with the lexer, and gives the same tokens through the rows and
// through the generic cursor.
TEST(TlexLexing, StateThatUsesEveryByteKeepsTheEditableLayout) {
  tlex *lexer = lexer_of(1, {{rule::text, 0, "ab", 0, "AB"}, {rule::set, 0, "[\\x01-\\xff]", 0, "BYTE"}});
  FSOBJECT *fso = nullptr;
  int32_t zero = 7;
  get_matcher_tlex(&fso, &zero, lexer, 0);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(fso->type, static_cast<uint32_t>(FSO_TYPE_AT_L13));
  EXPECT_NE(lexer->states[0]->rows, nullptr);
  const std::vector<std::string> want = {"x", "ab", "\xe9", "a", "\xff"};
  EXPECT_EQ(matches(lexer, "xab\xe9" "a\xff"), want);
  kx_free(lexer->states[0]->rows);
  lexer->states[0]->rows = nullptr;
  EXPECT_EQ(matches(lexer, "xab\xe9" "a\xff"), want);
  rm_tlex(lexer, 0);
}

TEST(TlexLexing, BuiltStatesAreInTheDirectAccessLayout) {
  tlex *lexer = lexer_of(2, small_rules());
  for (uint32_t s = 0; s < 2; ++s) {
    FSOBJECT *fso = get_matcher_tlex(nullptr, nullptr, lexer, s);
    ASSERT_NE(fso, nullptr);
    EXPECT_EQ(fso->type, static_cast<uint32_t>(FSO_TYPE_AT_DIR_13));
  }
  EXPECT_EQ(get_matcher_tlex(nullptr, nullptr, lexer, 2), nullptr);
  // A state without rules matches nothing.
  tlex_token *token = init_tlex_token();
  first_token_tlex(token, "a", lexer, nullptr);
  EXPECT_EQ(token->type_label, static_cast<int32_t>(get_token_type_tlex(lexer, "A")));
  token->state = 1;
  EXPECT_EQ(next_token_tlex(token, lexer, nullptr), 0);
  rm_tlex_token(token, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexTokens, CopyTakesTheTokenButNotTheCursor) {
  tlex *lexer = lexer_of(1, small_rules());
  tlex_token *a = init_tlex_token();
  tlex_token *b = init_tlex_token();
  first_token_tlex(a, "  let", lexer, nullptr);
  first_token_tlex(b, "ab a", lexer, nullptr);
  cp_tlex_token(b, a);
  int32_t start, end, type, state;
  const char *match, *output;
  get_info_tlex_token(&start, &end, &type, &match, &output, &state, b);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(type, a->type_label);
  EXPECT_STREQ(match, "let");
  EXPECT_STREQ(output, "LET");
  EXPECT_EQ(b->offset, 2);  // b's cursor: after "ab"
  ASSERT_EQ(next_token_tlex(b, lexer, nullptr), 1);
  EXPECT_STREQ(get_match_string_tlex_token(b), "a");
  clear_tlex_token(b);
  EXPECT_STREQ(get_match_string_tlex_token(b), "");
  EXPECT_EQ(b->offset, 4);
  rm_tlex_token(a, 0);
  rm_tlex_token(b, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexTokens, DisplayLineNamesTheTypeOutputAndState) {
  tlex *lexer = lexer_of(2, {{rule::text, 0, "let", 1, "KW", "LET"}, {rule::text, 1, "x", 0, "X"}});
  tlex_token *token = init_tlex_token();
  FILE *out = tmpfile();
  first_token_tlex(token, "letx", lexer, nullptr);
  display_tlex_token(out, token, lexer);
  next_token_tlex(token, lexer, nullptr);
  display_tlex_token(out, token, lexer);
  std::string text(200, '\0');
  rewind(out);
  text.resize(fread(text.data(), 1, text.size(), out));
  fclose(out);
  EXPECT_EQ(text, "[0,2] let (id=KW) (out=LET) (state=1)\n[3,3] x (id=X) (out=) (state=0)\n");
  rm_tlex_token(token, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexRecords, ReleaseActsForTheOwnerAndCountsDown) {
  tlex *lexer = lexer_of(1, small_rules());
  ++lexer->ref_count;
  rm_tlex(lexer, 5);  // not the owner: nothing
  EXPECT_EQ(lexer->ref_count, 2);
  rm_tlex(lexer, 0);
  EXPECT_EQ(lexer->ref_count, 1);
  rm_tlex(lexer, 0);
  tlex_engine *engine = init_tlex_engine();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(engine->fpat, nullptr);
  rm_tlex_engine(engine, 0);
}

// A built lexer is only read while lexing: threads share it, each with its
// own token.
TEST(ThreadsTlex, OneLexerServesSeveralThreadsAtOnce) {
  tlex *lexer = lexer_of(1, small_rules());
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "let ab a 7 ";
  const auto want = matches(lexer, text);
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (auto &g : got) threads.emplace_back([&] { g = matches(lexer, text); });
  for (auto &t : threads) t.join();
  for (const auto &g : got) EXPECT_EQ(g, want);
  rm_tlex(lexer, 0);
}

}  // namespace
