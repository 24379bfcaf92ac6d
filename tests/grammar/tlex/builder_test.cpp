// The lexer builder: conflicts between rules, set rules, interned actions
// and outputs, lexer states, compiling, and the regex route.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "support/recording_hook.h"
#include "tlex_fixtures.h"

namespace {

using tlex_test::builder_of;
using tlex_test::lex_all;
using tlex_test::lexer_of;
using tlex_test::matches;
using tlex_test::rule;

std::string first_type(const tlex *lexer, const std::string &text) {
  auto got = lex_all(lexer, text);
  return got.tokens.empty() ? "" : got.tokens[0].type;
}

TEST(TlexBuilder, ConflictingTextRulesReportThePathAndKeepTheFirst) {
  RecordingHooks hooks;
  tlex *lexer = lexer_of(1, {{rule::text, 0, "if", 0, "KW"}, {rule::text, 0, "if", 0, "ID"}});
  // Actions 1 (KW) and 2 (ID).
  EXPECT_TRUE(hooks.saw("The automaton contains a path labeled \"if\", associated with a terminal "
                        "state of type 1, which is incompatible with the new one (2).\n"));
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(first_type(lexer, "if"), "KW");
  rm_tlex(lexer, 0);
}

TEST(TlexBuilder, SameRuleTwiceIsNoConflict) {
  RecordingHooks hooks;
  tlex *lexer = lexer_of(1, {{rule::text, 0, "if", 0, "KW"}, {rule::text, 0, "if", 0, "KW"}});
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(lexer->nb_actions, 2u);  // one action and the unused entry 0
  rm_tlex(lexer, 0);
}

TEST(TlexBuilder, SetRuleAddsOneOneBytePathPerMember) {
  tlex_builder *b = builder_of(1, {{rule::set, 0, "[a-c]", 0, "ABC"}});
  auto *state = static_cast<tlex_builder_state *>(get_at_dp_tab(b->states, 0));
  EXPECT_EQ(state->aut->nb_states, 4u);
  EXPECT_EQ(state->aut->nb_trans, 3u);
  tlex *lexer = compile_tlex_tlex_builder(b);
  EXPECT_EQ(matches(lexer, "cabd"), (std::vector<std::string>{"c", "a", "b"}));
  rm_tlex(lexer, 0);
  rm_tlex_builder(b, 0);
}

TEST(TlexBuilder, SetRuleOverlappingATextRuleKeepsTheTextRulesByte) {
  RecordingHooks hooks;
  tlex *lexer = lexer_of(1, {{rule::text, 0, "b", 0, "B"}, {rule::set, 0, "[a-c]", 0, "ABC"}});
  EXPECT_EQ(hooks.count(), 1u);  // the path "b"
  EXPECT_EQ(first_type(lexer, "b"), "B");
  EXPECT_EQ(first_type(lexer, "c"), "ABC");
  rm_tlex(lexer, 0);
}

TEST(TlexBuilder, EqualActionsAndOutputNamesAreSharedAndNoOutputIsIdZero) {
  tlex_builder *b = init_tlex_builder();
  set_state_tlex_builder(b, 0, 0);
  add_str_tlex_builder(b, 0, "x", 0, "T", "OUT");
  add_str_tlex_builder(b, 0, "y", 0, "T", "OUT");
  add_str_tlex_builder(b, 0, "z", 0, "T", nullptr);
  add_str_tlex_builder(b, 0, "w", 0, "U", "OTHER");
  EXPECT_EQ(b->nb_outputs, 3u);  // "", OUT, OTHER
  EXPECT_EQ(b->actions->nb_seqs, 3u);  // (0,T,OUT), (0,T,-), (0,U,OTHER)
  uint32_t t = get_token_type_tlex_builder(b, "T");
  EXPECT_EQ(get_state_type_tlex_builder(b, 0, t, "OUT"), 1u);
  EXPECT_EQ(get_state_type_tlex_builder(b, 0, t, nullptr), 2u);
  EXPECT_EQ(get_state_type_tlex_builder(b, 0, t, ""), 2u);
  EXPECT_EQ(get_at_dl_tab(b->action_output, 1), 1);
  EXPECT_EQ(get_at_dl_tab(b->action_output, 2), 0);
  tlex *lexer = compile_tlex_tlex_builder(b);
  auto got = lex_all(lexer, "xyzw");
  ASSERT_EQ(got.tokens.size(), 4u);
  EXPECT_EQ(got.tokens[0].output, "OUT");
  EXPECT_EQ(got.tokens[1].output, "OUT");
  EXPECT_EQ(got.tokens[2].output, "");
  EXPECT_EQ(got.tokens[3].output, "OTHER");
  EXPECT_EQ(lexer->nb_outputs, 3u);
  EXPECT_EQ(lexer->output_offsets[0], 0);
  rm_tlex(lexer, 0);
  rm_tlex_builder(b, 0);
}

TEST(TlexBuilder, AlphabetStartsWithTheDefaultAndTextTypes) {
  tlex_builder *b = init_tlex_builder();
  uint32_t def = get_token_type_tlex_builder(b, "__DEFAULT");
  uint32_t text = get_token_type_tlex_builder(b, "__text");
  EXPECT_LT(def, text);
  EXPECT_EQ(static_cast<uint32_t>(b->text_label), text);
  EXPECT_EQ(b->ignore_label, 100000000);
  uint32_t mine = get_token_type_tlex_builder(b, "MINE");
  EXPECT_EQ(mine, text + 1);
  EXPECT_EQ(get_token_type_tlex_builder(b, "MINE"), mine);
  uint32_t ignore = get_token_type_tlex_builder(b, "__ignore");
  EXPECT_EQ(static_cast<uint32_t>(b->ignore_label), ignore);
  set_symbol_id_tlex_builder(b, "__text", 9);
  EXPECT_EQ(b->symbol_ids_given, 1);
  EXPECT_EQ(get_at_dl_tab(b->symbol_ids, text), 9);
  rm_tlex_builder(b, 0);
}

TEST(TlexBuilder, StatesAreCreatedOnceAndOfKindZeroOnly) {
  RecordingHooks hooks;
  tlex_builder *b = init_tlex_builder();
  EXPECT_EQ(set_state_tlex_builder(b, 0, 0), 1);
  EXPECT_EQ(set_state_tlex_builder(b, 0, 0), 0);
  EXPECT_TRUE(hooks.saw("TLEX_BUILDER_STATE already exists (id = 0)\n"));
  EXPECT_EQ(set_state_tlex_builder(b, 1, 2), 0);
  EXPECT_TRUE(hooks.saw("Unknown state type (2)\n"));
  EXPECT_EQ(b->nb_states, 1u);
  // A later id creates the states below it too.
  EXPECT_EQ(set_state_tlex_builder(b, 3, 0), 1);
  EXPECT_EQ(b->nb_states, 4u);
  EXPECT_EQ(add_str_tlex_builder(b, 4, "x", 0, "X", nullptr), 0);
  EXPECT_TRUE(hooks.saw("Unknown lexer state (4)\n"));
  EXPECT_EQ(add_str_tlex_builder(b, 3, "x", 0, "X", nullptr), 1);
  for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, KX_LEVEL_ERROR);
  rm_tlex_builder(b, 0);
}

