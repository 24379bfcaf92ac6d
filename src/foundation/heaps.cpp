#include "foundation/heaps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kEndOfList = 100000001;

// Lexicographic, unsigned word by word.
int compare_words(const uint32_t *a, const uint32_t *b, uint32_t w) {
  for (uint32_t i = 0; i < w; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

uint32_t *lh_at(const long_heap *h, uint32_t i) {
  return h->elements + static_cast<uint64_t>(i) * h->w;
}

bool lh_resize(long_heap *h, uint64_t capacity) {
  if (capacity > UINT32_MAX) return false;
  uint64_t bytes = capacity * h->w * sizeof(uint32_t);
  auto *p = static_cast<uint32_t *>(kx_alloc0(bytes == 0 ? 1 : bytes));
  if (p == nullptr) return false;
  if (h->elements != nullptr)
    memcpy(p, h->elements, static_cast<uint64_t>(std::min<uint64_t>(h->capacity, capacity)) *
                               h->w * sizeof(uint32_t));
  kx_free(h->elements);
  h->elements = p;
  h->capacity = static_cast<uint32_t>(capacity);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- long_heap

long_heap *init_long_heap(uint32_t capacity, uint32_t w) {
  auto *h = static_cast<long_heap *>(kx_alloc0(sizeof(long_heap)));
  if (h == nullptr) return nullptr;
  h->w = w;
  if (!lh_resize(h, capacity)) {
    kx_free(h);
    return nullptr;
  }
  return h;
}

void free_long_heap(long_heap *heap) {
  if (heap == nullptr) return;
  kx_free(heap->elements);
  kx_free(heap);
}

void clear_lh(long_heap *heap) {
  if (heap != nullptr) heap->nb_elements = 0;
}

void add_elt_lh(long_heap *h, const uint32_t *element) {
  if (h == nullptr || h->w == 0) return;
  // Keep one free slot past the last element: the array doubles as soon as
  // the count reaches the capacity.
  if (h->nb_elements + 1 > h->capacity &&
      !lh_resize(h, std::max<uint64_t>(2ull * h->capacity, h->nb_elements + 1ull)))
    return;
  uint32_t p = h->nb_elements++;
  if (h->nb_elements >= h->capacity) lh_resize(h, 2ull * h->capacity);
  const uint32_t w = h->w;
  // Climb while strictly smaller than the parent, moving parents down.
  while (p > 0) {
    uint32_t parent = (p - 1) / 2;
    if (compare_words(element, lh_at(h, parent), w) >= 0) break;
    memcpy(lh_at(h, p), lh_at(h, parent), w * sizeof(uint32_t));
    p = parent;
  }
  memmove(lh_at(h, p), element, w * sizeof(uint32_t));
}

void adjust_lh(long_heap *heap, uint32_t capacity) {
  if (heap != nullptr && heap->capacity < capacity) lh_resize(heap, capacity);
}

namespace {

// Moves the last element to the top and sifts it down: the right child is
// chosen only when strictly smaller than the left, and the chosen child
// moves up only when strictly smaller than the sifted element.
void lh_remove_top(long_heap *h) {
  const uint32_t w = h->w;
  uint32_t n = --h->nb_elements;
  if (n == 0) return;
  uint32_t *last = lh_at(h, n);
  uint32_t i = 0;
  for (;;) {
    uint32_t l = 2 * i + 1;
    if (l >= n) break;
    uint32_t c = l;
    if (l + 1 < n && compare_words(lh_at(h, l + 1), lh_at(h, l), w) < 0) c = l + 1;
    if (compare_words(lh_at(h, c), last, w) >= 0) break;
    memcpy(lh_at(h, i), lh_at(h, c), w * sizeof(uint32_t));
    i = c;
  }
  memmove(lh_at(h, i), last, w * sizeof(uint32_t));
}

}  // namespace

uint32_t long_heap_yy(dl_tab *table, long_heap *h) {
  if (table == nullptr || h == nullptr) return 0;
  const uint32_t w = h->w;
  const uint64_t k = h->nb_elements;
  uint64_t need = static_cast<uint64_t>(w) * (k + 2);
  if (need > UINT32_MAX || !dl_tab_adjust_size(table, static_cast<uint32_t>(need))) return 0;
  uint32_t out = 0;        // next cell
  uint32_t written = 0;    // distinct elements written
  const uint32_t *last = nullptr;  // last written element, in the table
  auto write = [&](const uint32_t *e) {
    if (last != nullptr && w > 0 && compare_words(e, last, w) == 0) return;
    for (uint32_t j = 0; j < w; ++j) set_at_dl_tab(table, out + j, static_cast<int32_t>(e[j]));
    last = reinterpret_cast<const uint32_t *>(table->cells + out);
    out += w;
    ++written;
  };
  if (k == 1) {
    write(lh_at(h, 0));
  } else if (k >= 2) {
    while (h->nb_elements > 2) {
      write(lh_at(h, 0));
      lh_remove_top(h);
    }
    write(lh_at(h, 0));
    write(lh_at(h, 1));
  }
  set_at_dl_tab(table, out, kEndOfList);
  h->nb_elements = 0;
  return written;
}

// ---------------------------------------------------------------- heap

namespace {

void heap_alloc_arrays(heap *h, uint32_t capacity, bool with_data) {
  h->index = static_cast<void **>(kx_alloc0(capacity == 0 ? 1 : capacity * sizeof(void *)));
  if (with_data) {
    uint64_t bytes = capacity * h->elt_size;
    h->data = static_cast<unsigned char *>(kx_alloc0(bytes == 0 ? 1 : bytes));
  }
  h->capacity = (h->index != nullptr && h->data != nullptr) ? capacity : 0;
}

}  // namespace

void init_heap(heap *h, uint32_t capacity, heap_comparison comp, uint64_t elt_size) {
  if (h == nullptr) return;
  *h = heap{};
  h->comp = comp;
  h->elt_size = elt_size;
  heap_alloc_arrays(h, capacity, true);
  align_index_heap(h);
}

void init_heap_without_data(heap *h, heap_comparison comp, uint64_t elt_size) {
  if (h == nullptr) return;
  *h = heap{};
  h->comp = comp;
  h->elt_size = elt_size;
}

void init_data_heap(heap *h, uint32_t capacity, heap_comparison comp, void *data,
                    uint64_t elt_size) {
  if (h == nullptr) return;
  *h = heap{};
  h->comp = comp;
  h->elt_size = elt_size;
  h->data = static_cast<unsigned char *>(data);
  heap_alloc_arrays(h, capacity, false);
  align_index_heap(h);
}

void update_heap_with_data_and_index(heap *h, uint32_t n, void *data, void **index) {
  if (h == nullptr) return;
  h->data = static_cast<unsigned char *>(data);
  h->index = index;
  h->capacity = n;
  h->nb_elements = n;
  align_index_heap(h);
}

void release_data_and_index(heap *h) {
  if (h == nullptr) return;
  h->capacity = 0;
  h->nb_elements = 0;
  h->data = nullptr;
  h->index = nullptr;
}

void ensure_heap_size(heap *h, uint32_t n) {
  if (h == nullptr || h->capacity >= n) return;
  kx_free(h->index);
  kx_free(h->data);
  h->index = nullptr;
  h->data = nullptr;
  h->nb_elements = 0;
  heap_alloc_arrays(h, n, true);
  align_index_heap(h);
}

void align_index_heap(heap *h) {
  if (h == nullptr || h->index == nullptr) return;
  for (uint32_t i = 0; i < h->capacity; ++i) h->index[i] = h->data + i * h->elt_size;
}

void reset_heap(heap *h) {
  if (h != nullptr) h->nb_elements = 0;
}

uint64_t mem_heap(const heap *h) { return h != nullptr ? h->capacity * (h->elt_size + 8) : 0; }

int insert_heap(heap *h, const void *record) {
  if (h == nullptr || h->nb_elements >= h->capacity) return 0;
  uint32_t p = h->nb_elements++;
  void *free_slot = h->index[p];
  while (p > 0) {
    uint32_t parent = (p - 1) / 2;
    if (h->comp(h->index[parent], record) >= 0) break;
    h->index[p] = h->index[parent];
    p = parent;
  }
  h->index[p] = free_slot;
  // The record may be the slot handed out by the last extraction.
  memmove(free_slot, record, h->elt_size);
  return 1;
}

void heapify_heap(heap *h, uint32_t i) {
  if (h == nullptr) return;
  for (;;) {
    uint32_t l = 2 * i + 1, r = 2 * i + 2;
    uint32_t chosen = i;
    if (l < h->nb_elements && h->comp(h->index[l], h->index[i]) > 0) chosen = l;
    if (r < h->nb_elements && h->comp(h->index[r], h->index[chosen]) > 0) chosen = r;
    if (chosen == i) return;
    std::swap(h->index[i], h->index[chosen]);
    i = chosen;
  }
}

void *extract_heap(heap *h) {
  if (h == nullptr || h->nb_elements == 0) return nullptr;
  uint32_t last = h->nb_elements - 1;
  std::swap(h->index[0], h->index[last]);
  h->nb_elements = last;
  heapify_heap(h, 0);
  return h->index[last];
}

void build_heap(heap *h) {
  if (h == nullptr) return;
  for (int64_t i = (static_cast<int64_t>(h->nb_elements) + 1) / 2 - 1; i >= 0; --i)
    heapify_heap(h, static_cast<uint32_t>(i));
}

void sort_heap(heap *h) {
  if (h == nullptr || h->nb_elements == 0) return;
  build_heap(h);
  const uint32_t n = h->nb_elements;
  for (uint32_t i = n - 1; i >= 1; --i) {
    std::swap(h->index[0], h->index[i]);
    h->nb_elements = i;
    heapify_heap(h, 0);
  }
  h->nb_elements = n;
}

void free_heap(heap *h) {
  if (h == nullptr) return;
  free_data_heap(h);
  kx_free(h);
}

void free_data_heap(heap *h) {
  if (h == nullptr) return;
  kx_free(h->index);
  kx_free(h->data);
  h->index = nullptr;
  h->data = nullptr;
  h->capacity = 0;
  h->nb_elements = 0;
}

// ---------------------------------------------------------------- pheap

namespace {

pheap *new_pheap(uint32_t capacity, pheap_comparison comp, uint32_t max) {
  auto *h = static_cast<pheap *>(kx_alloc0(sizeof(pheap)));
  if (h == nullptr) return nullptr;
  h->elements = init_dp_tab(capacity);
  h->scratch = init_d_string(100);
  if (h->elements == nullptr || h->scratch == nullptr) {
    free_dp_tab(h->elements);
    free_d_string(h->scratch);
    kx_free(h);
    return nullptr;
  }
  h->max = max;
  h->comp = comp;
  return h;
}

void **cells(const pheap *h) { return h->elements->cells; }

// The heap's order between a and b: positive when a belongs above b.
int rank(const pheap *h, const void *a, const void *b, bool extended) {
  int c = extended ? h->ext_comp(a, b, h->user_data) : h->comp(a, b);
  if (h->max) return c;
  return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

void sift_down(pheap *h, uint32_t i, bool extended) {
  if (extended ? h->ext_comp == nullptr : h->comp == nullptr) return;
  void **e = cells(h);
  for (;;) {
    uint32_t l = 2 * i + 1, r = 2 * i + 2;
    uint32_t chosen = i;
    bool left = l < h->nb_elements && rank(h, e[l], e[i], extended) > 0;
    if (left) chosen = l;
    if (r < h->nb_elements) {
      if (left ? rank(h, e[r], e[l], extended) > 0 : rank(h, e[r], e[i], extended) > 0)
        chosen = r;
    }
    if (chosen == i) return;
    std::swap(e[i], e[chosen]);
    i = chosen;
  }
}

}  // namespace

pheap *init_max_pheap(uint32_t capacity, pheap_comparison comp) {
  return new_pheap(capacity, comp, 1);
}

pheap *init_min_pheap(uint32_t capacity, pheap_comparison comp) {
  return new_pheap(capacity, comp, 0);
}

uint32_t push_pheap(pheap *h, void *pointer) {
  if (h == nullptr) return 0;
  uint32_t p = h->nb_elements;
  if (set_at_dp_tab(h->elements, p, pointer) == nullptr && p >= h->elements->size)
    return h->nb_elements;
  ++h->nb_elements;
  bool extended = h->comp == nullptr;
  if (extended && h->ext_comp == nullptr) return h->nb_elements;
  void **e = cells(h);
  while (p > 0) {
    uint32_t parent = (p - 1) / 2;
    if (rank(h, e[parent], e[p], extended) >= 0) break;
    std::swap(e[parent], e[p]);
    p = parent;
  }
  return h->nb_elements;
}

void *top_pheap(const pheap *h) {
  if (h == nullptr || h->nb_elements == 0) return nullptr;
  return cells(h)[0];
}

void *pop_pheap(pheap *h) {
  if (h == nullptr || h->nb_elements == 0) return nullptr;
  void **e = cells(h);
  void *top = e[0];
  e[0] = e[--h->nb_elements];
  if (h->ext_comp != nullptr)
    heapify_pheap_ext(h, 0);
  else
    heapify_pheap(h, 0);
  return top;
}

void heapify_pheap(pheap *h, uint32_t i) {
  if (h != nullptr) sift_down(h, i, false);
}

void heapify_pheap_ext(pheap *h, uint32_t i) {
  if (h != nullptr) sift_down(h, i, true);
}

int eo_pheap(const pheap *h) { return h == nullptr || h->nb_elements == 0 ? 1 : 0; }

void rm_pheap(pheap *h, int32_t tag) {
  if (h == nullptr || tag != h->owner) return;
  if (h->ref_count > 1) {
    --h->ref_count;
    return;
  }
  free_dp_tab(h->elements);
  free_d_string(h->scratch);
  kx_free(h);
}

namespace {

void heap_sort(void *base, uint32_t count, uint32_t elt_size, pheap_comparison comp,
               pheap_ext_comparison ext_comp, void *user_data, pheap *given) {
  if (base == nullptr || count == 0) return;
  pheap *h = given;
  if (h == nullptr) {
    h = init_max_pheap(count, nullptr);
    if (h == nullptr) return;
  }
  h->comp = comp;
  h->ext_comp = ext_comp;
  h->user_data = user_data;
  h->nb_elements = 0;
  auto *bytes = static_cast<unsigned char *>(base);
  const uint64_t total = static_cast<uint64_t>(count) * elt_size;
  if (!d_string_adjust_size(h->scratch, total) || h->scratch->capacity < total) {
    if (given == nullptr) rm_pheap(h, h->owner);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) push_pheap(h, bytes + static_cast<uint64_t>(i) * elt_size);
  char *scratch = h->scratch->buffer;
  for (uint32_t j = 0; j < count; ++j) {
    void *e = pop_pheap(h);
    if (e == nullptr) break;
    memcpy(scratch + static_cast<uint64_t>(count - 1 - j) * elt_size, e, elt_size);
  }
  memcpy(base, scratch, total);
  if (given == nullptr) rm_pheap(h, h->owner);
}

}  // namespace

void hsort(void *base, uint32_t count, uint32_t elt_size, pheap_comparison comp, pheap *heap) {
  if (comp == nullptr) return;
  heap_sort(base, count, elt_size, comp, nullptr, nullptr, heap);
}

void hsort_ext(void *base, uint32_t count, uint32_t elt_size, pheap_ext_comparison comp,
               void *user_data, pheap *heap) {
  if (comp == nullptr) return;
  heap_sort(base, count, elt_size, nullptr, comp, user_data, heap);
}

int default_long_comp_hsort(const void *a, const void *b) {
  uint32_t x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}
