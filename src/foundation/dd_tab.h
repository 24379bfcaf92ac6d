// Growable table of doubles `dd_tab`, a member of the table family of
// tables.h: getters answer 0.0 beyond the size, the setter grows on demand,
// every cell created (at construction or by growth) reads 0.0 until written.
//
// Growth rules (S = size):
//   set_at_dd_tab(t, i, v)   i >= S            -> max(2S, i + 1)
//   dd_tab_adapt_size(t, n)  n > S             -> n + 1000 (unless that wraps to <= S)
//   adjust_size_dd_tab / dd_tab_adjust_size    -> n when n > S
//   dd_tab_inc_size(t, n)    n > 0, no wrap    -> S + n
// A failed allocation (memory hook returned) leaves the table unchanged.
#pragma once

#include <cstdint>

struct plmr;

struct dd_tab {
  int32_t growable;  // 1 from the constructors; 0 while the cells are lent
  double *cells;
  uint32_t size;
  plmr *region;      // null for a heap table
};

dd_tab *init_dd_tab(uint32_t n);
// Record and cells from the region; the table goes with the region.
dd_tab *init_dd_tab_with_plmr(uint32_t n, plmr *region);
// Heap tables only; a region table is left to its region.
void free_dd_tab(dd_tab *t);

double get_at_dd_tab(const dd_tab *t, uint32_t i);
// The cell's address after the store; null (nothing stored) when the table
// is not growable or could not grow.
double *set_at_dd_tab(dd_tab *t, uint32_t i, double value);

int dd_tab_adapt_size(dd_tab *t, uint32_t n);
int adjust_size_dd_tab(dd_tab *t, uint32_t n);
int dd_tab_adjust_size(dd_tab *t, uint32_t n);
int dd_tab_inc_size(dd_tab *t, uint32_t n);

double *get_buff_dd_tab(dd_tab *t);
void release_buff_dd_tab(dd_tab *t);
