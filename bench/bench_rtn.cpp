// Networks and lattice searches beside their peers, in one run:
// - Earley parsing of 10,000 WordNet noun collocations (wordnet-base) with
//   the noun-phrase networks, beside NLTK's EarleyChartParser
//   (python3-nltk) over the same grammar (timed inside Python, parsing
//   only);
// - flattening those networks (`build_flat_fso_from_gram_file`: build,
//   flatten, prune, minimise) beside OpenFst's pipeline over the same
//   networks (Replace, RmEpsilon, Determinize, Minimize);
// - the best signed weight of 1,000 random acyclic lattices with the
//   automaton of the best paths, beside OpenFst's ShortestPath;
// - exact anagrams of 1,000 wamerican words over the whole list.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "foundation/d_string.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "grammar/fso_algorithms/anagram_fso.h"
#include "grammar/fso_algorithms/best_weight_fso.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/rtn.h"
#include "bench_wamerican.h"

namespace {

std::set<std::string> lemmas(const char *path) {
  std::set<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != ' ') out.insert(line.substr(0, line.find(' ')));
  return out;
}

// 10,000 two- and three-word collocations (every fourth in index order) and
// the grammar over their words.
struct Collocations {
  std::vector<std::string> phrases;  // blank-separated
  std::set<std::string> nouns, adjectives;
  std::string grammar_path, words_path, phrases_path, script_path;
};

const Collocations &collocations() {
  static const Collocations c = [] {
    Collocations c;
    std::set<std::string> nouns = lemmas("/usr/share/wordnet/index.noun"), adjectives = lemmas("/usr/share/wordnet/index.adj");
    size_t n = 0;
    for (const auto &lemma : nouns) {
      size_t parts = static_cast<size_t>(std::count(lemma.begin(), lemma.end(), '_')) + 1;
      if (parts < 2 || parts > 3 || n++ % 4 != 0 || c.phrases.size() >= 10000) continue;
      std::string text = lemma;
      std::replace(text.begin(), text.end(), '_', ' ');
      c.phrases.push_back(text);
      std::stringstream in(text);
      for (std::string w; in >> w;) {
        if (nouns.count(w)) c.nouns.insert(w);
        if (adjectives.count(w)) c.adjectives.insert(w);
      }
    }
    char dir[] = "/tmp/quv_bench_rtn_XXXXXX";
    std::string d = mkdtemp(dir) ? dir : "/tmp";
    c.grammar_path = d + "/np.grm";
    c.words_path = d + "/words.txt";
    c.phrases_path = d + "/phrases.txt";
    c.script_path = d + "/earley.py";
    std::ofstream g(c.grammar_path), w(c.words_path), p(c.phrases_path), s(c.script_path);
    g << "*NP = *N\n*NP = *ADJ *N\n*NP = *N *N\n*NP = *ADJ *N *N\n";
    for (const auto &x : c.nouns) g << "*N = " << x << "\n", w << "N\t" << x << "\n";
    for (const auto &x : c.adjectives) g << "*ADJ = " << x << "\n", w << "ADJ\t" << x << "\n";
    for (const auto &x : c.phrases) p << x << "\n";
    s << "import sys, time\n"
         "from nltk.grammar import CFG, Nonterminal, Production\n"
         "from nltk.parse import EarleyChartParser\n"
         "NP, N, ADJ = Nonterminal('NP'), Nonterminal('N'), Nonterminal('ADJ')\n"
         "rules = [Production(NP, [N]), Production(NP, [ADJ, N]), Production(NP, [N, N]),\n"
         "         Production(NP, [ADJ, N, N])]\n"
         "for line in open(sys.argv[1], encoding='utf-8'):\n"
         "    kind, word = line.rstrip('\\n').split('\\t')\n"
         "    rules.append(Production(N if kind == 'N' else ADJ, [word]))\n"
         "parser = EarleyChartParser(CFG(NP, rules))\n"
         "phrases = [l.split() for l in open(sys.argv[2], encoding='utf-8')]\n"
         "start, parses = time.perf_counter(), 0\n"
         "for words in phrases:\n"
         "    try:\n"
         "        parses += sum(1 for _ in parser.parse(words))\n"
         "    except ValueError:\n"
         "        pass\n"
         "print(time.perf_counter() - start, parses)\n";
    return c;
  }();
  return c;
}

rtn *noun_phrases() {
  FILE *f = fopen(collocations().grammar_path.c_str(), "r");
  rtn *net = build_from_gram_file_rtn(f, "*NP");
  fclose(f);
  return net;
}

