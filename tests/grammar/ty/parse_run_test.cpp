// The parse run: accepted and refused texts with their error kinds and
// messages, reduce and accept callbacks, pass-through values, callbacks that
// stop the parse, binding by name, conflicts resolved at parse time, and
// parses nested on one engine.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "lr_fixtures.h"
#include "support/recording_hook.h"

using lr_test::grammar;

namespace {

// What the callbacks saw.
struct record {
  std::vector<std::string> calls;       // callback name: match or value
  std::deque<std::string> made;         // values made by callbacks
  std::string accepted;                 // the root value the accept callback saw
  int accepts = 0;
  std::string stop_on;                  // a term callback stops on this word
  ty *nested_parser = nullptr;          // a term callback parses this text...
  ty_engine *nested_engine = nullptr;   // ...on this engine
  std::string nested_text, nested_on;
  int nested_result = -1, nested_kind = -1;
  record *nested_target = nullptr;
};

std::string word(void *token) {
  return token != nullptr ? get_match_string_tlex_token(static_cast<tlex_token *>(token)) : "";
}

void *term(void *target, dp_tab *values) {
  auto *r = static_cast<record *>(target);
  std::string w = word(get_at_dp_tab(values, 0));
  r->calls.push_back("term:" + w);
  if (!r->nested_on.empty() && w == r->nested_on) {
    r->nested_result = parse_str_ty(r->nested_target, r->nested_text.c_str(), r->nested_parser,
                                    r->nested_engine);
    r->nested_kind = get_parse_error_tp_ty(r->nested_engine);
  }
  if (w == r->stop_on) set_parse_error_from_callback(("stopped at " + w).c_str());
  return get_at_dp_tab(values, 0);
}

void *null_term(void *target, dp_tab *) {
  static_cast<record *>(target)->calls.push_back("null");
  return nullptr;
}

void *accept(void *target, dp_tab *values) {
  auto *r = static_cast<record *>(target);
  ++r->accepts;
  r->accepted = word(get_at_dp_tab(values, 0));
  return nullptr;
}

// Builds tables over the lexer with the named callbacks on the rules.
ty *parser_with(const grammar &g, tlex *lexer, std::vector<std::pair<int32_t, const char *>> names) {
  ty_lri_builder *b = lr_test::builder_of(g, lexer);
  for (auto [rule, name] : names) set_callback_name_ty_lri_builder(b, rule, name);
  ty *p = init_ty();
  p->tables = build_from_num_rules_ty_lri(b);
  return p;
}

const grammar kWords = {{"expr", "term"}, {"expr", "expr", "term"}, {"term", "_TERM"}};
const grammar kPair = {{"pair", "_TERM", "_TERM"}};

class ParseRun : public testing::Test {
 protected:
  void SetUp() override {
    lexer = lr_test::words_lexer();
    ASSERT_NE(lexer, nullptr);
    words = parser_with(kWords, lexer, {{3, "term"}});
    ASSERT_NE(words->tables, nullptr);
    map_callback_to_name_ty_lri(words->tables, "term", term);
    set_accept_callback_ty(words, accept);
    engine = init_ty_engine();
  }
  void TearDown() override {
    rm_ty(words, 0);
    rm_ty_engine(engine, 0);
    rm_tlex(lexer, 0);
  }
  std::string message() {
    d_string *s = init_d_string(10);
    strcpy_d_string(s, "unchanged");
    get_parse_error_message_ty(s, engine);
    std::string m = s->buffer;
    free_d_string(s);
    return m;
  }
  // The term callback on "cd" parses the text on this fixture's engine.
  void nest(record &inner, const char *text) {
    r.nested_parser = words;
    r.nested_engine = engine;
    r.nested_target = &inner;
    r.nested_text = text;
    r.nested_on = "cd";
  }
  tlex *lexer = nullptr;
  ty *words = nullptr;
  ty_engine *engine = nullptr;
  record r;
};

}  // namespace

TEST_F(ParseRun, WordsAreAcceptedWithOneReducePerWord) {
  EXPECT_EQ(parse_str_ty(&r, "ab cd", words, engine), 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"term:ab", "term:cd"}));
  EXPECT_EQ(r.accepts, 1);
  EXPECT_EQ(r.accepted, "ab");  // expr passes up its first value
  EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_OK);
  EXPECT_EQ(message(), "unchanged");
}

