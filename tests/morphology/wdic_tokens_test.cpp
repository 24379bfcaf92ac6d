// Token and sentence lattices of the word dictionary: fixed lattices by
// case class, the case directions with their "PN" entries, the hyphen rule
// of the weighted form, and the sentence chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kind_rows.h"
#include "fst/fso_display.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/at_lt44.h"
#include "mdic_fixture.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wdic_lists.h"
#include "morphology/wdic_tokens.h"
#include "mrph_dic_fixture.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

using Paths = std::vector<std::string>;

namespace {

const char *const kLines =
    "the\t0\tDET\t0\n"
    "Bush\t0\tN\t0\n"
    "Kim\t0\tPN\t0\n"
    "Bill\t0\tPN\t0\n"
    "bill\t0\tN\t0\n"
    "walks\t1\tV3s\t4\n";

// A tokenizer record that only answers its case semantic.
case_semantic *the_semantic = nullptr;
case_semantic *semantic_of(tokenizer_o *) { return the_semantic; }

int32_t *cells(const std::vector<int32_t> &v) {
  auto *c = static_cast<int32_t *>(kx_alloc0((v.size() + 1) * sizeof(int32_t)));
  std::copy(v.begin(), v.end(), c);
  return c;
}

// Every case class gets the same directions, one list for first words and
// one for the others.
void set_directions(const std::vector<int32_t> &first, const std::vector<int32_t> &any) {
  std::vector<int32_t> zero(10, 0);
  kx_free(the_semantic->first_offsets);
  kx_free(the_semantic->first_codes);
  kx_free(the_semantic->any_offsets);
  kx_free(the_semantic->any_codes);
  the_semantic->first_offsets = cells(zero);
  the_semantic->first_codes = cells(first);
  the_semantic->first_count = static_cast<uint32_t>(first.size());
  the_semantic->any_offsets = cells(zero);
  the_semantic->any_codes = cells(any);
  the_semantic->any_count = static_cast<uint32_t>(any.size());
}

class TokenLattices : public ::testing::Test {
 protected:
  void SetUp() override {
    the_semantic = init_case_semantic();
    std::string block;
    for (char c = 'A'; c <= 'Z'; ++c) block += std::string{c, static_cast<char>(c + 32), '\n'};
    FILE *f = mdic_test::text_stream(block + "\n");
    the_semantic->accents = read_from_alphabet_file(f);
    std::fclose(f);
    tk = init_tokenizer_o();
    tk->caseSemantic = semantic_of;
    dic = make(true);
    plain = make(false);
  }
  void TearDown() override {
    for (WDIC *d : {dic, plain}) {
      d->tokenizer = nullptr;
      rm_wdic(d, 0);
    }
    free_tokenizer_o_record(tk);
    rm_case_semantic(the_semantic, 0);
    for (token *t : tokens) rm_token(t, 0);
  }
  WDIC *make(bool proper) {
    FILE *f = mdic_test::text_stream(kLines);
    const wdic_build_options options{"N", proper ? "PN" : nullptr};
    WDIC *d = build_wdic(f, &options);
    std::fclose(f);
    d->tokenizer = tk;
    return d;
  }
  token *tok(const char *text, int32_t case_class, int32_t position = 1, int32_t hyphen = 0) {
    token *t = init_token();
    set_text_token(t, text, std::strlen(text));
    t->case_class = case_class;
    t->word_start = position;
    t->hyphen = hyphen;
    tokens.push_back(t);
    return t;
  }
  Paths lookup(WDIC *d, token *t) {
    AT_LT44 *lat = token_to_at_lt44_wdic(nullptr, t, d, nullptr, conv, second);
    Paths p = mrph_test::paths(lat);
    std::sort(p.begin(), p.end());
    rm_at_lt44(lat, 0);
    return p;
  }
  tokenizer_o *tk = nullptr;
  WDIC *dic = nullptr, *plain = nullptr;
  std::vector<token *> tokens;
  d_string *conv = init_d_string(16);
  AT_LT44 *second = init_at_lt44(10, 10);
  ~TokenLattices() override {
    free_d_string(conv);
    rm_at_lt44(second, 0);
  }
};

TEST_F(TokenLattices, CaseDirections) {
  struct {
    const char *name;
    std::vector<int32_t> any;
    const char *text;
    int32_t case_class;
    bool proper;
    Paths paths;
  } cases[] = {
      {"lowered", {2, 9, 8}, "The", 1, true, {"DET the the"}},
      {"nothing found gives the default", {2, 9, 8}, "Zed", 1, true, {"N Zed Zed"}},
      {"later PN entry adds the proper noun", {1, 6, 9, 8}, "Bush", 1, true,
       {"N Bush Bush", "PN Bush Bush"}},
      {"PN already at the start adds nothing", {1, 6, 9, 8}, "Kim", 1, true, {"PN Kim Kim"}},
      {"two hits of a group are united", {1, 2, 9, 8}, "Bill", 1, true,
       {"N bill bill", "PN Bill Bill"}},
      {"first PN entry takes the converted text", {2, 9, 6, 9, 8}, "Zed", 1, true,
       {"PN zed zed"}},
      {"first PN entry without code tries the next group", {6, 9, 2, 9, 8}, "The", 1, false,
       {"DET the the"}},
      {"digit class", {8}, "1999", 3, true, {"digit num 1999", "digit year 1999"}},
      {"slash class", {8}, "/", 4, true, {"slash /"}},
      {"separator class whatever the text", {8}, "walks", 5, true, {"sep walks"}},
  };
  for (const auto &c : cases) {
    set_directions({8}, c.any);
    EXPECT_EQ(lookup(c.proper ? dic : plain, tok(c.text, c.case_class)), c.paths) << c.name;
  }
}

// Without a case semantic a token is looked up as written, then with its
// first letter lowered; a capitalised token unknown both ways is a name when
// the code table has a proper-noun code, else it takes the default code.
TEST_F(TokenLattices, WithoutACaseSemantic) {
  struct {
    const char *name;
    const char *text;
    bool proper;
    Paths paths;
  } cases[] = {
      {"known as written", "Bush", true, {"N Bush Bush"}},
      {"known proper noun", "Kim", true, {"PN Kim Kim"}},
      {"known lowered", "The", true, {"DET the the"}},
      {"unknown capital is a name", "Zed", true, {"PN Zed Zed"}},
      {"unknown capitals are a name", "ZED", true, {"PN ZED ZED"}},
      {"unknown capital without a proper-noun code", "Zed", false, {"N Zed Zed"}},
      {"unknown lower case", "zed", true, {"N zed zed"}},
      {"unknown apostrophe first", "'Zed", true, {"N 'Zed 'Zed"}},
  };
  tk->caseSemantic = nullptr;
  for (const auto &c : cases) {
    for (int32_t position : {0, 3}) {
      token *t = tok(c.text, 7, position);
      EXPECT_EQ(lookup(c.proper ? dic : plain, t), c.paths) << c.name << " at " << position;
      dl_tab *w = init_dl_tab(4), *w2 = init_dl_tab(4), *w3 = init_dl_tab(4);
      AT_LT44 *lat = token_to_at_lt44_with_weights_wdic(nullptr, w, t, c.proper ? dic : plain,
                                                        nullptr, conv, second, w2, w3);
      Paths weighted = mrph_test::paths(lat);
      std::sort(weighted.begin(), weighted.end());
      EXPECT_EQ(weighted, c.paths) << c.name << " weighted";
      rm_at_lt44(lat, 0);
      for (dl_tab *d : {w, w2, w3}) free_dl_tab(d);
    }
  }
  tk->caseSemantic = semantic_of;
}

TEST_F(TokenLattices, FirstWordsTakeTheirOwnDirections) {
  set_directions({2, 9, 8}, {1, 9, 8});
  EXPECT_EQ(lookup(dic, tok("The", 1, 0)), (Paths{"DET the the"}));
  EXPECT_EQ(lookup(dic, tok("The", 1, 3)), (Paths{"N The The"}));
}

TEST_F(TokenLattices, WeightedHyphenRuleAndFixedLatticesWeighNothing) {
  set_directions({8}, {2, 9, 8});
  dl_tab *w = init_dl_tab(4), *w2 = init_dl_tab(4), *w3 = init_dl_tab(4);
  struct {
    token *t;
    Paths paths;
    std::vector<int32_t> weights;
  } cases[] = {
      {tok("well-walks", 2, 1, 1), {"V3s well-walk well-walks"}, {4, 0, 0}},
      {tok("well-walks", 2, 1, 0), {"N well-walks well-walks"}, {0, 0, 0}},
      {tok("22nd", 3), {"digit ord 22nd"}, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    for (uint32_t j = 0; j < 4; ++j) set_at_dl_tab(w, j, 99);
    AT_LT44 *lat = token_to_at_lt44_with_weights_wdic(nullptr, w, c.t, dic, nullptr, conv, second,
                                                      w2, w3);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(mrph_test::paths(lat), c.paths);
    ASSERT_EQ(lat->nb_trans, c.weights.size());
    for (uint32_t j = 0; j < lat->nb_trans; ++j) EXPECT_EQ(get_at_dl_tab(w, j), c.weights[j]);
    rm_at_lt44(lat, 0);
  }
  free_dl_tab(w);
  free_dl_tab(w2);
  free_dl_tab(w3);
}

TEST_F(TokenLattices, TextAsItStands) {
  struct {
    const char *text;
    Paths paths;
  } cases[] = {{"walks", {"V3s walk walks"}}, {"The", {"N The The"}}, {"'60s", {"digit decade '60s"}},
               {"/", {"slash /"}}};
  for (const auto &c : cases) {
    AT_LT44 *lat = token_to_at_lt44_wdic_old(nullptr, tok(c.text, 7), dic, nullptr);
    EXPECT_EQ(mrph_test::paths(lat), c.paths) << c.text;
    rm_at_lt44(lat, 0);
  }
}

// The weighted twin of the lookup as it stands carries the applied code's
// weights; the digit and slash lattices weigh nothing.
TEST_F(TokenLattices, TextAsItStandsWithWeights) {
  struct {
    const char *text;
    Paths paths;
    std::vector<int32_t> weights;
  } cases[] = {{"walks", {"V3s walk walks"}, {4, 0, 0}},
               {"The", {"N The The"}, {0, 0, 0}},
               {"'60s", {"digit decade '60s"}, {0, 0, 0}},
               {"/", {"slash /"}, {0, 0}}};
  dl_tab *w = init_dl_tab(4);
  for (const auto &c : cases) {
    for (uint32_t j = 0; j < 4; ++j) set_at_dl_tab(w, j, 99);
    AT_LT44 *lat = token_to_at_lt44_with_weights_wdic_old(nullptr, w, tok(c.text, 7), dic, nullptr);
    ASSERT_NE(lat, nullptr) << c.text;
    EXPECT_EQ(mrph_test::paths(lat), c.paths) << c.text;
    ASSERT_EQ(lat->nb_trans, c.weights.size()) << c.text;
    for (uint32_t j = 0; j < lat->nb_trans; ++j) EXPECT_EQ(get_at_dl_tab(w, j), c.weights[j]) << c.text;
    rm_at_lt44(lat, 0);
  }
  free_dl_tab(w);
}

// A text is cut by the given tokenizer and laid as a sentence chain, into
// the given automaton or a new one.
TEST_F(TokenLattices, SequencesAreCutAndLaidAsSentences) {
  set_directions({2, 9, 8}, {2, 9, 8});
  tokenizer_o *cutter = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9']"));
  ASSERT_NE(cutter, nullptr);
  auto chains = [](AT_L44 *a) {
    Paths all;
    std::function<void(uint32_t, std::string)> walk = [&](uint32_t s, std::string p) {
      if (a->state[s].type != 0) all.push_back(p);
      for (uint32_t n = a->state[s].first; n != 0; n = node_at_l44_of(a, n)->next)
        walk(node_at_l44_of(a, n)->arrival,
             p + (p.empty() ? "" : " ") + mrph_test::label_text(a->alph, node_at_l44_of(a, n)->label));
    };
    walk(0, "");
    std::sort(all.begin(), all.end());
    return all;
  };
  uint32_t count = 99;
  AT_L44 *a = sequence_to_at_l44_wdic(nullptr, &count, "The  walks", cutter, dic);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(chains(a), (Paths{"## DET the the ## V3s walk walks"}));
  EXPECT_EQ(a->alph, dic->codes->alph);
  // The given automaton is emptied first.
  EXPECT_EQ(sequence_to_at_l44_wdic(a, &count, "walks", cutter, dic), a);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(chains(a), (Paths{"## V3s walk walks"}));
  EXPECT_EQ(sequence_to_at_l44_wdic(a, &count, "", cutter, dic), a);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(a->nb_states, 1u);
  EXPECT_EQ(a->state[0].type, 5);
  // Without a tokenizer nothing is laid.
  count = 99;
  EXPECT_EQ(sequence_to_at_l44_wdic(nullptr, &count, "walks", nullptr, dic), nullptr);
  EXPECT_EQ(count, 0u);
  rm_at_l44(a, 0);

  FILE *f = mdic_test::text_stream("the\t0\tDET\nwalks\t1\tV3s\n");
  const wdic_build_options options{"N", nullptr};
  WDIC *unweighted = build_wdic(f, &options);
  std::fclose(f);
  unweighted->tokenizer = tk;
  for (WDIC *d : {dic, unweighted}) {
    const bool weighted = d == dic;
    count = 99;
    FSOBJECT *aut = sequence_to_fso_wdic(nullptr, &count, "The walks", cutter, d);
    ASSERT_NE(aut, nullptr);
    EXPECT_EQ(count, 2u) << weighted;
    EXPECT_EQ(spaceDim_fsobject(aut), weighted ? 2u : 1u);
    EXPECT_EQ(nbStates_fsobject(aut), 9u) << weighted;
    EXPECT_EQ(stateType_fsobject(aut, 8), 5) << weighted;
    EXPECT_EQ(sequence_to_fso_wdic(aut, &count, "walks", cutter, d), aut);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(nbStates_fsobject(aut), 5u) << weighted;
    if (weighted) {
      EXPECT_EQ(sequence_to_fso_weight_wdic(aut, "The walks the", cutter, d), 3u);
      EXPECT_EQ(nbStates_fsobject(aut), 13u);
    }
    // The printing aid prints the same lattice.
    testing::internal::CaptureStdout();
    clear_fsobject(aut);
    sequence_to_fso_wdic(aut, &count, "The walks", cutter, d);
    display_fso_std(aut);
    const std::string direct = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    display_sequence_to_fso_wdic_std("The walks", cutter, d);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), direct);
    EXPECT_FALSE(direct.empty());
    rm_fsobject(aut);
  }
  EXPECT_EQ(sequence_to_fso_weight_wdic(nullptr, "walks", cutter, dic), 0u);
  unweighted->tokenizer = nullptr;
  rm_wdic(unweighted, 0);
  cutter->rm(cutter, 0);
}

