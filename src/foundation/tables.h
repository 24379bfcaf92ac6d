// Growable tables addressed by index: `dl_tab` (32-bit integers), `dp_tab`
// (pointers), `df_tab` (floats), `d_tab` (fixed-size elements of any size)
// and `do_tab` (fixed-size records).
//
// The size of a table is its number of cells, not a count of cells in use.
// Getters answer 0 / null at or beyond the size; setters grow on demand.
// Cells added by growth are zero (`d_tab` excepted). How much a table grows
// depends on the operation and is part of the contract: callers pre-size
// tables by these rules.
//
// Growable flag: 1 from every constructor. The get_buff_* operations lend
// the cells and clear it; while it is 0 nothing reallocates. A store at or
// beyond the size of a table that cannot grow (flag 0, or the allocation
// failed and the memory hook returned) writes nothing and answers null / 0.
//
// Ownership: free_* release heap tables; a table built in a region lives and
// dies with the region (free_* leaves it alone). A `dp_tab` never owns what
// its cells point to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/plmr.h"

struct vio_handle;

struct dl_tab {
  int32_t growable;
  int32_t *cells;
  uint32_t size;
  plmr *region;
};

struct dp_tab {
  int32_t growable;
  void **cells;
  uint32_t size;
  plmr *region;
};

struct df_tab {
  int32_t growable;
  float *cells;
  uint32_t size;
};

struct d_tab {
  int32_t growable;
  uint32_t elt_size;
  unsigned char *bytes;
  uint32_t byte_size;  // count × elt_size
  uint32_t count;
  plmr *region;
};

struct do_tab {
  unsigned char *bytes;
  uint32_t byte_size;
  uint32_t count;
  uint32_t elt_size;
};

// ---------------------------------------------------------------- dl_tab

dl_tab *init_dl_tab(uint32_t n);
// A null region gives a heap table. The two names are the same operation.
dl_tab *init_dl_tab_with_plmr(uint32_t n, plmr *region);
dl_tab *plmr_init_dl_tab(uint32_t n, plmr *region);
void free_dl_tab(dl_tab *t);
void clear_dl_tab(dl_tab *t);
// 0 at or beyond the size; never grows. Inline: the lattices, walkers and
// taggers read and write cells in their innermost loops.
inline int32_t get_at_dl_tab(const dl_tab *t, uint32_t i) {
  return t != nullptr && i < t->size ? t->cells[i] : 0;
}
// The out-of-line half of set_at_dl_tab: grows to max(2 × size, i + 1)
// when i ≥ size, then stores; null when nothing could be stored.
int32_t *grow_set_at_dl_tab(dl_tab *t, uint32_t i, int32_t value);
// Answers the cell's address, null when nothing could be stored.
inline int32_t *set_at_dl_tab(dl_tab *t, uint32_t i, int32_t value) {
  if (t != nullptr && i < t->size) {
    t->cells[i] = value;
    return t->cells + i;
  }
  return grow_set_at_dl_tab(t, i, value);
}
// Adds to cell i when i < size; null otherwise (no growth).
int32_t *add_at_dl_tab(dl_tab *t, uint32_t i, int32_t value);

// Sizing: 1 when the table is large enough or was grown, 0 when it cannot
// grow or the allocation failed.
int dl_tab_adapt_size(dl_tab *t, uint32_t n);   // max(2S, n)
int adjust_size_dl_tab(dl_tab *t, uint32_t n);  // max(floor(1.3 S), n)
int dl_tab_adjust_size(dl_tab *t, uint32_t n);  // max(floor(1.3 S), n)
int dl_tab_inc_size(dl_tab *t, uint32_t n);     // max(floor(1.3 S), S + n)