TEST(TlexBuilder, CompilingTwiceGivesEqualLexersAndLeavesTheBuilderUsable) {
  tlex_builder *b = builder_of(1, {{rule::text, 0, "ab", 0, "W"}, {rule::text, 0, "cb", 0, "W"}});
  tlex *first = compile_tlex_tlex_builder(b);
  tlex *second = compile_tlex_tlex_builder(b);
  EXPECT_EQ(tlex_test::written(first), tlex_test::written(second));
  // "ab" and "cb" end in one state of the minimal acceptor; a text rule
  // added afterwards must not give that state's words to "cb".
  add_str_tlex_builder(b, 0, "abx", 0, "LONG", nullptr);
  tlex *third = compile_tlex_tlex_builder(b);
  EXPECT_EQ(first_type(third, "abx"), "LONG");
  EXPECT_EQ(matches(third, "cbx"), (std::vector<std::string>{"cb"}));
  EXPECT_EQ(matches(first, "abx"), (std::vector<std::string>{"ab"}));
  rm_tlex(first, 0);
  rm_tlex(second, 0);
  rm_tlex(third, 0);
  rm_tlex_builder(b, 0);
}

// A rule may move to a state the builder never created: the lexer gets an
// empty state there (no rule matches in it), after a warning, so that every
// next state exists and the lexer reads back from its file.
TEST(TlexBuilder, NextStateNeverCreatedBecomesAnEmptyState) {
  RecordingHooks hooks;
  tlex *lexer = lexer_of(1, {{rule::text, 0, "go", 2, "GO"}, {rule::text, 0, "x", 0, "X"}});
  EXPECT_TRUE(hooks.saw("Unknown lexer state (1)\n"));
  EXPECT_TRUE(hooks.saw("Unknown lexer state (2)\n"));
  for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, KX_LEVEL_WARNING);
  ASSERT_EQ(lexer->nb_states, 3u);
  auto got = lex_all(lexer, "gox");
  ASSERT_EQ(got.tokens.size(), 1u);
  EXPECT_EQ(got.tokens[0].state, 2);
  EXPECT_EQ(got.stop, 2);
  FILE *stream = tmpfile();
  write_tlex(stream, lexer);
  rewind(stream);
  tlex *back = read_tlex(stream);
  p_fclose(stream);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_states, 3u);
  rm_tlex(back, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexBuilder, LexerSharesTheBuildersAlphabet) {
  tlex_builder *b = builder_of(1, {{rule::text, 0, "a", 0, "A"}});
  tlex *lexer = compile_tlex_tlex_builder(b);
  EXPECT_EQ(lexer->alph, b->alph);
  rm_tlex_builder(b, 0);
  EXPECT_EQ(matches(lexer, "a"), (std::vector<std::string>{"a"}));
  EXPECT_NE(get_token_type_tlex(lexer, "A"), 100000000u);
  rm_tlex(lexer, 0);
}