TEST_F(TokenLattices, SentenceChain) {
  set_directions({2, 9, 8}, {2, 9, 8});
  sent_info *si = init_sent_info();
  AT_L44 *out = init_at_l44(10);
  sent_info_to_at_l44_wdic(out, si, dic, nullptr);
  EXPECT_EQ(out->nb_states, 1u);  // an empty sentence: the start, final
  EXPECT_EQ(out->state[0].type, 5);
  clear_at_l44(out);
  set_at_dp_tab(si->tokens, 0, tok("The", 1, 0));
  set_at_dp_tab(si->tokens, 1, tok("walks", 2, 1));
  si->nb_words = 2;
  sent_info_to_at_l44_wdic(out, si, dic, nullptr);
  uint32_t finals = 0;
  for (uint32_t s = 0; s < out->nb_states; ++s) finals += out->state[s].type != 0;
  EXPECT_EQ(finals, 1u);
  EXPECT_EQ(out->state[out->nb_states - 1].type, 5);
  EXPECT_EQ(out->nb_states, 1u + 4u + 4u);
  EXPECT_EQ(out->alph, dic->codes->alph);
  rm_at_l44(out, 0);
  si->nb_words = 0;
  rm_sent_info(si, nullptr, 0);
}

// The word tagger lays a sentence along its flat automaton or along a
// grammar's main automaton, whose rule paths run from one word boundary
// (states 0 to 2 here) over added states to a later one. Each word keeps
// its own separator and position; a rule lays its analysis over every word
// of its span.
struct LexCase {
  const char *name;
  // Beyond the sentence's chain "The walks": (from, label, to).
  std::vector<std::tuple<uint32_t, const char *, uint32_t>> extra;
  Paths paths;  // sorted
};

