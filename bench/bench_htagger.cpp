// The wrapped English tagger beside the rule tagger it wraps, in one run:
// tag_string_htagger over en.utf8.std.htagger and tag_string_hntagger over
// en.utf8.std.hntagger, each fortune of the fortunes package as one text.
// The wrapper's goal is at most 1.05 times the rule tagger's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

std::vector<std::string> fortunes() {
  std::vector<std::string> out;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return out;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.path().has_extension() && e.path().filename() != "off")
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, cur;
    while (std::getline(in, line)) {
      if (line != "%") {
        cur += line + "\n";
      } else if (!cur.empty()) {
        out.push_back(cur);
        cur.clear();
      }
    }
  }
  return out;
}

struct corpus {
  hntagger *inner = nullptr;
  htagger *wrapped = nullptr;
  std::vector<std::string> texts = fortunes();
  corpus() {
    inner = load_hntagger((kZxine + "en.utf8.std.hntagger").c_str());
    wrapped = load_htagger((kZxine + "en.utf8.std.htagger").c_str());
  }
};

corpus &data() {
  static corpus c;
  return c;
}

void BM_TagStringHntagger(benchmark::State &state) {
  corpus &c = data();
  if (c.inner == nullptr || c.texts.empty()) {
    state.SkipWithError("needs the built English tagger and the fortunes");
    return;
  }
  hntagger_result *r = init_hntagger_result(c.inner);
  hntagger_engine *e = init_hntagger_engine();
  size_t words = 0;
  for (auto _ : state)
    for (const std::string &t : c.texts)
      words += tag_string_hntagger(r, t.c_str(), c.inner, e, nullptr, nullptr);
  state.counters["texts"] = static_cast<double>(c.texts.size());
  state.counters["words"] = static_cast<double>(words) / static_cast<double>(state.iterations());
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
}

void BM_TagStringHtagger(benchmark::State &state) {
  corpus &c = data();
  if (c.wrapped == nullptr || c.texts.empty()) {
    state.SkipWithError("needs the built English wrapped tagger and the fortunes");
    return;
  }
  htagger_result *r = init_htagger_result(c.wrapped);
  htagger_engine *e = init_htagger_engine();
  size_t words = 0;
  for (auto _ : state)
    for (const std::string &t : c.texts)
      words += tag_string_htagger(r, t.c_str(), nullptr, c.wrapped, e, nullptr, nullptr);
  state.counters["texts"] = static_cast<double>(c.texts.size());
  state.counters["words"] = static_cast<double>(words) / static_cast<double>(state.iterations());
  rm_htagger_engine(e, 0);
  rm_htagger_result(r, 0);
}

}  // namespace

// Alternated, so that the machine's load falls on both alike.
BENCHMARK(BM_TagStringHntagger)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TagStringHtagger)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK_MAIN();
