// WordNet's noun collocations parsed with noun-phrase networks, beside
// NLTK's Earley chart parser over the same grammar, and the flattened
// networks beside OpenFst's replacement of the same networks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_fixtures.h"
#include "support/scratch_dir.h"

namespace {

const char *const kIndexNoun = "/usr/share/wordnet/index.noun";
const char *const kIndexAdj = "/usr/share/wordnet/index.adj";
const char *const kPython = "/usr/bin/python3";

std::set<std::string> lemmas(const char *path) {
  std::set<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != ' ') out.insert(line.substr(0, line.find(' ')));
  return out;
}

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string w; std::getline(in, w, sep);) out.push_back(w);
  return out;
}

std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

// The sampled collocations (every step-th two- and three-word lemma of
// index.noun) and the grammar over their words.
struct Sample {
  std::vector<std::vector<std::string>> phrases;
  std::set<std::string> nouns, adjectives;
  std::string grammar_text() const {
    std::string g = "*NP = *N\n*NP = *ADJ *N\n*NP = *N *N\n*NP = *ADJ *N *N\n";
    for (const auto &w : nouns) g += "*N = " + w + "\n";
    for (const auto &w : adjectives) g += "*ADJ = " + w + "\n";
    return g;
  }
};

Sample sample(size_t step) {
  Sample s;
  std::set<std::string> all_nouns = lemmas(kIndexNoun), all_adjectives = lemmas(kIndexAdj);
  size_t n = 0;
  for (const auto &lemma : all_nouns) {
    auto words = split(lemma, '_');
    if (words.size() < 2 || words.size() > 3 || n++ % step != 0) continue;
    s.phrases.push_back(words);
    for (const auto &w : words) {
      if (all_nouns.count(w)) s.nouns.insert(w);
      if (all_adjectives.count(w)) s.adjectives.insert(w);
    }
  }
  return s;
}

bool have_data() { return access(kIndexNoun, R_OK) == 0 && access(kIndexAdj, R_OK) == 0; }

TEST(WordNetCollocations, ParseCountsEqualNltksEarleyParser) {
  if (!have_data() || access(kPython, X_OK) != 0) GTEST_SKIP() << "wordnet-base or python3 missing";
  Sample s = sample(97);
  ASSERT_GT(s.phrases.size(), 300u);
  rtn *net = grammar(s.grammar_text(), "*NP");
  ASSERT_NE(net, nullptr);
  const std::filesystem::path dir = quv_test::scratch_dir("rtn_wordnet_");
  {
    std::ofstream words(dir / "words.txt");
    for (const auto &w : s.nouns) words << "N\t" << w << "\n";
    for (const auto &w : s.adjectives) words << "ADJ\t" << w << "\n";
    std::ofstream phrases(dir / "phrases.txt");
    for (const auto &p : s.phrases) {
      for (size_t i = 0; i < p.size(); ++i) phrases << (i ? "\t" : "") << p[i];
      phrases << "\n";
    }
    // Productions made as objects, so that no word needs quoting.
    std::ofstream script(dir / "count.py");
    script << "import sys\n"
              "from nltk.grammar import CFG, Nonterminal, Production\n"
              "from nltk.parse import EarleyChartParser\n"
              "NP, N, ADJ = Nonterminal('NP'), Nonterminal('N'), Nonterminal('ADJ')\n"
              "rules = [Production(NP, [N]), Production(NP, [ADJ, N]), Production(NP, [N, N]),\n"
              "         Production(NP, [ADJ, N, N])]\n"
              "for line in open(sys.argv[1], encoding='utf-8'):\n"
              "    kind, word = line.rstrip('\\n').split('\\t')\n"
              "    rules.append(Production(N if kind == 'N' else ADJ, [word]))\n"
              "parser = EarleyChartParser(CFG(NP, rules))\n"
              "for line in open(sys.argv[2], encoding='utf-8'):\n"
              "    try:\n"
              "        print(sum(1 for _ in parser.parse(line.rstrip('\\n').split('\\t'))))\n"
              "    except ValueError:  # a word that no rule covers\n"
              "        print(0)\n";
  }
  std::vector<std::string> counts =
      split(run(std::string(kPython) + " " + (dir / "count.py").string() + " " + (dir / "words.txt").string() +
                " " + (dir / "phrases.txt").string() + " 2>&1"),
            '\n');
  ASSERT_EQ(counts.size(), s.phrases.size()) << (counts.empty() ? "" : counts.back());
  size_t ambiguous = 0;
  for (size_t i = 0; i < s.phrases.size(); ++i) {
    std::string text;
    for (const auto &w : s.phrases[i]) text += (text.empty() ? "" : " ") + w;
    size_t expected = std::stoul(counts[i]);
    ambiguous += expected > 1;
    EXPECT_EQ(parses(net, text).size(), expected) << text;
    EXPECT_EQ(parses(net, text, true).size(), expected) << text;
  }
  EXPECT_GT(ambiguous, 0u);  // the sample holds phrases with several parses
  free_rtn(net);
  std::filesystem::remove_all(dir);
}