void PrintTo(const LexCase &c, std::ostream *os) { *os << c.name; }

class LexicalAutomata : public TokenLattices, public ::testing::WithParamInterface<LexCase> {};

TEST_P(LexicalAutomata, EachWordKeepsItsPosition) {
  set_directions({2, 9, 8}, {2, 9, 8});
  AT_L44 *lex = init_at_l44(8);
  ALPH_O *words = create_string_alph();
  set_alph_o_at_l44(lex, words);
  for (int k = 0; k < 3; ++k) add_state_at_l44(lex);
  add_tr_at_l44_ordered(lex, 0, inAddString_alph_o(words, "The"), 1);
  add_tr_at_l44_ordered(lex, 1, inAddString_alph_o(words, "walks"), 2);
  for (const auto &[from, label, to] : GetParam().extra) {
    while (lex->nb_states <= std::max(from, to)) add_state_at_l44(lex);
    add_tr_at_l44_ordered(lex, from, inAddString_alph_o(words, label), to);
  }
  lex->state[2].type = 1;
  FSOBJECT *lex_fso = at_l44_to_fsobject(lex);
  sent_info *si = init_sent_info();
  set_at_dp_tab(si->tokens, 0, tok("The", 1, 0));
  set_at_dp_tab(si->tokens, 1, tok("walks", 2, 1));
  si->nb_words = 2;
  AT_L44 *out = init_at_l44(10);
  FSOBJECT *out_fso = at_l44_to_fsobject(out);
  set_alph_o_at_l44(out, dic->codes->alph);
  EXPECT_EQ(apply_on_lex_fso_wdic(out_fso, lex_fso, si, dic, nullptr), out_fso);
  Paths all;
  uint32_t finals = 0;
  for (uint32_t s = 0; s < out->nb_states; ++s) finals += out->state[s].type != 0;
  EXPECT_EQ(finals, 1u);
  std::function<void(uint32_t, std::string)> walk = [&](uint32_t s, std::string p) {
    if (out->state[s].type != 0) all.push_back(p);
    for (uint32_t n = out->state[s].first; n != 0; n = node_at_l44_of(out, n)->next)
      walk(node_at_l44_of(out, n)->arrival,
           p + (p.empty() ? "" : " ") + mrph_test::label_text(out->alph, node_at_l44_of(out, n)->label));
  };
  walk(0, "");
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, GetParam().paths);
  rm_fsobject(out_fso);
  rm_fsobject(lex_fso);
  si->nb_words = 0;
  rm_sent_info(si, nullptr, 0);
}

