// The concept pattern engine's matching against pyahocorasick plus Python's
// re doing the same work, side by side in one run, over 100,000 fortunes
// (Debian's fortunes, cycled to that count), one document each.
//
//   MatchAnalyzeTx: match_analyze_tx on each document with pattern data
//     built by build_txdata from a configuration of 1,000 CLASSIFIER
//     patterns (capitalised words of /usr/share/dict/american-english, every
//     tenth, one entry a pattern) and 20 REGEX patterns (the expressions of
//     twenty_expressions.h), with a saved "[A-Za-z0-9]" tokenizer; the
//     default context (longest match, pruning mode 1).
//   PyAhoCorasickRe: pyahocorasick (python3-ahocorasick) over each
//     document's "/"-joined words framed by "/", every match, plus re with
//     each of the 20 expressions over the document (finditer); the time of
//     the matching alone, measured inside the /usr/bin/python3 process.
//
// The untimed set-up writes the sources, the configuration and the
// documents once and builds the pattern data once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "fortunes_collection.h"
#include "foundation/hooks.h"
#include "self_timed_peer.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "twenty_expressions.h"

namespace {

constexpr size_t DOCUMENTS = 100000;
constexpr size_t CLASSIFIER_PATTERNS = 1000;

struct Setup {
  std::filesystem::path dir;
  std::string config, texts, entries, expressions, peer;
  std::vector<std::string> documents;
  size_t bytes = 0;
  tx_data *data = nullptr;
};

void quiet(int32_t, const char *) {}

bool &setup_made() {
  static bool made = false;
  return made;
}

const Setup &setup() {
  static const Setup s = [] {
    setup_made() = true;
    Setup out;
    char pattern[] = "/tmp/bench_txXXXXXX";
    const char *made = mkdtemp(pattern);
    out.dir = made ? made : "/tmp";
    const std::vector<std::string> fortunes = fortunes_bench::fortunes();
    for (size_t i = 0; !fortunes.empty() && i < DOCUMENTS; ++i) {
      out.documents.push_back(fortunes[i % fortunes.size()]);
      out.bytes += out.documents.back().size();
    }
    out.texts = (out.dir / "texts").string();
    {
      std::ofstream t(out.texts, std::ios::binary);
      for (const std::string &d : out.documents) t << d << '\0';
    }
    // Capitalised dictionary words, every tenth, without possessives.
    std::vector<std::string> words;
    std::ifstream dict("/usr/share/dict/american-english");
    size_t seen = 0;
    for (std::string w; std::getline(dict, w) && words.size() < CLASSIFIER_PATTERNS;) {
      if (w.empty() || w[0] < 'A' || w[0] > 'Z' || w.find('\'') != std::string::npos) continue;
      bool plain = true;
      for (char c : w) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
      if (plain && seen++ % 10 == 0) words.push_back(w);
    }
    const std::vector<std::string> &exprs = twenty_expressions();
    const size_t n = words.size() + exprs.size();
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    const std::string tokenizer = (out.dir / "tokenizer").string();
    save_tokenizer_o(tokenizer.c_str(), tk);
    rm_tokenizer_o(tk, 0);
    out.config = (out.dir / "tx.conf").string();
    out.entries = (out.dir / "entries").string();
    out.expressions = (out.dir / "expressions").string();
    std::ofstream conf(out.config), entries(out.entries), expressions(out.expressions);
    conf << "TOKENIZER=" << tokenizer << "\nNB_PATTERNS=" << n << "\nNB_LEVELS=1\n";
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string src = (out.dir / ("cl" + std::to_string(i))).string();
      std::ofstream(src) << words[i] << ",w\n";
      conf << "P_" << i << "=CL\nNAME=W" << i << "\nTT=" << src << "\n";
      entries << words[i] << "\n";
    }
    for (size_t k = 0; k < exprs.size(); ++k) {
      const size_t p = words.size() + k;
      const std::string src = (out.dir / ("re" + std::to_string(k))).string();
      std::ofstream(src) << exprs[k] << ",r\n";
      conf << "P_" << p << "=REG\nNAME=R" << k << "\nTT=" << src << "\n";
      expressions << exprs[k] << "\n";
    }
    conf.close();
    entries.close();
    expressions.close();
    out.peer = (out.dir / "peer.py").string();
    std::ofstream(out.peer) <<
        "import ahocorasick,re,sys,time\n"
        "W=re.compile(rb'[A-Za-z0-9]+')\n"
        "docs=open(sys.argv[1],'rb').read().split(b'\\0')[:-1]\n"
        "pats=open(sys.argv[2],'rb').read().split(b'\\n')[:-1]\n"
        "exprs=[re.compile(e) for e in open(sys.argv[3],'rb').read().split(b'\\n')[:-1]]\n"
        "A=ahocorasick.Automaton()\n"
        "for i,p in enumerate(pats): A.add_word('/'+p.decode('latin-1')+'/',i)\n"
        "A.make_automaton()\n"
        "t0=time.perf_counter();n=0\n"
        "for d in docs:\n"
        " f='/'+'/'.join(w.decode('latin-1') for w in W.findall(d))+'/'\n"
        " for _ in A.iter(f): n+=1\n"
        " for e in exprs:\n"
        "  for _ in e.finditer(d): n+=1\n"
        "print(time.perf_counter()-t0,n)\n";
    set_pcatch(quiet);  // the builders' progress lines
    out.data = build_txdata(out.config.c_str());
    unset_pcatch();
    return out;
  }();
  return s;
}

void BM_MatchAnalyzeTx(benchmark::State &state) {
  const Setup &s = setup();
  if (s.data == nullptr || s.documents.empty()) {
    state.SkipWithError("no pattern data (fortunes or the dictionary missing?)");
    return;
  }
  tx_context *ctx = init_tx_context();
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (const std::string &d : s.documents)
      matches += match_analyze_tx(result, d.c_str(), s.data, ctx, engine);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["documents"] = static_cast<double>(s.documents.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
}
BENCHMARK(BM_MatchAnalyzeTx)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_PyAhoCorasickRe(benchmark::State &state) {
  const Setup &s = setup();
  run_self_timed_peer(state, "/usr/bin/python3 " + s.peer + " " + s.texts + " " + s.entries + " " + s.expressions,
                      "python3-ahocorasick did not run", "matches", static_cast<int64_t>(s.bytes));
}
BENCHMARK(BM_PyAhoCorasickRe)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (setup_made()) {
    if (setup().data != nullptr) rm_tx_data(setup().data, 0);
    std::filesystem::remove_all(setup().dir);
  }
  return 0;
}