TEST_F(ParseRun, LexerErrorsShowTheTextFromTheErrorPoint) {
  struct row {
    const char *text;
    const char *error_text;
  };
  for (row c : {row{"ab 1", " 1"}, row{"", ""}, row{"   ", "   "}, row{"1ab", "1ab"},
                row{"ab cd  %x", "  %x"}}) {
    record fresh;
    EXPECT_EQ(parse_str_ty(&fresh, c.text, words, engine), 0) << c.text;
    EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_LEXER_ERROR) << c.text;
    EXPECT_STREQ(get_str_at_parse_error_point_ty(engine), c.error_text);
    EXPECT_EQ(message(),
              std::string("Lexer parse error.  Showing string from parse error point:\n\n") +
                  c.error_text);
    EXPECT_EQ(fresh.accepts, 0);
  }
}

TEST_F(ParseRun, GrammarErrorsNameTheRuleTheyMissed) {
  ty *pair = parser_with(kPair, lexer, {});
  struct row {
    const char *text;
    const char *error_text;
  };
  for (row c : {row{"ab", "Cannot find a terminal grammar rule to apply.  Current string:\n"},
                row{"ab ", "Cannot find a terminal grammar rule to apply.  Current string:\n "},
                row{"ab cd ef", "Cannot find a grammar rule to apply.  Current string:\n ef"}}) {
    EXPECT_EQ(parse_str_ty(&r, c.text, pair, engine), 0) << c.text;
    EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_GRAMMAR_ERROR) << c.text;
    EXPECT_EQ(message(), std::string("Grammar parse error:\n\n") + c.error_text);
  }
  // The next parse starts from a clean error state.
  EXPECT_EQ(parse_str_ty(&r, "ab cd", pair, engine), 1);
  EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_OK);
  EXPECT_STREQ(get_str_at_parse_error_point_ty(engine), "");
  rm_ty(pair, 0);
}

TEST_F(ParseRun, AParserWithoutTablesLeavesTheEngineAlone) {
  EXPECT_EQ(parse_str_ty(&r, "ab 1", words, engine), 0);
  ty *empty = init_ty();
  EXPECT_EQ(parse_str_ty(&r, "ab", empty, engine), 0);
  EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_LEXER_ERROR);
  EXPECT_STREQ(get_str_at_parse_error_point_ty(engine), " 1");
  RecordingHooks hooks;
  EXPECT_EQ(set_accept_callback_ty(empty, accept), 0);
  EXPECT_TRUE(hooks.saw("Unable to assign the acceptance callback to ty."));
  rm_ty(empty, 0);
}

TEST_F(ParseRun, PassThroughRulesHandUpTheFirstNonNullValue) {
  // s -> a b; a -> _TERM gives null; b -> _TERM passes its token up.
  ty *p = parser_with({{"s", "a", "b"}, {"a", "_TERM"}, {"b", "_TERM"}}, lexer, {{2, "null"}});
  map_callback_to_name_ty_lri(p->tables, "null", null_term);
  set_accept_callback_ty(p, accept);
  EXPECT_EQ(parse_str_ty(&r, "ab cd", p, engine), 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"null"}));
  EXPECT_EQ(r.accepted, "cd");
  // Without any non-null value, null goes up.
  ty *q = parser_with({{"s", "a"}, {"a", "_TERM"}}, lexer, {{2, "null"}});
  map_callback_to_name_ty_lri(q->tables, "null", null_term);
  set_accept_callback_ty(q, accept);
  record r2;
  r2.accepted = "before";
  EXPECT_EQ(parse_str_ty(&r2, "ab", q, engine), 1);
  EXPECT_EQ(r2.accepted, "");
  // A rule that names a callback never bound gives null.
  ty *u = parser_with({{"s", "a"}, {"a", "_TERM"}}, lexer, {{2, "unbound"}});
  set_accept_callback_ty(u, accept);
  record r3;
  r3.accepted = "before";
  EXPECT_EQ(parse_str_ty(&r3, "ab", u, engine), 1);
  EXPECT_EQ(r3.accepted, "");
  for (ty *x : {p, q, u}) rm_ty(x, 0);
}

// Keeps every token it is handed.
std::vector<tlex_token *> kept_tokens;
void *keep(void *, dp_tab *values) {
  kept_tokens.push_back(static_cast<tlex_token *>(get_at_dp_tab(values, 0)));
  return get_at_dp_tab(values, 0);
}

