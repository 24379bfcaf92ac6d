// Earley parsing of lattices and strings with networks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_fixtures.h"
#include "support/recording_hook.h"

namespace {

using lines = std::vector<std::string>;

// A lattice over the network's alphabet: (from, word, to) moves, final states.
AT_L44 *lattice(rtn *net, uint32_t states, const std::vector<std::tuple<uint32_t, const char *, uint32_t>> &moves,
                const std::vector<uint32_t> &finals) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  AT_L44 *in = init_at_l44(10);
  set_alph_o_at_l44(in, alph);
  for (uint32_t i = 0; i < states; ++i) add_state_at_l44(in);
  for (auto [from, word, to] : moves) add_tr_at_l44_ordered(in, from, alph->inAddString(alph, word), to);
  for (uint32_t f : finals) in->state[f].type = 5;
  return in;
}

// Output of a call on one of the standard streams.
template <class F> std::string captured(FILE *stream, F f) {
  fflush(stream);
  FILE *tmp = tmpfile();
  int fd = fileno(stream), saved = dup(fd);
  dup2(fileno(tmp), fd);
  f();
  fflush(stream);
  dup2(saved, fd);
  close(saved);
  std::string text;
  rewind(tmp);
  for (int c; (c = fgetc(tmp)) != EOF;) text.push_back(static_cast<char>(c));
  fclose(tmp);
  return text;
}

struct StringCase {
  const char *name;
  const char *grammar;
  const char *root;
  const char *input;
  lines expected;
};

class StringParses : public testing::TestWithParam<StringCase> {};

TEST_P(StringParses, BothEntryPointsGiveTheParses) {
  const StringCase &c = GetParam();
  rtn *net = grammar(c.grammar, c.root);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(parses(net, c.input), c.expected);
  EXPECT_EQ(parses(net, c.input, true), c.expected);
  free_rtn(net);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, StringParses,
    testing::Values(
        StringCase{"NoRuleForTheWords", "*S = a b\n", "*S", "a c", {}},
        StringCase{"OnlySeparators", "*S = a\n", "*S", "   ", {}},
        StringCase{"TwoParsesOfOneLine", "*S = *A b\n*S = a *B\n*A = a\n*B = b\n", "*S", "a b",
                   {"(*S/(*A/a/*A)/b/*S)/", "(*S/a/(*B/b/*B)/*S)/"}},
        StringCase{"WildcardWhenNoExactLabel", "*S = a\n*S = ?\n", "*S", "zz", {"(*S/zz/*S)/"}},
        StringCase{"ExactLabelBeatsWildcard", "*S = a\n*S = ?\n", "*S", "a", {"(*S/a/*S)/"}},
        StringCase{"InputLabelEqualToANetworkName", "*S = x *T\n*T = t\n", "*S", "x *T", {"(*S/x/*T/*S)/"}},
        StringCase{"EmptyBody", "*S = a *E b\n*E =\n", "*S", "a b", {"(*S/a/(*E/*E)/b/*S)/"}},
        StringCase{"EmptyBodyAtTheStart", "*S = *E a\n*E =\n", "*S", "a", {"(*S/(*E/*E)/a/*S)/"}},
        StringCase{"LeftRecursion", "*S = *S a\n*S = a\n", "*S", "a a", {"(*S/(*S/a/*S)/a/*S)/"}},
        // A network reaching itself without reading has infinitely many
        // parses; those without a call inside a call of itself over the same
        // words are given.
        StringCase{"UnitCycle", "*S = *A\n*A = *S\n*A = a\n", "*S", "a", {"(*S/(*A/a/*A)/*S)/"}},
        StringCase{"CycleThroughAnEmptyBody", "*X = *X *E\n*X = a\n*E =\n", "*X", "a", {"(*X/a/*X)/"}},
        StringCase{"CycleBesideReading", "*X = *X *E\n*X = *X b\n*X = a\n*E =\n", "*X", "a b",
                   {"(*X/(*X/a/*X)/b/*X)/"}},
        StringCase{"RootWithoutRule", "*S = a\n", "*X", "a", {}},
        StringCase{"NestedCalls", "*S = *NP v\n*NP = *D *N\n*D = the\n*N = cat\n", "*S", "the cat v",
                   {"(*S/(*NP/(*D/the/*D)/(*N/cat/*N)/*NP)/v/*S)/"}}),
    [](const testing::TestParamInfo<StringCase> &info) { return std::string(info.param.name); });

