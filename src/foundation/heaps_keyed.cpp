#include "foundation/heaps_keyed.h"

#include <cstring>
#include <utility>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

// ---------------------------------------------------------------- long_info_heap

namespace {

inline uint32_t key_at(const long_info_heap *h, uint32_t i) {
  return static_cast<uint32_t>(h->keys->cells[i]);
}

inline void swap_elements(long_info_heap *h, uint32_t a, uint32_t b) {
  std::swap(h->keys->cells[a], h->keys->cells[b]);
  std::swap(h->infos->cells[a], h->infos->cells[b]);
}

// True when the element at `child` must rise above the one at `parent`.
inline bool above(const long_info_heap *h, uint32_t child, uint32_t parent) {
  return h->max ? key_at(h, child) > key_at(h, parent) : key_at(h, child) < key_at(h, parent);
}

void sift_up(long_info_heap *h, uint32_t c) {
  while (c > 0) {
    uint32_t p = c / 2;
    if (!above(h, c, p)) break;
    swap_elements(h, c, p);
    c = p;
  }
}

long_info_heap *init_long_info_heap(uint32_t capacity, int32_t max) {
  auto *h = static_cast<long_info_heap *>(kx_alloc0(sizeof(long_info_heap)));
  if (h == nullptr) return nullptr;
  h->keys = init_dl_tab(capacity);
  h->infos = init_dl_tab(capacity);
  if (h->keys == nullptr || h->infos == nullptr) {
    free_dl_tab(h->keys);
    free_dl_tab(h->infos);
    kx_free(h);
    return nullptr;
  }
  h->max = max;
  return h;
}

}  // namespace

long_info_heap *init_max_long_info_heap(uint32_t capacity) {
  return init_long_info_heap(capacity, 1);
}

long_info_heap *init_min_long_info_heap(uint32_t capacity) {
  return init_long_info_heap(capacity, 0);
}

uint32_t push_long_info_heap(long_info_heap *heap, uint32_t key, int32_t info) {
  if (PUP_FAILED(heap != NULL)) return 0;
  uint32_t c = heap->n;
  if (set_at_dl_tab(heap->keys, c, static_cast<int32_t>(key)) == nullptr ||
      set_at_dl_tab(heap->infos, c, info) == nullptr)
    return heap->n;  // could not grow: the pair is not added
  heap->n = c + 1;
  sift_up(heap, c);
  return heap->n;
}

uint32_t top_long_info_heap(const long_info_heap *heap, int32_t *info) {
  if (PUP_FAILED(heap != NULL)) return KX_ABSENT;
  if (heap->n == 0) return KX_ABSENT;
  if (info != nullptr) *info = heap->infos->cells[0];
  return key_at(heap, 0);
}

uint32_t pop_long_info_heap(long_info_heap *heap, int32_t *info) {
  if (PUP_FAILED(heap != NULL)) return KX_ABSENT;
  if (heap->n == 0) return KX_ABSENT;
  uint32_t key = key_at(heap, 0);
  if (info != nullptr) *info = heap->infos->cells[0];
  heap->n--;
  if (heap->n > 0) {
    heap->keys->cells[0] = heap->keys->cells[heap->n];
    heap->infos->cells[0] = heap->infos->cells[heap->n];
    heapify_long_info_heap(heap, 0);
  }
  return key;
}

uint32_t heapify_long_info_heap(long_info_heap *heap, uint32_t position) {
  if (PUP_FAILED(heap != NULL)) return 0;
  uint32_t b = position;
  while (b < heap->n) {
    // Position 0 is its own "left child"; only 1 is a real child there.
    uint32_t left = 2 * b, right = 2 * b + 1;
    uint32_t best = b;
    if (left != b && left < heap->n) best = left;
    if (right < heap->n && (best == b || above(heap, right, best))) best = right;
    if (best == b || !above(heap, best, b)) break;
    swap_elements(heap, best, b);
    b = best;
  }
  return heap->n;
}

int decrease_key_min_long_info_heap(long_info_heap *heap, uint32_t key, int32_t info,
                                    uint32_t new_key) {
  if (PUP_FAILED(heap != NULL)) return 0;
  for (uint32_t i = 0; i < heap->n; ++i) {
    if (key_at(heap, i) != key || heap->infos->cells[i] != info) continue;
    heap->keys->cells[i] = static_cast<int32_t>(new_key);
    heapify_long_info_heap(heap, i);
    sift_up(heap, i);
    return 1;
  }
  return 0;
}

