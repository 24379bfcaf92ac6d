// The bottom-up word grammar: its text forms, laying rule paths over a
// sentence, the recursive result and its free list and pool, and the
// stream forms of both records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "grammar/fso_set/fso_set.h"
#include "mdic_fixture.h"
#include "morphology/bugw.h"
#include "morphology/bugw_build.h"
#include "morphology/bugw_rtn.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wtagger_engine.h"
#include "stream_damage.h"
#include "support/recording_hook.h"

using stream_test::bytes_of;
using stream_test::stream_of;

using Paths = std::vector<std::string>;

namespace {

const char *const kRules =
    "# name, labels\n"
    "NN ice cream\n"
    "NNN ice cream cake\n"
    "PLAIN hot dog\n";
const char *const kTop =
    "NN ##/0 N/5 ID/2\n"
    "\n"
    "NNN ##/0 N/7 ID/1\n"
    "PLAIN ##/0 N/3 hotdog/0\n";
const char *const kSub = "NN ice/ice cream/cream\n";

BOTUP_GRAM_WORD *grammar(const char *rules = kRules, const char *top = kTop,
                         const char *sub = kSub, WDIC *dic = nullptr) {
  return build_botup_gram_word(mdic_test::text_stream(rules), mdic_test::text_stream(top),
                               sub != nullptr ? mdic_test::text_stream(sub) : nullptr, dic);
}

// A sentence as the flat (word, 0) chain over the grammar's alphabet.
FSOBJECT *flat(BOTUP_GRAM_WORD *g, const std::vector<std::string> &words) {
  ALPH_O *alphs[2] = {g->alph, g->top != nullptr ? getAlph_fsobject(g->top->union_aut, 1) : nullptr};
  FSOBJECT *a = init_fso_from_model(2, alphs, 1);
  a->addState(a);
  for (const auto &w : words) {
    const uint32_t labels[2] = {inAddString_alph_o(g->alph, w.c_str()), 0};
    a->addState(a);
    const uint32_t next = a->nb_states - 1;
    a->addTrans(a, next - 1, labels, next);
  }
  a->setStateType(a, a->nb_states - 1, 5);
  return a;
}

std::string text_of(ALPH_O *alph, uint32_t label) {
  d_string *s = init_d_string(32);
  getDString_alph_o(alph, s, label);
  std::string out = get_buff_d_string(s);
  free_d_string(s);
  return out;
}

// Every path from state 0 to a final state: band-0 texts, and "=w" the sum
// of band 1 when the automaton has two bands.
void walk(FSOBJECT *a, uint32_t s, const std::string &prefix, int32_t weight, Paths *out,
          int depth = 0) {
  ASSERT_LT(depth, 50);
  const bool two = spaceDim_fsobject(a) > 1;
  if (stateType_fsobject(a, s) != 0)
    out->push_back(prefix + (two ? "=" + std::to_string(weight) : std::string()));
  void *c = a->getTransX(a);
  std::vector<std::pair<std::vector<uint32_t>, uint32_t>> moves;
  for (void *p = a->firstTransX(a, c, s); p != nullptr; p = a->nextTransX(a, p)) {
    std::vector<uint32_t> l(spaceDim_fsobject(a));
    a->labelsX(a, l.data(), p);
    moves.emplace_back(l, a->arrStateX(a, p));
  }
  a->freeTransX(a, c);
  for (const auto &[l, to] : moves)
    walk(a, to, (prefix.empty() ? "" : prefix + " ") + text_of(getAlph_fsobject(a, 0), l[0]),
         weight + (two ? static_cast<int32_t>(l[1]) : 0), out, depth + 1);
}

Paths paths(FSOBJECT *a) {
  Paths out;
  walk(a, 0, "", 0, &out);
  std::sort(out.begin(), out.end());
  return out;
}

uint32_t finals(FSOBJECT *a) {
  uint32_t n = 0;
  for (uint32_t s = 0; s < nbStates_fsobject(a); ++s) n += stateType_fsobject(a, s) != 0;
  return n;
}

TEST(WordGrammarText, BadLinesReportTheWholeLineAndAreLeftOut) {
  struct Case {
    const char *name;
    const char *line;
  } cases[] = {
      {"last item without slash", "NN ##/0 N/5 ID"},
      {"value followed by slash", "NN ##/0/1"},
      {"weight not a number", "NN N/five"},
      {"name the transducer does not map", "XX N/1"},
  };
  for (const auto &c : cases) {
    RecordingHooks hooks;
    const std::string top = std::string(c.line) + "\nPLAIN N/3\n";
    BOTUP_GRAM_WORD *g = init_botup_gram_word();
    FSOBJECT *main = nullptr, *names = nullptr;
    ASSERT_TRUE(build_rules_bugw(mdic_test::text_stream(kRules), &main, &names)) << c.name;
    rm_botup_gram_word(g, 0);
    g = init_with_main_fso_botup_gram_word(main);
    EXPECT_EQ(add_top_fsos_bugw(g, names, mdic_test::text_stream(top)), 0) << c.name;
    EXPECT_TRUE(hooks.saw("Incorrect syntax:\n----\n  " + std::string(c.line) + "\n----\n"))
        << c.name;
    // The good line still made its automaton; the bad one none.
    ASSERT_NE(g->top, nullptr) << c.name;
    EXPECT_NE(g->top->state_counts[3], 0u) << c.name;
    EXPECT_EQ(g->top->tab_size, 4u) << c.name;
    EXPECT_EQ(g->top->state_counts[1], 0u) << c.name;
    rm_fsobject(names);
    rm_botup_gram_word(g, 0);
  }
}

TEST(WordGrammarText, TopAndSubChainsByRuleNumber) {
  BOTUP_GRAM_WORD *g = grammar();
  ASSERT_NE(g, nullptr);
  FSOBJECT *out = init_fso_from_fso_model(g->top->union_aut, 1);
  ASSERT_TRUE(cp_fso_fso_set(out, g->top, 1));
  EXPECT_EQ(paths(out), (Paths{"## N ID=7"}));
  ASSERT_TRUE(cp_fso_fso_set(out, g->top, 3));
  EXPECT_EQ(paths(out), (Paths{"## N hotdog=3"}));
  EXPECT_FALSE(cp_fso_fso_set(out, g->top, 0));  // no rule 0
  rm_fsobject(out);
  ASSERT_NE(g->sub, nullptr);
  EXPECT_EQ(g->sub->state_counts[1], 3u);
  EXPECT_EQ(g->main->type, static_cast<uint32_t>(FSO_TYPE_MUL_DIR_4));
  EXPECT_EQ(g->state, BUGW_COMPLETE);
  rm_botup_gram_word(g, 0);
}

TEST(WordGrammarBuild, RuleLinesThatCannotBeRules) {
  struct Case {
    const char *name;
    const char *rules;
    const char *message;
  } cases[] = {
      {"no labels", "NN\n", "line 1: a rule needs at least one label\n"},
      {"same labels, another rule", "NN ice cream\nXX ice cream\n",
       "line 2: these labels already end another rule\n"},
  };
  for (const auto &c : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(grammar(c.rules, kTop, nullptr), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
}

TEST(WordGrammarState, NamesSetTheStateAndAnyOtherGivesEmpty) {
  struct Case {
    const char *name;
    int32_t state;
  } cases[] = {{"BUGW_EMPTY", 0}, {"BUGW_WITH_MAIN_FSO", 1}, {"BUGW_PARTIAL", 2},
               {"BUGW_COMPLETE", 3}, {"BUGW_complete", 0}, {"", 0}};
  BOTUP_GRAM_WORD *g = init_botup_gram_word();
  for (const auto &c : cases) {
    g->state = 2;
    set_internal_state_botup_gram_word(g, c.name);
    EXPECT_EQ(g->state, c.state) << c.name;
  }
  rm_botup_gram_word(g, 0);
}

struct Application {
  BOTUP_GRAM_WORD *g = grammar();
  tag_engine *engine = init_tag_engine();
  BUP_RTN *net = init_bup_rtn();
  ~Application() {
    rm_bup_rtn(net, 0);
    rm_tag_engine(engine, 0);
    rm_botup_gram_word(g, 0);
  }
  void apply(const std::vector<std::string> &words) {
    FSOBJECT *in = flat(g, words);
    apply_botup_gram_word_buff(net, in, g, engine);
    rm_fsobject(in);
  }
};

TEST(WordGrammarApplication, RulePathsBesideTheirSpans) {
  struct Case {
    const char *name;
    std::vector<std::string> words;
    Paths paths;
    uint32_t subs;
  } cases[] = {
      {"no match", {"the", "cat"}, {"the cat=0"}, 0},
      {"two matches from one start",
       {"ice", "cream", "cake"},
       {"## N ID0 cake=7", "## N ID1=8", "ice cream cake=0"},
       2},
      {"a rule without ID", {"a", "hot", "dog"}, {"a ## N hotdog=3", "a hot dog=0"}, 1},
      {"matches at two starts",
       {"hot", "dog", "ice", "cream"},
       {"## N hotdog ## N ID1=10", "## N hotdog ice cream=3", "hot dog ## N ID1=7",
        "hot dog ice cream=0"},
       2},
  };
  for (const auto &c : cases) {
    Application a;
    ASSERT_NE(a.g, nullptr);
    a.apply(c.words);
    EXPECT_EQ(paths(a.net->main), c.paths) << c.name;
    EXPECT_EQ(a.net->nb_sub, c.subs) << c.name;
    EXPECT_EQ(finals(a.net->main), 1u) << c.name;
  }
}

TEST(WordGrammarApplication, EachPieceKeepsOnlyItsOwnEnd) {
  Application a;
  a.apply({"ice", "cream", "cake"});
  ASSERT_EQ(a.net->nb_sub, 2u);
  // Piece 0 is the longer match (NN's top gives "ID0" the weight 5 + 2),
  // whichever order the matcher lists them in: each has one final state.
  Paths all;
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(finals(a.net->subs[i]), 1u) << i;
    for (const auto &p : paths(a.net->subs[i])) all.push_back(p);
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (Paths{"ice cream", "ice cream cake"}));
}

TEST(WordGrammarApplication, ClearingReusesTheLatestFreedFirst) {
  Application a;
  a.apply({"ice", "cream", "cake"});
  ASSERT_EQ(a.net->nb_sub, 2u);
  FSOBJECT *first = a.net->subs[0], *second = a.net->subs[1];
  clear_bup_rtn(a.net);
  EXPECT_EQ(a.net->nb_sub, 0u);
  EXPECT_EQ(a.net->nb_free, 2u);
  EXPECT_EQ(nbStates_fsobject(a.net->main), 0u);
  a.apply({"hot", "dog"});
  ASSERT_EQ(a.net->nb_sub, 1u);
  EXPECT_EQ(a.net->subs[0], second);
  EXPECT_EQ(a.net->nb_free, 1u);
  a.apply({"ice", "cream", "cake"});
  // The application clears first: both automata come back, latest first.
  ASSERT_EQ(a.net->nb_sub, 2u);
  EXPECT_EQ(a.net->subs[0], second);
  EXPECT_EQ(a.net->subs[1], first);
}

TEST(WordGrammarApplication, WordsDevelopedThroughTheDictionary) {
  FILE *f = mdic_test::text_stream("walks\t1\tV3s\nwalks\t1\tNpl\nthe\t0\tDET\n");
  const wdic_build_options options{"N", "PN"};
  WDIC *d = build_wdic(f, &options);
  std::fclose(f);
  ASSERT_NE(d, nullptr);
  // A rule over the lattice's labels: a plural noun after a determiner.
  BOTUP_GRAM_WORD *g = grammar("NP ## DET the the ## Npl\n", "NP ##/0 NP/4 ID/0\n", nullptr, d);
  ASSERT_NE(g, nullptr);
  tag_engine *engine = init_tag_engine();
  BUP_RTN *net = init_bup_rtn();
  FSOBJECT *in = flat(g, {"the", "walks"});
  apply_botup_gram_word_buff(net, in, g, engine);
  EXPECT_EQ(paths(net->main), (Paths{"## DET the the ## Npl walk walks=0",
                                     "## DET the the ## V3s walk walks=0", "## NP ID0 walk walks=4"}));
  ASSERT_EQ(net->nb_sub, 1u);
  EXPECT_EQ(paths(net->subs[0]), (Paths{"## DET the the ## Npl"}));
  rm_fsobject(in);
  rm_bup_rtn(net, 0);
  rm_tag_engine(engine, 0);
  rm_botup_gram_word(g, 0);  // the grammar held the dictionary's only reference
}

TEST(WordGrammarStream, RoundTripAppliesAlike) {
  BOTUP_GRAM_WORD *g = grammar();
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_botup_gram_word(f, g), 1);
  std::rewind(f);
  BOTUP_GRAM_WORD *back = read_botup_gram_word(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->state, g->state);
  tag_engine *engine = init_tag_engine();
  BUP_RTN *one = init_bup_rtn(), *two = init_bup_rtn();
  FSOBJECT *in = flat(g, {"ice", "cream", "cake"});
  FSOBJECT *in_back = flat(back, {"ice", "cream", "cake"});
  apply_botup_gram_word_buff(one, in, g, engine);
  apply_botup_gram_word_buff(two, in_back, back, engine);
  EXPECT_EQ(paths(one->main), paths(two->main));
  EXPECT_EQ(two->nb_sub, 2u);
  for (FSOBJECT *a : {in, in_back}) rm_fsobject(a);
  rm_bup_rtn(one, 0);
  rm_bup_rtn(two, 0);
  rm_tag_engine(engine, 0);
  rm_botup_gram_word(back, 0);
  rm_botup_gram_word(g, 0);
}

std::string grammar_bytes(BOTUP_GRAM_WORD *g) {
  FILE *f = std::tmpfile();
  write_botup_gram_word(f, g);
  std::string bytes = bytes_of(f);
  p_fclose(f);
  return bytes;
}

TEST(WordGrammarStream, OtherVersionsAndDamageGiveNone) {
  BOTUP_GRAM_WORD *g = grammar();
  const std::string good = grammar_bytes(g);
  rm_botup_gram_word(g, 0);
  stream_test::expect_cells_refused(
      good,
      {{"version 1", 4, 1, "Cannot load an old version 1 BOTUP_GRAM_WORD -- it is too different\n"},
       {"unknown version", 4, 7, "Unknown version (7)\n"},
       {"state out of range", 8, 9, "Bad BOTUP_GRAM_WORD in file.\n"},
       {"wrong alphabet marker", 12, 77, "Bad BOTUP_GRAM_WORD in file.\n"}},
      read_botup_gram_word);
  stream_test::expect_cuts_refused(good, 0, 7, read_botup_gram_word);
}

TEST(RecursiveResultStream, RoundTripVersionAndDamage) {
  Application a;
  a.apply({"ice", "cream", "cake"});
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_bup_rtn(f, a.net), 1);
  const std::string good = bytes_of(f);
  std::rewind(f);
  BUP_RTN *back = read_bup_rtn(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(paths(back->main), paths(a.net->main));
  ASSERT_EQ(back->nb_sub, 2u);
  EXPECT_EQ(paths(back->subs[1]), paths(a.net->subs[1]));
  EXPECT_GE(back->capacity, back->nb_sub);
  rm_bup_rtn(back, 0);
  stream_test::expect_cells_refused(good, {{"version 2", 4, 2, "Unknown version."}}, read_bup_rtn);
  stream_test::expect_cuts_refused(good, 8, 5, read_bup_rtn);
}

TEST(RecursiveResultFlattening, MarkedSpansBecomeTheirPieces) {
  struct Case {
    const char *name;
    const char *top;
    std::vector<std::string> words;
    Paths before, after;
  } cases[] = {
      {"a marked span gets its piece", "NN #c/0 ID/2 c#/0\n", {"ice", "cream"},
       {"#c ID0 c#=2", "ice cream=0"}, {"ice cream=0", "ice cream=0"}},
      {"the piece lies between the span's ends", "NN #c/0 ID/2 c#/0\n", {"ice", "cream", "cake"},
       {"#c ID0 c# cake=2", "ice cream cake=0"}, {"ice cream cake=0", "ice cream cake=0"}},
      {"a span naming no piece keeps its mark", "PLAIN #c/0 hotdog/0 c#/0\n", {"hot", "dog"},
       {"#c hotdog c#=0", "hot dog=0"}, {"#c hotdog c#=0", "hot dog=0"}},
      {"no marks", kTop, {"ice", "cream"}, {"## N ID0=7", "ice cream=0"},
       {"## N ID0=7", "ice cream=0"}},
  };
  for (const auto &c : cases) {
    Application a;
    rm_botup_gram_word(a.g, 0);
    a.g = grammar(kRules, c.top);
    ASSERT_NE(a.g, nullptr) << c.name;
    a.apply(c.words);
    EXPECT_EQ(paths(a.net->main), c.before) << c.name;
    const uint32_t pieces = a.net->nb_sub;
    de_recusivizes_bup_rtn(a.net);
    EXPECT_EQ(paths(a.net->main), c.after) << c.name;
    EXPECT_EQ(a.net->nb_sub, 0u) << c.name;
    EXPECT_EQ(a.net->nb_free, pieces) << c.name;
  }
}

TEST(RecursiveResultPool, InUseResultsAreNotHandedOutTwice) {
  bup_rtn_engine *pool = init_bup_rtn_engine();
  ALPH_O *alph = init_default_alph_o(10);
  ALPH_O *alphs[2] = {alph, nullptr};
  BUP_RTN *a = get_rfso_bup_rtn_engine(pool, 2, alphs);
  BUP_RTN *b = get_rfso_bup_rtn_engine(pool, 2, alphs);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(release_rfso_bup_rtn_engine(pool, a), 0u);
  EXPECT_EQ(get_rfso_bup_rtn_engine(pool, 2, alphs), a);
  BUP_RTN *one_band = get_rfso_bup_rtn_engine(pool, 1, alphs);
  EXPECT_NE(one_band, a);
  EXPECT_NE(one_band, b);
  BUP_RTN stranger{};
  EXPECT_EQ(release_rfso_bup_rtn_engine(pool, &stranger), 3u);
  rm_bup_rtn_engine(pool, 0);  // the results' automata held the alphabet
}

// A one-band lattice over a fresh alphabet: (from, label, to) and the
// final states.
FSOBJECT *lattice(const std::vector<std::tuple<uint32_t, const char *, uint32_t>> &edges,
                  const std::vector<uint32_t> &final_states, uint32_t states) {
  ALPH_O *alph = init_default_alph_o(16);
  ALPH_O *one[1] = {alph};
  FSOBJECT *a = init_fso_from_model(1, one, 1);
  for (uint32_t s = 0; s < states; ++s) a->addState(a);
  for (const auto &[from, label, to] : edges) {
    const uint32_t l = inAddString_alph_o(alph, label);
    a->addTrans(a, from, &l, to);
  }
  for (uint32_t f : final_states) a->setStateType(a, f, 5);
  return a;
}

TEST(MorphologicalReduction, StatesOffTheMarkedPathsLoseTheirLabels) {
  struct Case {
    const char *name;
    std::vector<std::tuple<uint32_t, const char *, uint32_t>> edges;
    std::vector<uint32_t> finals;
    uint32_t states;
    Paths paths;
  } cases[] = {
      // 1 is reached by "##" but neither reaches a final state nor carries
      // a mark: erased, its label goes.
      {"tag after a separator", {{0, "##", 1}, {1, "N", 2}, {2, "walk", 3}}, {3}, 4,
       {"## walk"}},
      // The target of "#c" is kept and keeps its label; the mark itself
      // leaves an erased state and goes.
      {"compound mark",
       {{0, "##", 1}, {1, "#c", 2}, {2, "N", 3}, {3, "walk", 4}},
       {4},
       5,
       {"## N walk"}},
      {"every state final", {{0, "a", 1}, {1, "b", 2}}, {0, 1, 2}, 3, {"", "a", "a b"}},
  };
  for (const auto &c : cases) {
    FSOBJECT *a = lattice(c.edges, c.finals, c.states);
    reduce_morph_fso(a);
    EXPECT_EQ(paths(a), c.paths) << c.name;
    rm_fsobject(a);
  }
}

}  // namespace