TEST(TlexBuilder, GrammarFilesAreNotBuilt) { EXPECT_EQ(build_from_gram_file_tlex(), 0); }

// ---------------------------------------------------------------------------
// Regex rules, through a stand-in compiler that knows two patterns.

AT_L13 *digits_acceptor(bool with_empty) {
  AT_L13 *aut = init_at_l13(4);
  add_state_atl13(aut);
  add_state_atl13(aut);
  for (uint32_t c = '0'; c <= '9'; ++c) {
    add_tr_atl13_ordered(aut, 0, c, 1);
    add_tr_atl13_ordered(aut, 1, c, 1);
  }
  aut->state[1].type = 5;
  if (with_empty) aut->state[0].type = 5;
  return aut;
}

AT_L13 *stand_in_compiler(const char *pattern, treg_engine *) {
  if (std::strcmp(pattern, "[0-9]+") == 0) return digits_acceptor(false);
  if (std::strcmp(pattern, "[0-9]*") == 0) return digits_acceptor(true);
  return nullptr;
}

class TlexRegexRules : public ::testing::Test {
 protected:
  void SetUp() override { set_regex_compiler_tlex_builder(stand_in_compiler); }
  void TearDown() override { set_regex_compiler_tlex_builder(nullptr); }
};

TEST(TlexRegexWithoutCompiler, RuleIsReportedAndNotAdded) {
  RecordingHooks hooks;
  tlex_builder *b = builder_of(1, {{rule::text, 0, "a", 0, "A"}});
  EXPECT_EQ(add_regex_tlex_builder(b, 0, "[0-9]+", 0, "NUM", nullptr, nullptr), 0);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, "regex error: [0-9]+");
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  tlex *lexer = compile_tlex_tlex_builder(b);
  EXPECT_EQ(matches(lexer, "12a"), std::vector<std::string>{});
  rm_tlex(lexer, 0);
  rm_tlex_builder(b, 0);
}