// Copies n values to cells i.. (growing as adjust_size); 1, or 0 on failure.
int lcpy_from_to_dl_tab(dl_tab *t, uint32_t i, uint32_t n, const int32_t *values);
// Opens (d > 0) a gap of d zero cells at i, or (d < 0) moves cells i.. left
// by -d and zeroes the last -d cells. 1, or 0 when nothing could be done.
int shift_dl_tab(dl_tab *t, uint32_t i, int32_t d);
// Drops the cells equal to value (the first `limit` when limit ≠ 0), keeps
// the others in order, zeroes the freed tail; answers the number dropped.
uint32_t remove_elt_dl_tab(dl_tab *t, int32_t value, uint32_t limit);
uint32_t replace_elt_dl_tab(dl_tab *t, int32_t old_value, int32_t new_value, uint32_t limit);

// Lists: cells ended by KX_END_OF_LIST (100000001).
uint32_t strcpy_dl_tab(dl_tab *t, const int32_t *values);
uint32_t strcpy_from_dl_tab(dl_tab *t, uint32_t i, const int32_t *values);
uint32_t rm_num_dl_tab(dl_tab *t, int32_t value);

int32_t *get_buff_dl_tab(dl_tab *t);
void release_buff_dl_tab(dl_tab *t);
int32_t *get_pointer_dl_tab(const dl_tab *t);
dl_tab *clone_dl_tab(const dl_tab *t);

// Stream form: int32 size, then size int32 cells.
int write_dl_tab(FILE *stream, const dl_tab *t);
dl_tab *read_dl_tab(FILE *stream);
// The same bytes over a vio_handle. vio_read_dl_tab fills `t` (growing it
// when smaller than the stored size) or, when t is null, a new heap table.
int vio_write_dl_tab(vio_handle *handle, const dl_tab *t);
dl_tab *vio_read_dl_tab(vio_handle *handle, dl_tab *t);

int assert_struct_dl_tab(const dl_tab *t);

// ---------------------------------------------------------------- dp_tab

dp_tab *init_dp_tab(uint32_t n);
dp_tab *init_dp_tab_with_plmr(uint32_t n, plmr *region);
void free_dp_tab(dp_tab *t);
void clear_dp_tab(dp_tab *t);
inline void *get_at_dp_tab(const dp_tab *t, uint32_t i) {
  return t != nullptr && i < t->size ? t->cells[i] : nullptr;
}
// The out-of-line half of set_at_dp_tab: stores nothing and answers null
// while the table is not growable; grows to max(2S, i + 1) when i ≥ size.
void *call_set_at_dp_tab(dp_tab *t, uint32_t i, void *pointer);
// Stores directly in range, calls call_set_at_dp_tab to grow.
inline void *set_at_dp_tab(dp_tab *t, uint32_t i, void *pointer) {
  if (t != nullptr && i < t->size) return t->cells[i] = pointer;
  return call_set_at_dp_tab(t, i, pointer);
}

int dp_tab_adapt_size(dp_tab *t, uint32_t n);   // n + 1000
int adjust_size_dp_tab(dp_tab *t, uint32_t n);  // n
int dp_tab_adjust_size(dp_tab *t, uint32_t n);  // n
int dp_tab_inc_size(dp_tab *t, uint32_t n);     // S + n

int lcpy_from_to_dp_tab(dp_tab *t, uint32_t i, uint32_t n, void *const *pointers);
int shift_dp_tab(dp_tab *t, uint32_t i, int32_t d);
uint32_t remove_elt_dp_tab(dp_tab *t, const void *pointer, uint32_t limit);
uint32_t remove_elt_dp_tab_old(dp_tab *t, const void *pointer, uint32_t limit);
uint32_t replace_elt_dp_tab(dp_tab *t, const void *old_pointer, void *new_pointer,
                            uint32_t limit);

void **get_buff_dp_tab(dp_tab *t);
void release_buff_dp_tab(dp_tab *t);
void **get_pointer_dp_tab(const dp_tab *t);
uint32_t get_size_buff_dp_tab(const dp_tab *t);

// Stream form: int32 size, then size 8-byte pointer values (meaningful only
// to the process that wrote them).
int write_dp_tab(FILE *stream, const dp_tab *t);
dp_tab *read_dp_tab(FILE *stream);

