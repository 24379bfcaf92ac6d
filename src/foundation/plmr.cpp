#include "foundation/plmr.h"

#include <cinttypes>
#include <cstring>

#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kMaxBlock = 20000000;
constexpr uint32_t kTrackedCapacity = 256;
constexpr const char *kNoPlmrMemory = "Unable to allocate plmr memory.";

// Memory for a region's own bookkeeping: from the parent when there is one.
void *region_raw(plmr *parent, uint32_t n) {
  return parent != nullptr ? plmr_alloc(parent, n) : kx_alloc(n);
}

plmr *new_region(uint32_t size, plmr *parent) {
  plmr *r = static_cast<plmr *>(region_raw(parent, sizeof(plmr)));
  if (r == nullptr) return nullptr;
  memset(r, 0, sizeof *r);
  r->parent = parent;
  r->total = sizeof(plmr);
  if (size == 0) {
    r->tracking = 1;
    if (parent == nullptr) {
      r->tracked = init_dp_tab(kTrackedCapacity);
      if (r->tracked == nullptr) {
        kx_free(r);
        return nullptr;
      }
    }
    return r;
  }
  plmr_bloc *b = static_cast<plmr_bloc *>(region_raw(parent, sizeof(plmr_bloc)));
  char *data = b != nullptr ? static_cast<char *>(region_raw(parent, size)) : nullptr;
  if (data == nullptr) {
    if (parent == nullptr) {
      kx_free(b);
      kx_free(r);
    }
    return nullptr;
  }
  b->size = size;
  b->data = data;
  b->next = nullptr;
  r->first = r->current = b;
  r->free_bytes = size;
  r->used_bytes = 0;
  r->data = data;
  r->total += size;
  return r;
}

void make_current(plmr *r, plmr_bloc *b, uint32_t taken) {
  r->current = b;
  r->data = b->data;
  r->used_bytes = taken;
  r->free_bytes = b->size - taken;
}

// Steps 4 and 5 of an allocation that does not fit the current block.
void *alloc_slow(plmr *r, uint32_t size) {
  for (plmr_bloc *b = r->current->next; b != nullptr; b = b->next) {
    if (b->size >= size) {
      make_current(r, b, size);
      return b->data;
    }
  }
  plmr_bloc *last = r->current;
  while (last->next != nullptr) last = last->next;

  uint64_t grown = 2ull * last->size;
  uint32_t bsize = static_cast<uint32_t>(grown > kMaxBlock ? kMaxBlock : grown);
  if (bsize < size) bsize = size;

  plmr_bloc *b = static_cast<plmr_bloc *>(region_raw(r->parent, sizeof(plmr_bloc)));
  char *data = b != nullptr ? static_cast<char *>(region_raw(r->parent, bsize)) : nullptr;
  if (data == nullptr) {
    if (r->parent == nullptr) kx_free(b);
    pup_exeption(KX_LEVEL_ERROR, kNoPlmrMemory);
    return nullptr;
  }
  b->size = bsize;
  b->data = data;
  b->next = nullptr;
  last->next = b;
  r->total += bsize;
  make_current(r, b, size);
  return data;
}

}  // namespace

plmr *init_plmr(uint32_t size) { return new_region(size, nullptr); }

plmr *plmr_init_plmr(uint32_t size, plmr *parent) { return new_region(size, parent); }

