// The English speller beside hunspell and aspell: suggestions for 2,000
// typos of the fortunes' words (one edit each, some capitalised, none that
// hunspell accepts), loading the speller against loading hunspell's
// dictionary, and the allocations a word makes once the engines have
// grown. The suggestion benchmarks also count how often the word a typo was
// made from is the first suggestion and among the first five. The peers
// are references only.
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
#include <string_view>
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

// A typo and the word it was made from (capitalised as the typo is).
struct typo_case {
  std::string typo;
  std::string intended;
};

const std::vector<typo_case> &typo_cases() {
  static const std::vector<typo_case> list = [] {
    std::vector<std::string> words = fortune_words();
    std::vector<typo_case> out;
    std::mt19937 rng(20261220u);
    std::shuffle(words.begin(), words.end(), rng);
    for (std::string w : words) {
      if (out.size() == 2000) break;
      if (!hunspell().spell(w)) continue;
      std::string intended = w;
      const size_t at = rng() % w.size();
      switch (rng() % 4) {
        case 0: w.erase(at, 1); break;
        case 1: w.insert(w.begin() + static_cast<long>(at), static_cast<char>('a' + rng() % 26)); break;
        case 2: w[at] = static_cast<char>('a' + (w[at] - 'a' + 1 + rng() % 25) % 26); break;
        default:
          if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
      }
      if (out.size() % 5 == 0) {
        w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        intended[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(intended[0])));
      }
      if (w.empty() || hunspell().spell(w)) continue;
      out.push_back(typo_case{w, intended});
    }
    return out;
  }();
  return list;
}

const std::vector<std::string> &typos() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const typo_case &c : typo_cases()) out.push_back(c.typo);
    return out;
  }();
  return list;
}

// How often the intended word is the first suggestion and among the first
// five: the rank of each typo's intended word is noted inside the timed
// loop (a comparison of a few short strings), the shares set after it.
struct quality {
  uint64_t first = 0, five = 0, words = 0;
  // The suggestions of typo k, best first, as count and accessor.
  template <class Nth>
  void note(size_t k, size_t n, Nth nth) {
    ++words;
    const std::string &want = typo_cases()[k].intended;
    for (size_t r = 0; r < n && r < 5; ++r) {
      if (nth(r) != want) continue;
      if (r == 0) ++first;
      ++five;
      break;
    }
  }
  void set(benchmark::State &state) const {
    const double n = words == 0 ? 1.0 : static_cast<double>(words);
    state.counters["first_is_intended"] = static_cast<double>(first) / n;
    state.counters["top5_has_intended"] = static_cast<double>(five) / n;
  }
};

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
  quality q;
  // The typos are made (with hunspell's checks) before the timed loop.
  typos();
  for (auto _ : state)
    for (size_t k = 0; k < typos().size(); ++k) {
      const uint32_t n = b.suggest(sp, typos()[k]);
      q.note(k, n, [&](size_t r) { return std::string_view(b.text->buffer + b.offsets->cells[r]); });
    }
  state.counters["words"] = static_cast<double>(typos().size());
  q.set(state);
}

void BM_SuggestHunspell(benchmark::State &state) {
  quality q;
  typos();
  for (auto _ : state)
    for (size_t k = 0; k < typos().size(); ++k) {
      const std::vector<std::string> list = hunspell().suggest(typos()[k]);
      q.note(k, list.size(), [&](size_t r) { return std::string_view(list[r]); });
    }
  state.counters["words"] = static_cast<double>(typos().size());
  q.set(state);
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
  quality q;
  typos();
  std::vector<std::string> first_five;  // the enumeration reuses its buffer
  for (auto _ : state)
    for (size_t k = 0; k < typos().size(); ++k) {
      const std::string &t = typos()[k];
      const AspellWordList *list = aspell_speller_suggest(a, t.c_str(), static_cast<int>(t.size()));
      first_five.clear();
      AspellStringEnumeration *e = aspell_word_list_elements(list);
      for (const char *w; first_five.size() < 5 && (w = aspell_string_enumeration_next(e)) != nullptr;)
        first_five.push_back(w);
      q.note(k, first_five.size(), [&](size_t r) { return first_five[r]; });
      delete_aspell_string_enumeration(e);
    }
  delete_aspell_speller(a);
  state.counters["words"] = static_cast<double>(typos().size());
  q.set(state);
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
