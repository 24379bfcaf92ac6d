#include <gtest/gtest.h>

#include <vector>

#include "foundation/binio.h"
#include "foundation/llist.h"
#include "foundation/plmr.h"

namespace {

TEST(FifoQueue, ValuesComeOutInTheOrderTheyWentIn) {
  l_fifo *q = init_l_fifo(nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(is_empty_l_fifo(q), 1);
  for (int32_t v : {4, -2, 7}) EXPECT_EQ(push_l_fifo(q, v), 1);
  EXPECT_EQ(nb_elt_l_fifo(q), 3u);
  EXPECT_EQ(pop_l_fifo(q), 4);
  EXPECT_EQ(push_l_fifo(q, 9), 1);
  std::vector<int32_t> out;
  while (!is_empty_l_fifo(q)) out.push_back(pop_l_fifo(q));
  EXPECT_EQ(out, (std::vector<int32_t>{-2, 7, 9}));
  EXPECT_EQ(nb_elt_l_fifo(q), 0u);
  EXPECT_EQ(pop_l_fifo(q), KX_ABSENT);
  free_l_fifo(q);
}

TEST(FifoQueue, AMaximumRefusesPushesUntilAPop) {
  l_fifo *q = init_with_max_elt_l_fifo(2);
  EXPECT_EQ(push_l_fifo(q, 1), 1);
  EXPECT_EQ(push_l_fifo(q, 2), 1);
  EXPECT_EQ(push_l_fifo(q, 3), 0);
  EXPECT_EQ(nb_elt_l_fifo(q), 2u);
  EXPECT_EQ(pop_l_fifo(q), 1);
  EXPECT_EQ(push_l_fifo(q, 3), 1);
  EXPECT_EQ(pop_l_fifo(q), 2);
  EXPECT_EQ(pop_l_fifo(q), 3);
  free_l_fifo(q);

  l_fifo *unbounded = init_with_max_elt_l_fifo(KX_ABSENT);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(push_l_fifo(unbounded, i), 1);
  free_l_fifo(unbounded);
}

TEST(FifoQueue, PoppedCellsAreReused) {
  l_fifo *q = init_l_fifo(nullptr);
  for (int i = 0; i < 50; ++i) push_l_fifo(q, i);
  for (int i = 0; i < 50; ++i) pop_l_fifo(q);
  uint32_t total = mem_plmr(q->region);
  for (int round = 0; round < 10000; ++round) {
    push_l_fifo(q, round);
    push_l_fifo(q, round + 1);
    ASSERT_EQ(pop_l_fifo(q), round);
    ASSERT_EQ(pop_l_fifo(q), round + 1);
  }
  EXPECT_EQ(mem_plmr(q->region), total);
  free_l_fifo(q);
}

TEST(FifoQueue, ClearForgetsValuesAndKeepsWorking) {
  l_fifo *q = init_l_fifo(nullptr);
  for (int i = 0; i < 10; ++i) push_l_fifo(q, i);
  pop_l_fifo(q);
  clear_l_fifo(q);
  EXPECT_EQ(is_empty_l_fifo(q), 1);
  EXPECT_EQ(nb_elt_l_fifo(q), 0u);
  EXPECT_EQ(pop_l_fifo(q), KX_ABSENT);
  push_l_fifo(q, 42);
  EXPECT_EQ(pop_l_fifo(q), 42);
  free_l_fifo(q);
}

// Clearing a queue made inside a caller's region must not reset that region:
// the queue record and the caller's own data live there too.
TEST(FifoQueue, ClearingARegionQueueLeavesTheRegionAlone) {
  plmr *region = init_plmr(1000);
  auto *mine = static_cast<int32_t *>(plmr_alloc(region, sizeof(int32_t)));
  *mine = 1234;
  l_fifo *q = init_l_fifo(region);
  push_l_fifo(q, 5);
  clear_l_fifo(q);
  for (int i = 0; i < 100; ++i) push_l_fifo(q, i);
  EXPECT_EQ(*mine, 1234);
  EXPECT_EQ(pop_l_fifo(q), 0);
  // Releasing a region queue is the region's business.
  rm_l_fifo(q, 0);
  free_l_fifo(q);
  EXPECT_EQ(pop_l_fifo(q), 1);
  free_plmr(region);
}

TEST(FifoQueue, ReleaseHonoursOwnerAndCount) {
  l_fifo *q = init_l_fifo(nullptr);
  q->owner = 7;
  q->ref_count = 2;
  rm_l_fifo(q, 3);
  EXPECT_EQ(q->ref_count, 2u);
  rm_l_fifo(q, 7);
  EXPECT_EQ(q->ref_count, 1u);
  rm_l_fifo(q, 7);  // frees; the leak checker of the sanitizer build sees the rest
}

}  // namespace