// The automaton in OpenFst's text form over a symbol table of its labels.
void write_text_fst(FSOBJECT *fso, std::ostream &out, std::map<std::string, int> &symbols) {
  ALPH_O *alph = fso->getAlph(fso, 0);
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
      std::string label = text_of_label(alph, fso->labelX(fso, c, 0));
      if (!symbols.count(label)) symbols[label] = static_cast<int>(symbols.size());
      out << s << " " << fso->arrStateX(fso, c) << " " << symbols[label] << "\n";
    }
    if (fso->stateType(fso, s) != 0) out << s << "\n";
  }
  fso->freeTransX(fso, c);
}

TEST(WordNetCollocations, FlatNetworksEqualOpenFstsReplacement) {
  if (!have_data() || access("/usr/bin/fstreplace", X_OK) != 0) GTEST_SKIP() << "wordnet-base or libfst-tools missing";
  Sample s = sample(4);
  const std::filesystem::path dir = quv_test::scratch_dir("rtn_openfst_");
  std::string grammar_path = (dir / "np.grm").string();
  std::ofstream(grammar_path) << s.grammar_text();
  FSOBJECT *flat = build_flat_fso_from_gram_file(grammar_path.c_str(), "*NP");
  ASSERT_NE(flat, nullptr);
  std::map<std::string, int> symbols = {{"<eps>", 0}, {"NP", 1}, {"N", 2}, {"ADJ", 3}};
  {
    std::ofstream ours(dir / "ours.txt");
    write_text_fst(flat, ours, symbols);
    // The networks, one automaton each, calls labelled with N and ADJ.
    std::ofstream np(dir / "NP.txt"), n(dir / "N.txt"), adj(dir / "ADJ.txt");
    np << "0 1 2\n1\n0 2 3\n2 1 2\n1 3 2\n3\n";  // N | ADJ N | N N | ADJ N N
    for (const auto &w : s.nouns) {
      if (!symbols.count(w)) symbols[w] = static_cast<int>(symbols.size());
      n << "0 1 " << symbols[w] << "\n";
    }
    n << "1\n";
    for (const auto &w : s.adjectives) {
      if (!symbols.count(w)) symbols[w] = static_cast<int>(symbols.size());
      adj << "0 1 " << symbols[w] << "\n";
    }
    adj << "1\n";
    std::ofstream table(dir / "symbols.txt");
    for (const auto &[text, id] : symbols) table << text << " " << id << "\n";
  }
  const std::string d = dir.string() + "/";
  auto compile = [&](const std::string &name) {
    return "fstcompile --acceptor " + d + name + ".txt " + d + name + ".fst";
  };
  std::string script = compile("ours") + " && " + compile("NP") + " && " + compile("N") + " && " + compile("ADJ") +
                       " && fstreplace --call_arc_labeling=neither --return_arc_labeling=neither " + d + "NP.fst 1 " +
                       d + "N.fst 2 " + d + "ADJ.fst 3 " + d + "peer.fst" + " && fstrmepsilon " + d + "peer.fst | fstdeterminize | fstminimize > " +
                       d + "peer.min && fstdeterminize " + d + "ours.fst | fstminimize > " + d + "ours.min && fstequivalent " +
                       d + "ours.min " + d + "peer.min && echo EQUIVALENT";
  std::string out = run("(" + script + ") 2>&1");
  EXPECT_NE(out.find("EQUIVALENT"), std::string::npos) << out;
  rm_fsobject(flat);
  std::filesystem::remove_all(dir);
}

}  // namespace
