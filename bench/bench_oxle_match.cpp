// Matching texts with rule files (bench_oxle_match), on one core.
//
//   DefaultRules: match_ox with the default English rules (en-oxle-ne.ox:
//     the tagger, the entity lists and expressions, the concept rules and
//     the noun groups) over 10 MB of licences and fortunes, in the engine
//     driver's context (match type 2, longest 1, chunks of 32768 bytes).
//   EntityRules: the same rules without the tagger and the noun groups,
//     against pyahocorasick (the lists) and Python's re (the dates, the
//     amounts, names and organisations) over the same bytes, the time of
//     the matching alone measured inside the Python process.
//   NounGroupPeer: NLTK's RegexpParser chunking the same bytes by the
//     NOUN_GROUP rule over words the English tagger tagged beforehand
//     (morphtool, untimed): the chunking alone, timed inside Python. The
//     default rules do more (tagging and entities too), so the ratio is
//     on the peer's side.
//
// Counters: bytes per second, concepts, chunks, the walker's nodes per
// chunk (all the trigger-set walks of a chunk), and the allocations a chunk
// makes once the engine is warm (one chunk more, counted through the
// allocation wrappers and operator new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "foundation/hooks.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/oxle_corpus.h"
#include "oxletool_compile.h"

namespace {

// 10 MB, or $OXLE_BENCH_BYTES (a smaller text for a profiler's runs).
size_t text_bytes() {
  const char *v = std::getenv("OXLE_BENCH_BYTES");
  const long long n = v != nullptr ? std::atoll(v) : 0;
  return n > 0 ? static_cast<size_t>(n) : 10u * 1000u * 1000u;
}
const std::string kWork = std::string(QUV_BUILD_ROOT) + "/../resources/oxle";

const std::string &text() {
  static const std::string t = [] {
    std::string all = oxle_corpus::licences() + oxle_corpus::fortunes();
    const size_t bytes = text_bytes();
    while (!all.empty() && all.size() < bytes) all += all;
    return all.substr(0, bytes);
  }();
  return t;
}

ox *default_rules() {
  static ox *rules = load_ox((std::string(QUV_BUILD_ROOT) + "/misc/zxine/en-oxle-ne.ox").c_str());
  return rules;
}

// The shipped rule text without its tagger and noun-group lines.
ox *entity_rules() {
  static ox *rules = [] {
    std::ifstream in(kWork + "/en-ne.rules");
    std::string kept;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("tagger ", 0) != 0 && line.find("NOUN_GROUP =") == std::string::npos)
        kept += line + "\n";
    return compile_oxle_text(kept, kWork);
  }();
  return rules;
}

using bench_alloc::allocations;
using bench_alloc::counting_malloc;
using bench_alloc::counting_realloc;

bool counting_new = false;

void run(benchmark::State &state, ox *rules) {
  if (rules == nullptr || text().empty()) {
    state.SkipWithError("no rule file or no corpus");
    return;
  }
  oxle_corpus::Driver driver(rules);
  ox_engine *e = driver.engine;
  ox_context *c = driver.context;
  ox_result *r = driver.result;
  uint64_t nodes = 0;
  for (auto _ : state) {
    clear_ox_result(r);
    const uint64_t before = e->nb_walker_nodes;
    match_ox(r, text().c_str(), rules, c, e);
    nodes = e->nb_walker_nodes - before;
  }
  const double concepts = get_nb_concepts_ox_result(r);
  // The chunks the driver cut (the first chunk's words start at 0).
  double chunks = 0;
  for (uint32_t offset = 0; offset < text().size(); ++chunks)
    offset += chunk_length_ox(text().c_str(), offset, static_cast<uint32_t>(text().size()), 32768);
  // Once warm: one chunk-sized slice more, counted.
  const std::string slice = text().substr(0, 32768);
  clear_ox_result(r);
  match_ox(r, slice.c_str(), rules, c, e);
  allocations = 0;
  set_extern_malloc(counting_malloc, counting_realloc, free);
  counting_new = true;
  clear_ox_result(r);
  match_ox(r, slice.c_str(), rules, c, e);
  counting_new = false;
  reset_extern_malloc();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
  state.counters["concepts"] = concepts;
  state.counters["chunks"] = chunks;
  state.counters["walker_nodes_per_chunk"] = static_cast<double>(nodes) / chunks;
  state.counters["allocs_per_chunk"] = static_cast<double>(allocations);
}

void BM_DefaultRules(benchmark::State &state) { run(state, default_rules()); }
BENCHMARK(BM_DefaultRules)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EntityRules(benchmark::State &state) { run(state, entity_rules()); }
BENCHMARK(BM_EntityRules)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EntityPeer(benchmark::State &state) {
  const std::string path = kWork + "/bench_text.txt";
  std::ofstream(path, std::ios::binary) << text();
  const std::string command = "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_entity_peer.py --time " +
                              path + " " + kWork + "/currency_codes.txt " + kWork + "/firstnames.txt";
  double seconds = 0;
  for (auto _ : state) {
    const std::string out = oxle_corpus::run(command);
    seconds = std::atof(out.c_str());
    state.SetIterationTime(seconds);
  }
  std::remove(path.c_str());
  if (seconds <= 0) state.SkipWithError("the Python peer did not run");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_EntityPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_NounGroupPeer(benchmark::State &state) {
  const std::string path = kWork + "/bench_text.txt";
  const std::string tagged = kWork + "/bench_text.tag";
  std::ofstream(path, std::ios::binary) << text();
  const std::string tag = std::string(QUV_BUILD_ROOT) + "/bin/morphtool htagger tag " + QUV_BUILD_ROOT +
                          "/misc/zxine/en.utf8.std.htagger " + path + " > " + tagged;
  const bool ok = std::system(tag.c_str()) == 0;
  const std::string command = "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_np_peer.py --time " + tagged;
  double seconds = 0;
  for (auto _ : state) {
    const std::string out = ok ? oxle_corpus::run(command) : std::string();
    seconds = std::atof(out.c_str());
    state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
  }
  std::remove(path.c_str());
  std::remove(tagged.c_str());
  if (seconds <= 0) state.SkipWithError("the tagger or NLTK's chunker did not run");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_NounGroupPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

// operator new counted too while the warm chunk is matched (the engine's
// own allocations go through the wrappers above).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n) {
  if (counting_new) ++allocations;
  void *p = malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void *operator new[](size_t n) {
  if (counting_new) ++allocations;
  void *p = malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

BENCHMARK_MAIN();
