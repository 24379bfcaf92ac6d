// The English rule tagger on the fortunes (the fortunes package, 2.4 MB),
// sentence by sentence with tag_string_hntagger, with and without the
// grammatical rules, beside the English peer tagger (Lingua::EN::Tagger,
// run as a program over the same files); and the allocations per sentence
// once the engine is warm (the engine's allocator and operator new, both
// counted). And the German rule tagger on the German fortunes (fortunes-de),
// sentence by sentence as the engine driver tags, in time per word (QUV_BENCH_DE_TAGGER names another
// German tagger file, to set an earlier build's beside this one).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/hntagger_switches.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sentence_tkzo.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void *counted_alloc(size_t n) {
  if (counting) ++allocations;
  return malloc(n);
}
void *counted_realloc(void *p, size_t n) {
  if (counting) ++allocations;
  return realloc(p, n);
}

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
const std::string kPeer = std::string(QUV_SOURCE_DIR) + "/tests/morphology/peers/lingua_tags.pl";

std::vector<std::string> fortune_files() {
  std::vector<std::string> out;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return out;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.path().has_extension() && e.path().filename() != "off")
      out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct corpus {
  hntagger *tagger = nullptr;
  std::vector<std::string> sentences;
  size_t bytes = 0;
  corpus() {
    set_extern_malloc(counted_alloc, counted_realloc, free);
    tagger = load_hntagger(kTagger.c_str());
    if (tagger == nullptr) return;
    sentence_tkzo *stk = build_sentence_tkzo(tagger->tokenizer);
    ltk_engine *pool = init_ltk_engine();
    for (const std::string &f : fortune_files()) {
      std::ifstream in(f, std::ios::binary);
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += all.size();
      sentence_token *cursor = get_token_sentence_tkzo(stk);
      for (sentence_token *s = first_token_sentence_tkzo(cursor, all.c_str(), stk, pool); s != nullptr;
           s = next_token_sentence_tkzo(cursor, all.c_str(), stk, pool))
        sentences.emplace_back(get_buff_sentence_token(s));
      rm_token_sentence_tkzo(cursor, stk, cursor->owner);
    }
    rm_ltk_engine(pool, 0);
    rm_sentence_tkzo(stk, 0);
  }
};

corpus &data() {
  static corpus c;
  return c;
}

void tag_all(benchmark::State &state, bool rules) {
  corpus &c = data();
  if (c.tagger == nullptr || c.sentences.empty()) {
    state.SkipWithError("needs the built English tagger and the fortunes");
    return;
  }
  hntagger_result *r = init_hntagger_result(c.tagger);
  hntagger_engine *e = init_hntagger_engine();
  set_disable_rules(rules ? 0 : 1);
  size_t words = 0;
  for (const std::string &s : c.sentences) words += tag_string_hntagger(r, s.c_str(), c.tagger, e, nullptr, nullptr);
  // Warm: a second pass counts what each sentence still allocates.
  allocations = 0;
  counting = true;
  for (const std::string &s : c.sentences) tag_string_hntagger(r, s.c_str(), c.tagger, e, nullptr, nullptr);
  counting = false;
  const double per_sentence = static_cast<double>(allocations) / c.sentences.size();
  for (auto _ : state)
    for (const std::string &s : c.sentences)
      benchmark::DoNotOptimize(tag_string_hntagger(r, s.c_str(), c.tagger, e, nullptr, nullptr));
  set_disable_rules(0);
  state.counters["sentences"] = static_cast<double>(c.sentences.size());
  state.counters["words"] = static_cast<double>(words);
  state.counters["MB"] = c.bytes / 1e6;
  state.counters["allocs_per_sentence"] = per_sentence;
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
}

void BM_OursRulesOn(benchmark::State &state) { tag_all(state, true); }
void BM_OursRulesOff(benchmark::State &state) { tag_all(state, false); }

void BM_GermanFortunes(benchmark::State &state) {
  const char *other = std::getenv("QUV_BENCH_DE_TAGGER");
  const std::string path = other ? other : std::string(QUV_BUILD_ROOT) + "/misc/zxine/de.utf8.std.hntagger";
  hntagger *tagger = fs::exists(path) ? load_hntagger(path.c_str()) : nullptr;
  const fs::path dir = "/usr/share/games/fortunes/de";
  if (tagger == nullptr || !fs::exists(dir)) {
    state.SkipWithError("needs the built German tagger and fortunes-de");
    return;
  }
  // Sentence by sentence, as the engine driver tags a document.
  std::vector<std::string> sentences;
  sentence_tkzo *stk = build_sentence_tkzo(tagger->tokenizer);
  ltk_engine *pool = init_ltk_engine();
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink() && !e.path().has_extension()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sentence_token *cursor = get_token_sentence_tkzo(stk);
    for (sentence_token *s = first_token_sentence_tkzo(cursor, all.c_str(), stk, pool); s != nullptr;
         s = next_token_sentence_tkzo(cursor, all.c_str(), stk, pool))
      sentences.emplace_back(get_buff_sentence_token(s));
    rm_token_sentence_tkzo(cursor, stk, cursor->owner);
  }
  rm_ltk_engine(pool, 0);
  rm_sentence_tkzo(stk, 0);
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  size_t words = 0;
  for (const std::string &t : sentences) words += tag_string_hntagger(r, t.c_str(), tagger, e, nullptr, nullptr);
  for (auto _ : state)
    for (const std::string &t : sentences)
      benchmark::DoNotOptimize(tag_string_hntagger(r, t.c_str(), tagger, e, nullptr, nullptr));
  state.counters["sentences"] = static_cast<double>(sentences.size());
  state.counters["words"] = static_cast<double>(words);
  state.counters["ns_per_word"] = benchmark::Counter(
      static_cast<double>(words), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
}

void BM_Peer(benchmark::State &state) {
  const std::vector<std::string> files = fortune_files();
  if (files.empty() || system("perl -MLingua::EN::Tagger -e 1 2>/dev/null") != 0) {
    state.SkipWithError("needs the fortunes and the peer tagger");
    return;
  }
  std::string command = "perl " + kPeer;
  for (const std::string &f : files) command += " '" + f + "'";
  command += " >/dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (system(command.c_str()) != 0) state.SkipWithError("the peer failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

// Every operator new of the process is counted while `counting` is on.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n) {
  if (counting) ++allocations;
  void *p = malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }

BENCHMARK(BM_OursRulesOn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursRulesOff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GermanFortunes)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Peer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();
