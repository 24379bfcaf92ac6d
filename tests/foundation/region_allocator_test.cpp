// The region allocator: bump allocation, block growth, reuse after clearing,
// tracking mode, regions inside regions and allocation failures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

// Counts heap requests through the outside allocator; fails them on demand.
struct CountingAllocator {
  static inline int allocations = 0;
  static inline bool failing = false;
  static void *alloc(size_t n) {
    if (failing) return nullptr;
    allocations++;
    return malloc(n);
  }
  static void *re(void *p, size_t n) { return failing ? nullptr : realloc(p, n); }
  static void release(void *p) { free(p); }
  CountingAllocator() {
    allocations = 0;
    failing = false;
    set_extern_malloc(alloc, re, release);
  }
  ~CountingAllocator() {
    failing = false;
    reset_extern_malloc();
  }
};

char *as_bytes(void *p) { return static_cast<char *>(p); }

TEST(Region, SmallFirstBlockGrowsByDoubling) {
  plmr *r = init_plmr(100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tracking, 0);
  EXPECT_EQ(mem_plmr(r), sizeof(plmr) + 100);
  char *a = as_bytes(plmr_alloc(r, 60));
  EXPECT_EQ(a, r->first->data);
  EXPECT_EQ(r->used_bytes, 64u);
  EXPECT_EQ(r->free_bytes, 36u);
  char *b = as_bytes(plmr_alloc(r, 60));
  ASSERT_NE(r->first->next, nullptr);
  EXPECT_EQ(r->first->next->size, 200u);
  EXPECT_EQ(b, r->first->next->data);
  char *c = as_bytes(plmr_alloc(r, 60));
  EXPECT_EQ(c, b + 64);
  EXPECT_EQ(r->first->next->next, nullptr);
  EXPECT_EQ(mem_plmr(r), sizeof(plmr) + 300);
  // Pieces are usable memory (the sanitizer build checks the bounds).
  memset(a, 1, 60);
  memset(b, 2, 60);
  memset(c, 3, 60);
  free_plmr(r);
}

TEST(Region, PiecesAreRoundedToEightBytes) {
  plmr *r = init_plmr(1000);
  char *a = as_bytes(plmr_alloc(r, 1));
  char *b = as_bytes(plmr_alloc(r, 9));
  char *c = as_bytes(plmr_alloc(r, 16));
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 16);
  // A request of 0 bytes answers the current position and takes nothing.
  char *d = as_bytes(plmr_alloc(r, 0));
  char *e = as_bytes(plmr_alloc(r, 0));
  EXPECT_EQ(d, c + 16);
  EXPECT_EQ(e, d);
  EXPECT_EQ(r->used_bytes, 40u);
  free_plmr(r);
}

TEST(Region, LargeRequestsGetBlocksOfTheirOwnSize) {
  plmr *r = init_plmr(20000000);
  plmr_alloc(r, 8);
  void *big = plmr_alloc(r, 30000000);
  ASSERT_NE(big, nullptr);
  plmr_bloc *second = r->first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->size, 30000000u);
  EXPECT_EQ(r->free_bytes, 0u);
  plmr_alloc(r, 8);
  ASSERT_NE(second->next, nullptr);
  EXPECT_EQ(second->next->size, 20000000u);
  EXPECT_EQ(mem_plmr(r), sizeof(plmr) + 70000000u);
  free_plmr(r);
}

TEST(Region, NewBlockSizeDoublesUpToTwentyMillion) {
  struct Case {
    int32_t in, out;
  } cases[] = {{100, 200}, {0, 0}, {9999999, 19999998}, {10000000, 20000000},
               {15000000, 20000000}, {INT32_MAX, 20000000}};
  for (const auto &c : cases) EXPECT_EQ(plmr_new_bloc_size(c.in), c.out) << c.in;
}

TEST(Region, ClearingReusesTheChainWithoutNewHeapBlocks) {
  CountingAllocator counter;
  plmr *r = init_plmr(100);
  plmr_alloc(r, 80);
  plmr_alloc(r, 150);  // second block: 200
  plmr_alloc(r, 300);  // third block: 400
  uint32_t total = mem_plmr(r);
  int before = CountingAllocator::allocations;

  clear_plmr(r);
  EXPECT_EQ(r->current, r->first);
  EXPECT_EQ(r->free_bytes, 100u);
  EXPECT_EQ(mem_plmr(r), total);
  char *a = as_bytes(plmr_alloc(r, 80));
  EXPECT_EQ(a, r->first->data);
  // 300 bytes skip the 200-byte block and land in the 400-byte one.
  char *b = as_bytes(plmr_alloc(r, 300));
  EXPECT_EQ(b, r->first->next->next->data);
  // The skipped block is not used again before the next clear.
  plmr_alloc(r, 100);
  plmr_alloc(r, 8);
  EXPECT_EQ(r->current->size, 800u);
  EXPECT_EQ(CountingAllocator::allocations, before + 2);
  free_plmr(r);
}