void BM_ParseCollocations(benchmark::State &state) {
  const Collocations &c = collocations();
  if (c.phrases.empty()) return state.SkipWithError("wordnet-base missing");
  rtn *net = noun_phrases();
  d_string *out = init_d_string(256);
  int64_t parses = 0;
  for (auto _ : state) {
    parses = 0;
    for (const auto &p : c.phrases) parses += parse_string_rtn(out, p.c_str(), net);
  }
  state.counters["phrases"] = static_cast<double>(c.phrases.size());
  state.counters["parses"] = static_cast<double>(parses);
  free_d_string(out);
  free_rtn(net);
}

void BM_NltkEarleyCollocations(benchmark::State &state) {
  const Collocations &c = collocations();
  if (c.phrases.empty()) return state.SkipWithError("wordnet-base missing");
  double parses = 0;
  for (auto _ : state) {
    std::string command = "/usr/bin/python3 " + c.script_path + " " + c.words_path + " " + c.phrases_path;
    FILE *p = popen(command.c_str(), "r");
    double seconds = 0;
    if (p == nullptr || fscanf(p, "%lf %lf", &seconds, &parses) != 2) {
      if (p) pclose(p);
      return state.SkipWithError("python3-nltk missing");
    }
    pclose(p);
    state.SetIterationTime(seconds);
  }
  state.counters["parses"] = parses;
}

void BM_FlattenCollocationNetworks(benchmark::State &state) {
  const Collocations &c = collocations();
  if (c.phrases.empty()) return state.SkipWithError("wordnet-base missing");
  uint32_t states = 0;
  for (auto _ : state) {
    FSOBJECT *flat = build_flat_fso_from_gram_file(c.grammar_path.c_str(), "*NP");
    states = flat ? flat->nb_states : 0;
    if (flat) rm_fsobject(flat);
  }
  state.counters["states"] = states;
}

void BM_OpenFstReplaceCollocationNetworks(benchmark::State &state) {
  const Collocations &c = collocations();
  if (c.phrases.empty()) return state.SkipWithError("wordnet-base missing");
  using Arc = fst::StdArc;
  int states = 0;
  for (auto _ : state) {
    // Labels 1 to 3 name the networks, the words follow.
    std::map<std::string, int> ids;
    auto id = [&](const std::string &w) { return ids.emplace(w, static_cast<int>(ids.size()) + 4).first->second; };
    auto words_fst = [&](const std::set<std::string> &words) {
      auto *f = new fst::StdVectorFst;
      f->AddState();
      f->AddState();
      f->SetStart(0);
      f->SetFinal(1, Arc::Weight::One());
      for (const auto &w : words) f->AddArc(0, Arc(id(w), id(w), Arc::Weight::One(), 1));
      return f;
    };
    fst::StdVectorFst np;
    for (int i = 0; i < 4; ++i) np.AddState();
    np.SetStart(0);
    np.SetFinal(1, Arc::Weight::One());
    np.SetFinal(3, Arc::Weight::One());
    np.AddArc(0, Arc(2, 2, Arc::Weight::One(), 1));
    np.AddArc(0, Arc(3, 3, Arc::Weight::One(), 2));
    np.AddArc(2, Arc(2, 2, Arc::Weight::One(), 1));
    np.AddArc(1, Arc(2, 2, Arc::Weight::One(), 3));
    fst::StdVectorFst *n = words_fst(c.nouns), *adj = words_fst(c.adjectives);
    std::vector<std::pair<Arc::Label, const fst::Fst<Arc> *>> parts = {{1, &np}, {2, n}, {3, adj}};
    fst::StdVectorFst flat, det;
    fst::Replace(parts, &flat, fst::ReplaceFstOptions<Arc>(1, fst::REPLACE_LABEL_NEITHER, fst::REPLACE_LABEL_NEITHER, 0));
    fst::RmEpsilon(&flat);
    fst::Determinize(flat, &det);
    fst::Minimize(&det);
    states = det.NumStates();
    delete n;
    delete adj;
  }
  state.counters["states"] = states;
}

// 1,000 random acyclic lattices: 40 states, moves forward by 1 to 3 states,
// two or three per state, weights 0 to 9.
struct lattice_move {
  uint32_t from, to;
  int32_t weight;
};
const std::vector<std::vector<lattice_move>> &lattices() {
  static const auto all = [] {
    std::mt19937 random(20261219);
    std::vector<std::vector<lattice_move>> out(1000);
    for (auto &l : out)
      for (uint32_t s = 0; s + 1 < 40; ++s)
        for (int k = 0, n = 2 + static_cast<int>(random() % 2); k < n; ++k)
          l.push_back({s, std::min<uint32_t>(39, s + 1 + static_cast<uint32_t>(random() % 3)), static_cast<int32_t>(random() % 10)});
    return out;
  }();
  return all;
}

