// Patterns compiled from text: the languages of the entry points, the
// insensitive forms, the stored forms, the pattern-file union and the
// refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "grammar/treg/support_treg.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"
#include "support/recording_hook.h"
#include "support/test_names.h"

namespace {

struct AcceptCase {
  std::string pattern;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const AcceptCase &c, std::ostream *os) { *os << c.pattern; }

class RegexAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(RegexAccepts, Language) {
  const AcceptCase &c = GetParam();
  FSOBJECT *fso = regex_to_fso_treg(c.pattern.c_str(), nullptr, nullptr, nullptr);
  ASSERT_NE(fso, nullptr);
  for (const std::string &s : c.in) EXPECT_TRUE(accepts(fso, s)) << "accepts [" << s << "]";
  for (const std::string &s : c.out) EXPECT_FALSE(accepts(fso, s)) << "refuses [" << s << "]";
  fso->rmO(fso, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RegexAccepts,
    ::testing::Values(
        AcceptCase{"a(?:b+)?", {"a", "ab", "abb"}, {"", "b"}},
        AcceptCase{"(?:a+b)?", {"", "ab", "aab"}, {"a"}},
        AcceptCase{"(?:ab+){2}", {"abbabb", "abab"}, {"ab", "ababab"}},
        AcceptCase{"x{0}", {""}, {"x"}},
        AcceptCase{"x{2,100000000}", {"xx", "xxxxxxx"}, {"x"}},
        AcceptCase{"^ab", {"\x02" "ab"}, {"ab"}},
        AcceptCase{"ab$", {"ab\x03"}, {"ab"}},
        AcceptCase{"^ab$", {"\x02" "ab\x03"}, {"ab", "\x02" "ab"}},
        AcceptCase{"(a)", {"\x11" "a\x12"}, {"a"}},
        AcceptCase{".", {"\x01", "\n", "\xfc"}, {std::string(1, '\0'), "\xfd", "\xfe", "\xff"}},
        AcceptCase{"\\D", {"a", "\x01"}, {"1", "\xfd"}},
        AcceptCase{"\\s", {" ", "\t", "\n", "\f", "\r"}, {"\v"}},
        AcceptCase{"[a-c]+\\.[^0-9]", {"ab.x", "c.."}, {"ab.1", "d.x"}},
        AcceptCase{"\\x41\\101\\x4", {"AA\x04"}, {"AA4"}},
        AcceptCase{"colou?r|gr[ae]y", {"color", "colour", "gray", "grey"}, {"colouur", "groy"}}),
    [](const ::testing::TestParamInfo<AcceptCase> &info) {
      return quv_test::case_name(info.param.pattern);
    });

TEST(RegexCompile, IgnoredAnchorsAcceptTheBareText) {
  treg_context *context = init_treg_context();
  set_ignore_anchors_treg_context(context, 1);
  for (const char *p : {"^ab", "ab$", "^ab$"}) {
    FSOBJECT *fso = regex_to_fso_treg(p, nullptr, context, nullptr);
    ASSERT_NE(fso, nullptr) << p;
    EXPECT_TRUE(accepts(fso, "ab")) << p;
    fso->rmO(fso, 0);
  }
  rm_treg_context(context, 0);
}

TEST(RegexCompile, ControlSwitchNarrowsNegatedSetsNotTheDot) {
  treg_context *context = init_treg_context();
  set_ignore_control_chars_treg_context(context, 1);
  FSOBJECT *fso = regex_to_fso_treg("[^a]", nullptr, context, nullptr);
  ASSERT_NE(fso, nullptr);
  EXPECT_FALSE(accepts(fso, "\x01"));
  EXPECT_FALSE(accepts(fso, "\x7f"));
  for (char c = 9; c <= 13; ++c) EXPECT_TRUE(accepts(fso, std::string(1, c))) << int(c);
  fso->rmO(fso, 0);
  fso = regex_to_fso_treg(".", nullptr, context, nullptr);
  EXPECT_TRUE(accepts(fso, "\x01"));
  fso->rmO(fso, 0);
  rm_treg_context(context, 0);
}

// Escapes that decode to the reserved bytes would match the empty string
// where a byte was written.
class RegexRefused : public ::testing::TestWithParam<std::string> {};

TEST_P(RegexRefused, DoesNotCompile) {
  EXPECT_EQ(regex_to_fso_treg(GetParam().c_str(), nullptr, nullptr, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Patterns, RegexRefused,
                         ::testing::Values("a\\x00", "\\09", "a\\xfd", "\\xFD", "a\xfd", "a(b",
                                           "[]"),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return quv_test::case_name(info.param);
                         });

struct WarnedCase {
  std::string pattern;
  std::string message;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const WarnedCase &c, std::ostream *os) { *os << c.pattern; }

class RegexRefusedWithWarning : public ::testing::TestWithParam<WarnedCase> {};

// Patterns that parse but cannot be compiled within reason: a warning (so
// the process goes on whatever the hook) and null.
TEST_P(RegexRefusedWithWarning, WarnsAndGivesNull) {
  RecordingHooks hooks;
  EXPECT_EQ(regex_to_fso_treg(GetParam().pattern.c_str(), nullptr, nullptr, nullptr), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
  EXPECT_EQ(hooks.reports()[0].text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RegexRefusedWithWarning,
    ::testing::Values(
        WarnedCase{"x{3,2}", "repetition {3,2}: the minimum exceeds the maximum"},
        WarnedCase{"ab{3,1}c", "repetition {3,1}: the minimum exceeds the maximum"},
        WarnedCase{"a{99999999999}", "regular expression too large"},
        WarnedCase{"(?:(?:(?:a{100}){100}){100}){100}", "regular expression too large"},
        // Few states, but 252 transitions each.
        WarnedCase{".{90000}", "regular expression too large"},
        // Its automaton must remember the last 25 bytes.
        WarnedCase{"[ab]*a[ab]{24}", "regular expression too large"}),
    [](const ::testing::TestParamInfo<WarnedCase> &info) {
      return quv_test::case_name(info.param.pattern);
    });

TEST(RegexCompile, SharedEngineAndCacheGiveTheSameAutomata) {
  treg_engine *engine = init_treg_engine();
  treg_rep *cache = init_treg_rep();
  const std::vector<std::string> words = {"ab", "abb", "b", ""};
  for (int round = 0; round < 3; ++round) {
    FSOBJECT *a = regex_to_fso_treg("ab+", cache, nullptr, engine);
    FSOBJECT *b = regex_to_fso_treg("ab+", nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->nb_states, b->nb_states);
    for (const std::string &w : words) EXPECT_EQ(accepts(a, w), accepts(b, w)) << w;
    EXPECT_EQ(regex_to_fso_treg("a(", cache, nullptr, engine), nullptr);
    a->rmO(a, 0);
    b->rmO(b, 0);
  }
  EXPECT_EQ(engine->nb_regs, 1);
  rm_treg_rep(cache, 0);
  rm_treg_engine(engine, 0);
}

TEST(RegexCompile, AtL13FormIsSortedAndOwnedByTheCaller) {
  AT_L13 *aut = regex_to_at_l13_treg("[a-z]+|x?y", nullptr, nullptr, nullptr);
  ASSERT_NE(aut, nullptr);
  uint32_t state = 0;
  EXPECT_EQ(is_trans_ordered_l13(aut, &state), 1);
  EXPECT_EQ(aut->ref_count, 0);
  rm_at_l13(aut, aut->owner_tag);
  EXPECT_EQ(regex_to_at_l13_treg("(", nullptr, nullptr, nullptr), nullptr);
}

TEST(RegexCompile, InsensitiveLowersAllButEscapesAndNames) {
  d_string *out = init_d_string(8);
  lower_pattern_treg(out, "AB\\W(?$Dir/F.aut)");
  EXPECT_STREQ(out->buffer, "ab\\W(?$Dir/F.aut)");
  lower_pattern_treg(out, "\\\\A(?$X)Y\\D");
  EXPECT_STREQ(out->buffer, "\\\\a(?$X)y\\D");
  free_d_string(out);
  FSOBJECT *fso = regex_to_fso_treg_insensitive("AbC\\S", nullptr, nullptr, nullptr);
  ASSERT_NE(fso, nullptr);
  EXPECT_TRUE(accepts(fso, "abcx"));
  EXPECT_FALSE(accepts(fso, "AbCx"));
  EXPECT_FALSE(accepts(fso, "abc "));
  fso->rmO(fso, 0);
}

// Groups written without capturing: only a "(" that opens a capturing
// group changes; the rewritten pattern reads its words with no group
// marker (the lexer's escapes, sets and names pass as written).
struct UncapturedCase {
  const char *pattern, *rewritten;
  std::vector<std::string> in, out;
};

void PrintTo(const UncapturedCase &c, std::ostream *os) { *os << c.pattern; }

class WithoutCaptures : public ::testing::TestWithParam<UncapturedCase> {};

TEST_P(WithoutCaptures, SameWordsWithoutMarkers) {
  const UncapturedCase &c = GetParam();
  d_string *out = init_d_string(4);
  without_captures_pattern_treg(out, c.pattern);
  EXPECT_STREQ(out->buffer, c.rewritten);
  FSOBJECT *fso = regex_to_fso_treg(out->buffer, nullptr, nullptr, nullptr);
  free_d_string(out);
  ASSERT_NE(fso, nullptr);
  for (const std::string &s : c.in) EXPECT_TRUE(accepts(fso, s)) << "accepts [" << s << "]";
  for (const std::string &s : c.out) EXPECT_FALSE(accepts(fso, s)) << "refuses [" << s << "]";
  fso->rmO(fso, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, WithoutCaptures,
    ::testing::Values(
        UncapturedCase{"(c)|ab", "(?:c)|ab", {"c", "ab"}, {"\x11" "c\x12"}},
        UncapturedCase{"[0-9]+(\\.[0-9]+)*", "[0-9]+(?:\\.[0-9]+)*", {"1", "1.2", "1.2.3"}, {"1."}},
        UncapturedCase{"((a|b)c)+", "(?:(?:a|b)c)+", {"ac", "bcac"}, {"", "c"}},
        UncapturedCase{"(?:a)(b)", "(?:a)(?:b)", {"ab"}, {"a"}},
        UncapturedCase{"\\((x)\\)", "\\((?:x)\\)", {"(x)"}, {"x"}},
        UncapturedCase{"[(]x[^)(]", "[(]x[^)(]", {"(xa"}, {"(x("}},
        UncapturedCase{"[\\](](y)", "[\\](](?:y)", {"]y", "(y"}, {"y"}},
        UncapturedCase{"[^^(](z)", "[^^(](?:z)", {"az"}, {"^z", "(z"}}),
    [](const testing::TestParamInfo<UncapturedCase> &info) {
      return "case" + std::to_string(info.index);
    });

// A named-automaton reference is copied to its first ')' as it stands.
TEST(WithoutCaptures, NamedAutomatonKeptAsWritten) {
  d_string *out = init_d_string(4);
  without_captures_pattern_treg(out, "(?$dir/a(b.aut)(c)");
  EXPECT_STREQ(out->buffer, "(?$dir/a(b.aut)(?:c)");
  without_captures_pattern_treg(out, "x(?$open");
  EXPECT_STREQ(out->buffer, "x(?$open");
  free_d_string(out);
}

class RegexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("treg_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string bytes(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir;
};

TEST_F(RegexFiles, FileFormStartsWithHeaderAndLayout) {
  const auto path = dir / "ab.aut";
  ASSERT_EQ(regex_to_file_treg("ab", path.c_str()), 1);
  const std::string b = bytes(path);
  ASSERT_GE(b.size(), 12u);
  EXPECT_EQ(b.substr(0, 12), std::string("\x6a\0\0\0\x1f\x02\0\0\x18\0\0\0", 12));
  add_resource_dir_treg(dir.c_str());
  FSOBJECT *fso = regex_to_fso_treg("x(?$ab.aut)", nullptr, nullptr, nullptr);
  clear_resource_dirs_treg();
  ASSERT_NE(fso, nullptr);
  EXPECT_TRUE(accepts(fso, "xab"));
  EXPECT_FALSE(accepts(fso, "xa"));
  fso->rmO(fso, 0);
}

TEST_F(RegexFiles, NothingWrittenForABadPatternOrNoFile) {
  const auto path = dir / "bad.aut";
  EXPECT_EQ(regex_to_file_treg("a(", path.c_str()), 0);
  EXPECT_EQ(bytes(path).size(), 0u);
  EXPECT_EQ(regex_to_file_treg("a", (dir / "none" / "x.aut").c_str()), 0);
  EXPECT_EQ(regex_to_stream_treg("a", nullptr), 0);
  const auto lower = dir / "lower.aut";
  EXPECT_EQ(regex_to_file_treg_insensitive("A", lower.c_str()), 1);
}

TEST_F(RegexFiles, WordListUnionAcceptsExactlyItsWords) {
  std::ifstream words("/usr/share/dict/american-english");
  ASSERT_TRUE(words.good());
  std::vector<std::string> all;
  for (std::string w; std::getline(words, w) && all.size() < 2000;) all.push_back(w);
  std::set<std::string> chosen;
  {
    std::ofstream lines(dir / "words.txt");
    for (size_t i = 0; i < all.size() && chosen.size() < 250; i += 7) {
      // Words are patterns once their operator bytes are escaped.
      std::string pattern;
      for (char c : all[i]) {
        if (std::string("*+?(){}|[].\\^$").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
      }
      lines << pattern << "\n";
      if (chosen.size() % 50 == 0) lines << "\n";  // empty lines are skipped
      chosen.insert(all[i]);
    }
  }
  FSOBJECT *fso = build_regex_fso_treg((dir / "words.txt").c_str());
  ASSERT_NE(fso, nullptr);
  for (const std::string &w : all) EXPECT_EQ(accepts(fso, w), chosen.count(w) == 1) << w;
  fso->rmO(fso, 0);
}

TEST_F(RegexFiles, BadLineEndsTheProcess) {
  {
    std::ofstream lines(dir / "bad.txt");
    lines << "abc\na(b\nd\n";
  }
  const std::string path = (dir / "bad.txt").string();
  EXPECT_EXIT(build_regex_fso_treg(path.c_str()), ::testing::ExitedWithCode(1), "regex error: a\\(b");
  RecordingHooks hooks;
  EXPECT_EQ(build_regex_fso_treg(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("regex error: a(b"));
}

TEST_F(RegexFiles, MissingOrEmptyFileGivesNothing) {
  EXPECT_EQ(build_regex_fso_treg((dir / "missing.txt").c_str()), nullptr);
  { std::ofstream lines(dir / "empty.txt"); lines << "\n\n"; }
  EXPECT_EQ(build_regex_fso_treg((dir / "empty.txt").c_str()), nullptr);
}

}  // namespace

#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"

namespace {

// The lexer builder's regex rules go through this compiler once an engine
// exists.
TEST(RegexLexerRules, BuilderCompilesRegexRules) {
  treg_engine *engine = init_treg_engine();
  tlex_builder *builder = init_tlex_builder();
  ASSERT_EQ(set_state_tlex_builder(builder, 0, 0), 1);
  EXPECT_EQ(add_regex_tlex_builder(builder, 0, "[a-z]+", 0, "WORD", nullptr, engine), 1);
  EXPECT_EQ(add_regex_tlex_builder(builder, 0, "\\s+", 0, "__ignore", nullptr, engine), 1);
  EXPECT_EQ(add_regex_tlex_builder(builder, 0, "[0-9]{2,3}", 0, "NUM", nullptr, engine), 1);
  {
    RecordingHooks hooks;
    EXPECT_EQ(add_regex_tlex_builder(builder, 0, "a(", 0, "BAD", nullptr, engine), 0);
    EXPECT_TRUE(hooks.saw("regex error: a("));
  }
  tlex *lexer = compile_tlex_tlex_builder(builder);
  ASSERT_NE(lexer, nullptr);
  tlex_token *token = init_tlex_token();
  std::vector<std::string> seen;
  for (int32_t found = first_token_tlex(token, "ab  123 c 4567", lexer, nullptr); found != 0;
       found = next_token_tlex(token, lexer, nullptr))
    seen.push_back(token->match->buffer);
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "123", "c", "456"}));
  rm_tlex_token(token, 0);
  rm_tlex(lexer, lexer->owner_tag);
  rm_tlex_builder(builder, builder->owner_tag);
  rm_treg_engine(engine, 0);
}

}  // namespace

#include "grammar/treg/treg_callbacks.h"
#include "grammar/ty/ty.h"

namespace {

TEST(RegexEngineGrammar, BuiltOnceOrGivenFromElsewhere) {
  treg_engine *engine = init_treg_engine();
  EXPECT_EQ(engine->grammar, nullptr);
  ty *built = get_ty_treg_engine(engine);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(get_ty_treg_engine(engine), built);
  rm_treg_engine(engine, 0);

  ty *shared = build_tyacc_regex();
  ASSERT_NE(shared, nullptr);
  ++shared->ref_count;  // the caller's own holding
  engine = init_treg_engine();
  set_ty_treg_engine(engine, shared);
  EXPECT_EQ(get_ty_treg_engine(engine), shared);
  FSOBJECT *fso = regex_to_fso_treg("a+", nullptr, nullptr, engine);
  ASSERT_NE(fso, nullptr);
  EXPECT_TRUE(accepts(fso, "aa"));
  fso->rmO(fso, 0);
  rm_treg_engine(engine, 0);
  EXPECT_EQ(shared->ref_count, 1);
  rm_ty(shared, shared->owner_tag);
}

}  // namespace

namespace {

// A pattern compiled from inside a callback of a parse running on the same
// engine (as lexer texts compile their regex rules) leaves the outer parse
// whole.
treg_engine *nested_engine = nullptr;
int nested_compiles = 0;

void *compiling_text_callback(void *tree, dp_tab *values) {
  static thread_local bool inside = false;
  if (!inside && tree != nullptr) {
    inside = true;
    FSOBJECT *inner = regex_to_fso_treg("x[yz]+", nullptr, nullptr, nested_engine);
    if (inner != nullptr && accepts(inner, "xyz")) ++nested_compiles;
    if (inner != nullptr) inner->rmO(inner, 0);
    inside = false;
  }
  return create_single_treg_tree_o(tree, values);
}

TEST(RegexNestedCompile, InnerCompileFromACallbackKeepsTheOuterParse) {
  ty *grammar = build_tyacc_regex();
  ASSERT_NE(grammar, nullptr);
  map_callback_to_name_ty_lri(grammar->tables, "create_single_treg_tree_o", compiling_text_callback);
  nested_engine = init_treg_engine();
  set_ty_treg_engine(nested_engine, grammar);
  FSOBJECT *outer = regex_to_fso_treg("ab|c(?:de)+", nullptr, nullptr, nested_engine);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(nested_compiles, 5);  // one per text token: a, b, c, d, e
  EXPECT_TRUE(accepts(outer, "ab"));
  EXPECT_TRUE(accepts(outer, "cdede"));
  EXPECT_FALSE(accepts(outer, "abc"));
  outer->rmO(outer, 0);
  rm_treg_engine(nested_engine, 0);
}

}  // namespace
