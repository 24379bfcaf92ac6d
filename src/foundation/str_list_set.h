// String list set `str_list_set`: many numbered lists of byte strings kept
// as cells in one growing buffer.
//
// Two modes, fixed at creation: newest-first (each push becomes the list's
// first cell) and oldest-first (each push is appended at the list's end).
// A cell is packed at its offset, in machine byte order: int32 link (offset
// of the next cell of the list; -1 ends an oldest-first list), int32 length
// L, then L bytes. Oldest-first sets start their cells at offset 1 so that a
// head of 0 means an empty list. Cells are never removed singly.
//
// The number of lists, heads, counts and the buffer are read directly by
// walkers elsewhere, so the record's layout is part of the interface.
#pragma once

#include <cstdint>

struct dl_tab;     // tables.h
struct d_string;   // d_string.h
struct d_strings;  // d_strings.h

constexpr const char *KX_STR_LIST_NOT_IMPLEMENTED = "not implemented yet!";

struct str_list_set {
  uint32_t nb_lists;     // one more than the highest list number pushed
  dl_tab *heads;         // offset of each list's first cell
  dl_tab *counts;        // cells of each list
  d_string *buffer;      // the cells
  uint32_t used;         // where the next cell goes
  int32_t oldest_first;
  dl_tab *tails;         // offset of each list's last cell (oldest-first only)
};

// The three further arguments are accepted for the callers' sake and unused.
str_list_set *init_str_list_set(int32_t oldest_first, uint32_t = 0, uint32_t = 0, uint32_t = 0);
// 1, or 0 when the buffer could not grow (nothing pushed).
int push_cell_str_list_set(str_list_set *set, uint32_t list, uint32_t length, const void *bytes);
int forward_push_cell_str_list_set(str_list_set *set, uint32_t list, uint32_t length,
                                   const void *bytes);
int reverse_push_cell_str_list_set(str_list_set *set, uint32_t list, uint32_t length,
                                   const void *bytes);
uint32_t nb_cells_str_list_set(uint32_t list, const str_list_set *set);
// Copies the n-th cell (from the list's first) to the start of out's buffer
// (out's length field is left alone) and answers its length; 0 when there is
// no such cell. Newest-first sets only: on an oldest-first set it reports
// "not implemented yet!" (level 0) and answers 0.
uint32_t get_cell_at_str_list_set(d_string *out, uint32_t list, uint32_t n,
                                  const str_list_set *set);
// Stores the list's cells, from the first, at indexes 0, 1, ... of out and
// answers the list's count (0 for an unknown list). Newest-first sets only,
// as get_cell_at_str_list_set.
uint32_t dump_list_str_list_set(d_strings *out, uint32_t list, const str_list_set *set,
                                d_string *scratch);
// Copies the cell at offset into out's buffer and its length into *length;
// answers the cell's link. For the offset -1: *length = 0, answer 0.
int32_t next_cell_str_list_set(d_string *out, uint32_t *length, int32_t offset,
                               const str_list_set *set);
void clear_str_list_set(str_list_set *set);
void rm_str_list_set(str_list_set *set, int32_t tag);