TEST(Lattices, TwoReadingsOfOneWordGiveBothPaths) {
  rtn *net = grammar("*S = *X\n*X = a\n*X = b\n", "*S");
  AT_L44 *in = lattice(net, 2, {{0, "a", 1}, {0, "b", 1}}, {1});
  AT_L44 *p = earley_parse_dag_rtn_l44(in, net);
  EXPECT_EQ(lines_of([&] {
              std::string all;
              FSOBJECT *view = at_l44_to_fsobject(p);
              for (const auto &w : language(view)) all += w + "\n";
              rm_fsobject(view);
              return all;
            }()),
            (lines{"(*S (*X a *X) *S)", "(*S (*X b *X) *S)"}));
  rm_at_l44(in, 0);  // p went with its view
  free_rtn(net);
}

TEST(Lattices, TheEndMarkerChangesTheCallersLattice) {
  rtn *net = grammar("*S = a\n", "*S");
  AT_L44 *in = lattice(net, 2, {{0, "a", 1}}, {1});
  FSOBJECT *view = at_l44_to_fsobject(in);
  dl_tab *out = init_dl_tab(4);
  FSOBJECT *result = earley_parse_dag_rtn(view, net, out);
  EXPECT_EQ(in->nb_states, 3u);
  EXPECT_EQ(in->state[1].type, 0);
  EXPECT_EQ(in->state[2].type, 5);
  ASSERT_NE(in->state[1].first, 0u);
  EXPECT_EQ(text_of_label(in->alph, node_at_l44_of(in, in->state[1].first)->label), "$");
  EXPECT_EQ(language(result), (std::set<std::string>{"(*S a *S)"}));
  EXPECT_EQ(get_at_dl_tab(out, 0), 0);  // the start stands for input state 0
  free_dl_tab(out);
  rm_fsobject(result);
  rm_fsobject(view);
  free_rtn(net);
}

TEST(Trace, ListsSetsItemsAndBackPointers) {
  rtn *net = grammar("*S = *T\n*T = a\n", "*S");
  set_trace_earley_rtn(1);
  std::string text = captured(stderr, [&] { parses(net, "a", true); });
  set_trace_earley_rtn(0);
  EXPECT_NE(text.find("---------  STATE S0 ------------\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[NROOT,"), std::string::npos);
  EXPECT_NE(text.find(", SELF,0] (p,self,"), std::string::npos) << text;
  EXPECT_NE(text.find("(s,0,"), std::string::npos) << text;
  EXPECT_NE(text.find("----------- RESULT OF FORWARD -----------\n"), std::string::npos);
  EXPECT_NE(text.find("0,1,("), std::string::npos) << text;
  EXPECT_TRUE(captured(stderr, [&] { parses(net, "a"); }).empty());
  free_rtn(net);
}

TEST(Relabelling, OnlyTheOuterBracketsChange) {
  // P = a | a P, its brackets "{P" and "P}".
  AT_L44 *aut = init_at_l44(10);
  ALPH_O *alph = init_default_alph_o(10);
  set_alph_o_at_l44(aut, alph);
  for (int i = 0; i < 3; ++i) add_state_at_l44(aut);
  uint32_t P = alph->inAddString(alph, "P"), a = alph->inAddString(alph, "a");
  add_tr_at_l44_ordered(aut, 0, P, 1);
  add_tr_at_l44_ordered(aut, 1, a, 2);
  add_tr_at_l44_ordered(aut, 2, P, 3);
  add_state_at_l44(aut);
  aut->state[2].type = 5;
  aut->state[3].type = 5;
  rtn *net = fsobject_to_rtn(at_l44_to_fsobject(aut), "P", "{", "}");
  AT_L44 *in = init_at_l44(10);
  set_alph_o_at_l44(in, alph);
  char buffer[16];
  line_to_at_l44(in, "a a", ' ', buffer);
  AT_L44 *p = earley_parse_dag_rtn_l44(in, net);
  to_pdt_seed(p, "{P", "P}", "[P", "P]");
  FSOBJECT *view = at_l44_to_fsobject(p);
  EXPECT_EQ(language(view), (std::set<std::string>{"[P a {P a P} P]"}));
  rm_fsobject(view);  // and p with it
  rm_at_l44(in, 0);
  free_rtn(net);
}

