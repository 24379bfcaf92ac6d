// The Huffman-compressed automaton MUL_HF against OpenFst's compression
// (Debian's libfst-dev and libfst-tools, linked or run by this program
// only), on the minimal automaton of Debian's wamerican list (non-empty
// lines), built the same way on both sides: the tree of the words, then
// minimised (ours gmnm_atl13 mode 1, OpenFst Minimize).
//   Size_*     bytes: ours the MUL_HF file (write_mul_hf), also of the
//              automaton renumbered in topological order, and of that one
//              with the offset code chosen among all kinds; with the bytes
//              of each field (types, letters, offsets, position map);
//              OpenFst the file
//              of `fstcompress` and the file of its compact acceptor
//              (CompactAcceptorFst, arcs sorted by label).
//   Lookup_*   every word of the list looked up once: ours through the
//              MUL_HF's FSOBJECT slots (also on the automaton in
//              topological order) (firstTransLetX letter by letter,
//              then stateType), OpenFst through a SortedMatcher over the
//              compact acceptor, then Final. Counter words_found.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_copy.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "fst/layouts/mul_hf.h"
#include "fst/layouts/mul_hf_walk.h"

#include "bench_wamerican.h"

namespace {

using Arc = fst::StdArc;
using Vfst = fst::StdVectorFst;
using CompactAcceptor = fst::CompactAcceptorFst<Arc>;

bool needs_words(benchmark::State &state) {
  if (!word_list().empty()) return true;
  state.SkipWithError("Debian's wamerican word list is not installed");
  return false;
}

// The acceptor's offsets, destination - source, in the order they are packed.
std::vector<int32_t> offsets_of(const AT_L13 *aut) {
  std::vector<int32_t> out;
  for (uint32_t q = 0; q < aut->nb_states; ++q)
    for (uint32_t c = aut->state[q].first; c != 0; c = cell_at_l13_of(aut, c)->next)
      out.push_back(static_cast<int32_t>(cel_d_13(cell_at_l13_of(aut, c)->value) - q));
  return out;
}

// topological: renumbered in topological order first. any_offset_code: the
// offset code chosen among every integer code (the frequent-value codes
// included) and given to the compression, in place of its own choice
// among the universal ones.
MUL_HF *packed(bool topological, bool any_offset_code) {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : word_list()) add_path_tree_atl13(aut, 0, w.c_str(), AT_L13_FINAL);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  if (topological) {
    uint8_t acyclic = 0;
    AT_L13 *ordered = reorder_topo_sort_at_l13(nullptr, aut, &acyclic);
    free_at_l13(aut);
    aut = ordered;
  }
  MUL_HF *m = nullptr;
  if (any_offset_code) {
    std::vector<int32_t> offsets = offsets_of(aut);
    code_o *code = build_best_code_nb_code_o(offsets.data(), static_cast<uint32_t>(offsets.size()));
    code->ref_count = 1;  // ours, released once the object holds its own
    m = at_l13_to_mul_hf_buff(aut, nullptr, code, nullptr);
    rm_code_o(code, 0);
  } else {
    m = at_l13_to_mul_hf(aut);
  }
  free_at_l13(aut);
  return m;
}

MUL_HF *ours() {
  static MUL_HF *mul = packed(false, false);
  return mul;
}
MUL_HF *ours_topological() {
  static MUL_HF *mul = packed(true, false);
  return mul;
}
MUL_HF *ours_topological_any_code() {
  static MUL_HF *mul = packed(true, true);
  return mul;
}

// Bits of each field over the whole object: state types, letters, offsets.
struct field_bits {
  uint64_t types = 0, letters = 0, offsets = 0;
};
field_bits fields_of(const MUL_HF *mul) {
  field_bits f;
  const code_o *t = mul->stype_code, *l = mul->label_codes[0], *o = mul->offset_code;
  for (uint32_t q = 0; q < mul->nb_states; ++q) {
    uint32_t at = static_cast<uint32_t>(maps_reg_mapping(q, mul->positions));
    const uint32_t end = static_cast<uint32_t>(maps_reg_mapping(q + 1, mul->positions));
    int32_t bits = 0;
    t->ul_decode_bvO(t, mul->bits, at, &bits);
    f.types += static_cast<uint32_t>(bits);
    at += static_cast<uint32_t>(bits);
    while (at < end) {
      l->ul_decode_bvO(l, mul->bits, at, &bits);
      f.letters += static_cast<uint32_t>(bits);
      at += static_cast<uint32_t>(bits);
      o->l_decode_bvO(o, mul->bits, at, &bits);
      f.offsets += static_cast<uint32_t>(bits);
      at += static_cast<uint32_t>(bits);
    }
  }
  return f;
}

const Vfst &openfst_min() {
  static const Vfst *made = [] {
    auto *f = new Vfst;
    f->SetStart(f->AddState());
    for (const std::string &w : word_list()) {
      Arc::StateId s = 0;
      for (unsigned char c : w) {
        Arc::StateId next = fst::kNoStateId;
        for (fst::ArcIterator<Vfst> it(*f, s); !it.Done(); it.Next())
          if (it.Value().ilabel == c) {
            next = it.Value().nextstate;
            break;
          }
        if (next == fst::kNoStateId) {
          next = f->AddState();
          f->AddArc(s, Arc(c, c, Arc::Weight::One(), next));
        }
        s = next;
      }
      f->SetFinal(s, Arc::Weight::One());
    }
    fst::Minimize(f);
    fst::ArcSort(f, fst::ILabelCompare<Arc>());
    return f;
  }();
  return *made;
}

