// Network records: bracketed strings, grammar files, the root rule, the file
// form and its checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fst/alph_kinds.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_fixtures.h"
#include "support/recording_hook.h"

namespace {

ALPH_O *alph_of(rtn *net) { return net->fso->getAlph(net->fso, 0); }
uint32_t id_of(rtn *net, const char *text) { return alph_of(net)->inString(alph_of(net), text, nullptr); }
std::string name_of(rtn *net, uint32_t label) { return text_of_label(alph_of(net), label); }

TEST(BracketedStrings, GroupBecomesANetworkWithTheTextsBrackets) {
  rtn *net = nested_str_to_rtn("(NP the cat NP) sleeps");
  ASSERT_NE(net, nullptr);
  uint32_t group = id_of(net, "_A0");
  ASSERT_FALSE(is_terminal_rtn(net, group));
  EXPECT_EQ(name_of(net, open_symbol_rtn(net, group)), "(NP");
  EXPECT_EQ(name_of(net, close_symbol_rtn(net, group)), "NP)");
  EXPECT_EQ(name_of(net, open_symbol_rtn(net, id_of(net, "_S"))), "(_S");
  EXPECT_TRUE(is_terminal_rtn(net, id_of(net, "sleeps")));
  EXPECT_EQ(parses(net, "the cat sleeps"),
            std::vector<std::string>{"(_S/(NP/the/cat/NP)/sleeps/_S)/"});
  EXPECT_EQ(parses(net, "the cat"), std::vector<std::string>{});
  free_rtn(net);
}

TEST(BracketedStrings, BareBracketsAreTheGroupsTexts) {
  rtn *net = nested_str_to_rtn("( a ) b");
  ASSERT_NE(net, nullptr);
  uint32_t group = id_of(net, "_A0");
  EXPECT_EQ(name_of(net, open_symbol_rtn(net, group)), "(");
  EXPECT_EQ(name_of(net, close_symbol_rtn(net, group)), ")");
  EXPECT_EQ(parses(net, "a b"), std::vector<std::string>{"(_S/(/a/)/b/_S)/"});
  free_rtn(net);
}

TEST(BracketedStrings, UnbalancedTextsAreRefused) {
  for (const char *text : {"a NP)", "(NP a", "((x) y", ")", "(A (B b B) a"}) {
    RecordingHooks hook;
    EXPECT_EQ(nested_str_to_rtn(text), nullptr) << text;
    ASSERT_EQ(hook.count(), 1u) << text;
    EXPECT_EQ(hook.reports()[0].level, 0);
    EXPECT_EQ(hook.reports()[0].text, std::string("Unbalanced brackets in \"") + text + "\"\n");
  }
}

TEST(GrammarFiles, StarredSymbolsCallNetworksOthersAreTerminals) {
  rtn *net = grammar("comment line\n*NP = *DET *N\n*DET = the\n*N = cat\n*X = NP\n", "*NP");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(parses(net, "the cat"), std::vector<std::string>{"(*NP/(*DET/the/*DET)/(*N/cat/*N)/*NP)/"});
  EXPECT_TRUE(is_terminal_rtn(net, id_of(net, "NP")));
  EXPECT_FALSE(is_terminal_rtn(net, id_of(net, "*X")));
  free_rtn(net);
  rtn *x = grammar("*X = NP\n*NP = cat\n", "*X");
  EXPECT_EQ(parses(x, "NP"), std::vector<std::string>{"(*X/NP/*X)/"});
  EXPECT_EQ(parses(x, "cat"), std::vector<std::string>{});
  free_rtn(x);
}

TEST(GrammarFiles, BracedSymbolsAndSyntaxErrors) {
  RecordingHooks hook;
  rtn *net = grammar("*S = !{two words} end\n*S missing\n*T = !{open\n", "*S");
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].text, "Incorrect syntax on line: *S missing.");
  EXPECT_NE(id_of(net, "!two words"), 100000000u);
  EXPECT_NE(id_of(net, "!open"), 100000000u);
  free_rtn(net);
}

TEST(GrammarFiles, LinesOfAnyLength) {
  std::string rule = "*S =";
  for (int i = 0; i < 1500; ++i) rule += " w" + std::to_string(i);
  rtn *net = grammar(rule + "\n", "*S");
  ASSERT_NE(net, nullptr);
  EXPECT_NE(id_of(net, "w1499"), 100000000u);
  free_rtn(net);
}

