// Flattening networks into automata.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "fst/fsobject.h"
#include "grammar/rtn/flatten_rtn.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_fixtures.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

using words = std::set<std::string>;

struct FlatCase {
  const char *name;
  const char *grammar;
  const char *root;
  words with_marker_removed;
};

class Flattening : public testing::TestWithParam<FlatCase> {};

TEST_P(Flattening, AcceptsTheSubstitutedLanguage) {
  const FlatCase &c = GetParam();
  rtn *net = grammar(c.grammar, c.root);
  RecordingHooks hook;
  FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(language(flat), c.with_marker_removed);
  EXPECT_EQ(hook.count(), 0u);
  rm_fsobject(flat);
  free_rtn(net);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, Flattening,
    testing::Values(
        FlatCase{"CallsOnly", "*S = *A *B\n*S = *B\n*A = x\n*A = y\n*B = z\n", "*S", {"x z", "y z", "z"}},
        FlatCase{"CalledFromTwoPlaces", "*S = *A c *A\n*A = a\n*A = b\n", "*S", {"a c a", "a c b", "b c a", "b c b"}},
        FlatCase{"EmptyBody", "*S = a *E b\n*E =\n*E = e\n", "*S", {"a b", "a e b"}},
        FlatCase{"RootWithoutRule", "*S = a\n", "*X", {}}),
    [](const testing::TestParamInfo<FlatCase> &info) { return std::string(info.param.name); });

TEST(Flattening, CallingContextsGetTheirOwnStates) {
  rtn *net = grammar("*S = *A c *A d\n*A = a\n", "*S");
  FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
  EXPECT_EQ(language(flat), (words{"a c a d"}));
  // One state per position of the word, and one for the removed end marker.
  EXPECT_EQ(flat->nb_states, 6u);
  rm_fsobject(flat);
  free_rtn(net);
}

TEST(Flattening, TheEndMarkerStaysUnlessRemoved) {
  rtn *net = grammar("*S = a\n", "*S");
  FSOBJECT *kept = flatten_rtn(net, 0, nullptr);
  EXPECT_EQ(language(kept), (words{"a $"}));
  FSOBJECT *removed = flatten_rtn(net, 1, nullptr);
  EXPECT_EQ(language(removed), (words{"a"}));
  rm_fsobject(kept);
  rm_fsobject(removed);
  free_rtn(net);
}

TEST(Flattening, SelfCallsAfterTheFirstSymbolStopAtTheBound) {
  rtn *net = grammar("*S = a *S b\n*S = c\n", "*S");
  uint32_t old = get_flatten_limit_rtn();
  set_flatten_limit_rtn(500);
  RecordingHooks hook;
  FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
  set_flatten_limit_rtn(old);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->nb_states, 0u);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].level, 0);
  EXPECT_EQ(hook.reports()[0].text, "The network NROOT does not flatten to a finite automaton.\n");
  rm_fsobject(flat);
  free_rtn(net);
}

TEST(Flattening, LeftRecursionIsFinite) {
  rtn *net = grammar("*S = *S a\n*S = b\n", "*S");
  FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
  EXPECT_GT(flat->nb_states, 0u);
  EXPECT_LT(flat->nb_states, 20u);
  rm_fsobject(flat);
  free_rtn(net);
}

TEST(GrammarFilePaths, FlatAutomatonOrMessage) {
  const std::filesystem::path dir = quv_test::scratch_dir("rtn_");
  std::string path = (dir / "np.grm").string();
  FILE *f = fopen(path.c_str(), "w");
  fputs("*NP = *ADJ *N\n*NP = *N\n*ADJ = big\n*N = dog\n", f);
  fclose(f);
  FSOBJECT *flat = build_flat_fso_from_gram_file(path.c_str(), "*NP");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(language(flat), (words{"big dog", "dog"}));
  rm_fsobject(flat);
  RecordingHooks hook;
  std::string missing = (dir / "none.grm").string();
  EXPECT_EQ(build_flat_fso_from_gram_file(missing.c_str(), "*NP"), nullptr);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].text, "Unable to open " + missing + ".");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(EndMarkers, RemovalWithoutFinalityLeavesTheStatesNonFinal) {
  rtn *net = grammar("*S = a\n", "*S");
  FSOBJECT *kept = flatten_rtn(net, 0, nullptr);
  rm_dollar_fso(kept);
  EXPECT_EQ(language(kept), words{});  // "a" no longer reaches a final state
  rm_fsobject(kept);
  free_rtn(net);
}

