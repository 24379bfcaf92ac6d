// The English word tagger on the fortunes (the fortunes package), each
// fortune tagged with tag_string_wtagger over the ready tree's
// en.utf8.wtagger, beside the English peer tagger (Lingua::EN::Tagger, run
// as a program over the same files, start-up included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/morphology/fortunes_peer.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"

namespace {

const std::string kWtagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.wtagger";

struct corpus {
  wtagger *tagger = load_wtagger(kWtagger.c_str());
  std::vector<std::string> files = fortunes_peer::fortune_files();
  std::vector<std::string> texts = fortunes_peer::fortunes_of(files);
  size_t bytes = 0;
  corpus() {
    for (const auto &t : texts) bytes += t.size();
  }
};

corpus &data() {
  static corpus c;
  return c;
}

void BM_Ours(benchmark::State &state) {
  corpus &c = data();
  if (c.tagger == nullptr || c.texts.empty()) {
    state.SkipWithError("needs the built word tagger and the fortunes");
    return;
  }
  tag_result *r = init_tag_result(c.tagger);
  tag_engine *e = init_tag_engine();
  size_t words = 0;
  for (auto _ : state) {
    words = 0;
    for (const std::string &t : c.texts) words += tag_string_wtagger(r, t.c_str(), c.tagger, e);
  }
  state.counters["texts"] = static_cast<double>(c.texts.size());
  state.counters["words"] = static_cast<double>(words);
  state.counters["MB"] = static_cast<double>(c.bytes) / 1e6;
  rm_tag_engine(e, 0);
  rm_tag_result(r, 0);
}

void BM_Peer(benchmark::State &state) {
  const corpus &c = data();
  if (c.files.empty() || system("perl -MLingua::EN::Tagger -e 1 2>/dev/null") != 0) {
    state.SkipWithError("needs the fortunes and the peer tagger");
    return;
  }
  std::string command = "perl " + fortunes_peer::kPeer;
  for (const std::string &f : c.files) command += " '" + f + "'";
  command += " >/dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (system(command.c_str()) != 0) state.SkipWithError("the peer failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Peer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();