TEST_F(ParseRun, TokensHandedToCallbacksKeepTheirSpanUntilTheNextParse) {
  // s -> a b c; a -> _TERM (kept); b -> _TERM (passed through); c -> b2 where
  // b2 -> _TERM passes through and c's callback is handed that token.
  ty *p = parser_with({{"s", "a", "b", "c"}, {"a", "_TERM"}, {"b", "_TERM"}, {"c", "d"},
                       {"d", "_TERM"}},
                      lexer, {{2, "keep"}, {4, "keep"}});
  map_callback_to_name_ty_lri(p->tables, "keep", keep);
  kept_tokens.clear();
  std::string text = "ab  cde\tf";
  ASSERT_EQ(parse_str_ty(nullptr, text.c_str(), p, engine), 1);
  text.assign(text.size(), 'z');  // the copies do not point into the text
  ASSERT_EQ(kept_tokens.size(), 2u);
  struct expected {
    const char *match;
    int32_t start, end;
  };
  const expected want[] = {{"ab", 0, 1}, {"f", 8, 8}};
  for (size_t k = 0; k < 2; ++k) {
    tlex_token *t = kept_tokens[k];
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(get_match_string_tlex_token(t), want[k].match);
    EXPECT_EQ(get_start_tlex_token(t), want[k].start);
    EXPECT_EQ(get_end_tlex_token(t), want[k].end);
    EXPECT_EQ(t->length, want[k].end - want[k].start + 1);
    EXPECT_EQ(static_cast<uint32_t>(get_token_type_tlex_token(t)), get_token_type_tlex(lexer, "_TERM"));
  }
  rm_ty(p, 0);
}

TEST_F(ParseRun, ACallbackStopEndsTheParseWithItsMessage) {
  r.stop_on = "cd";
  EXPECT_EQ(parse_str_ty(&r, "ab cd ef", words, engine), 0);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"term:ab", "term:cd"}));
  EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_GRAMMAR_ERROR);
  EXPECT_EQ(message(), "Grammar parse error:\n\nstopped at cd");
  // On the last reduce before acceptance: no accept call.
  record last;
  last.stop_on = "ef";
  EXPECT_EQ(parse_str_ty(&last, "ab cd ef", words, engine), 0);
  EXPECT_EQ(last.accepts, 0);
  EXPECT_STREQ(get_str_at_parse_error_point_ty(engine), "stopped at ef");
  // The next parse starts unstopped.
  record again;
  EXPECT_EQ(parse_str_ty(&again, "ab cd ef", words, engine), 1);
}

TEST_F(ParseRun, AnAcceptCallbackCanStopTheParse) {
  set_accept_callback_ty(words, [](void *, dp_tab *) -> void * {
    set_parse_error_from_callback("refused");
    return nullptr;
  });
  EXPECT_EQ(parse_str_ty(&r, "ab", words, engine), 0);
  EXPECT_EQ(message(), "Grammar parse error:\n\nrefused");
}

TEST_F(ParseRun, BindingByName) {
  RecordingHooks hooks;
  // A name two rules carry binds both.
  ty *two = parser_with({{"s", "a", "b"}, {"a", "_TERM"}, {"b", "_TERM"}}, lexer,
                        {{2, "term"}, {3, "term"}});
  map_callback_to_name_ty_lri(two->tables, "term", term);
  EXPECT_EQ(parse_str_ty(&r, "ab cd", two, engine), 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"term:ab", "term:cd"}));
  EXPECT_EQ(hooks.count(), 0u);
  map_callback_to_name_ty_lri(two->tables, "nobody", term);
  EXPECT_TRUE(hooks.saw("Unable to map callback \"nobody\" to any known name.\n"));

  // A set of names: one a rule lacks, one no rule uses.
  ty *set = parser_with({{"s", "a", "b"}, {"a", "_TERM"}, {"b", "_TERM"}}, lexer,
                        {{2, "first"}, {3, "second"}});
  d_strings *names = init_d_strings(2);
  dp_tab *functions = init_dp_tab(2);
  bb_loc_clbk(names, functions, 0, "first", null_term);
  bb_loc_clbk(names, functions, 1, "extra", term);
  hooks.clear();
  bind_callbacks_ty(set, 2, names, functions);
  EXPECT_EQ(hooks.count(), 2u);
  EXPECT_TRUE(hooks.saw("Unable to bind function: \"second\"\n"));
  EXPECT_TRUE(hooks.saw("Could not bind function: \"extra\"\n"));
  uint8_t flag = 9;
  EXPECT_EQ(get_callback_ty_lri(&flag, 2, set->tables), &null_term);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(get_callback_ty_lri(&flag, 3, set->tables), nullptr);
  EXPECT_EQ(get_callback_ty_lri(&flag, 1, set->tables), nullptr);
  EXPECT_EQ(flag, 1);
  rm_d_strings(names, 0);
  free_dp_tab(functions);
  rm_ty(two, 0);
  rm_ty(set, 0);
}

