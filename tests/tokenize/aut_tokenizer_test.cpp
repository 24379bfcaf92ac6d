// The automaton tokenizer: rules files and their errors, the longest-match
// walk and its token types, limits, case classes, normalisation, skipped
// tokens, the lookahead search, compounds, contractions and known types,
// the file body in its versions, and the memory and file images.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "encodings/unicode/case_mapping.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/images.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "support/recording_hook.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize_helpers.h"

namespace {

struct Typed {
  std::string text;
  int start, end, type, word;
  bool operator==(const Typed &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Typed &t) {
  return out << '"' << t.text << "\" " << t.start << '-' << t.end << " t" << t.type << " w" << t.word;
}

// A tokenizer built from the rules (one a line).
aut_tokenizer *built(const std::string &rules, hash_string *map = nullptr) {
  TempFile file(rules);
  return build_aut_tokenizer(map, file.path.c_str());
}

std::vector<Typed> typed(aut_tokenizer *tk, const char *text, int32_t limit = TKZ_NO_LIMIT) {
  std::vector<Typed> out;
  token *t = init_token_aut_tokenizer(tk);
  for (token *r = first_token_length_aut_tokenizer(t, tk, text, limit); r != nullptr;
       r = next_token_length_aut_tokenizer(t, tk, text, limit))
    out.push_back({t->word->buffer, t->start, t->end, t->type, t->word_start});
  rm_token_aut_tokenizer(tk, t, 0);
  return out;
}

std::vector<std::string> texts(aut_tokenizer *tk, const char *text) {
  std::vector<std::string> out;
  for (const Typed &t : typed(tk, text)) out.push_back(t.text);
  return out;
}

struct Tokenizer {
  aut_tokenizer *tk;
  explicit Tokenizer(aut_tokenizer *t) : tk(t) {}
  ~Tokenizer() { rm_aut_tokenizer(tk, 0); }
};

// ---------------------------------------------------------------------------
// Rules and the walk

TEST(AutTokenizerRules, TheTypeIsTheTextAfterTheLastComma) {
  Tokenizer t(built("[0-9]{2,4},4\n"));
  ASSERT_NE(t.tk, nullptr);
  EXPECT_EQ(typed(t.tk, "12345 7"), (std::vector<Typed>{{"1234", 0, 3, 4, 0}}));
}

TEST(AutTokenizerRules, CommentsMapLinesAndEmptyLinesAreNoRules) {
  hash_string *map = init_hash_string(10, 1);
  Tokenizer t(built("# words\n\n#MAP:x=value of x\n[a-z]+,2\n", map));
  ASSERT_NE(t.tk, nullptr);
  const uint32_t id = get_info_hash_string("x", map);
  EXPECT_NE(id, 100000000u);
  EXPECT_EQ(texts(t.tk, "ab cd"), (std::vector<std::string>{"ab", "cd"}));
  rm_hash_string(map, 0);
}

struct refused_rules {
  std::string name;
  std::string rules;
  std::string report;
  bool builds;
};

void PrintTo(const refused_rules &c, std::ostream *out) { *out << c.name; }

class AutTokenizerBadRules : public testing::TestWithParam<refused_rules> {};

TEST_P(AutTokenizerBadRules, AreReported) {
  RecordingHooks hooks;
  TempFile file(GetParam().rules);
  aut_tokenizer *tk = build_aut_tokenizer(nullptr, file.path.c_str());
  EXPECT_EQ(tk != nullptr, GetParam().builds);
  std::string report = GetParam().report;
  const size_t at = report.find("%s");
  if (at != std::string::npos) report.replace(at, 2, file.path);
  EXPECT_TRUE(hooks.saw(report)) << (hooks.count() ? hooks.reports()[0].text : "no report");
  rm_aut_tokenizer(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutTokenizerBadRules,
    testing::Values(
        refused_rules{"no_rule_line", "# only a comment\n\n", "%s: no token rule\n", false},
        refused_rules{"line_without_a_comma", "[a-z]+\n[0-9]+,4\n", "Missing token type in rule \"[a-z]+\"\n",
                      true},
        refused_rules{"expression_that_does_not_parse", "[a-z]+,2\n(ab,3\n",
                      "Failed to parse regular expression \"(ab\"\n", false}),
    [](const auto &info) { return info.param.name; });

TEST(AutTokenizerRules, AMissingRulesFileIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(build_aut_tokenizer(nullptr, "/nonexistent/rules"), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/rules: cannot open configuration file\n"));
}

// A refused rules file wraps into no tokenizer (its builder, as morphtool's
// recipes, then reports the failure rather than walking a null one).
TEST(AutTokenizerRules, ARefusedRulesFileWrapsIntoNoTokenizer) {
  RecordingHooks hooks;
  EXPECT_EQ(aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, "/nonexistent/rules")), nullptr);
}

// As in flex: where two rules accept one text, the earlier rule's type.
TEST(AutTokenizerRules, TheEarlierOfTwoRulesAcceptingATextWins) {
  Tokenizer words_first(built("[a-z]+,2\nabc,7\n"));
  Tokenizer abc_first(built("abc,7\n[a-z]+,2\n"));
  EXPECT_EQ(typed(words_first.tk, "abc abcd")[0].type, 2);
  EXPECT_EQ(typed(abc_first.tk, "abc abcd"),
            (std::vector<Typed>{{"abc", 0, 2, 7, 0}, {"abcd", 4, 7, 2, 1}}));
}

TEST(AutTokenizerWalk, PeriodsOfTypeFiveStayOneByteWhileWordsRun) {
  Tokenizer t(built("\\.+,5\n[a-z]+,2\n"));
  EXPECT_EQ(typed(t.tk, "abc..."), (std::vector<Typed>{{"abc", 0, 2, 2, 0},
                                                       {".", 3, 3, 5, 1},
                                                       {".", 4, 4, 5, 2},
                                                       {".", 5, 5, 5, 3}}));
}

TEST(AutTokenizerWalk, UncoveredBytesBelongToNoTokenAndTypeZeroMatchesNothing) {
  Tokenizer t(built("[a-z]+,2\n[0-9]+,0\n"));
  EXPECT_EQ(typed(t.tk, "%% ab 12 cd!"), (std::vector<Typed>{{"ab", 3, 4, 2, 0}, {"cd", 9, 10, 2, 1}}));
  EXPECT_TRUE(typed(t.tk, "12 !! 34").empty());
}

TEST(AutTokenizerWalk, NoTokenReachesTheLimit) {
  Tokenizer t(built("[a-z],2\n"));
  EXPECT_EQ(texts(t.tk, "abcdef"), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(typed(t.tk, "abcdef", 4),
            (std::vector<Typed>{{"a", 0, 0, 2, 0}, {"b", 1, 1, 2, 1}, {"c", 2, 2, 2, 2}, {"d", 3, 3, 2, 3}}));
  Tokenizer runs(built("[a-z]+,2\n"));
  EXPECT_EQ(typed(runs.tk, "abcdef", 4), (std::vector<Typed>{{"abcd", 0, 3, 2, 0}}));
}

// A run of skipped tokens is stepped over in a loop: the returned token is
// normalised, classified and counted once, and the skipped ones take no word
// position.
TEST(AutTokenizerWalk, SkippedTokensAreSteppedOverOnce) {
  Tokenizer t(built("[ab]+,2\n[ ],1\n"));
  // A normaliser a -> b, b -> c: applied twice it would turn "a" into "c".
  TR_L143 *tr = init_tr_l143(4);
  add_state_tr_l143(tr);
  add_tr_trl143_ordered(tr, 0, 'a', 'b', 0);
  add_tr_trl143_ordered(tr, 0, 'b', 'c', 0);
  tr->state[0].type = 5;
  TempFile normaliser;
  FSOBJECT *fso = tr_l143_to_fsobject(tr);
  ASSERT_EQ(save_fso(normaliser.path.c_str(), fso), 1);
  rm_fsobject(fso);
  ASSERT_EQ(add_normalizer_fso_aut_tokenizer(t.tk, normaliser.path.c_str()), 1);
  std::string text = "ab" + std::string(1000000, ' ') + "a";
  token *k = init_token_aut_tokenizer(t.tk);
  ASSERT_NE(first_token_aut_tokenizer(k, t.tk, text.c_str()), nullptr);
  EXPECT_STREQ(k->word->buffer, "bc");
  const int32_t ordinal = k->ordinal;
  ASSERT_NE(next_token_aut_tokenizer(k, t.tk, text.c_str()), nullptr);
  EXPECT_STREQ(k->word->buffer, "b");
  EXPECT_EQ(k->start, 1000002);
  EXPECT_EQ(k->word_start, 1);
  EXPECT_EQ(k->ordinal, ordinal + 1);
  EXPECT_EQ(next_token_aut_tokenizer(k, t.tk, text.c_str()), nullptr);
  rm_token_aut_tokenizer(t.tk, k, 0);
}

TEST(AutTokenizerWalk, ASkippedFirstTokenLeavesTheNextOneAtPositionZero) {
  Tokenizer t(built("[a-z]+,2\n[ ]+,1\n"));
  EXPECT_EQ(typed(t.tk, "  ab cd"), (std::vector<Typed>{{"ab", 2, 3, 2, 0}, {"cd", 5, 6, 2, 1}}));
}

// A case mapping of the ASCII letters.
case_mapping *ascii_case_mapping() {
  case_mapping *m = init_case_mapping();
  for (int c = 'A'; c <= 'Z'; ++c) {
    set_at_dl_tab(m->lower, static_cast<uint32_t>(c), c + 32);
    set_at_dl_tab(m->upper, static_cast<uint32_t>(c + 32), c);
  }
  return m;
}

TEST(AutTokenizerWalk, CaseClassesComeFromTheCaseMapping) {
  Tokenizer t(built("[A-Za-z]+,2\n[0-9]+,4\n,+,5\n;+,9\n"));
  auto classes = [&](const char *text) {
    std::vector<int> out;
    token *k = init_token_aut_tokenizer(t.tk);
    for (token *r = first_token_aut_tokenizer(k, t.tk, text); r; r = next_token_aut_tokenizer(k, t.tk, text))
      out.push_back(k->case_class);
    rm_token_aut_tokenizer(t.tk, k, 0);
    return out;
  };
  EXPECT_EQ(classes("PARIS Paris paris A 12 , ;"), (std::vector<int>{7, 7, 7, 7, 7, 7, 7}));
  char path[] = "/tmp/case_mappingXXXXXX";
  close(mkstemp(path));
  FILE *f = std::fopen(path, "wb");
  write_file_type(f, 106, CASE_MAPPING_TYPE);
  case_mapping *m = ascii_case_mapping();
  write_case_mapping(f, m);
  rm_case_mapping(m, 0);
  std::fclose(f);
  ASSERT_EQ(add_case_mapping_aut_tokenizer(t.tk, path), 1);
  std::remove(path);
  EXPECT_EQ(classes("PARIS Paris paris A 12 , ;"), (std::vector<int>{0, 1, 7, 0, 3, 5, 7}));
}

TEST(AutTokenizerWalk, UnloadableNormaliserOrCaseMappingChangesNothing) {
  RecordingHooks hooks;
  Tokenizer t(built("[a-z]+,2\n"));
  EXPECT_EQ(add_normalizer_fso_aut_tokenizer(t.tk, "/nonexistent/normaliser"), 0);
  EXPECT_EQ(add_case_mapping_aut_tokenizer(t.tk, "/nonexistent/case"), 0);
  EXPECT_EQ(t.tk->normaliser, nullptr);
  EXPECT_EQ(t.tk->case_map, nullptr);
  EXPECT_EQ(texts(t.tk, "ab"), std::vector<std::string>{"ab"});
}

// The lookahead letter in a rule marks where the token ends: "ab" is a
// token only when "c" follows it.
TEST(AutTokenizerWalk, TheLookaheadSearchEndsTokensAtTheirMark) {
  Tokenizer t(built("ab#c,2\n[x-z]+,3\n"));
  t.tk->lookahead = 1;
  t.tk->lookahead_letter = '#';
  EXPECT_EQ(typed(t.tk, "xabc abd abcz"), (std::vector<Typed>{{"x", 0, 0, 3, 0},
                                                               {"ab", 1, 2, 2, 1},
                                                               {"ab", 9, 10, 2, 2},
                                                               {"z", 12, 12, 3, 3}}));
}

// ---------------------------------------------------------------------------
// Compounds, contractions, known types

TEST(AutTokenizerParts, ACompoundIsOneTokenWithItsTypeAndForms) {
  Tokenizer t(built("[A-Za-z]+,2\n"));
  TempFile compounds("New York:8:CITY\nNew York:8:STATE\nNew York:8:CITY\nLos Angeles\n");
  ASSERT_EQ(add_compounds_aut_tokenizer(t.tk, compounds.path.c_str()), 1);
  EXPECT_EQ(t.tk->nb_compounds, 2u);
  token *k = init_token_aut_tokenizer(t.tk);
  const char *text = "New York or New Jersey";
  ASSERT_NE(first_token_aut_tokenizer(k, t.tk, text), nullptr);
  EXPECT_STREQ(k->word->buffer, "New York");
  EXPECT_EQ(k->start, 0);
  EXPECT_EQ(k->end, 7);
  EXPECT_EQ(k->type, 8);
  EXPECT_EQ(k->word_start, 0);
  EXPECT_EQ(k->mapped_datum, 2);
  EXPECT_EQ(std::string(k->mapped->buffer, 12), std::string("CITY\0STATE\0", 11) + '\0');
  std::vector<Typed> rest;
  while (next_token_aut_tokenizer(k, t.tk, text) != nullptr)
    rest.push_back({k->word->buffer, k->start, k->end, k->type, k->word_start});
  EXPECT_EQ(rest, (std::vector<Typed>{{"or", 9, 10, 2, 1}, {"New", 12, 14, 2, 2}, {"Jersey", 16, 21, 2, 3}}));
  ASSERT_NE(first_token_aut_tokenizer(k, t.tk, "Los  Angeles"), nullptr);
  EXPECT_EQ(k->type, 3);  // no type given
  EXPECT_EQ(k->mapped_datum, 0);
  rm_token_aut_tokenizer(t.tk, k, 0);
}

TEST(AutTokenizerParts, AContractionSplitsIntoItsParts) {
  Tokenizer t(built("[a-z']+,2\n"));
  TempFile contractions("can't:ca/n't:2\nwon't:wo/n't:0x2\nbad line\n:no key\n");
  ASSERT_EQ(add_contractions_aut_tokenizer(t.tk, contractions.path.c_str()), 1);
  EXPECT_EQ(t.tk->nb_contractions, 2u);
  EXPECT_EQ(typed(t.tk, "I can't go"), (std::vector<Typed>{{"ca", 2, 3, 2, 0},
                                                           {"n't", 4, 6, 2, 1},
                                                           {"go", 8, 9, 2, 2}}));
  EXPECT_EQ(typed(t.tk, "won't"), (std::vector<Typed>{{"wo", 0, 1, 2, 0}, {"n't", 2, 4, 2, 1}}));
}

TEST(AutTokenizerParts, AKnownSequenceCutsATokenAndTakesItsType) {
  RecordingHooks hooks;
  Tokenizer t(built("[a-z-]+,2\n"));
  TempFile known("# dashes\n\\x2d\\x2d,5\n\\x2g,4\nno comma\n");
  ASSERT_EQ(add_known_tokens_types_aut_tokenizer(t.tk, known.path.c_str()), 1);
  EXPECT_TRUE(hooks.saw("Failed to parse byte sequence \"\\x2g,4\"\n"));
  EXPECT_EQ(typed(t.tk, "ab--cd"),
            (std::vector<Typed>{{"ab", 0, 1, 2, 0}, {"--", 2, 3, 5, 1}, {"cd", 4, 5, 2, 2}}));
}

TEST(AutTokenizerParts, MissingFilesChangeNothing) {
  Tokenizer t(built("[a-z]+,2\n"));
  for (auto add : {add_compounds_aut_tokenizer, add_contractions_aut_tokenizer,
                   add_known_tokens_types_aut_tokenizer})
    EXPECT_EQ(add(t.tk, "/nonexistent/part"), 0);
  EXPECT_EQ(t.tk->compounds, nullptr);
  EXPECT_EQ(t.tk->contractions, nullptr);
  EXPECT_EQ(t.tk->known_types, nullptr);
}

// ---------------------------------------------------------------------------
// The walk over direct-access tables against the same tables read through
// the automaton's transition slots, the walk every other layout takes.

// The tokenizer with its token and contraction automata behind records of
// another layout type (the same tables and slots): its walks go the general
// way. The original keeps the tables.
struct GenericTwin {
  aut_tokenizer twin;
  FSOBJECT tokens{}, contractions{};
  explicit GenericTwin(const aut_tokenizer *tk) : twin(*tk) {
    twin.tokens = generic(tk->tokens, &tokens);
    twin.contractions = generic(tk->contractions, &contractions);
  }
  static FSOBJECT *generic(const FSOBJECT *from, FSOBJECT *to) {
    if (from == nullptr) return nullptr;
    *to = *from;
    // The walk's states are the table's bases, all below its length.
    to->nb_states = static_cast<const AT_DIR_13 *>(from->fso_object)->length;
    to->type = FSO_TYPE_AT_L13;
    return to;
  }
};

// Every field a walk sets, token by token, then the record as the walk
// leaves it after its last token.
std::vector<std::string> walk_record(aut_tokenizer *tk, const std::string &text, int32_t limit) {
  std::vector<std::string> out;
  token *t = init_token_aut_tokenizer(tk);
  auto fields = [&](const char *what) {
    return std::string(what) + " \"" + t->word->buffer + "\" " + std::to_string(t->start) + "-" +
           std::to_string(t->end) + " t" + std::to_string(t->type) + " w" + std::to_string(t->word_start) +
           "/" + std::to_string(t->word_end) + " o" + std::to_string(t->ordinal) + " c" +
           std::to_string(t->contraction_index) + " k" + std::to_string(t->case_class);
  };
  for (token *r = first_token_length_aut_tokenizer(t, tk, text.c_str(), limit); r != nullptr;
       r = next_token_length_aut_tokenizer(t, tk, text.c_str(), limit))
    out.push_back(fields("token"));
  out.push_back(fields("after"));
  rm_token_aut_tokenizer(tk, t, 0);
  return out;
}

struct walk_case {
  const char *name;
  std::string text;
};

class AutTokenizerDirectWalk : public ::testing::TestWithParam<walk_case> {};

TEST_P(AutTokenizerDirectWalk, GivesTheTokensOfTheGeneralWalk) {
  // Blanks and dashes are skipped; "--" is a contraction of skipped parts.
  Tokenizer t(built("[A-Za-z']+,2\n[0-9]+,4\n[ ]+,1\n-+,1\n\\.,5\n!,13\n"));
  TempFile contractions("can't:ca/n't:2\nwon't:wo/n't:0x2\n--:-/-:1\nabc:a/bc:1\n");
  ASSERT_EQ(add_contractions_aut_tokenizer(t.tk, contractions.path.c_str()), 1);
  ASSERT_EQ(t.tk->tokens->type, FSO_TYPE_AT_DIR_13);
  ASSERT_EQ(t.tk->contractions->type, FSO_TYPE_AT_DIR_13);
  GenericTwin general(t.tk);
  const std::string &text = GetParam().text;
  for (int32_t limit : {TKZ_NO_LIMIT, static_cast<int32_t>(text.size() / 2), 3})
    EXPECT_EQ(walk_record(t.tk, text, limit), walk_record(&general.twin, text, limit)) << "limit " << limit;
  // Without contractions every skipped token is passed over.
  Tokenizer plain(built("[A-Za-z']+,2\n[0-9]+,4\n[ ]+,1\n-+,1\n\\.,5\n!,13\n"));
  GenericTwin plain_general(plain.tk);
  EXPECT_EQ(walk_record(plain.tk, text, TKZ_NO_LIMIT), walk_record(&plain_general.twin, text, TKZ_NO_LIMIT));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AutTokenizerDirectWalk,
    ::testing::Values(walk_case{"words_and_blanks", "ab  cd ef"},
                      walk_case{"blanks_around", "   ab cd   "},
                      walk_case{"contractions", "I can't go, won't he abc abcd"},
                      walk_case{"contraction_last", "they can't"},
                      walk_case{"skipped_contraction", "ab -- cd --- ef"},
                      walk_case{"skipped_contraction_last", "ab --"},
                      walk_case{"skipped_only", " -- "},
                      walk_case{"sentence_ends", "end... Yes. no! 12.5"},
                      walk_case{"utf8", "na\xc3\xafve caf\xc3\xa9 \xe5\x8c\x97\xe4\xba\xac ok"},
                      walk_case{"uncovered_only", "\xe5\x8c\x97\xe4\xba\xac"},
                      walk_case{"empty", ""},
                      walk_case{"digits", "in 1999 and 2000s"},
                      walk_case{"long_word", std::string(40, 'a') + " " + std::string(17, 'b')}),
    [](const ::testing::TestParamInfo<walk_case> &info) { return std::string(info.param.name); });

// A match of type 5 is never extended through a further final state of
// type 5: rules whose type-5 matches run on (and one of type 6 that may
// follow one) cut as the general walk cuts.
TEST(AutTokenizerDirectWalk, TypeFiveMatchesStopAtTheirFirstEnd) {
  Tokenizer t(built("[a-z]+,2\n\\.+,5\n[!?]+\\.*,5\n\\.+-+,6\n[ ]+,1\n"));
  ASSERT_EQ(t.tk->tokens->type, FSO_TYPE_AT_DIR_13);
  GenericTwin general(t.tk);
  for (const char *text : {"a... b", "x.y", "?!.. z", "...", ".-- ..--", "end?!?. ok", "a.b..c...d"}) {
    EXPECT_EQ(walk_record(t.tk, text, TKZ_NO_LIMIT), walk_record(&general.twin, text, TKZ_NO_LIMIT)) << text;
    EXPECT_EQ(walk_record(t.tk, text, 3), walk_record(&general.twin, text, 3)) << text;
  }
  EXPECT_EQ(texts(t.tk, "a... b"), (std::vector<std::string>{"a", ".", ".", ".", "b"}));
}

// The walk reads tables made from the tokenizer's automata at its first
// token, kept in the tokenizer for every later walk.
const std::string kWalkRules = "[A-Za-z']+,2\n[0-9]+,4\n[ ]+,1\n-+,1\n\\.,5\n";
const std::string kWalkText = "I can't go -- won't he... 12 abc";

TEST(AutTokenizerWalkTables, AChangeOfContractionsAfterAWalkTakesEffect) {
  Tokenizer changed(built(kWalkRules));
  const auto without = walk_record(changed.tk, kWalkText, TKZ_NO_LIMIT);
  for (const char *lines : {"can't:ca/n't:2\n--:-/-:1\n", "won't:wo/n't:2\nabc:a/bc:1\n"}) {
    TempFile contractions(lines);
    ASSERT_EQ(add_contractions_aut_tokenizer(changed.tk, contractions.path.c_str()), 1);
    Tokenizer fresh(built(kWalkRules));
    ASSERT_EQ(add_contractions_aut_tokenizer(fresh.tk, contractions.path.c_str()), 1);
    const auto with = walk_record(changed.tk, kWalkText, TKZ_NO_LIMIT);
    EXPECT_NE(with, without) << lines;
    EXPECT_EQ(with, walk_record(fresh.tk, kWalkText, TKZ_NO_LIMIT)) << lines;
  }
}

TEST(ThreadsAutTokenizerWalkTables, FirstWalksAtOnceGiveTheWalkOfOne) {
  TempFile contractions("can't:ca/n't:2\n--:-/-:1\n");
  Tokenizer alone(built(kWalkRules));
  ASSERT_EQ(add_contractions_aut_tokenizer(alone.tk, contractions.path.c_str()), 1);
  const auto expected = walk_record(alone.tk, kWalkText, TKZ_NO_LIMIT);
  // A tokenizer no walk has read yet: the threads' first tokens race to
  // make its tables.
  Tokenizer shared(built(kWalkRules));
  ASSERT_EQ(add_contractions_aut_tokenizer(shared.tk, contractions.path.c_str()), 1);
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (auto &out : got) threads.emplace_back([&] { out = walk_record(shared.tk, kWalkText, TKZ_NO_LIMIT); });
  for (std::thread &t : threads) t.join();
  for (const auto &out : got) EXPECT_EQ(out, expected);
}

// ---------------------------------------------------------------------------
// The file body

// A tokenizer with every part but the normaliser.
aut_tokenizer *full_tokenizer() {
  aut_tokenizer *tk = built("[A-Za-z']+,2\n[0-9]+,4\n");
  TempFile compounds("New York:8:CITY\nNew Jersey\n");
  TempFile contractions("can't:ca/n't:2\n");
  TempFile known("\\x2d\\x2d,5\n");
  add_compounds_aut_tokenizer(tk, compounds.path.c_str());
  add_contractions_aut_tokenizer(tk, contractions.path.c_str());
  add_known_tokens_types_aut_tokenizer(tk, known.path.c_str());
  tk->case_map = ascii_case_mapping();
  return tk;
}

std::string body_of(aut_tokenizer *tk, int32_t date) {
  set_kx_write_time_stamp(date);
  FILE *f = tmpfile();
  write_aut_tokenizer(f, tk);
  set_kx_write_time_stamp(0);
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  p_fclose(f);
  return bytes;
}

aut_tokenizer *read_body(const std::string &bytes) {
  FILE *f = tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  aut_tokenizer *tk = read_aut_tokenizer(f);
  p_fclose(f);
  return tk;
}

int32_t word_at(const std::string &bytes, size_t i) {
  return static_cast<int32_t>(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * i));
}

std::vector<int32_t> table(const int32_t *t, uint32_t n) { return t ? std::vector<int32_t>(t, t + n) : std::vector<int32_t>{}; }

const char *kSample = "New York can't--go 42 New Jersey";

TEST(AutTokenizerFiles, AVersionEightBodyReadsBackWithEqualTables) {
  Tokenizer t(full_tokenizer());
  const std::string bytes = body_of(t.tk, 0);
  EXPECT_EQ(word_at(bytes, 0), TKZ_KIND_AUT);
  EXPECT_EQ(word_at(bytes, 1), 8);
  Tokenizer back(read_body(bytes));
  ASSERT_NE(back.tk, nullptr);
  EXPECT_EQ(back.tk->nb_compounds, t.tk->nb_compounds);
  EXPECT_EQ(table(back.tk->compound_types, 2), table(t.tk->compound_types, 2));
  EXPECT_EQ(table(back.tk->form_starts, 2), table(t.tk->form_starts, 2));
  EXPECT_EQ(back.tk->form_list_length, t.tk->form_list_length);
  EXPECT_EQ(table(back.tk->form_lists, back.tk->form_list_length),
            (std::vector<int32_t>{0, 100000000, 100000000}));
  EXPECT_EQ(table(back.tk->part_counts, 1), table(t.tk->part_counts, 1));
  EXPECT_EQ(table(back.tk->part_labels, 2), table(t.tk->part_labels, 2));
  EXPECT_EQ(table(back.tk->part_offsets, 2), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(back.tk->encoding_mark, 85);
  EXPECT_EQ(typed(back.tk, kSample), typed(t.tk, kSample));
}

TEST(AutTokenizerFiles, TheWriteDateChoosesTheVersion) {
  Tokenizer t(full_tokenizer());
  struct dated {
    int32_t date, version;
  };
  for (dated d : {dated{20080928, 4}, dated{20081209, 5}, dated{20090209, 6}, dated{20090210, 7},
                  dated{20090222, 8}, dated{20080403, 3}, dated{20050120, 2}, dated{20050119, 1}}) {
    const std::string bytes = body_of(t.tk, d.date);
    EXPECT_EQ(word_at(bytes, 1), d.version) << d.date;
    Tokenizer back(read_body(bytes));
    ASSERT_NE(back.tk, nullptr) << d.date;
    EXPECT_EQ(back.tk->contractions != nullptr, d.version >= 5) << d.date;
    EXPECT_EQ(back.tk->compounds != nullptr, d.version >= 3) << d.date;
    EXPECT_EQ(back.tk->case_map != nullptr, d.version >= 8) << d.date;
  }
}

// Version 4: lookahead fields, the token automaton, the compound block and
// nothing after it.
TEST(AutTokenizerFiles, AVersionFourBodyEndsAfterItsCompoundBlock) {
  Tokenizer t(full_tokenizer());
  const std::string bytes = body_of(t.tk, 20080928);
  Tokenizer back(read_body(bytes));
  ASSERT_NE(back.tk, nullptr);
  EXPECT_EQ(back.tk->nb_contractions, 0u);
  FILE *f = tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  aut_tokenizer *again = read_aut_tokenizer(f);
  EXPECT_EQ(std::fgetc(f), EOF);  // the whole body read, nothing left
  rm_aut_tokenizer(again, 0);
  p_fclose(f);
}

TEST(AutTokenizerFiles, WithoutCompoundsOrCaseMappingTheBlocksAreAbsent) {
  Tokenizer t(built("[a-z]+,2\n"));
  const std::string bytes = body_of(t.tk, 0);
  // kind, version, lookahead flag and letter, the token automaton...
  EXPECT_EQ(word_at(bytes, 4), 543);
  // ... then compound, contraction, known types, normaliser, case mapping.
  ASSERT_GT(bytes.size(), 40u);
  const std::string tail = bytes.substr(bytes.size() - 20);
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(word_at(tail, k), 100000000) << k;
  Tokenizer back(read_body(bytes));
  ASSERT_NE(back.tk, nullptr);
  EXPECT_EQ(back.tk->encoding_mark, 85);
}

TEST(AutTokenizerFiles, ACompoundAutomatonWithoutCompoundsKeepsItsCountAbsent) {
  Tokenizer with(built("[a-z]+,2\n"));
  TempFile one("ab cd\n");
  ASSERT_EQ(add_compounds_aut_tokenizer(with.tk, one.path.c_str()), 1);
  with.tk->nb_compounds = 0;
  Tokenizer back(read_body(body_of(with.tk, 0)));
  ASSERT_NE(back.tk, nullptr);
  EXPECT_NE(back.tk->compounds, nullptr);
  EXPECT_EQ(back.tk->nb_compounds, 100000000u);
  EXPECT_EQ(back.tk->compound_types, nullptr);
  EXPECT_EQ(texts(back.tk, "ab cd"), (std::vector<std::string>{"ab", "cd"}));
}

TEST(AutTokenizerFiles, AVersionNineBodyIsRefused) {
  RecordingHooks hooks;
  Tokenizer t(built("[a-z]+,2\n"));
  std::string bytes = body_of(t.tk, 0);
  bytes[4] = 9;
  EXPECT_EQ(read_body(bytes), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_NE(hooks.reports()[0].text.find(",read_aut_tokenizer] error 0.\nUnknown input version.\n"),
            std::string::npos);
}

struct damage {
  std::string name;
  void (*apply)(aut_tokenizer *tk);
};

void PrintTo(const damage &d, std::ostream *out) { *out << d.name; }

class AutTokenizerDamagedBodies : public testing::TestWithParam<damage> {};

// The damage done in memory before writing; the reader refuses what the
// walks would take on trust.
TEST_P(AutTokenizerDamagedBodies, AreRefused) {
  RecordingHooks hooks;
  Tokenizer t(full_tokenizer());
  GetParam().apply(t.tk);
  EXPECT_EQ(read_body(body_of(t.tk, 0)), nullptr);
  EXPECT_TRUE(hooks.saw("Bad aut_tokenizer in file.\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AutTokenizerDamagedBodies,
    testing::Values(damage{"form_start_beyond_the_lists", [](aut_tokenizer *tk) { tk->form_starts[1] = 7; }},
                    damage{"form_list_without_its_end",
                           [](aut_tokenizer *tk) { tk->form_lists[tk->form_list_length - 1] = 0; }},
                    damage{"form_number_beyond_the_forms", [](aut_tokenizer *tk) { tk->form_lists[0] = 5; }},
                    damage{"contraction_of_one_part", [](aut_tokenizer *tk) { tk->part_counts[0] = 1; }},
                    damage{"parts_beyond_the_part_tables", [](aut_tokenizer *tk) { tk->first_parts[0] = 1; }},
                    damage{"part_label_beyond_the_alphabet", [](aut_tokenizer *tk) { tk->part_labels[1] = 40; }},
                    damage{"negative_part_offset", [](aut_tokenizer *tk) { tk->part_offsets[1] = -3; }}),
    [](const auto &info) { return info.param.name; });

TEST(AutTokenizerFiles, EveryCutOfABodyIsRefused) {
  RecordingHooks hooks;
  Tokenizer t(full_tokenizer());
  const std::string bytes = body_of(t.tk, 0);
  for (size_t cut = 0; cut < bytes.size(); cut += bytes.size() / 397 + 1) {
    aut_tokenizer *back = read_body(bytes.substr(0, cut));
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
    rm_aut_tokenizer(back, 0);
  }
}

// ---------------------------------------------------------------------------
// Images

TEST(AutTokenizerImages, AMemoryImageRelocatesToTheSameWalk) {
  tokenizer_o *o = aut_tokenizer_to_tokenizer_o(full_tokenizer());
  std::vector<uint64_t> buffer(mem_tokenizer_o(o) / 8 + 1);
  ASSERT_GT(serialize_tokenizer_o(buffer.data(), o), 0u);
  // Moved elsewhere before relocation.
  std::vector<uint64_t> moved(buffer);
  uint64_t delta;
  int sign;
  am_delta_sign(moved.data(), am_bits(buffer.data()), &delta, &sign);
  tokenizer_o *back = nullptr;
  {
    am_relocation_window window(moved.data(), moved.size() * 8);
    back = offset_pointers_tokenizer_o(moved.data(), delta, sign);
  }
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner, -1);
  EXPECT_EQ(walk(back, kSample), walk(o, kSample));
  rm_client_shmem_aut_tokenizer(static_cast<aut_tokenizer *>(back->impl));
  free_tokenizer_o_record(back);
  rm_tokenizer_o(o, 0);
}

// The image keeps the counts its parts had; the relocated heads are the
// relocation's alone and go with it.
TEST(AutTokenizerImages, RelocatedHeadsGoWhateverCountsTheImageHolds) {
  Tokenizer t(full_tokenizer());
  std::vector<uint64_t> buffer(mem_aut_tokenizer(t.tk) / 8 + 1);
  ASSERT_GT(serialize_aut_tokenizer(buffer.data(), t.tk), 0u);
  auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
  const uint64_t forms = kx_get_le64(bytes + 80) - am_bits(bytes);
  const uint64_t alphabet = kx_get_le64(bytes + 144) - am_bits(bytes);
  kx_put_le32(bytes + forms, 5);         // the form strings' reference count
  kx_put_le32(bytes + alphabet + 8, 5);  // the part alphabet's table's
  aut_tokenizer *back = offset_pointers_aut_tokenizer(buffer.data(), 0, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(typed(back, kSample), typed(t.tk, kSample));
  rm_client_shmem_aut_tokenizer(back);
}

// A case mapping is read through both its tables: an image whose mapping
// lacks one is damaged and refused, never walked.
TEST(AutTokenizerImages, ACaseMappingWithoutOneOfItsTablesIsRefused) {
  Tokenizer t(full_tokenizer());
  t.tk->encoding_mark = AUT_TOKENIZER_UTF8;  // the case classes read the lower table
  for (const uint64_t field : {8u, 16u}) {  // the lower, then the upper table
    std::vector<uint64_t> buffer(mem_aut_tokenizer(t.tk) / 8 + 1);
    ASSERT_GT(serialize_aut_tokenizer(buffer.data(), t.tk), 0u);
    auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
    const uint64_t mapping = kx_get_le64(bytes + 168) - am_bits(bytes);
    kx_put_le64(bytes + mapping + field, 0);
    RecordingHooks hooks;
    aut_tokenizer *back = offset_pointers_aut_tokenizer(buffer.data(), 0, 1);
    EXPECT_EQ(back, nullptr) << field;
    if (back != nullptr) rm_client_shmem_aut_tokenizer(back);
  }
}

TEST(AutTokenizerImages, AFileImageHoldsFileOffsetsAndMapsToTheSameWalk) {
  Tokenizer t(built("[A-Za-z']+,2\n[0-9]+,4\n"));
  TempFile compounds("New York:8:CITY\n");
  TempFile known("\\x2d\\x2d,5\n");
  add_compounds_aut_tokenizer(t.tk, compounds.path.c_str());
  add_known_tokens_types_aut_tokenizer(t.tk, known.path.c_str());
  t.tk->case_map = ascii_case_mapping();
  TempFile file;
  FILE *f = std::fopen(file.path.c_str(), "w+b");
  std::fputs("xyz", f);  // the image starts at the next multiple of 8
  const uint64_t written = serialize_to_file_aut_tokenizer(f, t.tk);
  ASSERT_GT(written, 0u);
  EXPECT_EQ(static_cast<uint64_t>(std::ftell(f)), 8 + written);
  std::fclose(f);
  uint64_t length = 0;
  void *mapped = get_mmap_file(file.path.c_str(), &length);
  ASSERT_NE(mapped, nullptr);
  const auto *image = static_cast<const unsigned char *>(mapped) + 8;
  EXPECT_EQ(kx_get_le64(image + 16), 8u + 184u);  // the token automaton, as a file offset
  aut_tokenizer *back = nullptr;
  {
    am_relocation_window window(mapped, length);
    back = offset_pointers_aut_tokenizer(image, am_bits(mapped), 1);
  }
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(typed(back, kSample), typed(t.tk, kSample));
  rm_client_shmem_aut_tokenizer(back);
  munmap(mapped, length);
}

TEST(AutTokenizerImages, AFileImageOfAPartWithoutOneIsNotWrittenAtAll) {
  RecordingHooks hooks;
  Tokenizer t(full_tokenizer());  // its contractions keep a part alphabet
  FILE *f = tmpfile();
  EXPECT_EQ(serialize_to_file_aut_tokenizer(f, t.tk), 0u);
  EXPECT_EQ(std::ftell(f), 0);
  EXPECT_TRUE(hooks.saw("Cannot write a file image of this automaton tokenizer.\n"));
  p_fclose(f);
}

TEST(AutTokenizerImages, ADamagedImageIsRefusedInsideItsWindow) {
  RecordingHooks hooks;
  Tokenizer t(full_tokenizer());
  std::vector<uint64_t> buffer(mem_aut_tokenizer(t.tk) / 8 + 1);
  ASSERT_GT(serialize_aut_tokenizer(buffer.data(), t.tk), 0u);
  auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
  const uint64_t size = buffer.size() * 8;
  // A pointer out of the image, then a count beyond its table.
  std::vector<unsigned char> bad(bytes, bytes + size);
  kx_put_le64(bad.data() + 40, am_bits(bytes) + 10 * size);
  {
    am_relocation_window window(bad.data(), size);
    uint64_t delta;
    int sign;
    am_delta_sign(bad.data(), am_bits(bytes), &delta, &sign);
    EXPECT_EQ(offset_pointers_aut_tokenizer(bad.data(), delta, sign), nullptr);
  }
  std::vector<unsigned char> counts(bytes, bytes + size);
  kx_put_le32(counts.data() + 32, 1u << 24);
  {
    am_relocation_window window(counts.data(), size);
    uint64_t delta;
    int sign;
    am_delta_sign(counts.data(), am_bits(bytes), &delta, &sign);
    EXPECT_EQ(offset_pointers_aut_tokenizer(counts.data(), delta, sign), nullptr);
  }
}

}  // namespace