// The flattening of a network with its trace on standard error.
FSOBJECT *traced_flatten(rtn *net, std::string &text) {
  set_trace_flatten_rtn(1);
  fflush(stderr);
  FILE *tmp = tmpfile();
  int saved = dup(2);
  dup2(fileno(tmp), 2);
  FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  set_trace_flatten_rtn(0);
  rewind(tmp);
  for (int c; (c = fgetc(tmp)) != EOF;) text.push_back(static_cast<char>(c));
  fclose(tmp);
  return flat;
}

TEST(Trace, FlatStatesWithTheirItemsAndTransitions) {
  rtn *net = grammar("*S = a\n", "*S");
  std::string text;
  FSOBJECT *flat = traced_flatten(net, text);
  EXPECT_EQ(text.rfind("---------  STATE S0 ------------\n[NROOT,", 0), 0u) << text;
  EXPECT_NE(text.find(", SELF] "), std::string::npos) << text;
  EXPECT_NE(text.find("- a -> 1,\n"), std::string::npos) << text;
  rm_fsobject(flat);
  free_rtn(net);
}

// Networks that call themselves (or each other) after reading a word nest
// calling contexts in the flat states without end. They are refused before
// a flat state is made, whatever the bound: walking up to the default bound
// of 1,000,000 states took minutes and gigabytes, each state holding one
// item more than the one before.
struct Unflattened {
  const char *name, *grammar;
};

class NotFlattening : public testing::TestWithParam<Unflattened> {};

TEST_P(NotFlattening, AreRefusedBeforeAnyFlatState) {
  rtn *net = grammar(GetParam().grammar, "*S");
  ASSERT_NE(net, nullptr);
  RecordingHooks hook;
  std::string text;
  FSOBJECT *flat = traced_flatten(net, text);
  EXPECT_EQ(flat->nb_states, 0u);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].level, 0);
  EXPECT_EQ(hook.reports()[0].text, "The network NROOT does not flatten to a finite automaton.\n");
  size_t walked = 0;
  for (size_t at = text.find("---------  STATE S"); at != std::string::npos; at = text.find("---------  STATE S", at + 1))
    ++walked;
  EXPECT_EQ(walked, 0u);
  rm_fsobject(flat);
  free_rtn(net);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, NotFlattening,
    testing::Values(Unflattened{"RightRecursion", "*S = *ADJ n\n*ADJ = a\n*ADJ = a *ADJ\n"},
                    Unflattened{"CentreRecursion", "*S = a *S b\n*S = c\n"},
                    Unflattened{"GrowingStates", "*S = a *S *S\n*S =\n"},
                    Unflattened{"ThroughAnotherNetwork", "*S = a *T\n*S = a\n*T = b *S\n"},
                    Unflattened{"AfterANetworkThatReads", "*S = *A *S\n*S = a\n*A = x\n"},
                    Unflattened{"AfterAnEmptyBodyAndAWord", "*S = *E a *S\n*S = a\n*E =\n"},
                    Unflattened{"SecondOfTwoCalls", "*S = *S *S a\n*S = b\n"}),
    [](const testing::TestParamInfo<Unflattened> &info) { return std::string(info.param.name); });

// Recursion that adds no calling context: a call made before anything is
// read, or one that cannot be reached.
TEST(Flattening, RecursionWithoutNestedContextsFlattens) {
  const std::pair<const char *, words> cases[] = {
      {"*S = *E *S b\n*S = a\n*E =\n", {"a", "a b", "a b b"}},          // left, past an empty body
      {"*S = *D *S\n*S = a\n*D = *D d\n", {"a"}},                         // after a network that never ends
      {"*S = a\n*U = a *U\n", {"a"}},                                      // a network the root never calls
  };
  for (const auto &[text, some] : cases) {
    rtn *net = grammar(text, "*S");
    RecordingHooks hook;
    FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
    EXPECT_EQ(hook.count(), 0u) << text;
    words found = language(flat);
    for (const auto &w : some) EXPECT_TRUE(found.count(w)) << text << ": " << w;
    rm_fsobject(flat);
    free_rtn(net);
  }
}

}  // namespace
