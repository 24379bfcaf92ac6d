// Light concepts (bench_light_concepts): extraction over 10 MB of fortunes
// and licences, line by line, beside the peers of the same work, in one
// run:
//
//   LightConcepts: extract_light_concepts with 1,000 CLASSIFIER entries
//     (wordnet-base's multi-word noun lemmas, every 60th) and 20 REGEX
//     entries (years, version numbers, mail addresses, dates, times, …)
//     over each line; the tokenizer is `charset:[A-Za-z0-9]`.
//   PyAhoCorasickRe: pyahocorasick (python3-ahocorasick) over each line's
//     "/"-joined words framed by "/", every match, plus Python's re with
//     each of the 20 expressions over the line (leftmost matches, one after
//     another); the time of the matching alone, measured inside the Python
//     process.
//   BuildLightConcepts: build_from_conf_light_concepts of the entries.
//   LongToken/N: extract_light_concepts with the 20 REGEX entries alone
//     over one line of N letters (the letters of the fortunes and licences,
//     lower-cased: one token); the counter `steps` is the transitions the
//     expressions' walk took.
//   PyReLongToken/N: Python's re with the same 20 expressions over the
//     same line (leftmost matches, one after another), timed inside the
//     Python process.
//
// The untimed set-up writes the configuration and the lines once.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "oxle/oxle_corpus.h"
#include "self_timed_peer.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "twenty_expressions.h"

namespace {

constexpr size_t TEXT_BYTES = 10u << 20;

const std::vector<std::string> &EXPRESSIONS = twenty_expressions();

struct Files {
  std::string dir, conf, lines, patterns, expressions, peer;
  size_t nb_lines = 0;
};

bool &files_made() {
  static bool made = false;
  return made;
}

const Files &files() {
  static const Files f = [] {
    files_made() = true;
    Files out;
    char pattern[] = "/tmp/bench_lcXXXXXX";
    const char *made = mkdtemp(pattern);
    out.dir = made ? made : "/tmp";
    out.conf = out.dir + "/lc.conf";
    out.lines = out.dir + "/lines";
    out.patterns = out.dir + "/patterns";
    out.expressions = out.dir + "/expressions";
    out.peer = out.dir + "/peer.py";
    const std::string once = oxle_corpus::fortunes() + oxle_corpus::licences();
    std::string all;
    while (!once.empty() && all.size() < TEXT_BYTES) all += once;
    all.resize(TEXT_BYTES);
    std::ofstream(out.lines, std::ios::binary) << all;
    for (char c : all) out.nb_lines += c == '\n';
    // Every 60th multi-word noun lemma, its words joined by blanks.
    std::vector<std::string> lemmas;
    std::ifstream index("/usr/share/wordnet/index.noun");
    size_t seen = 0;
    for (std::string line; std::getline(index, line) && lemmas.size() < 1000;) {
      if (line.empty() || line[0] == ' ') continue;
      std::string lemma = line.substr(0, line.find(' '));
      if (lemma.find('_') == std::string::npos || lemma.find(':') != std::string::npos) continue;
      if (seen++ % 60 != 0) continue;
      for (char &c : lemma) c = c == '_' ? ' ' : c;
      lemmas.push_back(lemma);
    }
    std::ofstream conf(out.conf), pats(out.patterns), exprs(out.expressions);
    for (const std::string &l : lemmas) {
      conf << "CLASSIFIER:" << l << ":" << l << "\n";
      pats << l << "\n";
    }
    for (size_t i = 0; i < EXPRESSIONS.size(); ++i) {
      conf << "REGEX:X" << i << ":" << EXPRESSIONS[i] << "\n";
      exprs << EXPRESSIONS[i] << "\n";
    }
    std::ofstream(out.peer) <<
        "import ahocorasick,re,sys,time\n"
        "W=re.compile(rb'[A-Za-z0-9\\x80-\\xff]+')\n"
        "lines=open(sys.argv[1],'rb').read().split(b'\\n')\n"
        "pats=open(sys.argv[2],'rb').read().split(b'\\n')[:-1]\n"
        "exprs=[re.compile(e) for e in open(sys.argv[3],'rb').read().split(b'\\n')[:-1]]\n"
        "A=ahocorasick.Automaton()\n"
        "for i,p in enumerate(pats):\n"
        " A.add_word(('/'+'/'.join(w.decode('latin-1') for w in W.findall(p))+'/'),i)\n"
        "A.make_automaton()\n"
        "t0=time.perf_counter();n=0\n"
        "for l in lines:\n"
        " f='/'+'/'.join(w.decode('latin-1') for w in W.findall(l))+'/'\n"
        " for _ in A.iter(f): n+=1\n"
        " for e in exprs:\n"
        "  for _ in e.finditer(l): n+=1\n"
        "print(time.perf_counter()-t0,n)\n";
    return out;
  }();
  return f;
}

light_concepts *built() {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  return build_from_conf_light_concepts(files().conf.c_str(), tk);
}

std::vector<std::string> text_lines() {
  std::vector<std::string> out;
  std::ifstream in(files().lines, std::ios::binary);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void BM_LightConcepts(benchmark::State &state) {
  light_concepts *lc = built();
  if (lc == nullptr) {
    state.SkipWithError("no light concepts (wordnet-base missing?)");
    return;
  }
  const std::vector<std::string> lines = text_lines();
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  int64_t results = 0;
  for (auto _ : state) {
    results = 0;
    for (const std::string &l : lines) {
      extract_light_concepts(r, l.c_str(), lc, e, 0);
      results += r->nb_matches;
    }
  }
  state.counters["results"] = static_cast<double>(results);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_BYTES));
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  rm_light_concepts(lc, 0);
}
BENCHMARK(BM_LightConcepts)->Unit(benchmark::kMillisecond);