TEST_F(TlexRegexRules, PatternThatDoesNotCompileIsReportedAndNotAdded) {
  RecordingHooks hooks;
  tlex_builder *b = builder_of(1, {});
  EXPECT_EQ(add_regex_tlex_builder(b, 0, "(", 0, "BAD", nullptr, nullptr), 0);
  EXPECT_TRUE(hooks.saw("regex error: ("));
  EXPECT_EQ(b->actions->nb_seqs, 0u);
  rm_tlex_builder(b, 0);
}

TEST_F(TlexRegexRules, RegexRuleMatchesItsLanguageWithItsOutput) {
  tlex *lexer = lexer_of(1, {{rule::regex, 0, "[0-9]+", 0, "NUM", "N"}, {rule::set, 0, "[ ]", 0, "__ignore"}});
  auto got = lex_all(lexer, "12 3456 x");
  ASSERT_EQ(got.tokens.size(), 2u);
  EXPECT_EQ(got.tokens[1].match, "3456");
  EXPECT_EQ(got.tokens[1].type, "NUM");
  EXPECT_EQ(got.tokens[1].output, "N");
  EXPECT_EQ(got.stop, 8);
  rm_tlex(lexer, 0);
}

// A text rule after a regex rule of the same state accepts only its own
// bytes; the regex rule keeps its whole language, the bytes both accept
// included.
TEST_F(TlexRegexRules, TextRulesAfterARegexRuleAddOnlyTheirOwnBytes) {
  RecordingHooks hooks;
  tlex *lexer = lexer_of(1, {{rule::regex, 0, "[0-9]+", 0, "NUM"},
                             {rule::text, 0, "12", 0, "TWELVE"},
                             {rule::text, 0, "1x", 0, "ONEX"},
                             {rule::set, 0, "[5x]", 0, "FIVEX"}});
  EXPECT_EQ(hooks.count(), 0u);  // unions report nothing
  EXPECT_EQ(first_type(lexer, "12"), "NUM");
  EXPECT_EQ(first_type(lexer, "123"), "NUM");
  EXPECT_EQ(first_type(lexer, "1x"), "ONEX");
  EXPECT_EQ(first_type(lexer, "1"), "NUM");
  EXPECT_EQ(first_type(lexer, "5"), "NUM");
  EXPECT_EQ(first_type(lexer, "x"), "FIVEX");
  EXPECT_EQ(matches(lexer, "13x"), (std::vector<std::string>{"13", "x"}));
  rm_tlex(lexer, 0);
}

TEST_F(TlexRegexRules, RegexRuleAfterTextRulesLeavesThemTheirBytes) {
  tlex *lexer = lexer_of(1, {{rule::text, 0, "7", 0, "SEVEN"},
                             {rule::text, 0, "ab", 0, "AB"},
                             {rule::regex, 0, "[0-9]+", 0, "NUM"}});
  EXPECT_EQ(first_type(lexer, "7"), "SEVEN");
  EXPECT_EQ(first_type(lexer, "77"), "NUM");
  EXPECT_EQ(first_type(lexer, "ab"), "AB");
  rm_tlex(lexer, 0);
}

TEST_F(TlexRegexRules, RegexWithTheEmptyStringGivesNoEmptyToken) {
  tlex *lexer = lexer_of(1, {{rule::regex, 0, "[0-9]*", 0, "NUM"}});
  auto got = lex_all(lexer, "x12");
  EXPECT_TRUE(got.tokens.empty());
  EXPECT_EQ(got.stop, 0);
  EXPECT_EQ(matches(lexer, "12x"), (std::vector<std::string>{"12"}));
  rm_tlex(lexer, 0);
}

TEST_F(TlexRegexRules, TwoRegexRulesOfAStateKeepTheFirstOnSharedBytes) {
  tlex *lexer = lexer_of(1, {{rule::regex, 0, "[0-9]+", 0, "FIRST"},
                             {rule::regex, 0, "[0-9]*", 0, "SECOND"}});
  EXPECT_EQ(first_type(lexer, "42"), "FIRST");
  rm_tlex(lexer, 0);
}

}  // namespace