TEST_F(ParseRun, TheLexerTextTypeIsKnown) {
  EXPECT_EQ(get_text_token_id_ty_lri(words->tables), lexer->text_label);
}

// ---------------------------------------------------------------------------
// Conflicts resolved by the table order, seen through the callbacks.

namespace {

void *joined(void *target, dp_tab *values) {
  auto *r = static_cast<record *>(target);
  auto text = [](void *v) { return *static_cast<std::string *>(v); };
  r->made.push_back("(" + text(get_at_dp_tab(values, 0)) + "+" + text(get_at_dp_tab(values, 2)) +
                    ")");
  return &r->made.back();
}

void *leaf(void *target, dp_tab *values) {
  auto *r = static_cast<record *>(target);
  r->made.push_back(word(get_at_dp_tab(values, 0)));
  return &r->made.back();
}

void *named_call(void *target, dp_tab *, const char *name) {
  static_cast<record *>(target)->calls.push_back(name);
  return nullptr;
}

}  // namespace

TEST(ParseConflicts, ShiftWinsSoPlusGroupsToTheRight) {
  tlex *lexer = lr_test::lexer_of({{"+", "PLUS", true}, {"[a-z]+", "N"}});
  ty *p = parser_with({{"e", "e", "PLUS", "e"}, {"e", "N"}}, lexer, {{1, "join"}, {2, "leaf"}});
  map_callback_to_name_ty_lri(p->tables, "join", joined);
  map_callback_to_name_ty_lri(p->tables, "leaf", leaf);
  ty_engine *engine = init_ty_engine();
  record r;
  EXPECT_EQ(parse_str_ty(&r, "a+b+c", p, engine), 1);
  EXPECT_EQ(r.made.back(), "(a+(b+c))");
  rm_ty_engine(engine, 0);
  rm_ty(p, 0);
  rm_tlex(lexer, 0);
}

TEST(ParseConflicts, RuleThreeBeatsRuleFive) {
  tlex *lexer = lr_test::lexer_of({{"X", "X", true}, {"Y", "Y", true}, {"Z", "Z", true}});
  ty *p = parser_with({{"s", "A", "X"}, {"s", "B", "X"}, {"A", "Y"}, {"B", "Z"}, {"B", "Y"}},
                      lexer, {{3, "three"}, {4, "four"}, {5, "five"}});
  map_callback_to_name_ty_lri(p->tables, "three",
                              [](void *t, dp_tab *v) { return named_call(t, v, "three"); });
  map_callback_to_name_ty_lri(p->tables, "four",
                              [](void *t, dp_tab *v) { return named_call(t, v, "four"); });
  map_callback_to_name_ty_lri(p->tables, "five",
                              [](void *t, dp_tab *v) { return named_call(t, v, "five"); });
  ty_engine *engine = init_ty_engine();
  record r;
  EXPECT_EQ(parse_str_ty(&r, "YX", p, engine), 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"three"}));
  record z;
  EXPECT_EQ(parse_str_ty(&z, "ZX", p, engine), 1);
  EXPECT_EQ(z.calls, (std::vector<std::string>{"four"}));
  rm_ty_engine(engine, 0);
  rm_ty(p, 0);
  rm_tlex(lexer, 0);
}

TEST(ParseConflicts, EqualCoresParseWithTheirOwnLookaheads) {
  tlex *lexer = lr_test::lexer_of(
      {{"a", "A", true}, {"b", "B", true}, {"c", "C", true}, {"d", "D", true}, {"x", "X", true}});
  ty *p = parser_with({{"s", "A", "E", "C"}, {"s", "A", "F", "D"}, {"s", "B", "F", "C"},
                       {"s", "B", "E", "D"}, {"E", "X"}, {"F", "X"}},
                      lexer, {{5, "E"}, {6, "F"}});
  map_callback_to_name_ty_lri(p->tables, "E", [](void *t, dp_tab *v) { return named_call(t, v, "E"); });
  map_callback_to_name_ty_lri(p->tables, "F", [](void *t, dp_tab *v) { return named_call(t, v, "F"); });
  ty_engine *engine = init_ty_engine();
  struct row {
    const char *text, *reduced;
  };
  for (row c : {row{"axc", "E"}, row{"axd", "F"}, row{"bxc", "F"}, row{"bxd", "E"}}) {
    record r;
    EXPECT_EQ(parse_str_ty(&r, c.text, p, engine), 1) << c.text;
    EXPECT_EQ(r.calls, (std::vector<std::string>{c.reduced})) << c.text;
  }
  rm_ty_engine(engine, 0);
  rm_ty(p, 0);
  rm_tlex(lexer, 0);
}

