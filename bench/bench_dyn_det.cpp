// One million look-ups through the lazy determinisation DYN_DET over the
// reversed wamerican dictionary (/usr/share/dict/american-english), against
// OpenFst's delayed DeterminizeFst (Debian's libfst-dev, linked by this
// program only) over the same reversed automaton.
//
// Both sides start from the same minimal dictionary acceptor, reversed (an
// epsilon move from a new start to each final state); OpenFst's reversal is
// then freed of its epsilon moves (RmEpsilon) since DeterminizeFst takes
// them as labels, while DYN_DET follows them itself. The look-ups are the
// reversed words and as many words with their first letter changed (mostly
// not in the list), in a fixed shuffled order, repeated to one million.
// Each side walks a state's transitions in order to find a byte. An
// iteration is the full million, except with reset type 1, which rebuilds
// the start state (the subset of every final state) at each look-up: its
// iterations take the first 10,000 look-ups, and items per second compare
// the rates. The lazy objects and the DeterminizeFst are made once, so their
// caches carry over from one iteration to the next where the reset type
// (ours) or the cache (OpenFst's, never collected) keeps them.
//
//   Ours/R/A  DYN_DET with reset type R (1 at every look-up, 2 past 20000
//             states, 3 never) and access type A (0 plain, 1 label index).
//   OpenFst   DeterminizeFst<StdArc> over the epsilon-free reversal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/lazy/dyn_det_fso.h"
#include "fst/prune_fso.h"
#include "fst/reverse_fso.h"

#include "bench_wamerican.h"

namespace {

constexpr size_t kLookups = 1000000;

// The minimal dictionary acceptor without useless states.
FSOBJECT *dictionary() {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : word_list())
    add_path_tree_len_atl13(aut, 0, w.data(), static_cast<uint32_t>(w.size()), 5);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  FSOBJECT *whole = at_l13_to_fsobject(aut);
  FSOBJECT *trimmed = prune_fso(whole, 0);
  rm_fsobject(whole);
  return trimmed;
}

struct Data {
  FSOBJECT *reversed = nullptr;
  fst::StdVectorFst openfst_reversed;
  std::vector<std::vector<uint32_t>> queries;  // each ended by 100000000

  Data() {
    if (word_list().empty()) return;
    FSOBJECT *dict = dictionary();
    reversed = reverse_fso(dict);
    // The same acceptor for OpenFst, then its reversal without epsilons.
    fst::StdVectorFst forward;
    for (uint32_t s = 0; s < dict->nb_states; ++s) forward.AddState();
    forward.SetStart(0);
    void *c = dict->getTransX(dict);
    for (uint32_t s = 0; s < dict->nb_states; ++s) {
      for (void *p = dict->firstTransX(dict, c, s); p != nullptr; p = dict->nextTransX(dict, p)) {
        const int label = static_cast<int>(dict->labelX(dict, p, 0));
        forward.AddArc(s, fst::StdArc(label, label, 0, static_cast<int>(dict->arrStateX(dict, p))));
      }
      if (dict->stateType(dict, s) != 0) forward.SetFinal(s, 0);
    }
    dict->freeTransX(dict, c);
    rm_fsobject(dict);
    fst::Reverse(forward, &openfst_reversed);
    fst::RmEpsilon(&openfst_reversed);
    std::vector<std::vector<uint32_t>> base;
    for (const std::string &w : word_list()) {
      std::vector<uint32_t> q(w.rbegin(), w.rend());
      for (uint32_t &l : q) l &= 0xff;
      q.push_back(FSO_END);
      base.push_back(q);
      std::vector<uint32_t> other = q;
      other[0] = other[0] == 'q' ? 'z' : 'q';
      base.push_back(other);
    }
    std::mt19937 rng(1);
    std::shuffle(base.begin(), base.end(), rng);
    for (size_t i = 0; i < kLookups; ++i) queries.push_back(base[i % base.size()]);
  }
};

const Data &data() {
  static const Data d;
  return d;
}

void BM_Ours(benchmark::State &state) {
  const Data &d = data();
  if (d.reversed == nullptr) {
    state.SkipWithError("Debian's wamerican word list is not installed");
    return;
  }
  const auto reset = static_cast<int32_t>(state.range(0));
  const auto access = static_cast<int32_t>(state.range(1));
  ++d.reversed->ref_count;  // the benchmark keeps its own holding
  FSOBJECT *lazy = dyn_det_with_reset_type_fso(nullptr, d.reversed, reset, 20000, access, nullptr);
  const size_t count = reset == DYN_RESET_FULL ? 10000 : kLookups;
  uint64_t found = 0;
  for (auto _ : state)
    for (size_t i = 0; i < count; ++i) found += isin_num_fso(lazy, d.queries[i].data()) != FSO_ABSENT;
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  rm_fsobject(lazy);
}

void BM_OpenFst(benchmark::State &state) {
  const Data &d = data();
  if (d.reversed == nullptr) {
    state.SkipWithError("Debian's wamerican word list is not installed");
    return;
  }
  fst::DeterminizeFst<fst::StdArc> det(d.openfst_reversed);
  uint64_t found = 0;
  for (auto _ : state)
    for (const std::vector<uint32_t> &q : d.queries) {
      int s = det.Start();
      for (const uint32_t *l = q.data(); *l != FSO_END && s != fst::kNoStateId; ++l) {
        int next = fst::kNoStateId;
        for (fst::ArcIterator<fst::DeterminizeFst<fst::StdArc>> it(det, s); !it.Done(); it.Next())
          if (it.Value().ilabel == static_cast<int>(*l)) {
            next = it.Value().nextstate;
            break;
          }
        s = next;
      }
      found += s != fst::kNoStateId && det.Final(s) != fst::TropicalWeight::Zero();
    }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * d.queries.size()));
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_Ours)
    ->ArgNames({"reset", "access"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFst)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
