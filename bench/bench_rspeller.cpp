// The ranked English speller en.rs beside hunspell: 2,000 phrases of three
// words of the licences in /usr/share/common-licenses, each with one typo
// (a deletion, an insertion, a replacement or a transposition) in a word
// of four letters or more that hunspell refuses. Ours spells each phrase
// with `spell_string_rspeller`; hunspell checks each word with `spell` and
// asks `suggest` for the refused ones. The counters give how often the
// typo's first correction is the intended word. hunspell is a reference
// only.
#include <benchmark/benchmark.h>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "licence_words.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"

namespace {

namespace fs = std::filesystem;

const std::string kRanked = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.rs";
const char *const kAff = "/usr/share/hunspell/en_US.aff";
const char *const kDic = "/usr/share/hunspell/en_US.dic";

Hunspell &hunspell() {
  static Hunspell h(kAff, kDic);
  return h;
}

struct phrase {
  std::vector<std::string> words;  // as typed
  size_t typo_at;                  // the word with the typo
  std::string intended;
  std::string text;
};

using bench_text::licence_text_words;

const std::vector<phrase> &phrases() {
  static const std::vector<phrase> list = [] {
    std::vector<phrase> out;
    const std::vector<std::string> words = licence_text_words();
    std::mt19937 rng(20261220u);
    for (size_t i = 0; i + 3 <= words.size() && out.size() < 2000; i += 2 + rng() % 5) {
      phrase p;
      p.words.assign(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i + 3));
      if (!std::all_of(p.words.begin(), p.words.end(),
                       [](const std::string &w) { return w.size() >= 2 && hunspell().spell(w); }))
        continue;
      p.typo_at = rng() % 3;
      std::string &w = p.words[p.typo_at];
      if (w.size() < 4) continue;
      p.intended = w;
      const size_t at = rng() % w.size();
      switch (rng() % 4) {
        case 0: w.erase(at, 1); break;
        case 1: w.insert(w.begin() + static_cast<long>(at), static_cast<char>('a' + rng() % 26)); break;
        case 2: w[at] = static_cast<char>('a' + (w[at] - 'a' + 1 + rng() % 25) % 26); break;
        default:
          if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
      }
      if (w == p.intended || hunspell().spell(w)) continue;
      p.text = p.words[0] + " " + p.words[1] + " " + p.words[2];
      out.push_back(p);
    }
    return out;
  }();
  return list;
}

rspeller *ranked() {
  static rspeller *rs = load_rspeller(kRanked.c_str());
  return rs;
}

void BM_RankedPhrasesOurs(benchmark::State &state) {
  rspeller *rs = ranked();
  if (rs == nullptr) {
    state.SkipWithError("no en.rs");
    return;
  }
  rspeller_context *context = init_rspeller_context();
  rspeller_engine *engine = init_rspeller_engine();
  rspeller_result *result = init_rspeller_result();
  size_t right = 0;
  for (auto _ : state) {
    right = 0;
    for (const phrase &p : phrases()) {
      spell_string_rspeller(result, p.text.c_str(), rs, context, engine);
      for (int32_t j = 0; j < get_nb_incorrect_rspeller_result(result); j++) {
        int32_t first = 0, end = 0;
        get_word_pos_rspeller_result(&first, &end, j, result);
        if (first <= static_cast<int32_t>(p.typo_at) && static_cast<int32_t>(p.typo_at) < end &&
            nb_suggestions_rspeller_result(j, result) > 0 && end - first == 1 &&
            p.intended == nth_suggestion_rspeller_result(j, 0, result))
          right++;
      }
    }
  }
  state.counters["phrases"] = static_cast<double>(phrases().size());
  state.counters["first_right_pct"] =
      100.0 * static_cast<double>(right) / static_cast<double>(phrases().size());
  rm_rspeller_result(result, 0);
  rm_rspeller_engine(engine, 0);
  rm_rspeller_context(context, 0);
}

void BM_RankedPhrasesHunspell(benchmark::State &state) {
  size_t right = 0;
  for (auto _ : state) {
    right = 0;
    for (const phrase &p : phrases())
      for (size_t k = 0; k < p.words.size(); k++) {
        if (hunspell().spell(p.words[k])) continue;
        const std::vector<std::string> s = hunspell().suggest(p.words[k]);
        if (k == p.typo_at && !s.empty() && s[0] == p.intended) right++;
      }
  }
  state.counters["phrases"] = static_cast<double>(phrases().size());
  state.counters["first_right_pct"] =
      100.0 * static_cast<double>(right) / static_cast<double>(phrases().size());
}

BENCHMARK(BM_RankedPhrasesOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RankedPhrasesHunspell)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