void *plmr_alloc(plmr *region, uint32_t size) {
  if (PUP_FAILED(region != NULL)) return nullptr;
  plmr *r = region;
  while (r->tracking && r->parent != nullptr) r = r->parent;
  if (r->tracking) {
    void *p = kx_alloc(size);
    if (p == nullptr) return nullptr;
    if (set_at_dp_tab(r->tracked, static_cast<uint32_t>(r->tracked_count), p) == nullptr) {
      // Untracked memory would leak at clear/free time; give it back.
      kx_free(p);
      return nullptr;
    }
    r->tracked_count++;
    return p;
  }
  uint64_t rounded = (static_cast<uint64_t>(size) + 7) & ~static_cast<uint64_t>(7);
  if (rounded > UINT32_MAX) {
    pup_exeption(KX_LEVEL_ERROR, kNoPlmrMemory);
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(rounded);
  if (r->free_bytes >= n) {
    void *p = r->data + r->used_bytes;
    r->free_bytes -= n;
    r->used_bytes += n;
    return p;
  }
  return alloc_slow(r, n);
}

void clear_plmr(plmr *region) {
  if (region == nullptr) return;
  if (region->tracking) {
    if (region->parent != nullptr || region->tracked == nullptr) return;
    for (int32_t k = 0; k < region->tracked_count; k++)
      kx_free(get_at_dp_tab(region->tracked, static_cast<uint32_t>(k)));
    clear_dp_tab(region->tracked);
    region->tracked_count = 0;
    return;
  }
  make_current(region, region->first, 0);
}

void free_plmr(plmr *region) {
  // A child region's memory belongs to its parent: releasing it here would
  // hand the parent's blocks to the heap.
  if (region == nullptr || region->parent != nullptr) return;
  if (region->tracking) {
    if (region->tracked != nullptr) {
      for (int32_t k = 0; k < region->tracked_count; k++)
        kx_free(get_at_dp_tab(region->tracked, static_cast<uint32_t>(k)));
      free_dp_tab(region->tracked);
    }
  } else {
    plmr_bloc *b = region->first;
    while (b != nullptr) {
      plmr_bloc *next = b->next;
      kx_free(b->data);
      kx_free(b);
      b = next;
    }
  }
  kx_free(region);
}

int32_t plmr_new_bloc_size(int32_t size) {
  int64_t doubled = 2 * static_cast<int64_t>(size);
  return static_cast<int32_t>(doubled < kMaxBlock ? doubled : kMaxBlock);
}

uint32_t mem_plmr(const plmr *region) { return region != nullptr ? region->total : 0; }

int assert_struct_plmr(const plmr *) { return 1; }

// ---------------------------------------------------------------- fsmr

namespace {
constexpr uint32_t kPrefix = 8;
constexpr uint32_t kFsmrFreeListCapacity = 100;

void fsmr_release(fsmr *a) {
  if (a->free_lists != nullptr)
    for (uint32_t k = 0; k < a->nclasses; k++) free_dp_tab(a->free_lists[k]);
  kx_free(a->free_lists);
  kx_free(a->free_counts);
  kx_free(a->class_sizes);
  kx_free(a->arena);
  kx_free(a);
}
}  // namespace

fsmr *init_fsmr(uint32_t arena_size, const uint32_t *class_sizes) {
  if (PUP_FAILED(class_sizes != NULL)) return nullptr;
  uint32_t n = 0;
  while (class_sizes[n] != FSMR_END_OF_CLASSES) n++;
  fsmr *a = static_cast<fsmr *>(kx_alloc0(sizeof(fsmr)));
  if (a == nullptr) return nullptr;
  a->arena_size = arena_size;
  a->left = arena_size;
  a->next_free = 0;
  a->nclasses = n;
  a->arena = static_cast<unsigned char *>(kx_alloc(arena_size == 0 ? 1 : arena_size));
  a->class_sizes = static_cast<uint32_t *>(kx_alloc0((n + 1) * sizeof(uint32_t)));
  a->free_counts = static_cast<uint32_t *>(kx_alloc0((n + 1) * sizeof(uint32_t)));
  a->free_lists = static_cast<dp_tab **>(kx_alloc0((n + 1) * sizeof(dp_tab *)));
  if (a->arena == nullptr || a->class_sizes == nullptr || a->free_counts == nullptr ||
      a->free_lists == nullptr) {
    fsmr_release(a);
    return nullptr;
  }
  for (uint32_t k = 0; k < n; k++) {
    a->class_sizes[k] = class_sizes[k];
    a->free_lists[k] = init_dp_tab(kFsmrFreeListCapacity);
    if (a->free_lists[k] == nullptr) {
      fsmr_release(a);
      return nullptr;
    }
  }
  return a;
}

void *fsmr_alloc(fsmr *arena, uint32_t size) {
  if (arena == nullptr) return nullptr;
  uint64_t rounded = (static_cast<uint64_t>(size) + 7) & ~static_cast<uint64_t>(7);
  uint32_t k = 0;
  while (k < arena->nclasses && arena->class_sizes[k] < rounded) k++;
  if (k == arena->nclasses) return nullptr;
  uint64_t need = static_cast<uint64_t>(arena->class_sizes[k]) + kPrefix;
  void *block;
  if (arena->free_counts[k] > 0) {
    block = get_at_dp_tab(arena->free_lists[k], arena->free_counts[k] - 1);
    arena->free_counts[k]--;
  } else {
    // The bytes left count freed blocks of every class, but a fresh block
    // can only come from the untouched tail of the arena.
    if (arena->left < need || arena->arena_size - arena->next_free < need) return nullptr;
    unsigned char *prefix = arena->arena + arena->next_free;
    int32_t index = static_cast<int32_t>(k);
    memcpy(prefix, &index, sizeof index);
    block = prefix + kPrefix;
    arena->next_free += static_cast<uint32_t>(need);
  }
  arena->left -= static_cast<uint32_t>(need);
  return block;
}

uint32_t fsmr_free(fsmr *arena, void *block) {
  if (arena == nullptr || block == nullptr) return 0;
  int32_t index;
  memcpy(&index, static_cast<unsigned char *>(block) - kPrefix, sizeof index);
  if (index < 0 || static_cast<uint32_t>(index) >= arena->nclasses) return 0;
  uint32_t k = static_cast<uint32_t>(index);
  if (set_at_dp_tab(arena->free_lists[k], arena->free_counts[k], block) == nullptr) return 0;
  arena->free_counts[k]++;
  arena->left += arena->class_sizes[k] + kPrefix;
  return arena->class_sizes[k];
}

void rm_fsmr(fsmr *arena, int32_t tag) {
  if (arena == nullptr || tag != arena->owner) return;
  if (arena->ref_count < 2)
    fsmr_release(arena);
  else
    arena->ref_count--;
}

void display_fsmr(FILE *stream, const fsmr *arena) {
  if (stream == nullptr || arena == nullptr) return;
  fprintf(stream, "%d SEGMENTS.\n", static_cast<int>(arena->nclasses));
  for (uint32_t k = 0; k < arena->nclasses; k++)
    fprintf(stream, "SEGMENT %d: BLOCK_SIZE=%d FIRST_FREE_POS%d\n", static_cast<int>(k),
            static_cast<int>(arena->class_sizes[k]), static_cast<int>(arena->free_counts[k]));
}

// ---------------------------------------------------------------- fbmr

namespace {
constexpr uint32_t kBlocksPerChunk = 10000;
constexpr uint32_t kFbmrFreeListCapacity = 1000;
constexpr uint32_t kFbmrChunkCapacity = 100;

bool fbmr_new_chunk(fbmr *f) {
  unsigned char *chunk = static_cast<unsigned char *>(kx_alloc(f->chunk_size));
  if (chunk == nullptr) return false;
  if (set_at_dp_tab(f->chunks, f->chunk_count, chunk) == nullptr) {
    kx_free(chunk);
    return false;
  }
  f->chunk_count++;
  f->current = chunk;
  f->used = 0;
  return true;
}

void fbmr_release(fbmr *f) {
  if (f->chunks != nullptr)
    for (uint32_t k = 0; k < f->chunk_count; k++) kx_free(get_at_dp_tab(f->chunks, k));
  free_dp_tab(f->free_list);
  free_dp_tab(f->chunks);
  kx_free(f);
}
}  // namespace

fbmr *init_fbmr(uint32_t, uint32_t block_size) {
  // A zero block size would start a new chunk on every request, and a chunk
  // of 10000 blocks must fit the 32-bit chunk size.
  if (PUP_FAILED(block_size != 0)) return nullptr;
  if (PUP_FAILED(block_size <= UINT32_MAX / 10000)) return nullptr;
  fbmr *f = static_cast<fbmr *>(kx_alloc0(sizeof(fbmr)));
  if (f == nullptr) return nullptr;
  f->block_size = block_size;
  f->chunk_size = block_size * kBlocksPerChunk;
  f->free_list = init_dp_tab(kFbmrFreeListCapacity);
  f->chunks = init_dp_tab(kFbmrChunkCapacity);
  if (f->free_list == nullptr || f->chunks == nullptr || !fbmr_new_chunk(f)) {
    fbmr_release(f);
    return nullptr;
  }
  return f;
}

void *fbmr_alloc(fbmr *allocator, uint32_t size) {
  if (allocator == nullptr) return nullptr;
  if (size != allocator->block_size) {
    char text[128];
    snprintf(text, sizeof text, "Incorrect block size: %d compared to predefined %d",
             static_cast<int>(size), static_cast<int>(allocator->block_size));
    pup_exeption(KX_LEVEL_ERROR, text);
    return nullptr;
  }
  if (allocator->free_count > 0) {
    allocator->free_count--;
    return get_at_dp_tab(allocator->free_list, allocator->free_count);
  }
  if (static_cast<uint64_t>(allocator->used) + size >= allocator->chunk_size &&
      !fbmr_new_chunk(allocator))
    return nullptr;
  void *block = allocator->current + allocator->used;
  allocator->used += size;
  return block;
}

void fbmr_free(fbmr *allocator, void *block) {
  if (allocator == nullptr || block == nullptr) return;
  if (set_at_dp_tab(allocator->free_list, allocator->free_count, block) != nullptr)
    allocator->free_count++;
}

void rm_fbmr(fbmr *allocator, int32_t tag) {
  if (allocator == nullptr || tag != allocator->owner) return;
  if (allocator->ref_count < 2)
    fbmr_release(allocator);
  else
    allocator->ref_count--;
}