void heap_sort(int32_t *ranks, int32_t *order, uint32_t *sorted, const uint32_t *keys,
               uint32_t count, long_info_heap *heap) {
  if (PUP_FAILED(heap != NULL && (keys != NULL || count == 0))) return;
  for (uint32_t i = 0; i < count; ++i) push_long_info_heap(heap, keys[i], static_cast<int32_t>(i));
  for (uint32_t j = 0; j < count && heap->n > 0; ++j) {
    int32_t index = 0;
    uint32_t key = pop_long_info_heap(heap, &index);
    if (sorted != nullptr) sorted[j] = key;
    if (order != nullptr) order[j] = index;
    if (ranks != nullptr && index >= 0 && static_cast<uint32_t>(index) < count)
      ranks[index] = static_cast<int32_t>(j);
  }
}

int eo_long_info_heap(const long_info_heap *heap) {
  if (PUP_FAILED(heap != NULL)) return 1;
  return heap->n == 0 ? 1 : 0;
}

void clear_long_info_heap(long_info_heap *heap) {
  if (PUP_FAILED(heap != NULL)) return;
  heap->n = 0;
}

void rm_long_info_heap(long_info_heap *heap, int32_t owner) {
  if (heap == nullptr || owner != heap->owner) return;
  if (heap->ref_count >= 2) {
    heap->ref_count--;
    return;
  }
  free_dl_tab(heap->keys);
  free_dl_tab(heap->infos);
  kx_free(heap);
}

// ---------------------------------------------------------------- sheap

namespace {

void swap_sheap(sheap *h, uint32_t a, uint32_t b) {
  std::swap(h->pointers[a], h->pointers[b]);
  std::swap(h->values[a], h->values[b]);
}

void sift_up_sheap(sheap *h, uint32_t c) {
  while (c > 1) {
    uint32_t p = c / 2;
    if (h->compare(h->pointers[p], h->pointers[c]) < 1) break;
    swap_sheap(h, c, p);
    c = p;
  }
}

void sift_down_sheap(sheap *h, uint32_t b) {
  for (;;) {
    uint32_t left = 2 * b;
    if (left > h->size) break;
    uint32_t right = left + 1;
    uint32_t child = left;
    if (right <= h->size && h->compare(h->pointers[left], h->pointers[right]) >= 1) child = right;
    if (h->compare(h->pointers[b], h->pointers[child]) < 1) break;
    swap_sheap(h, b, child);
    b = child;
  }
}

}  // namespace

sheap *init_sheap(uint32_t n, sheap_compare compare) {
  if (PUP_FAILED(n < UINT32_MAX)) return nullptr;
  auto *h = static_cast<sheap *>(kx_alloc0(sizeof(sheap)));
  if (h == nullptr) return nullptr;
  h->pointers = static_cast<void **>(kx_alloc0((static_cast<uint64_t>(n) + 1) * sizeof(void *)));
  h->values = static_cast<int32_t *>(kx_alloc0((static_cast<uint64_t>(n) + 1) * sizeof(int32_t)));
  if (h->pointers == nullptr || h->values == nullptr) {
    kx_free(h->pointers);
    kx_free(h->values);
    kx_free(h);
    return nullptr;
  }
  h->capacity = n;
  h->max_size = n;
  h->compare = compare;
  return h;
}

int push_sheap(sheap *heap, int32_t value, void *pointer) {
  if (PUP_FAILED(heap != NULL && heap->compare != NULL)) return 0;
  if (heap->max_size == 0) return 0;
  if (heap->size < heap->max_size) {
    uint32_t c = ++heap->size;
    heap->pointers[c] = pointer;
    heap->values[c] = value;
    sift_up_sheap(heap, c);
    return 1;
  }
  if (heap->compare(pointer, heap->pointers[1]) < 0) return 0;
  heap->pointers[1] = pointer;
  heap->values[1] = value;
  sift_down_sheap(heap, 1);
  return 1;
}

int pop_sheap(int32_t *value, void **pointer, sheap *heap) {
  if (PUP_FAILED(heap != NULL)) return 0;
  if (heap->size == 0) return 0;
  if (value != nullptr) *value = heap->values[1];
  if (pointer != nullptr) *pointer = heap->pointers[1];
  uint32_t last = heap->size;
  heap->pointers[1] = heap->pointers[last];
  heap->values[1] = heap->values[last];
  heap->pointers[last] = nullptr;
  heap->values[last] = 0;
  heap->size--;
  if (heap->size > 1) sift_down_sheap(heap, 1);
  return 1;
}

