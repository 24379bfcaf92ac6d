// The finite-state algorithms against OpenFst's library (Debian's
// libfst-dev, linked by this program only), on the same automata built the
// same way on both sides.
//
// The wamerican dictionary (/usr/share/dict/american-english, non-empty
// lines): its tree (each word added from the start state, a new branch
// where it leaves the tree) and the trees of its two halves (the first and
// the second half of the list).
//   Det        the reversed tree (a new start state with epsilon
//              transitions to the old final states) made deterministic:
//              ours det_fsobject (epsilon removal, then subsets), OpenFst
//              RmEpsilon then Determinize.
//   Gmnm       the tree minimised: ours gmnm_standard_fsobject (in place,
//              then the pruned copy), OpenFst Minimize.
//   Gmnm_atl13 the tree minimised: ours gmnm_atl13 mode 1 (compacting),
//              OpenFst Minimize.
//   Union_l13  the union of the two halves' trees: ours union_l13 (pairs of
//              states, a deterministic result), OpenFst Union then
//              RmEpsilon and Determinize (its Union alone only adds an
//              epsilon transition, listed as UnionOnly for scale).
//   Inter      the minimised dictionary intersected with the minimised
//              second half: ours inter_acceptors_fso, OpenFst Intersect
//              (into a VectorFst; its operands' arcs sorted beforehand).
// Random NFAs (seeded, identical on both sides): 10,000 states, letters a
// to d and the epsilon '#' (OpenFst's label 0).
//   Rmeps      ours supp_epsi_fsobject, OpenFst RmEpsilon.
//   Det        of the epsilon-free NFA, trimmed beforehand (prune_fso,
//              Connect; OpenFst's RmEpsilon trims anyway): det_fsobject,
//              Determinize.
//   Min        of that DFA: prune_fso then gmnm_standard_fsobject, OpenFst
//              Minimize (which connects first).
//
// Time is the operation alone (manual timing: the copy each in-place
// operation works on is made outside it). peak_MB is the highest heap in
// use during the operation above what was in use when it began, counted by
// this program's own malloc, calloc, realloc and free (they stand in for
// glibc's and count malloc_usable_size; operator new goes through them,
// and so do the kernel's allocations). states/arcs: the result's counts.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "fst/det_fsobject.h"
#include "fst/epsilon.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/inter_match_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_copy.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

// ---------------------------------------------------------------------------
// Heap counter in place of glibc's entry points.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

#include "bench_wamerican.h"

