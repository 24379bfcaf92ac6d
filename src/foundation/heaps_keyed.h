// Keyed and bounded binary heaps.
//
// `long_info_heap` orders (unsigned 32-bit key, 32-bit info) pairs as a min
// or max heap and supports decrease-key; shortest-path searches and rankers
// use it. `sheap` and `afpheap` keep the best N elements seen under a compare
// callback, with the smallest of them at the root: a newcomer that is not
// below the root evicts it. `afpheap` owns its elements and hands every one
// it drops to its free callback.
#pragma once

#include <cstdint>

struct dl_tab;

// ---------------------------------------------------------------- long_info_heap

// Element i (i < n) is (keys[i], infos[i]). Root at 0; the parent of c >= 1
// is c / 2 and the children of b are 2b and 2b + 1 (position 0 has the
// single child 1). Keys compare as unsigned numbers.
struct long_info_heap {
  uint32_t ref_count;
  int32_t owner;
  uint32_t n;
  dl_tab *keys;
  dl_tab *infos;
  int32_t max;  // 1: max heap, 0: min heap
};

long_info_heap *init_max_long_info_heap(uint32_t capacity);
long_info_heap *init_min_long_info_heap(uint32_t capacity);
// Appends the pair and sifts it up; the new number of elements.
uint32_t push_long_info_heap(long_info_heap *heap, uint32_t key, int32_t info);
// The root key with its info written through `info` (may be null);
// 100000000 when empty (info untouched).
uint32_t top_long_info_heap(const long_info_heap *heap, int32_t *info);
// As top, and removes the root.
uint32_t pop_long_info_heap(long_info_heap *heap, int32_t *info);
// Sift-down from a position; returns n.
uint32_t heapify_long_info_heap(long_info_heap *heap, uint32_t position);
// Min heaps only: gives the first element equal to (key, info) the new key
// and restores the order. 1, or 0 when no element matches.
int decrease_key_min_long_info_heap(long_info_heap *heap, uint32_t key, int32_t info,
                                    uint32_t new_key);
// Sorts `count` keys through the (empty) heap: sorted[j] is the j-th key
// popped, order[j] its input index, ranks[input index] = j. Any output may
// be null.
void heap_sort(int32_t *ranks, int32_t *order, uint32_t *sorted, const uint32_t *keys,
               uint32_t count, long_info_heap *heap);
int eo_long_info_heap(const long_info_heap *heap);
void clear_long_info_heap(long_info_heap *heap);
// Only the owner releases: decrements while two or more references remain,
// else frees.
void rm_long_info_heap(long_info_heap *heap, int32_t owner);

// ---------------------------------------------------------------- sheap

// compare(a, b) answers below 1 when a may stay above b (a <= b).
using sheap_compare = int32_t (*)(const void *a, const void *b);

// Elements at positions 1 .. size; position 0 is unused.
struct sheap {
  uint32_t capacity;
  uint32_t size;
  uint32_t max_size;
  void **pointers;  // capacity + 1 slots
  int32_t *values;  // capacity + 1 slots
  sheap_compare compare;
};

sheap *init_sheap(uint32_t n, sheap_compare compare);
// 1 when the element was taken, 0 when refused (N = 0, or the heap is full
// and the element is below the root).
int push_sheap(sheap *heap, int32_t value, void *pointer);
// 1 with the root's value and pointer (either out may be null), 0 when empty.
int pop_sheap(int32_t *value, void **pointer, sheap *heap);
void set_compare_sheap(sheap *heap, sheap_compare compare);
void clear_sheap(sheap *heap);
// Grows the arrays when n exceeds the capacity; otherwise only the maximum
// changes (elements already held stay). 1, or 0 when the arrays could not
// grow.
int resize_sheap(sheap *heap, uint32_t n);
// Swaps the elements at positions i and j (both at most the capacity);
// returns the value that was at i.
int32_t exchange_sheap(sheap *heap, uint32_t i, uint32_t j);
// Takes out the element equal in value and pointer; 1, or 0 when absent.
int delete_sheap(sheap *heap, int32_t value, void *pointer);
void rm_sheap(sheap *heap, int32_t owner);

// ---------------------------------------------------------------- afpheap

using afpheap_compare = int32_t (*)(const void *a, const void *b, void *user_data);
using afpheap_free = void (*)(void *element, void *user_data);

struct afpheap {
  uint32_t capacity;
  uint32_t size;
  uint32_t max_size;
  void **elements;  // capacity + 1 slots, position 0 unused
  afpheap_compare compare;
  afpheap_free free_element;  // may be null
  void *user_data;
};

afpheap *init_afpheap(uint32_t n, afpheap_compare compare, afpheap_free free_element,
                      void *user_data);
// The heap takes ownership of the element: it is kept, or handed to the free
// callback at once when it cannot be kept.
void push_afpheap(afpheap *heap, void *element);
// The root (now the caller's), or null when empty.
void *pop_afpheap(afpheap *heap);
uint32_t get_size_afpheap(const afpheap *heap);
void clear_afpheap(afpheap *heap);
void set_max_size_afpheap(afpheap *heap, uint32_t n);
void reinit_afpheap(afpheap *heap, uint32_t n, afpheap_compare compare, afpheap_free free_element,
                    void *user_data);
void set_compare_callback_afpheap(afpheap *heap, afpheap_compare compare);
void set_free_callback_afpheap(afpheap *heap, afpheap_free free_element);
void set_user_data_afpheap(afpheap *heap, void *user_data);
void free_afpheap(afpheap *heap);
