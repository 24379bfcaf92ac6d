// Lookups in the compiled read-only automata against a hash map and
// OpenFst's ConstFst (Debian's libfst-dev, linked by this program only): the
// words of Debian's wamerican list (/usr/share/dict/american-english) in one
// minimal acceptor, compiled into AT_DIR_13 (isin_at_dir_13) and into the
// numbering TR_D143 (app_trans_tr_d143, the word's rank), beside
// std::unordered_map<std::string, uint32_t> and a ConstFst of the same
// acceptor walked byte by byte with its SortedMatcher. One million
// look-ups, half of them words of the list and half strings that are not.
// Each benchmark reports the bytes its structure takes per word.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <fst/fstlib.h>

#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/tr_d143.h"

namespace {

constexpr size_t kLookups = 1000000;

const std::vector<std::string> &word_list() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    std::ifstream in("/usr/share/dict/american-english");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) w.push_back(line);
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    return w;
  }();
  return words;
}

// Half words of the list, half the same words with a letter changed or
// added so that they are not in it.
const std::vector<std::string> &queries() {
  static const std::vector<std::string> q = [] {
    const auto &words = word_list();
    std::vector<std::string> out;
    out.reserve(kLookups);
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    while (out.size() < kLookups) {
      std::string w = words[pick(random)];
      if (out.size() % 2 == 1) {
        w += 'q';
        if (std::binary_search(words.begin(), words.end(), w)) w += 'x';
      }
      out.push_back(w);
    }
    return out;
  }();
  return q;
}

AT_L13 *minimal_acceptor() {
  static AT_L13 *aut = [] {
    AT_L13 *a = init_at_l13(1000);
    add_state_atl13(a);
    for (const std::string &w : word_list()) add_path_tree_atl13(a, 0, w.c_str(), 5);
    gmnm_atl13(a, 1, nullptr, nullptr);
    return a;
  }();
  return aut;
}

double per_word(uint64_t bytes) { return static_cast<double>(bytes) / word_list().size(); }

void BM_AtDir13(benchmark::State &state) {
  AT_DIR_13 *dir = at_l13_to_at_dir_13(minimal_acceptor(), nullptr, 0);
  const auto &q = queries();
  size_t found = 0;
  for (auto _ : state)
    for (const std::string &s : q) {
      found += isin_at_dir_13(s.c_str(), dir) != FSO_ABSENT;
      benchmark::DoNotOptimize(found);
    }
  state.counters["bytes_per_word"] = per_word(mem_at_dir_13(dir));
  state.counters["found"] = static_cast<double>(found / state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * q.size()));
  rm_at_dir_13(dir, 0);
}

void BM_TrD143(benchmark::State &state) {
  FSOBJECT *fso = at_l13_to_fsobject(minimal_acceptor());
  TR_D143 *tr = order_fso_tr_d143(fso, nullptr, 0);
  const auto &q = queries();
  size_t found = 0;
  uint32_t value = 0;
  for (auto _ : state)
    for (const std::string &s : q) {
      found += app_trans_tr_d143(&value, s.c_str(), tr) != FSO_ABSENT;
      benchmark::DoNotOptimize(found);
    }
  state.counters["bytes_per_word"] = per_word(mem_tr_d143(tr));
  state.counters["found"] = static_cast<double>(found / state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * q.size()));
  rm_tr_d143(tr, 0);
  free_fso_surface(&fso);
}

void BM_UnorderedMap(benchmark::State &state) {
  std::unordered_map<std::string, uint32_t> map;
  uint64_t heap = 0;
  uint32_t rank = 0;
  for (const std::string &w : word_list()) {
    map.emplace(w, rank++);
    if (w.size() > 15) heap += w.size() + 1;  // beyond the string's own buffer
  }
  const auto &q = queries();
  size_t found = 0;
  for (auto _ : state)
    for (const std::string &s : q) {
      found += map.find(s) != map.end();
      benchmark::DoNotOptimize(found);
    }
  benchmark::DoNotOptimize(found);
  // Buckets, and per node: next pointer, key, value and cached hash.
  uint64_t node = 8 + sizeof(std::string) + 8 + 8;
  state.counters["bytes_per_word"] = per_word(map.bucket_count() * 8 + map.size() * node + heap);
  state.counters["found"] = static_cast<double>(found / state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * q.size()));
}

// The acceptor as a ConstFst: byte c is label c + 1 (0 is OpenFst's epsilon).
fst::StdConstFst openfst_acceptor() {
  const AT_L13 *aut = minimal_acceptor();
  fst::StdVectorFst f;
  for (uint32_t s = 0; s < aut->nb_states; ++s) f.AddState();
  f.SetStart(0);
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    if (aut->state[s].type != 0) f.SetFinal(s, fst::TropicalWeight::One());
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next) {
      uint32_t v = cell_at_l13_of(aut, n)->value;
      int label = static_cast<int>(cel_g_13(v)) + 1;
      f.AddArc(s, fst::StdArc(label, label, fst::TropicalWeight::One(), static_cast<int>(cel_d_13(v))));
    }
  }
  fst::ArcSort(&f, fst::ILabelCompare<fst::StdArc>());
  return fst::StdConstFst(f);
}

void BM_OpenFstConstFst(benchmark::State &state) {
  fst::StdConstFst f = openfst_acceptor();
  const auto &q = queries();
  size_t found = 0;
  fst::SortedMatcher<fst::StdConstFst> matcher(f, fst::MATCH_INPUT);
  for (auto _ : state)
    for (const std::string &s : q) {
      int st = f.Start();
      bool ok = true;
      for (unsigned char c : s) {
        matcher.SetState(st);
        if (!matcher.Find(static_cast<int>(c) + 1)) {
          ok = false;
          break;
        }
        st = matcher.Value().nextstate;
      }
      if (ok && f.Final(st) != fst::StdArc::Weight::Zero()) ++found;
      benchmark::DoNotOptimize(found);
    }
  std::ostringstream image;
  f.Write(image, fst::FstWriteOptions());
  state.counters["bytes_per_word"] = per_word(image.str().size());
  state.counters["found"] = static_cast<double>(found / state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * q.size()));
}

BENCHMARK(BM_AtDir13)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrD143)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFstConstFst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