int assert_struct_dp_tab(const dp_tab *t);

// ---------------------------------------------------------------- df_tab

df_tab *init_df_tab(uint32_t n);
void free_df_tab(df_tab *t);
void clear_df_tab(df_tab *t);
// The address of cell i; null at or beyond the size.
float *get_at_df_tab(const df_tab *t, uint32_t i);
// Stores cell i in *out (0.0 beyond the size); 1 in range, 0 otherwise.
int get_df_tab(const df_tab *t, uint32_t i, float *out);
// Null (nothing stored) while not growable; grows to max(2S, i + 1).
float *set_at_df_tab(df_tab *t, uint32_t i, float value);

int df_tab_adapt_size(df_tab *t, uint32_t n);   // n + 1000
int adjust_size_df_tab(df_tab *t, uint32_t n);  // n
int df_tab_adjust_size(df_tab *t, uint32_t n);  // n
int df_tab_inc_size(df_tab *t, uint32_t n);     // S + n

int lcpy_from_to_df_tab(df_tab *t, uint32_t i, uint32_t n, const float *values);

float *get_buff_df_tab(df_tab *t);
void release_buff_df_tab(df_tab *t);
float *get_pointer_df_tab(const df_tab *t);
df_tab *clone_df_tab(const df_tab *t);

// Stream form: int32 size, then size IEEE single floats.
int write_df_tab(FILE *stream, const df_tab *t);
df_tab *read_df_tab(FILE *stream);

int assert_struct_df_tab(const df_tab *t);

// ---------------------------------------------------------------- d_tab

// Element size first. Elements are not cleared, neither here nor on growth.
d_tab *init_d_tab(uint32_t elt_size, uint32_t n);
d_tab *init_d_tab_with_plmr(uint32_t elt_size, uint32_t n, plmr *region);
void free_d_tab(d_tab *t);
// The address of element i; null at or beyond the count.
void *get_at_d_tab(const d_tab *t, uint32_t i);
// The out-of-line half of set_at_d_tab: returns null at once while not
// growable; grows to max(2 × count, i + 1); answers the element's address.
void *call_set_at_d_tab(d_tab *t, uint32_t i, const void *element);
inline void *set_at_d_tab(d_tab *t, uint32_t i, const void *element) {
  if (t != nullptr && i < t->count) {
    unsigned char *at = t->bytes + static_cast<uint64_t>(i) * t->elt_size;
    memcpy(at, element, t->elt_size);
    return at;
  }
  return call_set_at_d_tab(t, i, element);
}

int d_tab_adapt_size(d_tab *t, uint32_t n);   // n + 1000
int adjust_size_d_tab(d_tab *t, uint32_t n);  // n
int d_tab_adjust_size(d_tab *t, uint32_t n);  // n
int d_tab_inc_size(d_tab *t, uint32_t n);     // S + n

// Copies n elements to i..; answers the element size, 0 on failure.
uint32_t lcpy_from_to_d_tab(d_tab *t, uint32_t i, uint32_t n, const void *elements);

void *get_buff_d_tab(d_tab *t);
void release_buff_d_tab(d_tab *t);

// Stream form: int32 count, int32 element size, then count × size bytes.
int write_d_tab(FILE *stream, const d_tab *t);
d_tab *read_d_tab(FILE *stream);

// ---------------------------------------------------------------- do_tab

// Count first. Records are not cleared here; growth zeroes the new ones.
do_tab *init_do_tab(uint32_t n, uint32_t elt_size);
void free_do_tab(do_tab *t);
void clear_do_tab(do_tab *t);
void *get_at_do_tab(const do_tab *t, uint32_t i);
// "wrong size for do_tab" (level 0) when elt_size differs from the table's;
// grows to 2i + 1 records when i ≥ count. The record's address, or null.
void *set_at_do_tab(do_tab *t, uint32_t i, const void *element, uint32_t elt_size);