TEST(Region, TrackingRegionFreesEachPieceOnClear) {
  plmr *r = init_plmr(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tracking, 1);
  ASSERT_NE(r->tracked, nullptr);
  EXPECT_EQ(r->tracked->size, 256u);
  for (int i = 0; i < 300; i++) memset(plmr_alloc(r, 10 + i), 0, 10 + i);
  EXPECT_EQ(r->tracked_count, 300);
  EXPECT_GE(r->tracked->size, 300u);
  clear_plmr(r);
  EXPECT_EQ(r->tracked_count, 0);
  EXPECT_EQ(get_at_dp_tab(r->tracked, 0), nullptr);
  plmr_alloc(r, 5);
  EXPECT_EQ(r->tracked_count, 1);
  // The sanitizer build reports any piece left behind.
  free_plmr(r);
}

TEST(Region, ChildRegionsLiveInsideTheirParent) {
  CountingAllocator counter;
  plmr *parent = init_plmr(10000);
  int before = CountingAllocator::allocations;
  plmr *child = plmr_init_plmr(100, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, parent);
  for (int i = 0; i < 20; i++) memset(plmr_alloc(child, 50), 0, 50);
  EXPECT_EQ(CountingAllocator::allocations, before);
  char *lo = parent->first->data;
  char *in = as_bytes(plmr_alloc(child, 8));
  EXPECT_TRUE(in >= lo && in < lo + 10000);
  // Releasing a child on its own would hand the parent's memory to the heap;
  // it is ignored, and the child goes with its parent.
  free_plmr(child);
  clear_plmr(child);
  free_plmr(parent);
}

TEST(Region, TrackingChildAllocatesFromItsAncestor) {
  plmr *top = init_plmr(0);
  plmr *child = plmr_init_plmr(0, top);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->tracked, nullptr);
  // The child's own record is the ancestor's first tracked piece.
  EXPECT_EQ(top->tracked_count, 1);
  plmr_alloc(child, 16);
  plmr_alloc(child, 16);
  EXPECT_EQ(top->tracked_count, 3);
  EXPECT_EQ(child->tracked_count, 0);
  clear_plmr(child);  // nothing: the pieces are the ancestor's
  EXPECT_EQ(top->tracked_count, 3);

  plmr *blocks = init_plmr(1000);
  plmr *tracker = plmr_init_plmr(0, blocks);
  char *p = as_bytes(plmr_alloc(tracker, 24));
  EXPECT_EQ(p, blocks->first->data + 8 * ((sizeof(plmr) + 7) / 8));
  free_plmr(top);
  free_plmr(blocks);
}

TEST(Region, FailedBlockAllocationIsReportedAndLeavesTheRegionUsable) {
  RecordingHooks hooks;
  CountingAllocator counter;
  plmr *r = init_plmr(64);
  char *a = as_bytes(plmr_alloc(r, 32));
  CountingAllocator::failing = true;
  EXPECT_EQ(plmr_alloc(r, 100), nullptr);
  CountingAllocator::failing = false;
  EXPECT_TRUE(hooks.saw("Unable to allocate plmr memory."));
  bool level_zero = false;
  for (const auto &rep : hooks.reports())
    if (rep.text == "Unable to allocate plmr memory.") level_zero = rep.level == KX_LEVEL_ERROR;
  EXPECT_TRUE(level_zero);
  EXPECT_EQ(mem_plmr(r), sizeof(plmr) + 64);
  EXPECT_EQ(as_bytes(plmr_alloc(r, 32)), a + 32);
  EXPECT_NE(plmr_alloc(r, 100), nullptr);
  free_plmr(r);

  CountingAllocator::failing = true;
  EXPECT_EQ(init_plmr(100), nullptr);
  EXPECT_EQ(init_plmr(0), nullptr);
  CountingAllocator::failing = false;
}

TEST(Region, TrackingPieceThatCannotBeRecordedIsNotLeaked) {
  RecordingHooks hooks;
  plmr *r = init_plmr(0);
  get_buff_dp_tab(r->tracked);  // the table may not move
  for (int i = 0; i < 256; i++) ASSERT_NE(plmr_alloc(r, 8), nullptr);
  EXPECT_EQ(plmr_alloc(r, 8), nullptr);
  EXPECT_EQ(r->tracked_count, 256);
  release_buff_dp_tab(r->tracked);
  free_plmr(r);
}

}  // namespace