// The lattices as one-band INT automata (the labels are the weights).
std::vector<FSOBJECT *> lattice_fsos() {
  ALPH_O *alph = init_alph_o_from_type(ALPH_KIND_INT);
  std::vector<FSOBJECT *> fsos;
  for (const auto &l : lattices()) {
    FSOBJECT *f = init_fso_from_model(1, &alph, 1);
    for (int i = 0; i < 40; ++i) f->addState(f);
    for (const auto &m : l) {
      uint32_t w = static_cast<uint32_t>(m.weight);
      f->addTrans(f, m.from, &w, m.to);
    }
    f->setStateType(f, 39, 5);
    fsos.push_back(f);
  }
  rm_alph_o(alph, 0);  // each INT band got an alphabet of its own
  return fsos;
}

void BM_BestSignedWeights(benchmark::State &state) {
  std::vector<FSOBJECT *> fsos = lattice_fsos();
  FSOBJECT *result = init_fso_from_fso_model(fsos[0], 1);
  int64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (FSOBJECT *f : fsos) total += best_signed_weight_acyclic_fso_buff(result, f, 0, 0);
  }
  state.counters["weight_sum"] = static_cast<double>(total);
  rm_fsobject(result);
  for (FSOBJECT *f : fsos) rm_fsobject(f);
}

// The weight alone (no automaton of the best paths).
void BM_BestSignedWeightsOnly(benchmark::State &state) {
  std::vector<FSOBJECT *> fsos = lattice_fsos();
  int64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (FSOBJECT *f : fsos) total += best_signed_weight_acyclic_fso_buff(nullptr, f, 0, 0);
  }
  state.counters["weight_sum"] = static_cast<double>(total);
  for (FSOBJECT *f : fsos) rm_fsobject(f);
}

void BM_OpenFstShortestPath(benchmark::State &state) {
  using Arc = fst::StdArc;
  std::vector<fst::StdVectorFst> fsts(lattices().size());
  for (size_t i = 0; i < fsts.size(); ++i) {
    for (int s = 0; s < 40; ++s) fsts[i].AddState();
    fsts[i].SetStart(0);
    fsts[i].SetFinal(39, Arc::Weight::One());
    for (const auto &m : lattices()[i])
      fsts[i].AddArc(m.from, Arc(1 + m.weight, 1 + m.weight, Arc::Weight(static_cast<float>(m.weight)), m.to));
  }
  double total = 0;
  for (auto _ : state) {
    total = 0;
    for (auto &f : fsts) {
      fst::StdVectorFst best;
      fst::ShortestPath(f, &best, 1);
      std::vector<Arc::Weight> d;
      fst::ShortestDistance(best, &d);
      total += best.Start() == fst::kNoStateId ? 0 : d.empty() ? 0 : fst::ShortestDistance(best).Value();
    }
  }
  state.counters["weight_sum"] = total;
}

void BM_AnagramsWamerican(benchmark::State &state) {
  const auto &words = word_list();
  if (words.empty()) return state.SkipWithError("wamerican missing");
  AT_L13 *trie = init_at_l13(1 << 16);
  add_state_atl13(trie);
  for (const auto &w : words) add_path_tree_atl13(trie, 0, w.c_str(), 5);
  FSOBJECT *dict = at_l13_to_fsobject(trie);
  FSOBJECT *minimal = gmnm_standard_fsobject(dict);
  rm_fsobject(dict);
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (size_t i = 0; i < words.size() && i < 1000 * 101; i += 101) {
      std::vector<uint32_t> letters(words[i].begin(), words[i].end());
      FSOBJECT *r = anagram_fso(minimal, letters.data(), 1, static_cast<uint32_t>(letters.size()));
      found += r->nb_states > 0;
      rm_fsobject(r);
    }
  }
  state.counters["words_with_anagrams"] = static_cast<double>(found);
  rm_fsobject(minimal);
}

}  // namespace

BENCHMARK(BM_ParseCollocations)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NltkEarleyCollocations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlattenCollocationNetworks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenFstReplaceCollocationNetworks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BestSignedWeights)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BestSignedWeightsOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFstShortestPath)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AnagramsWamerican)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
