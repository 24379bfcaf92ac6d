// Morphological dictionaries beside their peers, in one run:
// - 1,000,000 lookups (lookup_word_mdic, get_single_root_mdic) of
//   wamerican's words in the English dictionary of the build
//   (misc/zxine/en.utf8.AnaInfTagFas.mdic), against Snowball's English
//   stemmer (libstemmer) over the same words;
// - compound analysis of fortunes-de's words in the German dictionary of
//   the build (misc/zxine/de.utf8.AnaInfTagFas.mdic), against hunspell's
//   analyze (libhunspell, de_DE). The German run also counts, among the
//   words whose hunspell analysis has a "pa:" part, those we split into two
//   or more parts whose last part is hunspell's last "pa:" (agree_pct).
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>
#include <libstemmer.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_wamerican.h"
#include "foundation/d_string.h"
#include "morphology/compound.h"
#include "morphology/mdic.h"

namespace {

constexpr int kLookups = 1000000;

// The English dictionary of the build: the analyses of wamerican's words
// and the tagger lexicon's (docs/mdic.md).
mdic *english() {
  static mdic *md = load_mdic(QUV_BUILD_ROOT "/misc/zxine/en.utf8.AnaInfTagFas.mdic");
  return md;
}

// 1,000,000 calls of lookup(out, word, dictionary) cycling over the list.
template <class Lookup>
void run_lookups(benchmark::State &state, Lookup lookup) {
  mdic *md = english();
  const auto &words = word_list();
  if (md == nullptr) {
    state.SkipWithError("the English dictionary is not built");
    return;
  }
  d_string *out = init_d_string(256);
  for (auto _ : state) {
    int64_t found = 0;
    for (int i = 0; i < kLookups; ++i)
      found += lookup(out, words[static_cast<size_t>(i) % words.size()].c_str(), md) > 0;
    benchmark::DoNotOptimize(found);
  }
  free_d_string(out);
}

void BM_mdic_lookup_word(benchmark::State &state) { run_lookups(state, lookup_word_mdic); }
BENCHMARK(BM_mdic_lookup_word)->Unit(benchmark::kMillisecond);

void BM_mdic_single_root(benchmark::State &state) { run_lookups(state, get_single_root_mdic); }
BENCHMARK(BM_mdic_single_root)->Unit(benchmark::kMillisecond);

void BM_snowball_english(benchmark::State &state) {
  sb_stemmer *stemmer = sb_stemmer_new("english", nullptr);
  const auto &words = word_list();
  for (auto _ : state) {
    int64_t bytes = 0;
    for (int i = 0; i < kLookups; ++i) {
      const std::string &w = words[static_cast<size_t>(i) % words.size()];
      const sb_symbol *s = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol *>(w.data()),
                                           static_cast<int>(w.size()));
      bytes += sb_stemmer_length(stemmer) + (s != nullptr);
    }
    benchmark::DoNotOptimize(bytes);
  }
  sb_stemmer_delete(stemmer);
}
BENCHMARK(BM_snowball_english)->Unit(benchmark::kMillisecond);

// The words of fortunes-de: runs of ASCII letters and of bytes of
// multi-byte UTF-8 characters, three bytes or more.
const std::vector<std::string> &german_words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    const std::filesystem::path dir = "/usr/share/games/fortunes/de";
    if (!std::filesystem::exists(dir)) return out;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.find('.') != std::string::npos || !e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string w;
      for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) {
          w.push_back(ch);
        } else {
          if (w.size() >= 3) out.push_back(w);
          w.clear();
        }
      }
    }
    return out;
  }();
  return words;
}

mdic *german() {
  static mdic *md = load_mdic(QUV_BUILD_ROOT "/misc/zxine/de.utf8.AnaInfTagFas.mdic");
  return md;
}

Hunspell &hunspell() {
  static Hunspell h("/usr/share/hunspell/de_DE.aff", "/usr/share/hunspell/de_DE.dic");
  return h;
}

std::string last_pa(const std::vector<std::string> &analyses) {
  std::string last;
  for (const std::string &a : analyses)
    for (size_t at = a.find("pa:"); at != std::string::npos; at = a.find("pa:", at + 3)) {
      size_t end = a.find(' ', at);
      last = a.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    }
  return last;
}

void BM_mdic_compounds(benchmark::State &state) {
  mdic *md = german();
  const auto &words = german_words();
  if (md == nullptr || words.empty()) {
    state.SkipWithError("German dictionary or fortunes-de missing");
    return;
  }
  d_string *parts = init_d_string(256), *analyses = init_d_string(256);
  for (auto _ : state) {
    int64_t n = 0;
    for (const std::string &w : words)
      n += analyze_gcompound_mdic(parts, analyses, w.c_str(), md, nullptr, 0);
    benchmark::DoNotOptimize(n);
  }
  // Agreement with hunspell's compound parts (case aside).
  int64_t with_pa = 0, agree = 0;
  for (const std::string &w : words) {
    const std::string pa = last_pa(hunspell().analyze(w));
    if (pa.empty()) continue;
    ++with_pa;
    if (analyze_gcompound_mdic(parts, analyses, w.c_str(), md, nullptr, 0) < 2) continue;
    const char *last = parts->buffer;
    for (uint64_t i = 0; i < parts->length; i += std::strlen(parts->buffer + i) + 1)
      last = parts->buffer + i;
    std::string ours = last;
    for (char &c : ours) c = static_cast<char>(md->tolower_tab[static_cast<unsigned char>(c)]);
    std::string theirs = pa;
    for (char &c : theirs) c = static_cast<char>(md->tolower_tab[static_cast<unsigned char>(c)]);
    agree += ours == theirs;
  }
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["with_pa"] = static_cast<double>(with_pa);
  state.counters["agree_pct"] = with_pa > 0 ? 100.0 * static_cast<double>(agree) / with_pa : 0.0;
  free_d_string(parts);
  free_d_string(analyses);
}
BENCHMARK(BM_mdic_compounds)->Unit(benchmark::kMillisecond);

void BM_hunspell_analyze(benchmark::State &state) {
  const auto &words = german_words();
  Hunspell &h = hunspell();
  for (auto _ : state) {
    size_t n = 0;
    for (const std::string &w : words) n += h.analyze(w).size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_hunspell_analyze)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