const char *const kPlain = "## DET the the ## V3s walk walks";

INSTANTIATE_TEST_SUITE_P(
    Grammar, LexicalAutomata,
    ::testing::Values(
        LexCase{"FlatChain", {}, {kPlain}},
        // An added state no rule path reaches: no token is read for it.
        LexCase{"StateBeyondTheSentenceUnreached", {{3, "bill", 2}}, {kPlain}},
        LexCase{"RuleOverBothWords",
                {{0, "##", 3}, {3, "N", 4}, {4, "ID1", 2}},
                {"## DET the the ## V3s walk walks", "## N the the ## N walk walks"}},
        LexCase{"RuleOverTheSecondWord",
                {{1, "##", 3}, {3, "N", 4}, {4, "ID1", 2}},
                {"## DET the the ## N walk walks", kPlain}},
        // A rule label the code table does not know lays the words' own
        // analyses along the rule's span.
        LexCase{"UnknownRuleTagKeepsTheAnalyses",
                {{0, "##", 3}, {3, "XYZ", 4}, {4, "ID1", 2}},
                {kPlain, kPlain}},
        // A path that comes back to its start (or no further) adds nothing.
        LexCase{"PathBackToItsStart", {{1, "##", 3}, {3, "N", 1}}, {kPlain}},
        LexCase{"PathWithoutEnd", {{0, "##", 3}, {3, "N", 4}}, {kPlain}}),
    [](const ::testing::TestParamInfo<LexCase> &i) { return std::string(i.param.name); });

