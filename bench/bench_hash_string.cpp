// String hash table against std::unordered_map<std::string, int>: inserting
// and looking up one million English-like keys.
//
// Keys come from /usr/share/dict/words when it exists (repeated with a
// numeric suffix up to one million); otherwise they are generated syllable
// strings: every number below one million, permuted, spelled as four
// syllables from a table of 64 (e.g. "tormanbelis"), so all keys differ.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/hash_string.h"

namespace {

constexpr size_t kKeys = 1000000;

const char *const kSyllables[64] = {
    "ba", "be", "bi", "bo", "ca", "ce", "co", "da", "de", "di", "do", "fa", "fe", "fi", "ga", "ge",
    "go", "ha", "he", "hi", "la", "le", "li", "lo", "ma", "me", "mi", "mo", "na", "ne", "ni", "no",
    "pa", "pe", "pi", "po", "ra", "re", "ri", "ro", "sa", "se", "si", "so", "ta", "te", "ti", "to",
    "tor", "man", "bel", "is", "ent", "ing", "ver", "con", "ter", "ly", "ous", "ble", "ment", "est",
    "and", "str"};

std::vector<std::string> make_keys() {
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  std::ifstream dict("/usr/share/dict/words");
  std::vector<std::string> words;
  for (std::string w; std::getline(dict, w);)
    if (!w.empty()) words.push_back(w);
  if (!words.empty()) {
    for (size_t i = 0; keys.size() < kKeys; ++i) {
      const std::string &w = words[i % words.size()];
      keys.push_back(i < words.size() ? w : w + std::to_string(i / words.size()));
    }
    return keys;
  }
  for (uint64_t i = 0; i < kKeys; ++i) {
    uint64_t n = (i * 2654435761u) % 16777216u;  // a permutation of 0..2^24-1
    std::string k;
    for (int d = 0; d < 4; ++d, n >>= 6) k += kSyllables[n & 63];
    keys.push_back(std::move(k));
  }
  return keys;
}

const std::vector<std::string> &keys() {
  static const std::vector<std::string> k = make_keys();
  return k;
}

void BM_HashStringInsert(benchmark::State &state) {
  const auto &k = keys();
  for (auto _ : state) {
    hash_string *t = init_hash_string(kKeys, 0);
    for (size_t i = 0; i < k.size(); ++i) add_elt_hash_string(t, k[i].c_str(), i);
    benchmark::DoNotOptimize(t->nb_keys);
    state.PauseTiming();
    free_hash_string(t);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * k.size());
}

void BM_UnorderedMapInsert(benchmark::State &state) {
  const auto &k = keys();
  for (auto _ : state) {
    auto *m = new std::unordered_map<std::string, int>();
    m->reserve(kKeys);
    for (size_t i = 0; i < k.size(); ++i) (*m)[k[i]] = static_cast<int>(i);
    benchmark::DoNotOptimize(m->size());
    state.PauseTiming();
    delete m;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * k.size());
}

void BM_HashStringLookup(benchmark::State &state) {
  const auto &k = keys();
  hash_string *t = init_hash_string(kKeys, 0);
  for (size_t i = 0; i < k.size(); ++i) add_elt_hash_string(t, k[i].c_str(), i);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string &key : k) sum += get_info_hash_string(key.c_str(), t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * k.size());
  free_hash_string(t);
}

void BM_UnorderedMapLookup(benchmark::State &state) {
  const auto &k = keys();
  std::unordered_map<std::string, int> m;
  m.reserve(kKeys);
  for (size_t i = 0; i < k.size(); ++i) m[k[i]] = static_cast<int>(i);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string &key : k) sum += m.find(key)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * k.size());
}

}  // namespace

BENCHMARK(BM_HashStringInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashStringLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