void BM_PyAhoCorasickRe(benchmark::State &state) {
  const Files &f = files();
  run_self_timed_peer(state, "/usr/bin/python3 " + f.peer + " " + f.lines + " " + f.patterns + " " + f.expressions,
                      "python3-ahocorasick did not run", "matches", static_cast<int64_t>(TEXT_BYTES));
}
BENCHMARK(BM_PyAhoCorasickRe)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_BuildLightConcepts(benchmark::State &state) {
  for (auto _ : state) {
    light_concepts *lc = built();
    if (lc == nullptr) {
      state.SkipWithError("no light concepts (wordnet-base missing?)");
      return;
    }
    rm_light_concepts(lc, 0);
  }
}
BENCHMARK(BM_BuildLightConcepts)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ one long token

// The first n letters of the corpus, lower-cased, in a file of their own.
const std::string &long_token_file(size_t n) {
  static std::vector<std::pair<size_t, std::string>> made;
  for (const auto &m : made)
    if (m.first == n) return m.second;
  std::string letters;
  const std::string text = oxle_corpus::fortunes() + oxle_corpus::licences();
  for (size_t at = 0; letters.size() < n && !text.empty(); at = (at + 1) % text.size())
    if (std::isalpha(static_cast<unsigned char>(text[at])))
      letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[at]))));
  const std::string path = files().dir + "/letters_" + std::to_string(n);
  std::ofstream(path, std::ios::binary) << letters << "\n";
  made.emplace_back(n, path);
  return made.back().second;
}

void BM_LongToken(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::ifstream in(long_token_file(n), std::ios::binary);
  std::string line;
  std::getline(in, line);
  const std::string conf = files().dir + "/regex.conf";
  {
    std::ofstream out(conf);
    for (size_t i = 0; i < EXPRESSIONS.size(); ++i) out << "REGEX:X" << i << ":" << EXPRESSIONS[i] << "\n";
  }
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  light_concepts *lc = build_from_conf_light_concepts(conf.c_str(), tk);
  if (lc == nullptr) {
    state.SkipWithError("no light concepts");
    return;
  }
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  for (auto _ : state) extract_light_concepts(r, line.c_str(), lc, e, 0);
  state.counters["results"] = static_cast<double>(r->nb_matches);
  state.counters["steps"] = static_cast<double>(e->regex_steps) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  rm_light_concepts(lc, 0);
}
BENCHMARK(BM_LongToken)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PyReLongToken(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string peer = files().dir + "/re_peer.py";
  std::ofstream(peer) << "import re,sys,time\n"
                         "line=open(sys.argv[1],'rb').read().split(b'\\n')[0]\n"
                         "exprs=[re.compile(e) for e in open(sys.argv[2],'rb').read().split(b'\\n')[:-1]]\n"
                         "t0=time.perf_counter();n=0\n"
                         "for e in exprs:\n"
                         " for _ in e.finditer(line): n+=1\n"
                         "print(time.perf_counter()-t0,n)\n";
  run_self_timed_peer(state, "/usr/bin/python3 " + peer + " " + long_token_file(n) + " " + files().expressions,
                      "python3 did not run", "matches", static_cast<int64_t>(n));
}
BENCHMARK(BM_PyReLongToken)->Arg(25000)->Arg(50000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The scratch folder goes at exit.
const struct Cleanup {
  ~Cleanup() {
    if (files_made() && files().dir != "/tmp") std::system(("rm -rf " + files().dir).c_str());
  }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
