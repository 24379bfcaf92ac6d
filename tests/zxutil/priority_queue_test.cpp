// The bounded top-N queue.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "zxutil/zx_prq.h"

namespace {

std::vector<double> values(const prqQueue *q) {
  std::vector<double> v;
  for (int32_t i = 1; i <= q->size; ++i) v.push_back(q->pairs[i]->value);
  return v;
}

TEST(PriorityQueue, KeepsTheLargestWithTheSmallestAtTheRoot) {
  zxtest::FakeHost host;
  quv_pool *pool = xmpoolcr(nullptr, 0, 1024, 0);
  prqQueue *q = mk_prq(pool, 2);
  for (double v : {5.0, 1.0, 3.0}) ASSERT_EQ(prq_insert(pool, q, static_cast<int64_t>(v), v), 0);
  EXPECT_EQ(values(q), (std::vector<double>{3.0, 5.0}));
  EXPECT_EQ(q->pairs[1]->item, 3);
}

TEST(PriorityQueue, AnEqualValueReplacesTheRoot) {
  zxtest::FakeHost host;
  quv_pool *pool = xmpoolcr(nullptr, 0, 1024, 0);
  prqQueue *q = mk_prq(pool, 1);
  prq_insert(pool, q, 1, 0.3);
  prq_insert(pool, q, 2, 0.3);
  EXPECT_EQ(q->pairs[1]->item, 2);
}

TEST(PriorityQueue, OffersBelowAFullQueueTakeNoMemory) {
  zxtest::FakeHost host;
  quv_pool *pool = xmpoolcr(nullptr, 0, 1024, 0);
  prqQueue *q = mk_prq(pool, 3);
  for (int i = 10; i > 7; --i) prq_insert(pool, q, i, i);
  host.failAllocAfter = 0;
  for (int i = 7; i > 0; --i) EXPECT_EQ(prq_insert(pool, q, i, i), 0);
  EXPECT_EQ(values(q).size(), 3u);
  EXPECT_EQ(q->pairs[1]->value, 8.0);
}

TEST(PriorityQueue, ARefusedPairLeavesTheQueueAsItWas) {
  zxtest::FakeHost host;
  quv_pool *pool = xmpoolcr(nullptr, 0, 1024, 0);
  prqQueue *q = mk_prq(pool, 2);
  prq_insert(pool, q, 1, 1.0);
  host.failAllocAfter = 0;
  EXPECT_EQ(prq_insert(pool, q, 2, 2.0), 800);
  EXPECT_TRUE(host.logged(800));
  EXPECT_EQ(values(q), std::vector<double>{1.0});
}

}  // namespace
