// Parse counts of grammars whose rules call one network more than once
// (left, right and centre recursion, a network twice and three times in one
// rule, empty bodies), beside NLTK's chart parser over the same grammars:
// hand-made word sequences and Debian changelog lines mapped to the
// grammar's terminals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_fixtures.h"
#include "support/scratch_dir.h"

namespace {

const char *const kPython = "/usr/bin/python3";
const char *const kChangelog = "/usr/share/doc/make/changelog.Debian.gz";

// The number of parses both entry points give, or -1 when they differ.
int32_t count(rtn *net, const std::string &text) {
  d_string *out = init_d_string(100);
  const int32_t generic = parse_string_rtn(out, text.c_str(), net);
  const int32_t l44 = parse_string_rtn_l44(out, text.c_str(), net);
  free_d_string(out);
  return generic == l44 ? generic : -1;
}

std::string words(const char *word, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? " " : "") + std::string(word);
  return text;
}

// Counts that need no peer: the Catalan numbers of S = S S and E = E + E,
// the ternary-tree numbers of T = T T T.
TEST(RepeatedNetworks, CallsOfOneNetworkInOneRuleGiveTheTreeCounts) {
  struct Case {
    const char *grammar, *root, *word;
    std::vector<int32_t> counts;  // over 1, 2, ... words
  };
  const Case cases[] = {
      {"*S = *S *S\n*S = a\n", "*S", "a", {1, 1, 2, 5, 14, 42}},
      {"*T = *T *T *T\n*T = a\n", "*T", "a", {1, 0, 1, 0, 3, 0, 12}},
  };
  for (const Case &c : cases) {
    rtn *net = grammar(c.grammar, c.root);
    ASSERT_NE(net, nullptr);
    for (size_t n = 1; n <= c.counts.size(); ++n)
      EXPECT_EQ(count(net, words(c.word, static_cast<int>(n))), c.counts[n - 1]) << c.grammar << n << " words";
    free_rtn(net);
  }
  rtn *sum = grammar("*E = *E + *E\n*E = x\n", "*E");
  EXPECT_EQ(parses(sum, "x + x + x"), (std::vector<std::string>{"(*E/(*E/(*E/x/*E)/+/(*E/x/*E)/*E)/+/(*E/x/*E)/*E)/",
                                                                 "(*E/(*E/x/*E)/+/(*E/(*E/x/*E)/+/(*E/x/*E)/*E)/*E)/"}));
  EXPECT_EQ(count(sum, "x + x + x + x"), 5);
  free_rtn(sum);
}

struct Grammar {
  const char *name, *text, *root;
  std::vector<std::string> inputs;
};

const std::vector<Grammar> &grammars() {
  static const std::vector<Grammar> all = {
      {"TwiceAroundAnOperator", "*E = *E + *E\n*E = x\n", "*E",
       {"x", "x + x", "x + x + x", "x + x + x + x", "x + x + x + x + x", "x x", "+"}},
      {"TwiceSideBySide", "*S = *S *S\n*S = a\n", "*S", {"a", "a a", "a a a", "a a a a", "a a a a a a a", "b"}},
      {"ThreeTimes", "*T = *T *T *T\n*T = a\n", "*T", {"a", "a a a", "a a a a a", "a a a a a a a", "a a"}},
      {"LeftRecursion", "*L = *L *A\n*L = *A\n*A = a\n*A = a a\n", "*L", {"a", "a a", "a a a", "a a a a a a"}},
      {"RightRecursion", "*R = *A *R\n*R = *A\n*A = a\n*A = a a\n", "*R", {"a", "a a", "a a a", "a a a a a a"}},
      {"CentreRecursion", "*C = ( *C )\n*C = *C *C\n*C = ( )\n", "*C",
       {"( )", "( ) ( )", "( ( ) ( ) )", "( ) ( ) ( )", "( ( ) ) ( ) ( ( ) )", "( ( )"}},
      {"TwoNetworksEachTwice", "*S = *NP v *NP\n*NP = n\n*NP = *NP p *NP\n", "*S",
       {"n v n", "n p n v n", "n p n v n p n p n", "n p n p n p n v n"}},
      {"EmptyBodies", "*S = *Q *W *Q\n*Q =\n*Q = q\n*W = w\n*W = *W *W\n", "*S",
       {"w", "q w", "w q", "q w w q", "w w w", "q w w w q", "q q w"}},
  };
  return all;
}

// The grammar of changelog entries: lists joined by commas and "and",
// phrases of words with parenthesised lists after them.
const char *const kChangelogGrammar =
    "*L = *L , *L\n*L = *L and *L\n*L = *P\n*P = w\n*P = w *P\n*P = *P ( *L )\n";