namespace {
std::atomic<int64_t> gLive{0}, gPeak{0};

void *counted(void *p) {
  if (p == nullptr) return p;
  const auto used = static_cast<int64_t>(malloc_usable_size(p));
  int64_t now = gLive.fetch_add(used, std::memory_order_relaxed) + used;
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}
void uncount(void *p) {
  if (p != nullptr)
    gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void *malloc(size_t size) { return counted(__libc_malloc(size)); }
void *calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void *realloc(void *p, size_t size) {
  uncount(p);
  void *q = __libc_realloc(p, size);
  if (q == nullptr && size != 0 && p != nullptr) {
    counted(p);  // failed: the old block stays
    return q;
  }
  return counted(q);
}
void free(void *p) {
  uncount(p);
  __libc_free(p);
}
void *memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void **out, size_t alignment, size_t size) {
  void *p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

using Clock = std::chrono::steady_clock;

// Runs `setup` untimed and `op` timed on each iteration; the peak heap of
// the last operation goes to peak_MB.
void timed(benchmark::State &state, const std::function<void()> &setup,
           const std::function<void()> &op, const std::function<void()> &teardown) {
  double peak = 0;
  for (auto _ : state) {
    setup();
    const int64_t base = gLive.load();
    gPeak.store(base);
    auto start = Clock::now();
    op();
    auto end = Clock::now();
    peak = static_cast<double>(gPeak.load() - base) / (1024.0 * 1024.0);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    teardown();
  }
  state.counters["peak_MB"] = peak;
}

// --- Inputs

enum class part { all, first, second };

std::vector<std::string> words_of(part p) {
  const auto &w = word_list();
  size_t half = w.size() / 2;
  if (p == part::first) return {w.begin(), w.begin() + static_cast<ptrdiff_t>(half)};
  if (p == part::second) return {w.begin() + static_cast<ptrdiff_t>(half), w.end()};
  return w;
}

AT_L13 *tree_ours(part p) {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : words_of(p)) add_path_tree_atl13(aut, 0, w.c_str(), AT_L13_FINAL);
  return aut;
}

using Arc = fst::StdArc;
using Vfst = fst::StdVectorFst;

Vfst tree_openfst(part p) {
  Vfst f;
  f.SetStart(f.AddState());
  for (const std::string &w : words_of(p)) {
    Arc::StateId s = 0;
    for (unsigned char c : w) {
      Arc::StateId next = fst::kNoStateId;
      for (fst::ArcIterator<Vfst> it(f, s); !it.Done(); it.Next())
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

FSOBJECT *copy_fso(FSOBJECT *fso) {
  return at_l13_to_fsobject(duplicate_at_l13(static_cast<AT_L13 *>(fso->fso_object)));
}

void counts(benchmark::State &state, uint64_t states, uint64_t arcs) {
  state.counters["states"] = static_cast<double>(states);
  state.counters["arcs"] = static_cast<double>(arcs);
}

uint64_t arcs_of(const Vfst &f) {
  uint64_t n = 0;
  for (fst::StateIterator<Vfst> s(f); !s.Done(); s.Next()) n += f.NumArcs(s.Value());
  return n;
}

bool needs_words(benchmark::State &state) {
  if (!word_list().empty()) return true;
  state.SkipWithError("Debian's wamerican word list is not installed");
  return false;
}

// --- Dictionary: determinisation of the reversed tree

void BM_Dict_Det_Ours(benchmark::State &state) {
  if (!needs_words(state)) return;
  AT_L13 *tree = tree_ours(part::all);
  FSOBJECT *rev = nullptr, *det = nullptr;
  timed(
      state, [&] { rev = at_l13_to_fsobject(reverse_at_l13(tree, '#')); },
      [&] { det = det_fsobject(nullptr, rev, 1); },
      [&] {
        counts(state, det->nb_states, det->nb_transitions);
        rm_fsobject(det);
        rm_fsobject(rev);
      });
  free_at_l13(tree);
}

void BM_Dict_Det_OpenFst(benchmark::State &state) {
  if (!needs_words(state)) return;
  Vfst tree = tree_openfst(part::all);
  Vfst rev, det;
  timed(
      state, [&] { fst::Reverse(tree, &rev); },
      [&] {
        fst::RmEpsilon(&rev);
        fst::Determinize(rev, &det);
      },
      [&] { counts(state, det.NumStates(), arcs_of(det)); });
}

// --- Dictionary: minimisation

void BM_Dict_Gmnm_Ours(benchmark::State &state) {
  if (!needs_words(state)) return;
  FSOBJECT *tree = at_l13_to_fsobject(tree_ours(part::all));
  FSOBJECT *work = nullptr, *min = nullptr;
  timed(
      state, [&] { work = copy_fso(tree); }, [&] { min = gmnm_standard_fsobject(work); },
      [&] {
        counts(state, min->nb_states, min->nb_transitions);
        rm_fsobject(min);
        rm_fsobject(work);
      });
  rm_fsobject(tree);
}

void BM_Dict_Gmnm_atl13_Ours(benchmark::State &state) {
  if (!needs_words(state)) return;
  AT_L13 *tree = tree_ours(part::all);
  AT_L13 *work = nullptr;
  timed(
      state, [&] { work = duplicate_at_l13(tree); }, [&] { gmnm_atl13(work, 1, nullptr, nullptr); },
      [&] {
        counts(state, work->nb_states, work->nb_trans);
        free_at_l13(work);
      });
  free_at_l13(tree);
}

void BM_Dict_Minimize_OpenFst(benchmark::State &state) {
  if (!needs_words(state)) return;
  Vfst tree = tree_openfst(part::all);
  Vfst work;
  timed(
      state, [&] { work = tree; }, [&] { fst::Minimize(&work); },
      [&] { counts(state, work.NumStates(), arcs_of(work)); });
}

// --- Dictionary: union of the two halves

void BM_Dict_Union_l13_Ours(benchmark::State &state) {
  if (!needs_words(state)) return;
  AT_L13 *a = tree_ours(part::first), *b = tree_ours(part::second);
  AT_L13 *u = nullptr;
  timed(
      state, [] {}, [&] { u = union_l13(a, b); },
      [&] {
        counts(state, u->nb_states, u->nb_trans);
        free_at_l13(u);
      });
  free_at_l13(a);
  free_at_l13(b);
}

void BM_Dict_Union_OpenFst(benchmark::State &state) {
  if (!needs_words(state)) return;
  Vfst a = tree_openfst(part::first), b = tree_openfst(part::second);
  Vfst work, det;
  timed(
      state, [&] { work = a; },
      [&] {
        fst::Union(&work, b);
        fst::RmEpsilon(&work);
        fst::Determinize(work, &det);
      },
      [&] { counts(state, det.NumStates(), arcs_of(det)); });
}

void BM_Dict_UnionOnly_OpenFst(benchmark::State &state) {
  if (!needs_words(state)) return;
  Vfst a = tree_openfst(part::first), b = tree_openfst(part::second);
  Vfst work;
  timed(
      state, [&] { work = a; }, [&] { fst::Union(&work, b); },
      [&] { counts(state, work.NumStates(), arcs_of(work)); });
}

// --- Dictionary: intersection of the minimised dictionary and half

void BM_Dict_Inter_Ours(benchmark::State &state) {
  if (!needs_words(state)) return;
  AT_L13 *a = tree_ours(part::all), *b = tree_ours(part::second);
  gmnm_atl13(a, 1, nullptr, nullptr);
  gmnm_atl13(b, 1, nullptr, nullptr);
  FSOBJECT *fa = at_l13_to_fsobject(a), *fb = at_l13_to_fsobject(b);
  FSOBJECT *r = nullptr;
  timed(
      state, [] {}, [&] { r = inter_acceptors_fso(fa, fb); },
      [&] {
        counts(state, r->nb_states, r->nb_transitions);
        rm_fsobject(r);
      });
  rm_fsobject(fa);
  rm_fsobject(fb);
}

void BM_Dict_Inter_OpenFst(benchmark::State &state) {
  if (!needs_words(state)) return;
  Vfst a = tree_openfst(part::all), b = tree_openfst(part::second);
  fst::Minimize(&a);
  fst::Minimize(&b);
  fst::ArcSort(&a, fst::OLabelCompare<Arc>());
  fst::ArcSort(&b, fst::ILabelCompare<Arc>());
  Vfst r;
  timed(
      state, [] {}, [&] { fst::Intersect(a, b, &r); },
      [&] { counts(state, r.NumStates(), arcs_of(r)); });
}

// --- Random NFAs

constexpr uint32_t kStates = 10000;

struct nfa_arc {
  uint32_t from, letter, to;  // letter 0: epsilon
};
struct nfa {
  std::vector<nfa_arc> arcs;
  std::vector<uint32_t> finals;
};

// Out-degree and epsilon share from the benchmark's arguments: range(0)
// transitions per state in tenths, range(1) percent of them epsilon.
const nfa &random_nfa(int64_t tenths, int64_t eps_percent) {
  static std::map<std::pair<int64_t, int64_t>, nfa> made;
  auto found = made.find({tenths, eps_percent});
  if (found != made.end()) return found->second;
  nfa &n = made[{tenths, eps_percent}];
  std::mt19937 random(21);
  uint64_t count = kStates * static_cast<uint64_t>(tenths) / 10;
  for (uint64_t t = 0; t < count; ++t) {
    uint32_t from = random() % kStates, to = random() % kStates;
    uint32_t letter = random() % 100 < static_cast<uint32_t>(eps_percent) ? 0 : 'a' + random() % 4;
    n.arcs.push_back({from, letter, to});
  }
  for (uint32_t s = 0; s < kStates; ++s)
    if (random() % 10 == 0) n.finals.push_back(s);
  return n;
}

FSOBJECT *nfa_ours(const nfa &n) {
  FSOBJECT *fso = init_shape_at_l13(kStates, 1, nullptr);
  for (uint32_t s = 0; s < kStates; ++s) fso->addState(fso);
  for (const nfa_arc &a : n.arcs) {
    uint32_t letter = a.letter == 0 ? '#' : a.letter;
    fso->addTrans(fso, a.from, &letter, a.to);
  }
  for (uint32_t s : n.finals) fso->setStateType(fso, s, AT_L13_FINAL);
  set_epsilon_fso(fso, 0, '#');
  fso->props(fso)->epsilon_trans = PROP_TRUE;
  return fso;
}

Vfst nfa_openfst(const nfa &n) {
  Vfst f;
  for (uint32_t s = 0; s < kStates; ++s) f.AddState();
  f.SetStart(0);
  for (const nfa_arc &a : n.arcs) f.AddArc(a.from, Arc(a.letter, a.letter, Arc::Weight::One(), a.to));
  for (uint32_t s : n.finals) f.SetFinal(s, Arc::Weight::One());
  return f;
}

void BM_Nfa_Rmeps_Ours(benchmark::State &state) {
  FSOBJECT *base = nfa_ours(random_nfa(state.range(0), state.range(1)));
  FSOBJECT *work = nullptr;
  timed(
      state, [&] { work = copy_fso(base); }, [&] { supp_epsi_fsobject(work, nullptr); },
      [&] {
        counts(state, work->nb_states, work->nb_transitions);
        rm_fsobject(work);
      });
  rm_fsobject(base);
}

void BM_Nfa_Rmeps_OpenFst(benchmark::State &state) {
  Vfst base = nfa_openfst(random_nfa(state.range(0), state.range(1)));
  Vfst work;
  timed(
      state, [&] { work = base; }, [&] { fst::RmEpsilon(&work); },
      [&] { counts(state, work.NumStates(), arcs_of(work)); });
}

void BM_Nfa_Det_Ours(benchmark::State &state) {
  FSOBJECT *base = nfa_ours(random_nfa(state.range(0), state.range(1)));
  supp_epsi_fsobject(base, nullptr);
  prune_fso(base, 1);
  FSOBJECT *det = nullptr;
  timed(
      state, [] {}, [&] { det = det_fsobject(nullptr, base, 1); },
      [&] {
        counts(state, det->nb_states, det->nb_transitions);
        rm_fsobject(det);
      });
  rm_fsobject(base);
}

void BM_Nfa_Det_OpenFst(benchmark::State &state) {
  Vfst base = nfa_openfst(random_nfa(state.range(0), state.range(1)));
  fst::RmEpsilon(&base);
  fst::Connect(&base);
  Vfst det;
  timed(
      state, [] {}, [&] { fst::Determinize(base, &det); },
      [&] { counts(state, det.NumStates(), arcs_of(det)); });
}

void BM_Nfa_Min_Ours(benchmark::State &state) {
  FSOBJECT *base = nfa_ours(random_nfa(state.range(0), state.range(1)));
  FSOBJECT *det = det_fsobject(nullptr, base, 1);
  FSOBJECT *work = nullptr, *min = nullptr;
  timed(
      state, [&] { work = copy_fso(det); },
      [&] {
        prune_fso(work, 1);
        min = gmnm_standard_fsobject(work);
      },
      [&] {
        counts(state, min->nb_states, min->nb_transitions);
        rm_fsobject(min);
        rm_fsobject(work);
      });
  rm_fsobject(det);
  rm_fsobject(base);
}

void BM_Nfa_Min_OpenFst(benchmark::State &state) {
  Vfst base = nfa_openfst(random_nfa(state.range(0), state.range(1)));
  fst::RmEpsilon(&base);
  Vfst det, work;
  fst::Determinize(base, &det);
  timed(
      state, [&] { work = det; }, [&] { fst::Minimize(&work); },
      [&] { counts(state, work.NumStates(), arcs_of(work)); });
}

}  // namespace

#define DICT(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)
DICT(BM_Dict_Det_Ours);
DICT(BM_Dict_Det_OpenFst);
DICT(BM_Dict_Gmnm_Ours);
DICT(BM_Dict_Gmnm_atl13_Ours);
DICT(BM_Dict_Minimize_OpenFst);
DICT(BM_Dict_Union_l13_Ours);
DICT(BM_Dict_Union_OpenFst);
DICT(BM_Dict_UnionOnly_OpenFst);
DICT(BM_Dict_Inter_Ours);
DICT(BM_Dict_Inter_OpenFst);

#define NFA(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Args({15, 20})
NFA(BM_Nfa_Rmeps_Ours);
NFA(BM_Nfa_Rmeps_OpenFst);
NFA(BM_Nfa_Det_Ours);
NFA(BM_Nfa_Det_OpenFst);
NFA(BM_Nfa_Min_Ours);
NFA(BM_Nfa_Min_OpenFst);

BENCHMARK_MAIN();