// The lookup automaton follows the code table: two bands (label, weight)
// when it is weighted, else the AT_L44 layout.
TEST_F(TokenLattices, LookupAutomata) {
  set_directions({2, 9, 8}, {2, 9, 8});
  FILE *f = mdic_test::text_stream("the\t0\tDET\nwalks\t1\tV3s\n");
  const wdic_build_options options{"N", nullptr};
  WDIC *unweighted = build_wdic(f, &options);
  std::fclose(f);
  unweighted->tokenizer = tk;
  sent_info *si = init_sent_info();
  set_at_dp_tab(si->tokens, 0, tok("The", 1, 0));
  set_at_dp_tab(si->tokens, 1, tok("walks", 2, 1));
  for (WDIC *d : {dic, unweighted}) {
    const bool weighted = d == dic;
    FSOBJECT *aut = create_fso_for_lookup_wdic(d, nullptr, nullptr);
    ASSERT_NE(aut, nullptr);
    EXPECT_EQ(spaceDim_fsobject(aut), weighted ? 2u : 1u);
    if (!weighted) {
      EXPECT_EQ(aut->type, static_cast<uint32_t>(FSO_TYPE_AT_L44));
    }
    for (uint32_t words : {0u, 2u}) {
      si->nb_words = words;
      if (!weighted) clear_fsobject(aut);
      sent_info_to_fso_wdic(aut, si, d, nullptr);
      const uint32_t states = nbStates_fsobject(aut);
      EXPECT_EQ(states, words == 0 ? 1u : 9u) << weighted;
      EXPECT_EQ(stateType_fsobject(aut, states - 1), 5) << weighted;
      for (uint32_t s = 0; s + 1 < states; ++s) EXPECT_EQ(stateType_fsobject(aut, s), 0) << s;
    }
    if (weighted) {
      EXPECT_EQ(sent_info_to_fso_weight_wdic(aut, si, d, nullptr), 2u);
    }
    rm_fsobject(aut);
  }
  si->nb_words = 0;
  rm_sent_info(si, nullptr, 0);
  unweighted->tokenizer = nullptr;
  rm_wdic(unweighted, 0);
}

}  // namespace
