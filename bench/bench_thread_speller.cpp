// The English thread speller's word check beside hunspell's spell: every
// distinct word of the fortunes (runs of letters and apostrophes) checked
// once per iteration, with one per-thread engine; then the same check from
// 1 and 8 threads sharing one thread speller, each with its own engine,
// whose answers must equal the single-threaded ones (counter `mismatches`).
// hunspell is a reference only.
#include <benchmark/benchmark.h>

#include <hunspell/hunspell.hxx>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"

namespace {

namespace fs = std::filesystem;

const std::string kThreadSpeller = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.latin1.tspeller";

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const std::vector<std::string> &words() {
  static const std::vector<std::string> list = [] {
    std::set<std::string> found;
    const fs::path dir = "/usr/share/games/fortunes";
    if (fs::exists(dir))
      for (const auto &e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.is_symlink() || e.path().has_extension()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string w;
        char c;
        auto flush = [&] {
          while (!w.empty() && w.back() == '\'') w.pop_back();
          const size_t from = w.find_first_not_of('\'');
          if (from != std::string::npos) found.insert(w.substr(from));
          w.clear();
        };
        while (in.get(c)) {
          if (letter(c) || c == '\'')
            w += c;
          else
            flush();
        }
        flush();
      }
    return std::vector<std::string>(found.begin(), found.end());
  }();
  return list;
}

thread_speller *shared_speller() {
  static thread_speller *ts = load_thread_speller(kThreadSpeller.c_str(), 0);
  return ts;
}

// The answers of one engine over every word, in order.
std::vector<char> answers(thread_speller *ts, thread_speller_engine *engine) {
  std::vector<char> out;
  out.reserve(words().size());
  std::string word;
  for (const std::string &w : words()) {
    word = w;
    out.push_back(static_cast<char>(is_word_correct_thread_speller(word.data(), ts, engine)));
  }
  return out;
}

const std::vector<char> &reference_answers() {
  static const std::vector<char> ref = [] {
    thread_speller_engine *engine = init_thread_speller_engine();
    std::vector<char> a = answers(shared_speller(), engine);
    rm_thread_speller_engine(engine, 0);
    return a;
  }();
  return ref;
}

bool ready(benchmark::State &state) {
  if (shared_speller() == nullptr || words().empty()) {
    state.SkipWithError("needs misc/zxine/en.latin1.tspeller and the fortunes");
    return false;
  }
  return true;
}

void BM_ThreadCheck(benchmark::State &state) {
  if (!ready(state)) return;
  thread_speller_engine *engine = init_thread_speller_engine();
  size_t accepted = 0;
  for (auto _ : state) {
    const std::vector<char> a = answers(shared_speller(), engine);
    for (char c : a) accepted += c != 0;
    benchmark::DoNotOptimize(accepted);
  }
  rm_thread_speller_engine(engine, 0);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words().size()));
  state.counters["words"] = static_cast<double>(words().size());
}
BENCHMARK(BM_ThreadCheck)->Unit(benchmark::kMillisecond);

void BM_HunspellSpell(benchmark::State &state) {
  if (words().empty()) {
    state.SkipWithError("needs the fortunes");
    return;
  }
  static Hunspell h("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  size_t accepted = 0;
  for (auto _ : state) {
    for (const std::string &w : words()) accepted += h.spell(w) ? 1 : 0;
    benchmark::DoNotOptimize(accepted);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words().size()));
}
BENCHMARK(BM_HunspellSpell)->Unit(benchmark::kMillisecond);

std::atomic<int64_t> mismatches{0};

// Every thread checks every word with its own engine; items are counted
// over all threads, so items per second compare 8 threads with 1.
void BM_ThreadCheckShared(benchmark::State &state) {
  if (!ready(state)) return;
  const std::vector<char> &ref = reference_answers();
  if (state.thread_index() == 0) mismatches = 0;
  thread_speller_engine *engine = init_thread_speller_engine();
  for (auto _ : state) {
    const std::vector<char> a = answers(shared_speller(), engine);
    int64_t wrong = 0;
    for (size_t i = 0; i < a.size(); ++i) wrong += a[i] != ref[i];
    mismatches += wrong;
  }
  rm_thread_speller_engine(engine, 0);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words().size()));
  if (state.thread_index() == 0)
    state.counters["mismatches"] = static_cast<double>(mismatches.load());
}
BENCHMARK(BM_ThreadCheckShared)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