const CompactAcceptor &openfst_compact() {
  static const CompactAcceptor *made = new CompactAcceptor(openfst_min());
  return *made;
}

uint64_t file_size(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

std::string scratch(const char *name) {
  const char *tmp = getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_mul_hf_" + std::to_string(getpid()) +
         "_" + name;
}

void size_of(benchmark::State &state, MUL_HF *mul) {
  std::string path = scratch("mul");
  for (auto _ : state) {
    FILE *f = fopen(path.c_str(), "wb");
    write_mul_hf(f, mul);
    fclose(f);
  }
  state.counters["bytes"] = static_cast<double>(file_size(path));
  state.counters["states"] = mul->nb_states;
  state.counters["arcs"] = mul->nb_trans;
  // Where the bytes go: the packed states, and the position map.
  state.counters["state_bytes"] =
      static_cast<double>(static_cast<uint32_t>(maps_reg_mapping(mul->nb_states, mul->positions))) / 8.0;
  state.counters["map_bytes"] =
      static_cast<double>(mul->positions->width) * mul->positions->n / 8.0;
  const field_bits f = fields_of(mul);
  state.counters["type_bytes"] = static_cast<double>(f.types) / 8.0;
  state.counters["letter_bytes"] = static_cast<double>(f.letters) / 8.0;
  state.counters["offset_bytes"] = static_cast<double>(f.offsets) / 8.0;
  state.counters["offset_code"] = mul->offset_code->type_code;
  remove(path.c_str());
}

void BM_Size_MulHf(benchmark::State &state) {
  if (needs_words(state)) size_of(state, ours());
}
// The same automaton renumbered in topological order first: destinations
// lie closer to their sources, so the offsets are shorter.
void BM_Size_MulHf_TopoOrder(benchmark::State &state) {
  if (needs_words(state)) size_of(state, ours_topological());
}

// The same, with the offset code chosen among all kinds by the caller.
void BM_Size_MulHf_TopoOrder_AnyOffsetCode(benchmark::State &state) {
  if (needs_words(state)) size_of(state, ours_topological_any_code());
}

void BM_Size_OpenFst_Compress(benchmark::State &state) {
  if (!needs_words(state)) return;
  std::string in = scratch("vector.fst"), out = scratch("fstcompress");
  openfst_min().Write(in);
  for (auto _ : state)
    if (system(("fstcompress " + in + " " + out).c_str()) != 0) state.SkipWithError("fstcompress failed");
  state.counters["bytes"] = static_cast<double>(file_size(out));
  remove(in.c_str());
  remove(out.c_str());
}

void BM_Size_OpenFst_CompactAcceptor(benchmark::State &state) {
  if (!needs_words(state)) return;
  std::string out = scratch("compact.fst");
  for (auto _ : state) openfst_compact().Write(out);
  state.counters["bytes"] = static_cast<double>(file_size(out));
  state.counters["states"] = openfst_compact().NumStates();
  remove(out.c_str());
}

void lookups(benchmark::State &state, MUL_HF *mul) {
  FSOBJECT *fso = mul_hf_to_fsobject(mul);
  void *cursor = fso->getTransX(fso);
  uint64_t found = 0;
  for (auto _ : state) {
    found = words_found_by_slots(fso, cursor);
  }
  state.counters["words_found"] = static_cast<double>(found);
  state.counters["index_bytes"] = static_cast<double>(mul_hf_index_bytes(mul));
  fso->freeTransX(fso, cursor);
  free_fso_surface(&fso);
}

void BM_Lookup_MulHf(benchmark::State &state) {
  if (needs_words(state)) lookups(state, ours());
}
// The automaton in topological order: a word's states lie closer together.
void BM_Lookup_MulHf_TopoOrder(benchmark::State &state) {
  if (needs_words(state)) lookups(state, ours_topological());
}

void BM_Lookup_OpenFst_CompactAcceptor(benchmark::State &state) {
  if (!needs_words(state)) return;
  const CompactAcceptor &f = openfst_compact();
  fst::SortedMatcher<CompactAcceptor> matcher(f, fst::MATCH_INPUT);
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string &w : word_list()) {
      Arc::StateId s = f.Start();
      bool ok = true;
      for (unsigned char c : w) {
        matcher.SetState(s);
        if (!matcher.Find(c)) {
          ok = false;
          break;
        }
        s = matcher.Value().nextstate;
      }
      if (ok && f.Final(s) != Arc::Weight::Zero()) ++found;
    }
  }
  state.counters["words_found"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_Size_MulHf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Size_MulHf_TopoOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Size_MulHf_TopoOrder_AnyOffsetCode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Size_OpenFst_Compress)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Size_OpenFst_CompactAcceptor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Lookup_MulHf)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_Lookup_MulHf_TopoOrder)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_Lookup_OpenFst_CompactAcceptor)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The repetitions of the look-ups run in random order by default: on a
// shared machine whose load moves, the two sides then see the same moments.
int main(int argc, char **argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char *> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleave);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