// The entries ("  * ...") of the changelog, each word mapped to "w", "and"
// and "or" to "and", commas and brackets kept, other punctuation dropped:
// the entries of at most 14 terminals with a comma, a bracket or a
// conjunction.
std::vector<std::string> changelog_inputs() {
  std::vector<std::string> out;
  FILE *p = popen((std::string("zcat ") + kChangelog + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  pclose(p);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line) && out.size() < 60;) {
    if (line.rfind("  * ", 0) != 0) continue;
    std::vector<std::string> terms;
    std::string word;
    auto flush = [&] {
      if (word.empty()) return;
      terms.push_back(word == "and" || word == "or" ? "and" : "w");
      word.clear();
    };
    for (char ch : line.substr(4)) {
      if (ch == ',' || ch == '(' || ch == ')') {
        flush();
        terms.push_back(std::string(1, ch));
      } else if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '/' ||
                 ch == '\'') {
        word.push_back(ch);
      } else {
        flush();
      }
    }
    flush();
    bool marked = false;
    for (const auto &t : terms) marked |= t != "w";
    if (terms.empty() || terms.size() > 14 || !marked) continue;
    std::string input;
    for (const auto &t : terms) input += (input.empty() ? "" : " ") + t;
    out.push_back(input);
  }
  return out;
}

bool have_nltk() {
  return access(kPython, X_OK) == 0 &&
         std::system((std::string(kPython) + " -c 'import nltk' >/dev/null 2>&1").c_str()) == 0;
}

// NLTK's chart parser counting the parses of each case's inputs. The cases
// file: per case its root, its grammar lines, "--", its inputs, "==".
std::vector<std::string> nltk_counts(const std::vector<Grammar> &cases) {
  const std::filesystem::path dir = quv_test::scratch_dir("rtn_nltk_");
  {
    std::ofstream file(dir / "cases.txt");
    for (const Grammar &g : cases) {
      file << g.root << "\n" << g.text << "--\n";
      for (const auto &input : g.inputs) file << input << "\n";
      file << "==\n";
    }
    std::ofstream script(dir / "count.py");
    script << "import sys\n"
              "from nltk.grammar import CFG, Nonterminal, Production\n"
              "from nltk.parse.chart import ChartParser\n"
              "lines = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
              "i = 0\n"
              "while i < len(lines) and lines[i]:\n"
              "    root = Nonterminal(lines[i]); i += 1\n"
              "    rules = []\n"
              "    while lines[i] != '--':\n"
              "        head, body = lines[i].split('=', 1)\n"
              "        symbols = [Nonterminal(s) if s.startswith('*') else s for s in body.split()]\n"
              "        rules.append(Production(Nonterminal(head.strip()), symbols)); i += 1\n"
              "    i += 1\n"
              "    parser = ChartParser(CFG(root, rules))\n"
              "    while lines[i] != '==':\n"
              "        try:\n"
              "            print(sum(1 for _ in parser.parse(lines[i].split())))\n"
              "        except ValueError:  # a word no rule covers\n"
              "            print(0)\n"
              "        i += 1\n"
              "    i += 1\n";
  }
  std::string out;
  FILE *p = popen((std::string(kPython) + " " + (dir / "count.py").string() + " " + (dir / "cases.txt").string() +
                   " 2>&1")
                      .c_str(),
                  "r");
  if (p != nullptr) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  std::vector<std::string> counts;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) counts.push_back(line);
  return counts;
}

TEST(RepeatedNetworks, ParseCountsEqualNltksChartParser) {
  if (!have_nltk()) GTEST_SKIP() << "python3-nltk is not installed";
  std::vector<Grammar> cases = grammars();
  std::vector<std::string> entries = changelog_inputs();
  if (!entries.empty()) cases.push_back({"ChangelogEntries", kChangelogGrammar, "*L", entries});
  std::vector<std::string> counts = nltk_counts(cases);
  size_t expected_lines = 0, ambiguous = 0;
  for (const Grammar &g : cases) expected_lines += g.inputs.size();
  ASSERT_EQ(counts.size(), expected_lines) << (counts.empty() ? "" : counts.back());
  size_t at = 0;
  for (const Grammar &g : cases) {
    rtn *net = grammar(g.text, g.root);
    ASSERT_NE(net, nullptr) << g.name;
    for (const auto &input : g.inputs) {
      const int32_t expected = std::stoi(counts[at++]);
      ambiguous += expected > 1;
      EXPECT_EQ(count(net, input), expected) << g.name << ": " << input;
    }
    free_rtn(net);
  }
  EXPECT_GT(ambiguous, 20u);
  if (entries.empty()) GTEST_SKIP() << kChangelog << " is not installed; the hand-made cases passed";
}

}  // namespace