// ---------------------------------------------------------------------------
// A parse started by a callback on the engine that is already parsing.

TEST_F(ParseRun, ANestedParseOnTheSameEngineKeepsTheOuterStack) {
  record inner;
  nest(inner, "xy zw uv");
  EXPECT_EQ(parse_str_ty(&r, "ab cd ef", words, engine), 1);
  EXPECT_EQ(r.nested_result, 1);
  EXPECT_EQ(inner.accepted, "xy");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"term:ab", "term:cd", "term:ef"}));
  EXPECT_EQ(r.accepted, "ab");
  EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_OK);
}

TEST_F(ParseRun, ANestedStopStaysInTheNestedParse) {
  record inner;
  inner.stop_on = "zw";
  nest(inner, "xy zw");
  EXPECT_EQ(parse_str_ty(&r, "ab cd ef", words, engine), 1);
  EXPECT_EQ(r.nested_result, 0);
  EXPECT_EQ(r.nested_kind, TY_PARSE_GRAMMAR_ERROR);
  EXPECT_EQ(r.accepts, 1);
  EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_OK);
}

TEST_F(ParseRun, AnOuterStopSurvivesANestedParse) {
  // The outer callback stops on "cd" after its nested parse ran and accepted.
  record inner;
  nest(inner, "xy");
  r.stop_on = "cd";
  ty_engine *other = init_ty_engine();
  EXPECT_EQ(parse_str_ty(&r, "ab cd ef", words, other), 0);
  EXPECT_EQ(r.nested_result, 1);
  EXPECT_EQ(get_parse_error_tp_ty(other), TY_PARSE_GRAMMAR_ERROR);
  EXPECT_STREQ(get_str_at_parse_error_point_ty(other), "stopped at cd");
  rm_ty_engine(other, 0);
}

TEST(ParseStopState, AReleasedEngineLeavesNoIdleMessage) {
  reset_parse_error_variables();
  ASSERT_NE(get_parsing_errmsg(), nullptr);
  set_parse_error_from_callback("idle");
  EXPECT_EQ(get_should_stop_parsing(), 1);
  rm_ty_engine(init_ty_engine(), 0);
  EXPECT_EQ(get_parsing_errmsg(), nullptr);
  EXPECT_EQ(get_should_stop_parsing(), 0);
}

TEST_F(ParseRun, InstanceDataIsMadeOnceThenEmptiedForEachRequest) {
  static int made = 0, emptied = 0;
  static int data = 0;
  EXPECT_EQ(get_idata_ty_engine(engine, words->tables), nullptr);  // no factory
  words->tables->idata_factory = [](ty_lri *) -> void * {
    ++made;
    return &data;
  };
  words->tables->idata_reset = [](void *) { ++emptied; };
  EXPECT_EQ(get_idata_ty_engine(engine, words->tables), &data);
  EXPECT_EQ(get_idata_ty_engine(engine, words->tables), &data);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(emptied, 1);
}

TEST_F(ParseRun, AnExceptionThroughACallbackLeavesTheEngineUsable) {
  map_callback_to_name_ty_lri(words->tables, "term", [](void *, dp_tab *) -> void * {
    throw std::runtime_error("step ended");
  });
  EXPECT_THROW(parse_str_ty(&r, "ab cd", words, engine), std::runtime_error);
  EXPECT_EQ(engine->depth, 0);
  // Outside any parse a stop lands in the thread's idle state.
  set_parse_error_from_callback("idle stop");
  EXPECT_STREQ(get_parsing_errmsg()->buffer, "idle stop");
  map_callback_to_name_ty_lri(words->tables, "term", term);
  EXPECT_EQ(parse_str_ty(&r, "ab cd", words, engine), 1);
  free_parse_error_variables();
}

