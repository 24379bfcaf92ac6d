// The English speller beside hunspell and aspell: suggestions for 2,000
// typos of the fortunes' words (one edit each, some capitalised, none that
// hunspell accepts), loading the speller against loading hunspell's
// dictionary, and the allocations a word makes once the engines have
// grown. The peers are references only.
#include <benchmark/benchmark.h>

#include <aspell.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "spell/speller/speller.h"
#include "spell/speller/suggest_flow.h"

namespace {

namespace fs = std::filesystem;

const std::string kSpeller = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.latin1.speller";
const char *const kAff = "/usr/share/hunspell/en_US.aff";
const char *const kDic = "/usr/share/hunspell/en_US.dic";

// Every allocation of the engine (all of them go through its allocation
// wrappers, which the counter replaces).
std::atomic<uint64_t> allocations{0};

void *counting_alloc(size_t n) {
  ++allocations;
  return std::malloc(n);
}
void *counting_realloc(void *p, size_t n) {
  ++allocations;
  return std::realloc(p, n);
}

std::vector<std::string> fortune_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.is_symlink() || e.path().has_extension()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string w;
    char c;
    while (in.get(c)) {
      if (c >= 'a' && c <= 'z') {
        w += c;
        continue;
      }
      if (w.size() >= 4) words.insert(w);
      w.clear();
    }
  }
  return {words.begin(), words.end()};
}

Hunspell &hunspell() {
  static Hunspell h(kAff, kDic);
  return h;
}

const std::vector<std::string> &typos() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> words = fortune_words(), out;
    std::mt19937 rng(20261220u);
    std::shuffle(words.begin(), words.end(), rng);
    for (std::string w : words) {
      if (out.size() == 2000) break;
      if (!hunspell().spell(w)) continue;
      const size_t at = rng() % w.size();
      switch (rng() % 4) {
        case 0: w.erase(at, 1); break;
        case 1: w.insert(w.begin() + static_cast<long>(at), static_cast<char>('a' + rng() % 26)); break;
        case 2: w[at] = static_cast<char>('a' + (w[at] - 'a' + 1 + rng() % 25) % 26); break;
        default:
          if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
      }
      if (out.size() % 5 == 0) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
      if (w.empty() || hunspell().spell(w)) continue;
      out.push_back(w);
    }
    return out;
  }();
  return list;
}

speller *our_speller() {
  static speller *sp = load_speller(kSpeller.c_str());
  return sp;
}

struct our_buffers {
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(20);
  df_tab *costs = init_df_tab(20);
  editd_float_engine *engine = init_editd_float_engine(50, 50);
  ~our_buffers() {
    free_editd_float_engine(engine);
    free_df_tab(costs);
    free_dl_tab(offsets);
    free_d_string(text);
  }
  uint32_t suggest(speller *sp, const std::string &word) {
    return suggest_correction_with_cost_speller(text, offsets, costs, 0, word.c_str(), sp, nullptr,
                                                engine);
  }
};

void BM_SuggestOurs(benchmark::State &state) {
  speller *sp = our_speller();
  if (sp == nullptr) {
    state.SkipWithError("no en.latin1.speller");
    return;
  }
  our_buffers b;
  for (auto _ : state)
    for (const std::string &t : typos()) benchmark::DoNotOptimize(b.suggest(sp, t));
  state.counters["words"] = static_cast<double>(typos().size());
}

void BM_SuggestHunspell(benchmark::State &state) {
  for (auto _ : state)
    for (const std::string &t : typos()) benchmark::DoNotOptimize(hunspell().suggest(t));
  state.counters["words"] = static_cast<double>(typos().size());
}

void BM_SuggestAspell(benchmark::State &state) {
  AspellConfig *config = new_aspell_config();
  aspell_config_replace(config, "lang", "en_US");
  AspellCanHaveError *made = new_aspell_speller(config);
  delete_aspell_config(config);
  if (aspell_error_number(made) != 0) {
    state.SkipWithError(aspell_error_message(made));
    delete_aspell_can_have_error(made);
    return;
  }
  AspellSpeller *a = to_aspell_speller(made);
  for (auto _ : state)
    for (const std::string &t : typos()) {
      const AspellWordList *list = aspell_speller_suggest(a, t.c_str(), static_cast<int>(t.size()));
      benchmark::DoNotOptimize(list);
    }
  delete_aspell_speller(a);
  state.counters["words"] = static_cast<double>(typos().size());
}

void BM_LoadOurs(benchmark::State &state) {
  for (auto _ : state) {
    speller *sp = load_speller(kSpeller.c_str());
    if (sp == nullptr) {
      state.SkipWithError("no en.latin1.speller");
      return;
    }
    rm_speller(sp, 0);
  }
}

void BM_LoadHunspell(benchmark::State &state) {
  for (auto _ : state) {
    Hunspell h(kAff, kDic);
    benchmark::DoNotOptimize(&h);
  }
}

// After one pass over the typos every scratch has grown: a second pass
// should allocate nothing.
void BM_AllocationsPerWordAfterWarmUp(benchmark::State &state) {
  speller *sp = our_speller();
  if (sp == nullptr) {
    state.SkipWithError("no en.latin1.speller");
    return;
  }
  our_buffers b;
  for (const std::string &t : typos()) b.suggest(sp, t);
  set_extern_malloc(counting_alloc, counting_realloc, std::free);
  uint64_t counted = 0, words = 0;
  for (auto _ : state) {
    allocations = 0;
    for (const std::string &t : typos()) b.suggest(sp, t);
    counted += allocations;
    words += typos().size();
  }
  reset_extern_malloc();
  state.counters["allocations_per_word"] =
      words == 0 ? 0.0 : static_cast<double>(counted) / static_cast<double>(words);
}

BENCHMARK(BM_SuggestOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SuggestHunspell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SuggestAspell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHunspell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsPerWordAfterWarmUp)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