void set_compare_sheap(sheap *heap, sheap_compare compare) {
  if (PUP_FAILED(heap != NULL)) return;
  heap->compare = compare;
}

void clear_sheap(sheap *heap) {
  if (PUP_FAILED(heap != NULL)) return;
  heap->size = 0;
  memset(heap->pointers, 0, (static_cast<uint64_t>(heap->capacity) + 1) * sizeof(void *));
  memset(heap->values, 0, (static_cast<uint64_t>(heap->capacity) + 1) * sizeof(int32_t));
}

int resize_sheap(sheap *heap, uint32_t n) {
  if (PUP_FAILED(heap != NULL && n < UINT32_MAX)) return 0;
  if (n <= heap->capacity) {
    heap->max_size = n;
    return 1;
  }
  uint64_t slots = static_cast<uint64_t>(n) + 1;
  auto *pointers = static_cast<void **>(kx_alloc0(slots * sizeof(void *)));
  auto *values = static_cast<int32_t *>(kx_alloc0(slots * sizeof(int32_t)));
  if (pointers == nullptr || values == nullptr) {
    kx_free(pointers);
    kx_free(values);
    return 0;
  }
  uint64_t keep = static_cast<uint64_t>(heap->capacity) + 1;
  memcpy(pointers, heap->pointers, keep * sizeof(void *));
  memcpy(values, heap->values, keep * sizeof(int32_t));
  kx_free(heap->pointers);
  kx_free(heap->values);
  heap->pointers = pointers;
  heap->values = values;
  heap->capacity = n;
  heap->max_size = n;
  return 1;
}

int32_t exchange_sheap(sheap *heap, uint32_t i, uint32_t j) {
  if (PUP_FAILED(heap != NULL && i <= heap->capacity && j <= heap->capacity)) return 0;
  int32_t was = heap->values[i];
  swap_sheap(heap, i, j);
  return was;
}

int delete_sheap(sheap *heap, int32_t value, void *pointer) {
  if (PUP_FAILED(heap != NULL)) return 0;
  for (uint32_t i = 1; i <= heap->size; ++i) {
    if (heap->values[i] != value || heap->pointers[i] != pointer) continue;
    uint32_t last = heap->size;
    heap->pointers[i] = heap->pointers[last];
    heap->values[i] = heap->values[last];
    heap->pointers[last] = nullptr;
    heap->values[last] = 0;
    heap->size--;
    if (i <= heap->size) {
      // The moved element may belong above or below its new place.
      sift_down_sheap(heap, i);
      sift_up_sheap(heap, i);
    }
    return 1;
  }
  return 0;
}

void rm_sheap(sheap *heap, int32_t /*owner*/) {
  if (heap == nullptr) return;
  kx_free(heap->pointers);
  kx_free(heap->values);
  kx_free(heap);
}

// ---------------------------------------------------------------- afpheap

namespace {

void drop(afpheap *h, void *element) {
  if (h->free_element != nullptr) h->free_element(element, h->user_data);
}

void sift_up_afpheap(afpheap *h, uint32_t c) {
  while (c > 1) {
    uint32_t p = c / 2;
    if (h->compare(h->elements[p], h->elements[c], h->user_data) < 1) break;
    std::swap(h->elements[p], h->elements[c]);
    c = p;
  }
}

void sift_down_afpheap(afpheap *h, uint32_t b) {
  for (;;) {
    uint32_t left = 2 * b;
    if (left > h->size) break;
    uint32_t right = left + 1;
    uint32_t child = left;
    if (right <= h->size && h->compare(h->elements[left], h->elements[right], h->user_data) >= 1)
      child = right;
    if (h->compare(h->elements[b], h->elements[child], h->user_data) < 1) break;
    std::swap(h->elements[b], h->elements[child]);
    b = child;
  }
}

// Makes room for n + 1 slots, keeping the elements held. 1, or 0 on failure.
int grow_afpheap(afpheap *h, uint32_t n) {
  if (n <= h->capacity) return 1;
  uint64_t slots = static_cast<uint64_t>(n) + 1;
  auto *elements = static_cast<void **>(kx_alloc0(slots * sizeof(void *)));
  if (elements == nullptr) return 0;
  memcpy(elements, h->elements, (static_cast<uint64_t>(h->capacity) + 1) * sizeof(void *));
  kx_free(h->elements);
  h->elements = elements;
  h->capacity = n;
  return 1;
}

void drop_all(afpheap *h) {
  for (uint32_t i = 1; i <= h->size; ++i) {
    void *e = h->elements[i];
    h->elements[i] = nullptr;
    drop(h, e);
  }
  h->size = 0;
}

}  // namespace