TEST(Files, LinesThatDoNotParseSayso) {
  rtn *net = grammar("*S = a b\n", "*S");
  std::string input = "a b\nb a\n\n";
  FILE *stream = fmemopen(input.data(), input.size(), "r");
  std::string text = captured(stdout, [&] { earley_parse_file_rtn(nullptr, stream, net, ' ', 0); });
  fclose(stream);
  EXPECT_EQ(text, "(*S/a/b/*S)/\nNO PARSE.\nNO PARSE.\n");
  std::string long_line(5000, 'a');
  for (size_t i = 1; i < long_line.size(); i += 2) long_line[i] = ' ';
  rtn *many = grammar("*S = a\n*S = *S a\n", "*S");
  FILE *one = fmemopen(long_line.data(), long_line.size(), "r");
  std::string parsed = captured(stdout, [&] { earley_parse_file_rtn_l44(nullptr, one, many, ' ', 0); });
  fclose(one);
  EXPECT_EQ(std::count(parsed.begin(), parsed.end(), '\n'), 1) << parsed.substr(0, 200);
  free_rtn(many);
  free_rtn(net);
}

TEST(Growth, LargeItemSetsAndDeepStacksParse) {
  // 400 alternatives predicted in one set, and 600 nested calls.
  std::string text = "*S = *W\n";
  for (int i = 0; i < 400; ++i) text += "*W = w" + std::to_string(i) + "\n";
  rtn *wide = grammar(text, "*S");
  EXPECT_EQ(parses(wide, "w399"), (lines{"(*S/(*W/w399/*W)/*S)/"}));
  free_rtn(wide);
  rtn *deep = grammar("*S = a\n*S = a *S\n", "*S");
  std::string input;
  for (int i = 0; i < 600; ++i) input += "a ";
  EXPECT_EQ(parses(deep, input).size(), 1u);
  free_rtn(deep);
}

}  // namespace

namespace {

TEST(Closure, PredictsCallsAndCompletesEmptyBodies) {
  rtn *net = grammar("*S = *A *B c\n*A = a\n*B =\n", "*S");
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  earley_parse_dag_rtn_l44_engine *engine = init_earley_parse_dag_rtn_l44_engine(alph);
  uint32_t s = alph->inString(alph, "*S", nullptr);
  // The entry of *S: the target of state 0's *S transition.
  uint32_t entry = 100000000;
  void *c = net->fso->getTransX(net->fso);
  for (void *p = net->fso->firstTransX(net->fso, c, 0); p; p = net->fso->nextTransX(net->fso, c))
    if (net->fso->labelX(net->fso, c, 0) == s) entry = net->fso->arrStateX(net->fso, c);
  net->fso->freeTransX(net->fso, c);
  int32_t item[5] = {static_cast<int32_t>(s), static_cast<int32_t>(entry), 0, 0, 100000001};
  in_add_lset(engine->work, item);
  closure_forward_parse_rtn(engine, net);
  std::set<std::string> heads;
  for (uint32_t i = 0; i < engine->work->nb_seqs; ++i) heads.insert(text_of_label(alph, static_cast<uint32_t>(elt_lset(engine->work, i)[0])));
  EXPECT_EQ(heads, (std::set<std::string>{"*S", "*A"}));  // *B is called only after *A
  EXPECT_EQ(engine->work->nb_seqs, 2u);
  ASSERT_NE(engine->scratch->heads[1], nullptr);
  EXPECT_EQ(engine->scratch->heads[1]->kind, BP_PREDICTED);
  clear_earley_parse_dag_rtn_l44_engine(engine);
  // After *A: *B is predicted and completes at once, so *S reaches c.
  int32_t after_a[5] = {static_cast<int32_t>(s), 0, 0, 0, 100000001};
  uint32_t a = alph->inString(alph, "*A", nullptr);
  c = net->fso->getTransX(net->fso);
  for (void *p = net->fso->firstTransX(net->fso, c, entry); p; p = net->fso->nextTransX(net->fso, c))
    if (net->fso->labelX(net->fso, c, 0) == a) after_a[1] = static_cast<int32_t>(net->fso->arrStateX(net->fso, c));
  net->fso->freeTransX(net->fso, c);
  in_add_lset(engine->work, after_a);
  closure_forward_flatten_rtn(engine, net);
  EXPECT_EQ(engine->work->nb_seqs, 3u);  // the item, *B at its entry, the item after *B
  EXPECT_EQ(engine->scratch->count, 0u);  // no back pointers kept
  free_earley_parse_dag_rtn_l44_engine(engine);
  free_rtn(net);
}

}  // namespace
