// Grammar matching of the kr tagger: a sentence of 10 to 40 tokens, each
// with 3 to 5 analyses from a dictionary of our own, laid out as a token
// lattice and matched from every token against a grammar of two- and
// three-token sequences, half of them with wild cards; the ranker then
// picks the consistent best matches. Time against the sentence length.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "morphology/kr_tagger_grammar.h"
#include "morphology/mdic_def.h"
#include "morphology/mdic_kinds.h"
#include "fst/layouts/dicnum.h"

namespace fs = std::filesystem;

namespace {

const char *kTags[] = {"N", "V", "A", "J", "E"};

struct setup {
  fs::path dir = fs::temp_directory_path() / ("bench_kr_grammar_" + std::to_string(getpid()));
  def_mdic *dictionary = nullptr;
  FSOBJECT *grammar = nullptr;
  std::vector<std::string> words;
  setup() {
    set_no_dicnum_trace(1);
    fs::create_directories(dir / "work");
    // 60 two-letter words; word k has 3 + k % 3 analyses.
    std::ofstream dic(dir / "dic.txt");
    for (int k = 0; k < 60; ++k) {
      const std::string w = {static_cast<char>('b' + k / 20), static_cast<char>('a' + k % 20)};
      words.push_back(w);
      for (int a = 0; a < 3 + k % 3; ++a)
        dic << w << "," << w << a << "/" << kTags[(k + a) % 5] << "\n";
    }
    dic.close();
    std::ofstream g(dir / "grammar.txt");
    for (const char *x : kTags)
      for (const char *y : kTags) {
        g << "*:" << x << " *:" << y << " \n";
        g << "ba0:" << x << " *:" << y << " *:N \n";
      }
    g.close();
    dictionary = build_def_mdic((dir / "dic.txt").c_str(), nullptr, nullptr,
                                (dir / "work").c_str());
    FSOBJECT *plain = build_fso_mdic_o((dir / "grammar.txt").c_str(), 0);
    grammar = at_l13_fso_to_at_dir_13_fso(plain);
    rm_fsobject(plain);
  }
  ~setup() {
    free_def_mdic(dictionary);
    rm_fsobject(grammar);
    fs::remove_all(dir);
  }
};

setup &data() {
  static setup s;
  return s;
}

void BM_KrGrammarMatching(benchmark::State &state) {
  setup &s = data();
  const auto n = static_cast<int32_t>(state.range(0));
  d_strings *words = init_d_strings(64);
  d_strings *classes = init_d_strings(64);
  for (int32_t i = 0; i < n; ++i) {
    set_at_d_strings(words, static_cast<uint32_t>(i),
                     s.words[static_cast<size_t>(i * 7) % s.words.size()].c_str());
    set_at_d_strings(classes, static_cast<uint32_t>(i), "ASCII");
  }
  dl_tab *positions = init_dl_tab(64);
  d_strings *strings = init_d_strings(64);
  int32_t selected = 0;
  for (auto _ : state) {
    FSOBJECT *lattice = init_token_fso_kr_tagger(words, classes, n,
                                                 reinterpret_cast<mdic_o *>(s.dictionary));
    selected = match_token_with_grammar_kr_tagger(positions, strings, lattice, n, s.grammar);
    rm_fsobject(lattice);
    benchmark::DoNotOptimize(selected);
  }
  state.counters["selected"] = selected;
  state.SetComplexityN(n);
  free_dl_tab(positions);
  rm_d_strings(strings, 0);
  rm_d_strings(words, 0);
  rm_d_strings(classes, 0);
}
BENCHMARK(BM_KrGrammarMatching)->DenseRange(10, 40, 10)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