afpheap *init_afpheap(uint32_t n, afpheap_compare compare, afpheap_free free_element,
                      void *user_data) {
  if (PUP_FAILED(n < UINT32_MAX)) return nullptr;
  auto *h = static_cast<afpheap *>(kx_alloc0(sizeof(afpheap)));
  if (h == nullptr) return nullptr;
  h->elements = static_cast<void **>(kx_alloc0((static_cast<uint64_t>(n) + 1) * sizeof(void *)));
  if (h->elements == nullptr) {
    kx_free(h);
    return nullptr;
  }
  h->capacity = n;
  h->max_size = n;
  h->compare = compare;
  h->free_element = free_element;
  h->user_data = user_data;
  return h;
}

void push_afpheap(afpheap *heap, void *element) {
  if (PUP_FAILED(heap != NULL && heap->compare != NULL)) return;
  // A heap that may hold nothing still owns what it is given: the element
  // is released like any refused one instead of being leaked.
  if (heap->max_size == 0) {
    drop(heap, element);
    return;
  }
  if (heap->size < heap->max_size) {
    uint32_t c = ++heap->size;
    heap->elements[c] = element;
    sift_up_afpheap(heap, c);
    return;
  }
  if (heap->compare(element, heap->elements[1], heap->user_data) < 0) {
    drop(heap, element);
    return;
  }
  void *root = heap->elements[1];
  heap->elements[1] = element;
  drop(heap, root);
  sift_down_afpheap(heap, 1);
}

void *pop_afpheap(afpheap *heap) {
  if (PUP_FAILED(heap != NULL)) return nullptr;
  if (heap->size == 0) return nullptr;
  void *root = heap->elements[1];
  uint32_t last = heap->size;
  heap->elements[1] = heap->elements[last];
  heap->elements[last] = nullptr;
  heap->size--;
  if (heap->size > 1) sift_down_afpheap(heap, 1);
  return root;
}

uint32_t get_size_afpheap(const afpheap *heap) {
  if (PUP_FAILED(heap != NULL)) return 0;
  return heap->size;
}

void clear_afpheap(afpheap *heap) {
  if (PUP_FAILED(heap != NULL)) return;
  drop_all(heap);
}

void set_max_size_afpheap(afpheap *heap, uint32_t n) {
  if (PUP_FAILED(heap != NULL && n < UINT32_MAX)) return;
  if (n > heap->capacity) {
    if (grow_afpheap(heap, n)) heap->max_size = n;
    return;
  }
  // A prefix of a heap array is itself a heap, so cutting the tail keeps
  // the order of what stays.
  for (uint32_t i = n + 1; i <= heap->size; ++i) {
    void *e = heap->elements[i];
    heap->elements[i] = nullptr;
    drop(heap, e);
  }
  if (heap->size > n) heap->size = n;
  heap->max_size = n;
}

void reinit_afpheap(afpheap *heap, uint32_t n, afpheap_compare compare, afpheap_free free_element,
                    void *user_data) {
  if (PUP_FAILED(heap != NULL && n < UINT32_MAX)) return;
  drop_all(heap);
  if (grow_afpheap(heap, n)) heap->max_size = n;
  heap->compare = compare;
  heap->free_element = free_element;
  heap->user_data = user_data;
}

void set_compare_callback_afpheap(afpheap *heap, afpheap_compare compare) {
  if (PUP_FAILED(heap != NULL)) return;
  heap->compare = compare;
}

void set_free_callback_afpheap(afpheap *heap, afpheap_free free_element) {
  if (PUP_FAILED(heap != NULL)) return;
  heap->free_element = free_element;
}

void set_user_data_afpheap(afpheap *heap, void *user_data) {
  if (PUP_FAILED(heap != NULL)) return;
  heap->user_data = user_data;
}

void free_afpheap(afpheap *heap) {
  if (heap == nullptr) return;
  drop_all(heap);
  kx_free(heap->elements);
  kx_free(heap);
}
