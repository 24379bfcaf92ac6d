// String dictionaries beside MARISA's trie (libmarisa-dev), text to number
// and number to text over the union of Debian's wamerican, wbritish and web2
// lists (about 306,000 distinct words): the dictionary as built (dynamic
// tree) and compressed (Huffman-coded numbering automaton), against a trie
// built with MARISA's defaults. Counters: the file sizes in bytes.
#include <benchmark/benchmark.h>
#include <marisa.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"

namespace {

const std::vector<std::string> &words() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> w;
    for (const char *path : {"/usr/share/dict/american-english", "/usr/share/dict/british-english",
                             "/usr/share/dict/web2"}) {
      std::ifstream in(path);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) w.push_back(line);
    }
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    // Added in a shuffled but fixed order, as texts arrive in use.
    for (size_t i = w.size(); i > 1; --i) std::swap(w[i - 1], w[(i * 2654435761u) % i]);
    return w;
  }();
  return all;
}

long file_size(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return -1;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  return size;
}

ALPH_O *dynamic_dictionary() {
  static ALPH_O *dic = [] {
    ALPH_O *d = init_default_alph_o(static_cast<uint32_t>(words().size()));
    for (const std::string &w : words()) d->inAddString(d, w.c_str());
    return d;
  }();
  return dic;
}

ALPH_O *compressed_dictionary() {
  static ALPH_O *dic = compress_alph_o(dynamic_dictionary());
  return dic;
}

marisa::Trie &trie() {
  static marisa::Trie *t = [] {
    marisa::Keyset keys;
    for (const std::string &w : words()) keys.push_back(w.c_str(), w.size());
    auto *built = new marisa::Trie;
    built->build(keys);
    return built;
  }();
  return *t;
}

void sizes(benchmark::State &state, ALPH_O *dic) {
  const char *path = "/tmp/bench_string_dictionary.alph";
  save_alph_o(path, dic);
  state.counters["file_bytes"] = static_cast<double>(file_size(path));
  remove(path);
  state.counters["words"] = static_cast<double>(words().size());
}

void BM_Dictionary_Build(benchmark::State &state) {
  for (auto _ : state) {
    ALPH_O *d = init_default_alph_o(static_cast<uint32_t>(words().size()));
    for (const std::string &w : words()) d->inAddString(d, w.c_str());
    if (state.range(0)) {
      ALPH_O *c = compress_alph_o(d);
      rm_alph_o(c, 0);
    }
    rm_alph_o(d, 0);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
}
BENCHMARK(BM_Dictionary_Build)->Arg(0)->Arg(1)->ArgNames({"compressed"})->Unit(benchmark::kMillisecond);

void BM_Marisa_Build(benchmark::State &state) {
  for (auto _ : state) {
    marisa::Keyset keys;
    for (const std::string &w : words()) keys.push_back(w.c_str(), w.size());
    marisa::Trie t;
    t.build(keys);
    benchmark::DoNotOptimize(t.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
}
BENCHMARK(BM_Marisa_Build)->Unit(benchmark::kMillisecond);

void text_to_number(benchmark::State &state, ALPH_O *dic) {
  uint64_t sum = 0;
  for (auto _ : state)
    for (const std::string &w : words()) sum += dic->inString(dic, w.c_str(), nullptr);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
  sizes(state, dic);
}

void number_to_text(benchmark::State &state, ALPH_O *dic) {
  d_string *text = init_d_string(100);
  uint32_t n = dic->nbStrings(dic);
  uint64_t length = 0;
  for (auto _ : state)
    for (uint32_t i = 1; i < n; ++i) {
      dic->getDString(dic, text, i);
      length += text->length;
    }
  benchmark::DoNotOptimize(length);
  free_d_string(text);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n - 1));
}

void BM_Dictionary_TextToNumber(benchmark::State &state) {
  text_to_number(state, state.range(0) ? compressed_dictionary() : dynamic_dictionary());
}
BENCHMARK(BM_Dictionary_TextToNumber)->Arg(0)->Arg(1)->ArgNames({"compressed"})->Unit(benchmark::kMillisecond);

void BM_Dictionary_NumberToText(benchmark::State &state) {
  number_to_text(state, state.range(0) ? compressed_dictionary() : dynamic_dictionary());
}
BENCHMARK(BM_Dictionary_NumberToText)->Arg(0)->Arg(1)->ArgNames({"compressed"})->Unit(benchmark::kMillisecond);

void BM_Marisa_TextToNumber(benchmark::State &state) {
  marisa::Trie &t = trie();
  marisa::Agent agent;
  uint64_t sum = 0;
  for (auto _ : state)
    for (const std::string &w : words()) {
      agent.set_query(w.c_str(), w.size());
      if (t.lookup(agent)) sum += agent.key().id();
    }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
  const char *path = "/tmp/bench_string_dictionary.marisa";
  t.save(path);
  state.counters["file_bytes"] = static_cast<double>(file_size(path));
  remove(path);
  state.counters["words"] = static_cast<double>(words().size());
}
BENCHMARK(BM_Marisa_TextToNumber)->Unit(benchmark::kMillisecond);

void BM_Marisa_NumberToText(benchmark::State &state) {
  marisa::Trie &t = trie();
  marisa::Agent agent;
  uint64_t length = 0;
  for (auto _ : state)
    for (size_t i = 0; i < t.size(); ++i) {
      agent.set_query(i);
      t.reverse_lookup(agent);
      length += agent.key().length();
    }
  benchmark::DoNotOptimize(length);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_Marisa_NumberToText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
