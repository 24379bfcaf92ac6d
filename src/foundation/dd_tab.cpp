#include "foundation/dd_tab.h"

#include <algorithm>
#include <cstring>

#include "foundation/hooks.h"
#include "foundation/plmr.h"

namespace {

double *new_cells(uint64_t n, plmr *region) {
  uint64_t bytes = std::max<uint64_t>(n, 1) * sizeof(double);
  if (region != nullptr) {
    if (bytes > UINT32_MAX) return nullptr;
    return static_cast<double *>(plmr_alloc(region, static_cast<uint32_t>(bytes)));
  }
  return static_cast<double *>(kx_alloc(bytes));
}

// Grows to exactly n cells (n > size). 1 on success, 0 when not growable or
// the allocation failed; the table is unchanged then.
int grow_to(dd_tab *t, uint64_t n) {
  if (t->growable == 0 || n > UINT32_MAX) return 0;
  double *cells = new_cells(n, t->region);
  if (cells == nullptr) return 0;
  std::fill(cells, cells + n, 0.0);
  if (t->size > 0 && t->cells != nullptr) memcpy(cells, t->cells, sizeof(double) * t->size);
  if (t->region == nullptr) kx_free(t->cells);
  t->cells = cells;
  t->size = static_cast<uint32_t>(n);
  return 1;
}

dd_tab *make(uint32_t n, plmr *region) {
  dd_tab *t = region ? static_cast<dd_tab *>(plmr_alloc(region, sizeof(dd_tab)))
                     : static_cast<dd_tab *>(kx_alloc(sizeof(dd_tab)));
  if (t == nullptr) return nullptr;
  t->growable = 1;
  t->region = region;
  t->size = 0;
  t->cells = new_cells(n, region);
  if (t->cells == nullptr) {
    if (region == nullptr) kx_free(t);
    return nullptr;
  }
  std::fill(t->cells, t->cells + std::max<uint32_t>(n, 1), 0.0);
  t->size = n;
  return t;
}

}  // namespace

dd_tab *init_dd_tab(uint32_t n) { return make(n, nullptr); }

dd_tab *init_dd_tab_with_plmr(uint32_t n, plmr *region) { return make(n, region); }

void free_dd_tab(dd_tab *t) {
  if (t == nullptr || t->region != nullptr) return;
  kx_free(t->cells);
  kx_free(t);
}

double get_at_dd_tab(const dd_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->size) return 0.0;
  return t->cells[i];
}

double *set_at_dd_tab(dd_tab *t, uint32_t i, double value) {
  if (t == nullptr || t->growable == 0) return nullptr;
  if (i >= t->size && !grow_to(t, std::max<uint64_t>(2ull * t->size, uint64_t{i} + 1)))
    return nullptr;
  t->cells[i] = value;
  return &t->cells[i];
}

int dd_tab_adapt_size(dd_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  if (n <= t->size) return 1;
  // A request whose n + 1000 does not fit 32 bits cannot be met: growing to
  // the wrapped value would answer 1 with fewer than n cells.
  uint64_t wanted = uint64_t{n} + 1000;
  if (wanted > UINT32_MAX) return 0;
  return grow_to(t, wanted);
}

int adjust_size_dd_tab(dd_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  if (n <= t->size) return 1;
  return grow_to(t, n);
}

int dd_tab_adjust_size(dd_tab *t, uint32_t n) { return adjust_size_dd_tab(t, n); }

int dd_tab_inc_size(dd_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  if (n == 0) return 1;
  if (uint64_t{t->size} + n > UINT32_MAX) return 0;
  return grow_to(t, uint64_t{t->size} + n);
}

double *get_buff_dd_tab(dd_tab *t) {
  if (t == nullptr) return nullptr;
  t->growable = 0;
  return t->cells;
}

void release_buff_dd_tab(dd_tab *t) {
  if (t != nullptr) t->growable = 1;
}
