// Row access of the lattice's two-dimensional tables (items by label and by
// position) in the innermost loops of adding and finding items: the row is
// reached once, and a missing row is made with a few cells rather than the
// general 100: most positions and labels hold a handful of items, and small
// rows keep a chunk's rows in the cache (a row doubles when it fills).
#pragma once

#include <cstdint>

#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

namespace ti_rows {

// Row capacities by table.
constexpr uint32_t ITEMS = 16;

inline dl_tab *row(const dl2_tab *t, uint32_t r) {
  return t == nullptr ? nullptr : static_cast<dl_tab *>(get_at_dp_tab(t->rows, r));
}

// 100000000 for a missing row, else the row's cell (0 beyond its size), as
// get_at_dl2_tab answers.
inline uint32_t cell(const dl2_tab *t, uint32_t r, uint32_t column) {
  const dl_tab *cells = row(t, r);
  return cells == nullptr ? 100000000u : static_cast<uint32_t>(get_at_dl_tab(cells, column));
}

// Stores a cell, making the row with `capacity` cells when it is missing;
// false when nothing could be stored.
inline bool put(dl2_tab *t, uint32_t r, uint32_t column, int32_t value, uint32_t capacity) {
  dl_tab *cells = row(t, r);
  if (cells == nullptr) {
    if (t == nullptr || (cells = init_dl_tab(capacity)) == nullptr) return false;
    if (set_at_dp_tab(t->rows, r, cells) == nullptr) {
      free_dl_tab(cells);
      return false;
    }
    if (r > t->highest) t->highest = r;
  }
  return set_at_dl_tab(cells, column, value) != nullptr;
}

}  // namespace ti_rows
