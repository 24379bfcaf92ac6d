// Array heaps and the engine's general sort.
//
// `long_heap`: min-heap of fixed-width tuples of unsigned 32-bit words,
// drained at once into a sorted duplicate-free list. `heap`: max-heap of
// fixed-size records kept in one data block and ordered through an index of
// pointers. `pheap`: max- or min-heap of pointers. `hsort` / `hsort_ext`
// sort an array in place through a `pheap`.
//
// Children of position i are 2i + 1 and 2i + 2. The sift rules (and the
// strictness of each comparison) fix the order in which equal elements come
// out, so they are kept exactly as documented next to each operation.
#pragma once

#include <cstdint>

struct dl_tab;    // tables.h
struct dp_tab;    // tables.h
struct d_string;  // d_string.h

// ---------------------------------------------------------------- long_heap

struct long_heap {
  uint32_t w;            // words per element
  uint32_t *elements;    // capacity × w words
  uint32_t nb_elements;
  uint32_t capacity;
};

long_heap *init_long_heap(uint32_t capacity, uint32_t w);
void free_long_heap(long_heap *heap);
void clear_lh(long_heap *heap);
// Adds a copy of the w words at element; the array doubles when the count
// reaches the capacity. An equal parent stops the climb.
void add_elt_lh(long_heap *heap, const uint32_t *element);
// Replaces the array by one of exactly `capacity` elements when the current
// capacity is smaller.
void adjust_lh(long_heap *heap, uint32_t capacity);
// Drains the heap into table in ascending order, each distinct element once
// (w cells), then one cell 100000001; the number of distinct elements. The
// heap is empty afterwards.
uint32_t long_heap_yy(dl_tab *table, long_heap *heap);

// ---------------------------------------------------------------- heap

// Positive when the first record ranks above the second.
using heap_comparison = int (*)(const void *a, const void *b);

struct heap {
  uint32_t capacity;
  uint32_t nb_elements;
  void **index;          // index[i]: the record at heap position i
  unsigned char *data;   // capacity × elt_size bytes
  uint64_t elt_size;
  heap_comparison comp;
};

void init_heap(heap *h, uint32_t capacity, heap_comparison comp, uint64_t elt_size);
void init_heap_without_data(heap *h, heap_comparison comp, uint64_t elt_size);
// Uses the caller's data block; allocates only the index.
void init_data_heap(heap *h, uint32_t capacity, heap_comparison comp, void *data,
                    uint64_t elt_size);
// Borrows both arrays; capacity and count become n, index[i] the i-th record.
void update_heap_with_data_and_index(heap *h, uint32_t n, void *data, void **index);
// Forgets the arrays without freeing them; capacity 0.
void release_data_and_index(heap *h);
// When the capacity is below n: new arrays for n records, contents lost.
void ensure_heap_size(heap *h, uint32_t n);
void align_index_heap(heap *h);
void reset_heap(heap *h);
uint64_t mem_heap(const heap *h);
// 1, or 0 (nothing stored) when the heap is full.
int insert_heap(heap *h, const void *record);
// The removed top record's address (readable until the next insertion), or
// null when empty.
void *extract_heap(heap *h);
void heapify_heap(heap *h, uint32_t i);
void build_heap(heap *h);
// Leaves the index listing the records in ascending order; the records do
// not move.
void sort_heap(heap *h);
// Frees index, data and the record (which must come from kx_alloc).
void free_heap(heap *h);
void free_data_heap(heap *h);

// ---------------------------------------------------------------- pheap

using pheap_comparison = int (*)(const void *a, const void *b);
using pheap_ext_comparison = int (*)(const void *a, const void *b, void *user_data);

struct pheap {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_elements;
  dp_tab *elements;
  uint32_t max;                    // 1 max-heap, 0 min-heap
  pheap_comparison comp;
  void *user_data;
  pheap_ext_comparison ext_comp;   // used by sifting down when set
  d_string *scratch;               // hsort's staging buffer
};

pheap *init_max_pheap(uint32_t capacity, pheap_comparison comp);
pheap *init_min_pheap(uint32_t capacity, pheap_comparison comp);
// The number of elements after the push.
uint32_t push_pheap(pheap *heap, void *pointer);
void *top_pheap(const pheap *heap);
void *pop_pheap(pheap *heap);
void heapify_pheap(pheap *heap, uint32_t i);
void heapify_pheap_ext(pheap *heap, uint32_t i);
int eo_pheap(const pheap *heap);
void rm_pheap(pheap *heap, int32_t tag);

// In-place ascending sort of count elements of elt_size bytes. A given heap
// must be a max-heap; it is left holding nothing.
void hsort(void *base, uint32_t count, uint32_t elt_size, pheap_comparison comp, pheap *heap);
void hsort_ext(void *base, uint32_t count, uint32_t elt_size, pheap_ext_comparison comp,
               void *user_data, pheap *heap);
// Compares the unsigned 32-bit numbers at a and b: -1, 0 or 1.
int default_long_comp_hsort(const void *a, const void *b);