TEST(RootRule, ReusesAFinalStateWithoutTransitions) {
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, init_default_alph_o(10));
  for (int i = 0; i < 3; ++i) add_state_at_l44(aut);
  add_tr_at_l44_ordered(aut, 0, aut->alph->inAddString(aut->alph, "S"), 1);
  add_tr_at_l44_ordered(aut, 1, aut->alph->inAddString(aut->alph, "a"), 2);
  aut->state[2].type = 5;
  rtn *net = fsobject_to_rtn(at_l44_to_fsobject(aut), "S", "(", ")");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->fso->nb_states, 5u);  // two states added, the sink reused
  uint32_t dollar = id_of(net, "$");
  uint32_t end_target = 100000000;
  for (uint32_t n = aut->state[4].first; n; n = node_at_l44_of(aut, n)->next)
    if (node_at_l44_of(aut, n)->label == dollar) end_target = node_at_l44_of(aut, n)->arrival;
  EXPECT_EQ(end_target, 2u);
  EXPECT_EQ(name_of(net, static_cast<uint32_t>(net->root)), "NROOT");
  EXPECT_EQ(parses(net, "a"), std::vector<std::string>{"(S/a/S)/"});
  free_rtn(net);
}

std::string image(rtn *net) {
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  write_rtn(out, net);
  fclose(out);
  std::string bytes(data, size);
  free(data);
  return bytes;
}

rtn *read_image(const std::string &bytes) {
  FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
  rtn *net = bytes.empty() ? nullptr : read_rtn(in);
  fclose(in);
  return net;
}

void put_word(std::string &bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
}

TEST(NetworkFiles, VersionTwoReadsBackEqual) {
  rtn *net = grammar("*NP = *DET *N\n*DET = the\n*N = cat\n*N = dog\n", "*NP");
  std::string bytes = image(net);
  rtn *back = read_image(bytes);
  ASSERT_NE(back, nullptr);
  // The record's own fields come back as written; the automaton may
  // store its capacity differently.
  int32_t flags = 0, brackets = 0;
  memcpy(&flags, bytes.data() + 20, 4);
  memcpy(&brackets, bytes.data() + 24 + flags, 4);
  const size_t fields = 28 + static_cast<size_t>(flags) + 8 * static_cast<size_t>(brackets);
  EXPECT_EQ(image(back).substr(0, fields), bytes.substr(0, fields));
  EXPECT_EQ(language(back->fso), language(net->fso));
  EXPECT_EQ(parses(back, "the cat"), parses(net, "the cat"));
  free_rtn(back);
  free_rtn(net);
}

TEST(NetworkFiles, DamagedRecordsAreRefused) {
  rtn *net = grammar("*S = a *T\n*T = b\n", "*S");
  const std::string good = image(net);
  int32_t flags = 0;
  memcpy(&flags, good.data() + 20, 4);
  const size_t bracket_at = 24 + static_cast<size_t>(flags);
  struct Case {
    const char *name;
    size_t at;
    int32_t value;
    const char *message;
  } cases[] = {
      {"type", 0, 837577, "Incorrect file type"},
      {"version 1", 4, 1, "Unknown version"},
      {"negative symbols", 8, -1, "Bad rtn in file."},
      {"root beyond the alphabet", 12, 99999, "Bad rtn in file."},
      {"flags beyond the alphabet", 20, 1 << 20, "Bad rtn in file."},
      {"brackets beyond any network", bracket_at, 1 << 27, "Bad rtn in file."},
      {"brackets beyond the alphabet", bracket_at, 5000, "Bad rtn in file."},
      {"bracket id beyond the alphabet", bracket_at + 4, 77777, "Bad rtn in file."},
  };
  for (const Case &c : cases) {
    std::string bytes = good;
    put_word(bytes, c.at, c.value);
    RecordingHooks hook;
    EXPECT_EQ(read_image(bytes), nullptr) << c.name;
    ASSERT_GE(hook.count(), 1u) << c.name;
    EXPECT_EQ(hook.reports().back().text, c.message) << c.name;
  }
  for (size_t cut : {size_t{3}, size_t{10}, bracket_at + 2, good.size() - 1}) {
    RecordingHooks hook;
    EXPECT_EQ(read_image(good.substr(0, cut)), nullptr) << cut;
    EXPECT_GE(hook.count(), 1u) << cut;
  }
  free_rtn(net);
}

TEST(Display, NamesTheRoot) {
  rtn *net = grammar("*S = a\n", "*S");
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  display_rtn(out, net);
  fclose(out);
  std::string text(data, size);
  free(data);
  EXPECT_EQ(text.rfind("RTN of type rtn\nRoot : NROOT\nTHE AUTOMATON:\n", 0), 0u) << text;
  free_rtn(net);
}

TEST(Alphabets, UnifyKeepsParsesOnTheNewIds) {
  rtn *net = grammar("*S = a *T\n*T = b\n*T = c\n", "*S");
  ALPH_O *target = init_default_alph_o(10);
  add_count_alph_o(target);
  for (const char *w : {"zz", "yy", "b"}) target->inAddString(target, w);
  unify_alph_rtn(net, target);
  EXPECT_EQ(alph_of(net), target);
  EXPECT_EQ(parses(net, "a c"), std::vector<std::string>{"(*S/a/(*T/c/*T)/*S)/"});
  free_rtn(net);
  rm_alph_o(target, 0);
}

}  // namespace
