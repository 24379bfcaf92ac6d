// Request latency of the query speller en.qspeller beside hunspell: 2,000
// requests of one to five words of the licences in
// /usr/share/common-licenses, each with one typo hunspell refuses, sent in
// UTF-8 under the key "en", at 1, 4 and 16 threads. Each thread has its
// own engine, context and result (ours) or its own handle (hunspell, which
// checks each word and asks for suggestions of the refused ones, word by
// word). One iteration is one request; the counters give the median and
// 99th-percentile latency of a thread's requests in microseconds, averaged
// over the threads. hunspell is a reference only. BM_QueryAllocations
// counts the allocations of a warm engine's requests (the allocation
// wrappers and operator new), one thread, every request of the list once.
#include <benchmark/benchmark.h>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "licence_words.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"

namespace {

namespace fs = std::filesystem;

const std::string kConfig = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.qspeller";
const char *const kAff = "/usr/share/hunspell/en_US.aff";
const char *const kDic = "/usr/share/hunspell/en_US.dic";

using bench_text::licence_text_words;

struct request {
  std::vector<std::string> words;
  std::string text;
};

const std::vector<request> &requests() {
  static const std::vector<request> list = [] {
    Hunspell h(kAff, kDic);
    std::vector<request> out;
    const std::vector<std::string> words = licence_text_words();
    std::mt19937 rng(20261220u);
    size_t n = 1;
    for (size_t i = 0; i + n <= words.size() && out.size() < 2000; i += n + rng() % 5, n = n % 5 + 1) {
      request r;
      r.words.assign(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i + n));
      if (!std::all_of(r.words.begin(), r.words.end(),
                       [&](const std::string &w) { return w.size() >= 2 && h.spell(w); }))
        continue;
      std::string &w = r.words[rng() % n];
      if (w.size() < 4) continue;
      const std::string intended = w;
      const size_t at = rng() % w.size();
      switch (rng() % 4) {
        case 0: w.erase(at, 1); break;
        case 1: w.insert(w.begin() + static_cast<long>(at), static_cast<char>('a' + rng() % 26)); break;
        case 2: w[at] = static_cast<char>('a' + (w[at] - 'a' + 1 + rng() % 25) % 26); break;
        default:
          if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
      }
      if (w == intended || h.spell(w)) continue;
      for (const std::string &x : r.words) r.text += (r.text.empty() ? "" : " ") + x;
      out.push_back(r);
    }
    return out;
  }();
  return list;
}

query_speller *shipped() {
  static query_speller *qs = load_txt_query_speller(kConfig.c_str());
  return qs;
}

// The median and 99th percentile of a thread's latencies, in microseconds,
// and the slowest of its first 20 requests (a fresh engine's warm-up shows
// there).
void report(benchmark::State &state, std::vector<double> &latencies) {
  if (latencies.empty()) return;
  const double first = *std::max_element(latencies.begin(),
                                         latencies.begin() + static_cast<long>(std::min<size_t>(20, latencies.size())));
  state.counters["first20_max_us"] = benchmark::Counter(first, benchmark::Counter::kAvgThreads);
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * static_cast<double>(latencies.size())))];
  };
  state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

using clock_type = std::chrono::steady_clock;

double micros(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// One thread's request state over the shared speller: the context under the
// key "en" with requests in UTF-8, an engine (warmed or as made) and the
// output string.
struct request_state {
  query_speller *qs;
  query_speller_context *context;
  query_speller_engine *engine;
  d_string *out;

  request_state(query_speller *speller, bool warm)
      : qs(speller), context(create_default_context_query_speller(speller)), engine(init_query_speller_engine()),
        out(init_d_string(256)) {
    set_active_key_query_speller_context(context, "en", qs);
    set_encoding_query_speller_context(context, 85);
    if (warm) warm_up_query_speller_engine(engine, qs, context);
  }
  ~request_state() {
    free_d_string(out);
    rm_query_speller_engine(engine, qs, engine->owner_tag);
    rm_query_speller_context(context, context->owner_tag);
  }
  request_state(const request_state &) = delete;
  request_state &operator=(const request_state &) = delete;

  void send(const request &r) {
    clear_d_string(out);
    apply_top_suggestions_query_speller(out, r.text.c_str(), qs, context, engine, 0);
  }
};

void BM_QueryLatencyOurs(benchmark::State &state) {
  query_speller *qs = shipped();
  if (qs == nullptr) {
    state.SkipWithError("no en.qspeller");
    return;
  }
  const std::vector<request> &list = requests();
  request_state one(qs, state.range(0) != 0);
  std::vector<double> latencies;
  size_t k = static_cast<size_t>(state.thread_index()) * 97;
  for (auto _ : state) {
    const request &r = list[k++ % list.size()];
    const auto start = clock_type::now();
    one.send(r);
    latencies.push_back(micros(start, clock_type::now()));
    benchmark::DoNotOptimize(one.out->buffer);
  }
  report(state, latencies);
}

void BM_QueryLatencyHunspell(benchmark::State &state) {
  const std::vector<request> &list = requests();
  auto h = std::make_unique<Hunspell>(kAff, kDic);
  std::vector<double> latencies;
  size_t k = static_cast<size_t>(state.thread_index()) * 97;
  for (auto _ : state) {
    const request &r = list[k++ % list.size()];
    const auto start = clock_type::now();
    std::string corrected;
    for (const std::string &w : r.words) {
      std::string put = w;
      if (!h->spell(w)) {
        const std::vector<std::string> s = h->suggest(w);
        if (!s.empty()) put = s[0];
      }
      corrected += (corrected.empty() ? "" : " ") + put;
    }
    latencies.push_back(micros(start, clock_type::now()));
    benchmark::DoNotOptimize(corrected.data());
  }
  report(state, latencies);
}

bool counting_new = false;

// Allocations per request of a warm engine: the list is gone through once
// uncounted, then once counted.
void BM_QueryAllocations(benchmark::State &state) {
  query_speller *qs = shipped();
  if (qs == nullptr) {
    state.SkipWithError("no en.qspeller");
    return;
  }
  const std::vector<request> &list = requests();
  request_state one(qs, true);
  const auto pass = [&] {
    for (const request &r : list) one.send(r);
  };
  uint64_t counted = 0;
  uint64_t max_one = 0;
  for (auto _ : state) {
    pass();
    bench_alloc::allocations = 0;
    set_extern_malloc(bench_alloc::counting_malloc, bench_alloc::counting_realloc, free);
    counting_new = true;
    for (const request &r : list) {
      const uint64_t before = bench_alloc::allocations;
      one.send(r);
      max_one = std::max(max_one, bench_alloc::allocations - before);
    }
    counting_new = false;
    reset_extern_malloc();
    counted += bench_alloc::allocations;
  }
  state.counters["allocs_per_request"] =
      static_cast<double>(counted) / static_cast<double>(state.iterations() * list.size());
  state.counters["allocs_max_request"] = static_cast<double>(max_one);
}

}  // namespace

// operator new counted while a warm engine's requests are counted.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n) {
  if (counting_new) ++bench_alloc::allocations;
  void *p = malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void *operator new[](size_t n) {
  if (counting_new) ++bench_alloc::allocations;
  void *p = malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

// Argument 1: the engine is warmed up when made; 0: used as made.
BENCHMARK(BM_QueryLatencyOurs)->Arg(0)->Arg(1)->Threads(1)->Threads(4)->Threads(16)->Iterations(400)->UseRealTime();
BENCHMARK(BM_QueryAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryLatencyHunspell)->Threads(1)->Threads(4)->Threads(16)->Iterations(400)->UseRealTime();
BENCHMARK_MAIN();
