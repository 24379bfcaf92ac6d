// Cell list sets: many short lists, one per small integer index, kept in one
// shared growing store; each pushed cell links to the previous cell of the
// same list. `list_set` stores cells of a fixed number of bytes (newest
// first); `long_list_set` stores 32-bit values, newest first or in the order
// of insertion, and has a file and a memory form.
//
// Only the counts decide how many links are followed, so stale heads and
// links left behind by a clear are never read.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;

struct list_set {
  int32_t cell_size;  // payload bytes of every cell
  int32_t lists;      // highest list index pushed so far + 1
  dl_tab *heads;      // per list: byte offset of its newest cell in the store
  dl_tab *counts;     // per list: number of cells
  d_string *store;    // cells back to back: int32 link, then the payload
  int32_t used;       // bytes of the store in use
};

list_set *init_list_set(int32_t cell_size);
void clear_list_set(list_set *set);
void rm_list_set(list_set *set, int32_t ignored);
// 1, or 0 when the store could not grow.
int push_cell_list_set(list_set *set, int32_t index, const void *payload);
// Copies the payload of the cell at a byte offset; answers its link, or -1
// for an offset that does not hold a cell.
int32_t next_cell_list_set(void *destination, int32_t offset, const list_set *set);
// The payloads of a list, newest first, back to back in `out`; the count,
// 0 for a list never pushed. `scratch` (may be null) serves as the one-cell
// buffer.
int32_t dump_list_list_set(d_string *out, int32_t index, const list_set *set, d_string *scratch);

struct long_list_set {
  int32_t lists;            // highest list index pushed so far + 1
  dl_tab *heads;            // per list: cell index of its first cell
  dl_tab *counts;           // per list: number of cells
  dl_tab *cells;            // pairs: link (cell index of the next cell), value
  int32_t next;             // where the next pair goes
  int32_t insertion_order;  // 0: newest first, else insertion order
  dl_tab *tails;            // per list: its newest cell (insertion order)
};

// Reported (level 0) by the readers for a short or damaged set.
constexpr const char *KX_BAD_LONG_LIST_SET = "Bad long_list_set in file.";

long_list_set *init_long_list_set(uint32_t size, int32_t insertion_order);
void clear_long_list_set(long_list_set *set);
void rm_long_list_set(long_list_set *set, int32_t ignored);
int push_cell_long_list_set(long_list_set *set, int32_t index, int32_t value);
int forward_push_cell_long_list_set(long_list_set *set, int32_t index, int32_t value);
int reverse_push_cell_long_list_set(long_list_set *set, int32_t index, int32_t value);
// The values of a list in list order into `out`; the count, 0 for a list
// never pushed.
int32_t dump_list_long_list_set(dl_tab *out, int32_t index, const long_list_set *set);

// File form, little-endian int32: insertion-order flag, lists L, next N,
// L heads, L counts, L tails, N cell words: 12 + 12 L + 4 N bytes.
int write_long_list_set(FILE *stream, const long_list_set *set);
long_list_set *read_long_list_set(FILE *stream);
// The same bytes at a moving cursor. The writer answers N.
int32_t mem_write_long_list_set(unsigned char **cursor, const long_list_set *set);
long_list_set *mem_read_long_list_set(const unsigned char **cursor);
uint64_t file_size_long_list_set(const long_list_set *set);
