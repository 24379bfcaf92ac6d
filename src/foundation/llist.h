// Integer lists and the FIFO queue of integers.
//
// `llist` is a singly linked list of 32-bit values that works on a bare head
// pointer: a list is the address of its first cell, null when empty. Cells
// come from a region when one is given (they die with it) or from the heap
// (freed with det_llist). Ordered lists are ascending, values compared as
// unsigned 32-bit numbers. The hash table of integers keeps its chains in
// these cells.
//
// `l_fifo` is a doubly linked queue that recycles the cells of popped values,
// so pushing and popping forever does not grow its region.
//
// Allocation failures are reported by the allocators (memory hook, or
// "Unable to allocate plmr memory." for a region); the operations then leave
// the list or queue as it was and give back their failure value.
#pragma once

#include <cstdint>
#include <cstdio>

struct plmr;  // plmr.h

// A list cell. Field order is fixed.
struct llist {
  int32_t value;
  llist *next;  // null at the end
};

// A queue cell.
struct l_fifo_cell {
  int32_t value;
  l_fifo_cell *older;  // towards the oldest cell; links the free cells too
  l_fifo_cell *newer;
};

// The queue record. The first eight fields are in their fixed order;
// `own_region` records whether the region is the queue's own (made by the
// constructor) or the caller's, so that clearing and releasing never touch a
// caller's region.
struct l_fifo {
  uint32_t ref_count;
  int32_t owner;
  uint32_t maximum;          // 100000000: no maximum
  uint32_t nb;               // values queued
  l_fifo_cell *newest;       // push end; null when empty
  l_fifo_cell *oldest;       // pop end; null when empty
  l_fifo_cell *free_cells;   // cells of popped values, linked through `older`
  plmr *region;              // holds the cells (and the record of a region queue)
  int32_t own_region;        // 1 when the queue made its region itself
};

// Message reported by read_l_list for a short or damaged list.
constexpr const char *KX_BAD_L_LIST = "Bad l_list in file.";

// ---------------------------------------------------------------------------
// Lists

// A new cell holding value in front of list; the caller stores it as the new
// head. When no cell can be had, the list itself is returned (unchanged).
llist *addEltList(llist *list, int32_t value, plmr *region);
// Pushes a new cell at the head of *list. 1, or 0 when no cell could be had.
int add_elt_l_list(llist **list, int32_t value, plmr *region);
// The list unchanged when a cell holds value, else a new head cell in front
// of it (the list unchanged as well when no cell could be had).
llist *add_elt_if_absent_llist(llist *list, int32_t value, plmr *region);
// 1 when a cell holds value, else 0.
int is_in_llist(int32_t value, const llist *list);
// Inserts value into the ascending *list after the last cell whose value is
// at most it (unsigned order); nothing when that cell holds value itself and
// allow_equal is 0. 1 when a cell was inserted, else 0.
int add_elt_l_list_ordered(llist **list, int32_t value, int allow_equal, plmr *region);
// Merges the ascending other list into the ascending *list: each of its
// values not already present goes, as a new cell, before the first larger
// cell. other is unchanged. 1, or 0 when a cell could not be had (the values
// merged until then stay).
int merge_l_list(llist **list, const llist *other, plmr *region);
// A copy in the same order; null for an empty list or when the copy could not
// be completed (the partial copy's heap cells are freed).
llist *copy_llist(const llist *list, plmr *region);
// Pushes a copy of each value of other, in its order, at the head of *list:
// other's values end up reversed in front of the old list. 1, or 0 when a
// cell could not be had.
int l_list_cat(llist **list, const llist *other, plmr *region);
// Reverses *list in place.
void reverse_l_list(llist **list);
// Unlinks every cell holding value (the cells are not freed); the number
// unlinked.
uint32_t rm_elt_l_list(llist **list, int32_t value);
// Frees every cell with kx_free (heap cells only) and sets *list to null.
void det_llist(llist **list);
// int32 number of cells, then the values in list order. 1, or 0 on a null
// stream or a write error.
int write_l_list(FILE *stream, const llist *list);
// The list as write_l_list stored it. A negative count, a count beyond the
// stream's bytes or a short stream gives KX_BAD_L_LIST (level 0) and null;
// so does a list whose cells cannot be had. An empty list is null as well.
llist *read_l_list(FILE *stream, plmr *region);

// ---------------------------------------------------------------------------
// Queue

// Empty queue without maximum. With a region, record and cells come from it
// and the queue goes with the region; without one the record is on the heap
// and the queue makes its own region (first block of 100 bytes).
l_fifo *init_l_fifo(plmr *region);
// Empty heap queue with its own region; a maximum of 100000000 means none.
l_fifo *init_with_max_elt_l_fifo(uint32_t maximum);
// 0 when the queue holds its maximum (nothing stored) or no cell could be
// had, else 1.
int push_l_fifo(l_fifo *queue, int32_t value);
// The oldest value, or 100000000 when the queue is empty.
int32_t pop_l_fifo(l_fifo *queue);
int is_empty_l_fifo(const l_fifo *queue);
uint32_t nb_elt_l_fifo(const l_fifo *queue);
// Forgets all values and free cells. The queue's own region is reset; a
// caller's region is left alone (the forgotten cells go with it).
void clear_l_fifo(l_fifo *queue);
// Nothing unless tag equals the owner tag; then frees region and record at a
// reference count of 0 or 1, else decrements the count.
void rm_l_fifo(l_fifo *queue, int32_t tag);
// Frees region and record whatever the count and tag.
// Both leave a queue that lives in a caller's region alone.
void free_l_fifo(l_fifo *queue);
