// Appending to and writing into the growable tables, and small region
// allocations, each beside the standard library doing the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/plmr.h"
#include "foundation/tables.h"

namespace {

// Appends n values one index at a time, growing by doubling.
void BM_dl_tab_append(benchmark::State &state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    dl_tab *t = init_dl_tab(0);
    for (uint32_t i = 0; i < n; i++) set_at_dl_tab(t, i, static_cast<int32_t>(i));
    benchmark::DoNotOptimize(t->cells);
    free_dl_tab(t);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_dl_tab_append)->Arg(1000)->Arg(100000);

void BM_vector_int_push_back(benchmark::State &state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < n; i++) v.push_back(static_cast<int32_t>(i));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_vector_int_push_back)->Arg(1000)->Arg(100000);

void BM_dp_tab_append(benchmark::State &state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  int anchor = 0;
  for (auto _ : state) {
    dp_tab *t = init_dp_tab(0);
    for (uint32_t i = 0; i < n; i++) set_at_dp_tab(t, i, &anchor);
    benchmark::DoNotOptimize(t->cells);
    free_dp_tab(t);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_dp_tab_append)->Arg(1000)->Arg(100000);

void BM_vector_ptr_push_back(benchmark::State &state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  int anchor = 0;
  for (auto _ : state) {
    std::vector<void *> v;
    for (uint32_t i = 0; i < n; i++) v.push_back(&anchor);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_vector_ptr_push_back)->Arg(1000)->Arg(100000);

// Writes in range over a pre-sized table, in a scattered order.
constexpr uint32_t kCells = 1 << 16;

void BM_dl_tab_set_at(benchmark::State &state) {
  dl_tab *t = init_dl_tab(kCells);
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i * 40503u + 1) & (kCells - 1);
    benchmark::DoNotOptimize(set_at_dl_tab(t, i, static_cast<int32_t>(i)));
  }
  free_dl_tab(t);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dl_tab_set_at);

void BM_dp_tab_set_at(benchmark::State &state) {
  dp_tab *t = init_dp_tab(kCells);
  int anchor = 0;
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i * 40503u + 1) & (kCells - 1);
    benchmark::DoNotOptimize(set_at_dp_tab(t, i, &anchor));
  }
  free_dp_tab(t);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dp_tab_set_at);

void BM_vector_index_store(benchmark::State &state) {
  std::vector<int32_t> v(kCells);
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i * 40503u + 1) & (kCells - 1);
    v[i] = static_cast<int32_t>(i);
    benchmark::DoNotOptimize(&v[i]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_vector_index_store);

// Small pieces: 10,000 of 8 to 64 bytes, then everything released.
constexpr int kPieces = 10000;

void BM_plmr_alloc_small(benchmark::State &state) {
  plmr *r = init_plmr(8192);
  for (auto _ : state) {
    for (int k = 0; k < kPieces; k++)
      benchmark::DoNotOptimize(plmr_alloc(r, 8 + static_cast<uint32_t>(k % 8) * 8));
    clear_plmr(r);
  }
  free_plmr(r);
  state.SetItemsProcessed(state.iterations() * kPieces);
}
BENCHMARK(BM_plmr_alloc_small);

void BM_new_delete_small(benchmark::State &state) {
  std::vector<char *> pieces(kPieces);
  for (auto _ : state) {
    for (int k = 0; k < kPieces; k++) {
      pieces[k] = new char[8 + (k % 8) * 8];
      benchmark::DoNotOptimize(pieces[k]);
    }
    for (char *p : pieces) delete[] p;
  }
  state.SetItemsProcessed(state.iterations() * kPieces);
}
BENCHMARK(BM_new_delete_small);

}  // namespace

BENCHMARK_MAIN();
