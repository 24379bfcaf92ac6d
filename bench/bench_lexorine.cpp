// A LEXORINE step over Debian's fortune collections repeated to 250 MB of
// text, beside scikit-learn's CountVectorizer().fit_transform on the same
// texts, in one run: the step with 1, 4 and 16 threads (the THREADS system
// option), and where its time goes (reading, parsing, folding, the term
// table, writing OUT and KEY, from the note of a VERBOSE step). A quick step
// on 10 MB serves to look for a change's effect.
//
// The documents are written to a data set once, before timing; the timed
// step reads them, parses them and writes OUT= and KEY=, run by the host
// program quv as a child process (its wall time, start and end included).
// CountVectorizer runs in /usr/bin/python3 (Debian's python3-sklearn), timed
// around fit_transform alone. The quv program is taken from $QUV, else from
// the build tree next to this program (../root/bin/quv). The fortunes are
// read from $FORTUNES_DIR, else /usr/share/games/fortunes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fortunes_collection.h"

namespace {

using namespace fortunes_bench;

constexpr size_t kTargetBytes = 250u * 1024u * 1024u;

// CountVectorizer's seconds on the 250 MB texts, once measured.
double g_vectorizerSeconds = 0;

void BM_CountVectorizer(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  if (!c.ok) {
    state.SkipWithError("the collection could not be made (quv or the fortunes missing)");
    return;
  }
  double seconds = 0, terms = 0, nnz = 0;
  if (!python_counts(state, c, kCountVectorizer, "CountVectorizer failed (is python3-sklearn installed?)",
                     &seconds, &terms, &nnz))
    return;
  g_vectorizerSeconds = seconds;
  state.counters["terms"] = terms;
  state.counters["nonzeros"] = nnz;
  report(state, c);
}
BENCHMARK(BM_CountVectorizer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The step, with its VERBOSE note's seconds as shares of their sum.
void lexorineStep(benchmark::State &state, Collection &c, int threads) {
  if (!c.ok) {
    state.SkipWithError("the collection could not be made (quv or the fortunes missing)");
    return;
  }
  fs::path log = c.dir / "step.log";
  std::string program = "proc lexorine data=docs out=o key=k verbose; var text id; run;";
  if (threads > 0) program = "options threads=" + std::to_string(threads) + "; " + program;
  std::string cmd = quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) + " -e " +
                    quote(program) + " 2> " + quote(log.string());
  for (auto _ : state)
    if (run(cmd) != 0) {
      state.SkipWithError("the LEXORINE step failed");
      return;
    }
  report(state, c);
  std::smatch m;
  const std::string text = slurp(log);
  static const std::regex note(
      "reading ([0-9.]+), parsing ([0-9.]+), folding ([0-9.]+), term table ([0-9.]+), "
      "writing OUT ([0-9.]+), KEY ([0-9.]+)");
  if (std::regex_search(text, m, note)) {
    const char *names[] = {"read", "parse", "fold", "table", "write_out", "write_key"};
    double sum = 0, v[6];
    for (int i = 0; i < 6; ++i) sum += v[i] = std::stod(m[i + 1].str());
    for (int i = 0; i < 6; ++i) state.counters[std::string(names[i]) + "_share"] = sum > 0 ? v[i] / sum : 0;
    // One thread reads the documents (the step's) and one writes every OUT
    // row (the writer's, with more than one thread; else the step's): their
    // busy seconds bound the step however many threads parse.
    state.counters["read_s"] = v[0];
    state.counters["write_s"] = v[4];
  }
}

void BM_LexorineStep(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  const auto start = std::chrono::steady_clock::now();
  lexorineStep(state, c, static_cast<int>(state.range(0)));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // How many times CountVectorizer's time the step takes (below 1: faster).
  if (g_vectorizerSeconds > 0) state.counters["vs_vectorizer"] = seconds / g_vectorizerSeconds;
}
BENCHMARK(BM_LexorineStep)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The same step on 10 MB, on every core: quick enough to repeat while
// looking for a change's effect.
void BM_LexorineStep10MB(benchmark::State &state) {
  lexorineStep(state, collection(kTargetBytes / 25), 0);
}
BENCHMARK(BM_LexorineStep10MB)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_collections();
  return 0;
}
