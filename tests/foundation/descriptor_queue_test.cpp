#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/int_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(IntQueue, FixedQueueRefusesWhenFullAndKeepsOrder) {
  int_queue *q = init_int_queue(2);
  EXPECT_EQ(en_int_queue(q, 5), 1);
  EXPECT_EQ(en_int_queue(q, 6), 1);
  EXPECT_EQ(en_int_queue(q, 7), 0);
  int32_t out = 0;
  EXPECT_EQ(de_int_queue(q, &out), 1);
  EXPECT_EQ(out, 5);
  EXPECT_EQ(de_int_queue(q, &out), 1);
  EXPECT_EQ(out, 6);
  out = -1;
  EXPECT_EQ(de_int_queue(q, &out), 0);
  EXPECT_EQ(out, -1);
  rm_int_queue(q, 0);
}

TEST(IntQueue, EmptyQueueAnswersAtOnceOrAfterTheTimeOut) {
  int_queue *q = init_int_queue(4);
  int32_t out;
  auto start = Clock::now();
  EXPECT_EQ(de_int_queue_with_timeout(q, &out, 0), 0);
  EXPECT_EQ(de_int_queue_with_timeout(q, &out, -5), 0);
  EXPECT_LT(elapsed_ms(start), 40);
  start = Clock::now();
  EXPECT_EQ(de_int_queue_with_timeout(q, &out, 50), 0);
  EXPECT_GE(elapsed_ms(start), 45);
  rm_int_queue(q, 0);
}

TEST(IntQueue, GrowthKeepsOrderWhenOldestSitsInSecondCell) {
  int_queue *q = init_growable_int_queue(2, 1, 3);
  int32_t out;
  ASSERT_EQ(en_int_queue(q, 1), 1);
  ASSERT_EQ(en_int_queue(q, 2), 1);
  ASSERT_EQ(de_int_queue(q, &out), 1);
  ASSERT_EQ(en_int_queue(q, 3), 1);  // wraps into cell 0
  EXPECT_EQ(q->head, 1u);
  EXPECT_EQ(q->capacity, 2u);
  EXPECT_EQ(en_int_queue(q, 4), 1);  // grows to the maximum
  EXPECT_EQ(q->capacity, 3u);
  EXPECT_EQ(q->head, 1u);
  EXPECT_EQ(en_int_queue(q, 5), 0);  // at the maximum: refused
  for (int32_t expected : {2, 3, 4}) {
    ASSERT_EQ(de_int_queue(q, &out), 1);
    EXPECT_EQ(out, expected);
  }
  EXPECT_EQ(nb_elements_int_queue(q), 0u);
  rm_int_queue(q, 0);
}

TEST(IntQueue, MaximumBelowCapacityIsRaisedAndNoMaximumGrowsFreely) {
  int_queue *q = init_growable_int_queue(4, 1, 2);
  EXPECT_EQ(q->maximum, 4);
  rm_int_queue(q, 0);
  q = init_growable_int_queue(1, 1, 0);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(en_int_queue(q, i), 1);
  int32_t out;
  for (int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(de_int_queue(q, &out), 1);
    ASSERT_EQ(out, i);
  }
  rm_int_queue(q, 0);
}

TEST(IntQueue, KeepsWorkingAcrossTheWrapOfHeadAndTail) {
  int_queue *q = init_int_queue(3);
  int32_t next_in = 0, next_out = 0, out;
  for (int round = 0; round < 20; ++round) {
    int add = 1 + round % 3;
    for (int i = 0; i < add; ++i) ASSERT_EQ(en_int_queue(q, next_in++), 1);
    ASSERT_EQ(nb_elements_int_queue(q), static_cast<uint32_t>(add));
    for (int i = 0; i < add; ++i) {
      ASSERT_EQ(de_int_queue(q, &out), 1);
      ASSERT_EQ(out, next_out++);
    }
  }
  rm_int_queue(q, 0);
}

TEST(IntQueue, OnlyTheOwnerReleases) {
  int_queue *q = init_int_queue(2);
  q->owner = 3;
  q->ref_count = 2;
  rm_int_queue(q, 1);
  EXPECT_EQ(q->ref_count, 2);
  rm_int_queue(q, 3);
  EXPECT_EQ(q->ref_count, 1);
  rm_int_queue(q, 3);  // frees (checked by the sanitizers)
}

TEST(ThreadsIntQueue, WaitingTakerIsWokenByAnAddition) {
  int_queue *q = init_int_queue(2);
  std::atomic<int32_t> got{-1};
  std::thread taker([&] {
    int32_t out;
    auto start = Clock::now();
    // A wake-up that finds the queue empty answers 0: call again.
    while (elapsed_ms(start) < 5000) {
      if (de_int_queue_with_infinite_timeout(q, &out)) {
        got = out;
        return;
      }
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(en_int_queue(q, 42), 1);
  taker.join();
  EXPECT_EQ(got, 42);
  rm_int_queue(q, 0);
}

TEST(ThreadsIntQueue, ProducersAndTakersHandOverEveryValueOnce) {
  // Small and growable up to 3, so producers meet a full queue often.
  int_queue *q = init_growable_int_queue(2, 1, 3);
  constexpr int kProducers = 3, kPerProducer = 300, kTakers = 3;
  std::atomic<int> taken_total{0};
  std::mutex seen_lock;
  std::vector<int> seen(kProducers * kPerProducer, 0);
  std::vector<std::vector<int>> order_per_taker(kTakers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      auto start = Clock::now();
      for (int i = 0; i < kPerProducer; ++i) {
        while (!en_int_queue(q, p * kPerProducer + i)) {
          if (elapsed_ms(start) > 20000) return;
          std::this_thread::yield();
        }
      }
    });
  for (int t = 0; t < kTakers; ++t)
    threads.emplace_back([&, t] {
      auto start = Clock::now();
      while (taken_total < kProducers * kPerProducer && elapsed_ms(start) < 20000) {
        int32_t out;
        if (!de_int_queue_with_timeout(q, &out, 20)) continue;
        ++taken_total;
        order_per_taker[t].push_back(out);
        std::lock_guard<std::mutex> g(seen_lock);
        seen[out]++;
      }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(taken_total, kProducers * kPerProducer);
  for (int v : seen) ASSERT_EQ(v, 1);
  // Each taker sees every producer's values in the order they were added.
  for (const auto &order : order_per_taker) {
    std::vector<int> last(kProducers, -1);
    for (int v : order) {
      int p = v / kPerProducer;
      ASSERT_GT(v, last[p]);
      last[p] = v;
    }
  }
  EXPECT_LE(q->capacity, 3u);
  EXPECT_EQ(nb_elements_int_queue(q), 0u);
  rm_int_queue(q, 0);
}

}  // namespace
