// The compact acceptors AT_LT14 and AT_LT44 against OpenFst (Debian's
// libfst-dev, linked into this program only), and the scratch pools against
// creating and freeing.
//   Lookup_*   every word of Debian's wamerican list looked up once in the
//              minimal automaton of the list (ours gmnm_atl13 mode 1, then
//              converted; OpenFst Minimize, arcs sorted by label): ours
//              through the FSOBJECT slots (firstTransLetX letter by letter,
//              then stateType) and through the layout's tables directly,
//              OpenFst through a SortedMatcher over a ConstFst and over a
//              compact acceptor, then Final. Counter words_found.
//   Pool_* / Create_*  one scratch automaton (one CHAR band) or one AT_LT44
//              taken and given back (the automaton is emptied as it comes
//              back), against made and released each time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_engine.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_lt14.h"
#include "fst/layouts/at_lt44.h"

#include "bench_wamerican.h"

namespace {

using Arc = fst::StdArc;
using CompactAcceptor = fst::CompactAcceptorFst<Arc>;

bool needs_words(benchmark::State &state) {
  if (!word_list().empty()) return true;
  state.SkipWithError("Debian's wamerican word list is not installed");
  return false;
}

FSOBJECT *minimal() {
  static FSOBJECT *made = [] {
    AT_L13 *a = init_at_l13(1000);
    add_state_atl13(a);
    for (const std::string &w : word_list()) add_path_tree_atl13(a, 0, w.c_str(), 5);
    gmnm_atl13(a, 1, nullptr, nullptr);
    return at_l13_to_fsobject(a);
  }();
  return made;
}

// The same automaton on OpenFst's side: byte c is label c + 1 (0 is its
// epsilon), every final state has weight One.
const fst::StdVectorFst &openfst_min() {
  static const fst::StdVectorFst *made = [] {
    FSOBJECT *m = minimal();
    auto *f = new fst::StdVectorFst;
    for (uint32_t s = 0; s < m->nb_states; ++s) f->AddState();
    f->SetStart(0);
    void *c = m->getTransX(m);
    for (uint32_t s = 0; s < m->nb_states; ++s) {
      if (m->stateType(m, s) != 0) f->SetFinal(s, Arc::Weight::One());
      for (void *p = m->firstTransX(m, c, s); p != nullptr; p = m->nextTransX(m, p)) {
        int label = static_cast<int>(m->labelX(m, p, 0)) + 1;
        f->AddArc(s, Arc(label, label, Arc::Weight::One(), static_cast<int>(m->arrStateX(m, p))));
      }
    }
    m->freeTransX(m, c);
    fst::ArcSort(f, fst::ILabelCompare<Arc>());
    return f;
  }();
  return *made;
}

void slot_lookups(benchmark::State &state, FSOBJECT *fso) {
  void *cursor = fso->getTransX(fso);
  uint64_t found = 0;
  for (auto _ : state) {
    found = words_found_by_slots(fso, cursor);
    benchmark::DoNotOptimize(found);
  }
  state.counters["words_found"] = static_cast<double>(found);
  fso->freeTransX(fso, cursor);
}

void BM_Lookup_AtLt14_Slots(benchmark::State &state) {
  if (!needs_words(state)) return;
  FSOBJECT *fso = at_lt14_to_fsobject(fsobject_to_at_lt14(minimal()));
  slot_lookups(state, fso);
  rm_fsobject(fso);
}

void BM_Lookup_AtLt44_Slots(benchmark::State &state) {
  if (!needs_words(state)) return;
  FSOBJECT *fso = at_lt44_to_fsobject(fsobject_to_at_lt44(minimal()));
  slot_lookups(state, fso);
  rm_fsobject(fso);
}

// Every word walked through a layout's own tables: `step` answers the
// arrival on a byte or 100000000, `final` whether a state is final.
template <class Step, class Final>
void table_lookups(benchmark::State &state, Step step, Final final) {
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string &w : word_list()) {
      uint32_t s = 0;
      for (unsigned char c : w)
        if ((s = step(s, c)) == FSO_ABSENT) break;
      if (s != FSO_ABSENT && final(s)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["words_found"] = static_cast<double>(found);
}

void BM_Lookup_AtLt14_Tables(benchmark::State &state) {
  if (!needs_words(state)) return;
  AT_LT14 *aut = fsobject_to_at_lt14(minimal());
  table_lookups(
      state,
      [aut](uint32_t s, unsigned char c) {
        for (uint32_t i = aut->start[s], end = aut->start[s + 1]; i < end; ++i)
          if (aut->labels[i] == c) return aut->arrivals[i];
        return FSO_ABSENT;
      },
      [aut](uint32_t s) { return aut->word_types[s] != 0; });
  rm_at_lt14(aut, 0);
}

void BM_Lookup_AtLt44_Tables(benchmark::State &state) {
  if (!needs_words(state)) return;
  AT_LT44 *aut = fsobject_to_at_lt44(minimal());
  table_lookups(
      state,
      [aut](uint32_t s, unsigned char c) {
        uint32_t at = first_trans_let_at_lt44(aut, s, c);
        return at == FSO_ABSENT ? FSO_ABSENT : static_cast<uint32_t>(aut->trans[at + 1]);
      },
      [aut](uint32_t s) { return aut->type[s] != 0; });
  rm_at_lt44(aut, 0);
}

template <class F>
void openfst_lookups(benchmark::State &state, const F &f) {
  fst::SortedMatcher<F> matcher(f, fst::MATCH_INPUT);
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string &w : word_list()) {
      Arc::StateId s = f.Start();
      bool ok = true;
      for (unsigned char c : w) {
        matcher.SetState(s);
        if (!matcher.Find(static_cast<int>(c) + 1)) {
          ok = false;
          break;
        }
        s = matcher.Value().nextstate;
      }
      if (ok && f.Final(s) != Arc::Weight::Zero()) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["words_found"] = static_cast<double>(found);
}

void BM_Lookup_OpenFst_ConstFst(benchmark::State &state) {
  if (!needs_words(state)) return;
  fst::StdConstFst f(openfst_min());
  openfst_lookups(state, f);
}

void BM_Lookup_OpenFst_CompactAcceptor(benchmark::State &state) {
  if (!needs_words(state)) return;
  CompactAcceptor f(openfst_min());
  openfst_lookups(state, f);
}

void BM_Pool_ScratchAutomaton(benchmark::State &state) {
  fso_engine *pool = init_fso_engine();
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  for (auto _ : state) {
    FSOBJECT *fso = get_fso_fso_engine(pool, 1, &alph);
    benchmark::DoNotOptimize(fso);
    release_fso_fso_engine(pool, fso);
  }
  rm_fso_engine(pool, 0);
}

void BM_Create_ScratchAutomaton(benchmark::State &state) {
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  add_count_alph_o(alph);  // outlives every object made here
  for (auto _ : state) {
    FSOBJECT *fso = init_fso_from_model(1, &alph, 1);
    benchmark::DoNotOptimize(fso);
    rm_fsobject(fso);
  }
  rm_alph_o(alph, 0);
}

void BM_Pool_AtLt44(benchmark::State &state) {
  at_lt44_engine *pool = init_at_lt44_engine();
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  for (auto _ : state) {
    AT_LT44 *aut = get_at_lt44_at_lt44_engine(pool, alph);
    benchmark::DoNotOptimize(aut);
    release_at_lt44_at_lt44_engine(pool, aut);
  }
  rm_at_lt44_engine(pool, 0);
}

void BM_Create_AtLt44(benchmark::State &state) {
  for (auto _ : state) {
    AT_LT44 *aut = init_at_lt44(100, 100);
    benchmark::DoNotOptimize(aut);
    rm_at_lt44(aut, 0);
  }
}

}  // namespace

BENCHMARK(BM_Lookup_AtLt14_Slots)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Lookup_AtLt14_Tables)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Lookup_AtLt44_Slots)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Lookup_AtLt44_Tables)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Lookup_OpenFst_ConstFst)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Lookup_OpenFst_CompactAcceptor)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Pool_ScratchAutomaton);
BENCHMARK(BM_Create_ScratchAutomaton);
BENCHMARK(BM_Pool_AtLt44);
BENCHMARK(BM_Create_AtLt44);

BENCHMARK_MAIN();
