// Region allocator `plmr` and its two relatives.
//
// `plmr` hands out pieces of large blocks by bumping a pointer and frees
// them all at once; an object built `_with_plmr` keeps the region pointer and
// never frees its pieces singly. `fsmr` carves blocks of a few size classes
// out of one fixed arena with a free list per class, and `fbmr` hands out
// blocks of one size from large chunks with a single free list.
//
// None of them is synchronised: one object or one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

struct dp_tab;

// One block of a region's chain.
struct plmr_bloc {
  uint32_t size;    // bytes of data
  char *data;
  plmr_bloc *next;
};

struct plmr {
  int32_t tracking;       // 1: every allocation is its own heap block, recorded in `tracked`
  int32_t tracked_count;  // tracking mode only
  dp_tab *tracked;        // tracking mode only (capacity 256); null for a child region
  uint32_t total;         // sizeof(plmr) plus the sizes of all blocks
  plmr_bloc *first;
  plmr_bloc *current;
  uint32_t free_bytes;    // bytes left in the current block
  uint32_t used_bytes;    // bytes taken from the current block
  char *data;             // the current block's data
  plmr *parent;           // region this one is carved from, or null
};

// A region whose first block holds `size` bytes; size 0 gives a tracking
// region. Null when the allocation failed (reported through the hooks).
plmr *init_plmr(uint32_t size);
// The same region built inside `parent` (record, block records and blocks
// come from the parent). It goes with its parent; `free_plmr` ignores it.
plmr *plmr_init_plmr(uint32_t size, plmr *parent);
// `size` bytes, not zeroed, 8-byte rounded; null on failure.
void *plmr_alloc(plmr *region, uint32_t size);
// Forgets every allocation; the chain of blocks stays for reuse.
void clear_plmr(plmr *region);
// Frees the region with everything allocated in it (heap regions only).
void free_plmr(plmr *region);
// min(2 × size, 20000000).
int32_t plmr_new_bloc_size(int32_t size);
uint32_t mem_plmr(const plmr *region);
int assert_struct_plmr(const plmr *region);

// Size lists for init_fsmr end with this value.
constexpr uint32_t FSMR_END_OF_CLASSES = 100000001;

struct fsmr {
  int32_t owner;          // owner tag comes first in this family
  int32_t ref_count;
  uint32_t arena_size;
  unsigned char *arena;
  uint32_t next_free;     // offset of the next unused byte of the arena
  uint32_t left;          // bytes not handed out (arena tail plus freed blocks)
  uint32_t nclasses;
  uint32_t *class_sizes;
  uint32_t *free_counts;
  dp_tab **free_lists;    // one per class, capacity 100
};

// `class_sizes`: ascending sizes ended by FSMR_END_OF_CLASSES.
fsmr *init_fsmr(uint32_t arena_size, const uint32_t *class_sizes);
// A block of the smallest class that holds `size`; null when no class is
// large enough or the arena has no room (not reported).
void *fsmr_alloc(fsmr *arena, uint32_t size);
// Returns the block to its class's free list; answers the class size.
uint32_t fsmr_free(fsmr *arena, void *block);
void rm_fsmr(fsmr *arena, int32_t tag);
void display_fsmr(FILE *stream, const fsmr *arena);

struct fbmr {
  uint32_t ref_count;
  int32_t owner;
  uint32_t block_size;
  uint32_t chunk_size;    // block_size × 10000
  uint32_t free_count;
  dp_tab *free_list;      // capacity 1000
  uint32_t chunk_count;
  dp_tab *chunks;         // capacity 100
  unsigned char *current; // current chunk
  uint32_t used;          // bytes taken from the current chunk
};

// `ignored` is accepted for the callers' sake and not used.
fbmr *init_fbmr(uint32_t ignored, uint32_t block_size);
// `size` must equal the block size ("Incorrect block size: ..." otherwise).
void *fbmr_alloc(fbmr *allocator, uint32_t size);
void fbmr_free(fbmr *allocator, void *block);
void rm_fbmr(fbmr *allocator, int32_t tag);
