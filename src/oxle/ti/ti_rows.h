// Row access of the lattice's row tables (items by label and by position)
// in the innermost loops of adding and finding items. A row starts with a
// few cells: most positions and labels hold a handful of items, and small
// rows keep a chunk's rows in the cache (a row doubles when it fills).
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/tables.h"
#include "oxle/ti/ti.h"

namespace ti_rows {

// Row capacities by table.
constexpr uint32_t ITEMS = 16;

inline bool init(ti_row_table *t) {
  t->first = init_dl_tab(1024);
  t->room = init_dl_tab(1024);
  t->cells = init_dl_tab(16 * 1024);
  t->used = 0;
  return t->first != nullptr && t->room != nullptr && t->cells != nullptr;
}

inline void release(ti_row_table *t) {
  free_dl_tab(t->first);
  free_dl_tab(t->room);
  free_dl_tab(t->cells);
}

// Every row gone; the arena's memory is kept.
inline void clear(ti_row_table *t) {
  if (t->room != nullptr) clear_dl_tab(t->room);
  t->used = 0;
}

// Every row gone, the rows made since the last clearing named by the caller:
// `count` rows from `rows` on (a name may come twice), then rows 0 to
// `below` - 1. The arena's memory is kept.
inline void clear_rows(ti_row_table *t, const int32_t *rows, uint32_t count, uint32_t below) {
  dl_tab *room = t->room;
  if (room != nullptr) {
    for (uint32_t k = 0; k < count; ++k)
      if (static_cast<uint32_t>(rows[k]) < room->size) room->cells[rows[k]] = 0;
    std::fill(room->cells, room->cells + std::min(below, room->size), 0);
  }
  t->used = 0;
}

// The row's cells (room of them), or null for a missing row.
inline int32_t *row(const ti_row_table *t, uint32_t r, uint32_t *room = nullptr) {
  const auto n = static_cast<uint32_t>(get_at_dl_tab(t->room, r));
  if (room != nullptr) *room = n;
  return n == 0 ? nullptr : t->cells->cells + get_at_dl_tab(t->first, r);
}

// 100000000 for a missing row, else the row's cell (0 beyond its room).
inline uint32_t cell(const ti_row_table *t, uint32_t r, uint32_t column) {
  uint32_t room = 0;
  const int32_t *cells = row(t, r, &room);
  if (cells == nullptr) return 100000000u;
  return column < room ? static_cast<uint32_t>(cells[column]) : 0;
}

// Stores a cell, making the row with `capacity` cells when it is missing
// and moving it to the arena's end with twice the room when the column is
// past it; false when nothing could be stored.
inline bool put(ti_row_table *t, uint32_t r, uint32_t column, int32_t value, uint32_t capacity) {
  const auto room = static_cast<uint32_t>(get_at_dl_tab(t->room, r));
  if (column < room) {
    t->cells->cells[get_at_dl_tab(t->first, r) + column] = value;
    return true;
  }
  uint32_t grown = room == 0 ? capacity : 2 * room;
  while (grown <= column) grown *= 2;
  const uint32_t at = t->used;
  const int32_t old_first = get_at_dl_tab(t->first, r);
  // The arena's last new cell first: one growth check for the whole row.
  if (set_at_dl_tab(t->cells, at + grown - 1, 0) == nullptr) return false;
  if (set_at_dl_tab(t->first, r, old_first) == nullptr || set_at_dl_tab(t->room, r, 0) == nullptr)
    return false;
  int32_t *cells = t->cells->cells;
  if (room != 0) std::copy_n(cells + old_first, room, cells + at);
  t->first->cells[r] = static_cast<int32_t>(at);
  t->room->cells[r] = static_cast<int32_t>(grown);
  t->used = at + grown;
  cells[at + column] = value;
  return true;
}

// Rows first_row .. first_row + count - 1 made at once where missing, each
// with `capacity` cells side by side in the arena, as put would make each on
// its first cell; false (nothing made) when the tables could not grow.
inline bool make_rows(ti_row_table *t, uint32_t first_row, uint32_t count, uint32_t capacity) {
  if (count == 0) return true;
  const uint32_t last_row = first_row + count - 1;
  const uint64_t end = static_cast<uint64_t>(t->used) + static_cast<uint64_t>(count) * capacity;
  if (last_row < first_row || end > UINT32_MAX) return false;
  if (set_at_dl_tab(t->first, last_row, get_at_dl_tab(t->first, last_row)) == nullptr ||
      set_at_dl_tab(t->room, last_row, get_at_dl_tab(t->room, last_row)) == nullptr ||
      set_at_dl_tab(t->cells, static_cast<uint32_t>(end - 1), get_at_dl_tab(t->cells, static_cast<uint32_t>(end - 1))) == nullptr)
    return false;
  int32_t *first = t->first->cells, *room = t->room->cells;
  uint32_t at = t->used;
  for (uint32_t r = first_row; r <= last_row; ++r) {
    if (room[r] != 0) continue;
    first[r] = static_cast<int32_t>(at);
    room[r] = static_cast<int32_t>(capacity);
    at += capacity;
  }
  t->used = at;
  return true;
}

namespace detail {
constexpr uint32_t ABSENT = 100000000u;
inline uint32_t get(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
inline void set(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }
}  // namespace detail

// The item's graph transition (add_item_ti_graph), inline for add_item_ti.
inline int32_t add_transition(ti *l, const ti_item *item) {
  using detail::ABSENT;
  using detail::get;
  using detail::set;
  if (item->start == ABSENT || item->end == ABSENT) return 0;
  ti_graph *g = l->graph;
  const uint32_t s = get(l->position_state, item->start);
  const uint32_t a = get(l->position_state, item->end);
  const uint32_t t = g->nb_transition_cells;
  g->nb_transition_cells = t + 6;
  const uint32_t last = get(g->last_transition, s);
  // The last cell first: one growth check makes room for all six.
  if (set_at_dl_tab(g->transitions, t + 5, static_cast<int32_t>(item->label)) != nullptr) {
    int32_t *c = g->transitions->cells + t;
    c[0] = static_cast<int32_t>(s);
    c[1] = static_cast<int32_t>(a);
    c[2] = static_cast<int32_t>(last);
    c[3] = static_cast<int32_t>(ABSENT);
    c[4] = static_cast<int32_t>(item->id);
  }
  if (last == ABSENT) {
    set(g->first_transition, s, t);
    set(g->last_transition, s, t);
    set(g->out_degrees, s, 1);
  } else {
    set(g->transitions, last + 3, t);
    set(g->last_transition, s, t);
    set(g->out_degrees, s, get(g->out_degrees, s) + 1);
  }
  const uint32_t bit = item->label & 63, half = 2 * s + (bit >> 5);
  if (half < g->label_masks->size)
    g->label_masks->cells[half] |= static_cast<int32_t>(uint32_t{1} << (bit & 31));
  set(l->item_nb_transitions, item->id, 1);
  set(l->item_transitions, item->id, t);
  if (item->id >= l->item_transitions_used) l->item_transitions_used = item->id + 1;
  return 1;
}

}  // namespace ti_rows
