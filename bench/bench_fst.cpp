// The finite-state kernel against OpenFst's VectorFst (Debian's libfst-dev,
// linked by this program only): the tree of Debian's wamerican word list
// (/usr/share/dict/american-english) built word by word, pruned, saved and
// loaded. Both sides build the same tree the same way: from the start state
// each byte is looked up among the current state's transitions and a new
// state is added where the word leaves the tree. Files go to the temporary
// directory and are removed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/prune_fso.h"

#include "bench_wamerican.h"

namespace {

std::string temp_path() {
  d_string *path = init_d_string(256);
  kx_tempfile(path, nullptr, nullptr);
  std::string p = path->buffer;
  free_d_string(path);
  return p;
}

// --- ours

AT_L13 *build_ours() {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : word_list()) add_path_tree_atl13(aut, 0, w.c_str(), 5);
  return aut;
}

// --- OpenFst

fst::StdVectorFst build_openfst() {
  using Arc = fst::StdArc;
  fst::StdVectorFst f;
  f.SetStart(f.AddState());
  for (const std::string &w : word_list()) {
    Arc::StateId s = 0;
    for (unsigned char c : w) {
      Arc::StateId next = fst::kNoStateId;
      for (fst::ArcIterator<fst::StdVectorFst> it(f, s); !it.Done(); it.Next())
        if (it.Value().ilabel == c) {
          next = it.Value().nextstate;
          break;
        }
      if (next == fst::kNoStateId) {
        next = f.AddState();
        f.AddArc(s, Arc(c, c, Arc::Weight::One(), next));
      }
      s = next;
    }
    f.SetFinal(s, Arc::Weight::One());
  }
  return f;
}

void needs_words(benchmark::State &state) {
  if (word_list().empty()) state.SkipWithError("Debian's wamerican word list is not installed");
}

void BM_Build_Ours(benchmark::State &state) {
  needs_words(state);
  for (auto _ : state) {
    AT_L13 *aut = build_ours();
    benchmark::DoNotOptimize(aut->nb_states);
    free_at_l13(aut);
  }
  state.counters["words"] = static_cast<double>(word_list().size());
}

void BM_Build_OpenFst(benchmark::State &state) {
  needs_words(state);
  for (auto _ : state) {
    fst::StdVectorFst f = build_openfst();
    benchmark::DoNotOptimize(f.NumStates());
  }
}

void BM_Prune_Ours(benchmark::State &state) {
  needs_words(state);
  FSOBJECT *fso = at_l13_to_fsobject(build_ours());
  dl_tab *map = init_dl_tab(fso->nb_states);
  for (auto _ : state) benchmark::DoNotOptimize(prune_fso_buff(nullptr, fso, map, 1));
  free_dl_tab(map);
  rm_fsobject(fso);
}

void BM_Prune_OpenFst(benchmark::State &state) {
  needs_words(state);
  fst::StdVectorFst f = build_openfst();
  for (auto _ : state) {
    fst::Connect(&f);
    benchmark::DoNotOptimize(f.NumStates());
  }
}

void BM_Save_Ours(benchmark::State &state) {
  needs_words(state);
  FSOBJECT *fso = at_l13_to_fsobject(build_ours());
  std::string path = temp_path();
  for (auto _ : state) benchmark::DoNotOptimize(save_fso(path.c_str(), fso));
  remove(path.c_str());
  rm_fsobject(fso);
}

void BM_Save_OpenFst(benchmark::State &state) {
  needs_words(state);
  fst::StdVectorFst f = build_openfst();
  std::string path = temp_path();
  for (auto _ : state) benchmark::DoNotOptimize(f.Write(path));
  remove(path.c_str());
}

void BM_Load_Ours(benchmark::State &state) {
  needs_words(state);
  FSOBJECT *fso = at_l13_to_fsobject(build_ours());
  std::string path = temp_path();
  save_fso(path.c_str(), fso);
  rm_fsobject(fso);
  for (auto _ : state) {
    FSOBJECT *back = load_fsobject(path.c_str());
    benchmark::DoNotOptimize(back->nb_states);
    rm_fsobject(back);
  }
  remove(path.c_str());
}

void BM_Load_OpenFst(benchmark::State &state) {
  needs_words(state);
  std::string path = temp_path();
  build_openfst().Write(path);
  for (auto _ : state) {
    fst::StdVectorFst *back = fst::StdVectorFst::Read(path);
    benchmark::DoNotOptimize(back->NumStates());
    delete back;
  }
  remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_Build_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_OpenFst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prune_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prune_OpenFst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_OpenFst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_OpenFst)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
