// The size-class arena `fsmr` and the fixed-block allocator `fbmr`.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

const uint32_t kClasses[] = {24, 48, FSMR_END_OF_CLASSES};

unsigned char *as_bytes(void *p) { return static_cast<unsigned char *>(p); }

TEST(SizeClassArena, ServesTheSmallestClassAndReusesFreedBlocks) {
  fsmr *a = init_fsmr(1000, kClasses);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nclasses, 2u);
  EXPECT_EQ(a->left, 1000u);
  unsigned char *b = as_bytes(fsmr_alloc(a, 30));
  ASSERT_NE(b, nullptr);
  // 8-byte prefix holding the class index, then the block.
  EXPECT_EQ(b, a->arena + 8);
  int32_t index;
  memcpy(&index, b - 8, 4);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(a->left, 1000u - 56);
  EXPECT_EQ(a->next_free, 56u);
  memset(b, 7, 48);

  EXPECT_EQ(fsmr_free(a, b), 48u);
  EXPECT_EQ(a->free_counts[1], 1u);
  EXPECT_EQ(a->left, 1000u);
  EXPECT_EQ(as_bytes(fsmr_alloc(a, 40)), b);
  EXPECT_EQ(a->free_counts[1], 0u);
  EXPECT_EQ(a->next_free, 56u);

  // 24 rounds to 24 and fits the first class; 17 rounds to 24 as well.
  unsigned char *s = as_bytes(fsmr_alloc(a, 17));
  EXPECT_EQ(s, a->arena + 56 + 8);
  memcpy(&index, s - 8, 4);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(fsmr_alloc(a, 49), nullptr);
  rm_fsmr(a, 0);
}

TEST(SizeClassArena, RunsOutWithoutReporting) {
  RecordingHooks hooks;
  fsmr *a = init_fsmr(100, kClasses);
  EXPECT_NE(fsmr_alloc(a, 48), nullptr);  // 56
  EXPECT_NE(fsmr_alloc(a, 24), nullptr);  // 32 -> 88 used
  EXPECT_EQ(fsmr_alloc(a, 24), nullptr);
  EXPECT_EQ(fsmr_alloc(a, 1), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  rm_fsmr(a, 0);
}

TEST(SizeClassArena, FreedSmallBlocksDoNotMakeRoomForLargeOnes) {
  // Two freed 24-byte blocks add 64 to the bytes left, but a fresh 48-byte
  // block can only come from the arena's untouched tail, which is full.
  fsmr *a = init_fsmr(64, kClasses);
  void *x = fsmr_alloc(a, 24);
  void *y = fsmr_alloc(a, 24);
  ASSERT_TRUE(x && y);
  EXPECT_EQ(a->left, 0u);
  fsmr_free(a, x);
  fsmr_free(a, y);
  EXPECT_EQ(a->left, 64u);
  EXPECT_EQ(fsmr_alloc(a, 48), nullptr);
  // The freed small blocks are still served, most recent first.
  EXPECT_EQ(fsmr_alloc(a, 20), y);
  EXPECT_EQ(fsmr_alloc(a, 20), x);
  rm_fsmr(a, 0);
}

TEST(SizeClassArena, ReleaseHonoursTagAndCount) {
  fsmr *a = init_fsmr(256, kClasses);
  a->owner = 5;
  a->ref_count = 2;
  rm_fsmr(a, 4);
  EXPECT_EQ(a->ref_count, 2);
  rm_fsmr(a, 5);
  EXPECT_EQ(a->ref_count, 1);
  rm_fsmr(a, 5);  // freed; the sanitizer build checks nothing leaks
}

TEST(SizeClassArena, DisplayListsEachClass) {
  fsmr *a = init_fsmr(256, kClasses);
  fsmr_free(a, fsmr_alloc(a, 8));
  char buffer[256] = {};
  FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
  display_fsmr(out, a);
  fclose(out);
  EXPECT_STREQ(buffer,
               "2 SEGMENTS.\n"
               "SEGMENT 0: BLOCK_SIZE=24 FIRST_FREE_POS1\n"
               "SEGMENT 1: BLOCK_SIZE=48 FIRST_FREE_POS0\n");
  rm_fsmr(a, 0);
}

TEST(FixedBlocks, FirstChunkServes9999Blocks) {
  fbmr *f = init_fbmr(1000000, 16);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->chunk_size, 160000u);
  EXPECT_EQ(f->chunk_count, 1u);
  unsigned char *first = f->current;
  for (uint32_t k = 0; k < 9999; k++) {
    unsigned char *b = as_bytes(fbmr_alloc(f, 16));
    ASSERT_EQ(b, first + 16 * k) << k;
  }
  EXPECT_EQ(f->chunk_count, 1u);
  unsigned char *next = as_bytes(fbmr_alloc(f, 16));
  EXPECT_EQ(f->chunk_count, 2u);
  EXPECT_EQ(next, f->current);
  EXPECT_NE(f->current, first);
  EXPECT_EQ(f->used, 16u);
  memset(next, 1, 16);
  rm_fbmr(f, 0);
}

TEST(FixedBlocks, FreedBlocksComeBackMostRecentFirst) {
  fbmr *f = init_fbmr(1000000, 32);
  void *a = fbmr_alloc(f, 32);
  void *b = fbmr_alloc(f, 32);
  fbmr_free(f, a);
  fbmr_free(f, b);
  EXPECT_EQ(f->free_count, 2u);
  EXPECT_EQ(fbmr_alloc(f, 32), b);
  EXPECT_EQ(fbmr_alloc(f, 32), a);
  EXPECT_EQ(f->free_count, 0u);
  void *c = fbmr_alloc(f, 32);
  std::set<void *> distinct = {a, b, c};
  EXPECT_EQ(distinct.size(), 3u);
  rm_fbmr(f, 0);
}

TEST(FixedBlocks, WrongSizeIsReported) {
  RecordingHooks hooks;
  fbmr *f = init_fbmr(1000000, 16);
  EXPECT_EQ(fbmr_alloc(f, 8), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text, "Incorrect block size: 8 compared to predefined 16");
  EXPECT_EQ(f->used, 0u);
  rm_fbmr(f, 0);
}

TEST(FixedBlocks, ReleaseHonoursTagAndCount) {
  fbmr *f = init_fbmr(1000000, 8);
  f->owner = 3;
  f->ref_count = 3;
  rm_fbmr(f, 0);
  EXPECT_EQ(f->ref_count, 3u);
  rm_fbmr(f, 3);
  EXPECT_EQ(f->ref_count, 2u);
  rm_fbmr(f, 3);
  EXPECT_EQ(f->ref_count, 1u);
  rm_fbmr(f, 3);
}

TEST(FixedBlocks, UnusableBlockSizesAreRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(init_fbmr(1000000, 0), nullptr);
  EXPECT_EQ(init_fbmr(1000000, 500000), nullptr);
  EXPECT_EQ(hooks.count(), 2u);
}

}  // namespace