namespace {

// The type label the lexer gives the first token of the text.
int32_t first_label(tlex *lexer, const char *text) {
  tlex_token *token = init_tlex_token();
  int32_t label = first_token_tlex(token, text, lexer, nullptr) ? token->type_label : -1;
  rm_tlex_token(token, 0);
  return label;
}

// What one parse gave.
struct outcome_seen {
  int32_t result, kind;
  std::string message;
  std::vector<std::string> calls;
  std::string accepted;
  bool operator==(const outcome_seen &) const = default;
};

struct run_case {
  const char *name;
  std::string text;
  bool pair;  // the two-word grammar instead of the word list
  int32_t result;
};

std::string many_words(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += k % 2 ? "ab " : "cd ";
  return s;
}

class FlatAndWalkedRuns : public testing::TestWithParam<run_case> {};

}  // namespace

// The run reads actions from the tables' flat copy, or walks the action table
// when there is none (tables too large for it): both give the same outcome,
// callbacks and messages, refused texts and grown stacks included.
TEST_P(FlatAndWalkedRuns, AgreeOnEveryOutcome) {
  const run_case &c = GetParam();
  tlex *lexer = lr_test::words_lexer();
  ty *p = parser_with(c.pair ? kPair : kWords, lexer, {{c.pair ? 1 : 3, "term"}});
  ASSERT_NE(p->tables, nullptr);
  ASSERT_NE(p->tables->first_actions, nullptr);
  map_callback_to_name_ty_lri(p->tables, "term", term);
  set_accept_callback_ty(p, accept);
  ty_engine *engine = init_ty_engine();
  auto parse = [&] {
    record r;
    outcome_seen o{parse_str_ty(&r, c.text.c_str(), p, engine), get_parse_error_tp_ty(engine), "",
                   r.calls, r.accepted};
    d_string *s = init_d_string(10);
    get_parse_error_message_ty(s, engine);
    o.message = s->buffer;
    free_d_string(s);
    return o;
  };
  outcome_seen flat = parse();
  uint64_t *copy = p->tables->first_actions;
  p->tables->first_actions = nullptr;
  outcome_seen walked = parse();
  p->tables->first_actions = copy;
  EXPECT_EQ(flat.result, c.result);
  EXPECT_EQ(flat, walked);
  EXPECT_EQ(flat, parse());  // the same engine again
  rm_ty_engine(engine, 0);
  rm_ty(p, 0);
  rm_tlex(lexer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlatAndWalkedRuns,
    testing::Values(run_case{"Accepted", "ab cd ef", false, 1},
                    run_case{"LexerError", "ab 1", false, 0}, run_case{"Empty", "", false, 0},
                    run_case{"Unfinished", "ab", true, 0},
                    run_case{"OneWordTooMany", "ab cd ef", true, 0},
                    run_case{"GrownStack", many_words(5000), false, 1}),
    [](const testing::TestParamInfo<run_case> &info) { return std::string(info.param.name); });

// A lexer whose token types reach past the tables' symbols (tables built over
// another lexer): such a token has no action, read the same way with the flat
// copy and without it.
TEST(ParseRunLexer, ATokenTypeBeyondTheSymbolsHasNoAction) {
  tlex *words = lr_test::words_lexer();
  std::vector<lr_test::lex_rule> rules = {{"[\\s]+", "__ignore"}, {"[a-z]+", "_TERM"}};
  std::vector<std::string> names, texts;
  for (int k = 0; k < 40; ++k) {
    names.push_back("_N" + std::to_string(k));
    texts.push_back(std::to_string(k));
  }
  for (int k = 0; k < 40; ++k) rules.push_back({texts[k].c_str(), names[k].c_str(), true});
  tlex *wide = lr_test::lexer_of(rules);
  ty *p = lr_test::parser_of(kWords, words);
  ASSERT_NE(p->tables, nullptr);
  ASSERT_EQ(first_label(wide, "ab"), first_label(words, "ab"));
  ASSERT_GE(first_label(wide, "39"), p->tables->nb_symbols);
  tlex *own = p->tables->lexer;
  p->tables->lexer = wide;
  ty_engine *engine = init_ty_engine();
  for (bool flat : {true, false}) {
    uint64_t *copy = p->tables->first_actions;
    if (!flat) p->tables->first_actions = nullptr;
    EXPECT_EQ(parse_str_ty(nullptr, "ab cd 39", p, engine), 0) << flat;
    EXPECT_EQ(get_parse_error_tp_ty(engine), TY_PARSE_GRAMMAR_ERROR) << flat;
    p->tables->first_actions = copy;
  }
  p->tables->lexer = own;
  rm_ty_engine(engine, 0);
  rm_ty(p, 0);
  rm_tlex(wide, 0);
  rm_tlex(words, 0);
}
