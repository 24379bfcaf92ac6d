#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/locks.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

struct Counts {
  uint32_t readers, writer, waiting;
};

Counts counts_of(kxrwlock *w) {
  lock_kxnlock(w->lock);
  Counts c{w->readers, w->writer, w->waiting_writers};
  unlock_kxnlock(w->lock);
  return c;
}

// Polls (bounded) until the lock shows `waiting` waiting writers.
bool wait_for_waiting_writers(kxrwlock *w, uint32_t waiting) {
  for (int i = 0; i < 2000; ++i) {
    if (counts_of(w).waiting == waiting) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(KxnlockDeadline, NanosecondsStayBelowOneSecond) {
  struct timeval now {};
  now.tv_sec = 1000;
  now.tv_usec = 999999;
  struct timespec d = deadline_kxnlock(now, 999);
  EXPECT_EQ(d.tv_sec, 1001);
  EXPECT_EQ(d.tv_nsec, 998999000);
  d = deadline_kxnlock(now, 1500);
  EXPECT_EQ(d.tv_sec, 1002);
  EXPECT_EQ(d.tv_nsec, 499999000);
  now.tv_usec = 0;
  d = deadline_kxnlock(now, 0);
  EXPECT_EQ(d.tv_sec, 1000);
  EXPECT_EQ(d.tv_nsec, 0);
}

TEST(ThreadsKxnlock, TimedWaitWithoutSignalTimesOut) {
  kxnlock *l = init_kxnlock();
  lock_kxnlock(l);
  auto start = Clock::now();
  int r = 1;
  // A spurious wake-up answers 1; only a time-out ends the loop with 0.
  for (int i = 0; i < 5 && r == 1; ++i) r = wait_with_timeout_kxnlock(l, 150);
  unlock_kxnlock(l);
  EXPECT_EQ(r, 0);
  EXPECT_GE(elapsed_ms(start), 140);
  free_kxnlock(l);
}

TEST(ThreadsKxnlock, SignalEndsTheTimedWait) {
  kxnlock *l = init_kxnlock();
  bool ready = false;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock_kxnlock(l);
    ready = true;
    notify_kxnlock(l);
    unlock_kxnlock(l);
  });
  lock_kxnlock(l);
  auto start = Clock::now();
  while (!ready && elapsed_ms(start) < 5000) wait_with_timeout_kxnlock(l, 5000);
  unlock_kxnlock(l);
  t.join();
  EXPECT_TRUE(ready);
  EXPECT_LT(elapsed_ms(start), 4000);
  free_kxnlock(l);
}

TEST(ThreadsRwLock, ReadersShareTheLock) {
  kxrwlock *w = init_kxrwlock();
  lock_reader_kxrwlock(w);
  EXPECT_EQ(lock_reader_with_timeout_kxrwlock(w, 0), 1);
  EXPECT_EQ(counts_of(w).readers, 2u);
  EXPECT_EQ(lock_writer_with_timeout_kxrwlock(w, 0), 0);
  EXPECT_EQ(counts_of(w).waiting, 0u);  // the refused writer withdrew
  unlock_reader_kxrwlock(w);
  unlock_reader_kxrwlock(w);
  EXPECT_EQ(lock_writer_with_timeout_kxrwlock(w, 0), 1);
  EXPECT_EQ(lock_reader_with_timeout_kxrwlock(w, 0), 0);
  unlock_writer_kxrwlock(w);
  free_kxrwlock(w);
}

TEST(ThreadsRwLock, PrefersWriters) {
  kxrwlock *w = init_kxrwlock();
  lock_reader_kxrwlock(w);
  std::atomic<bool> writer_in{false};
  std::thread writer([&] {
    lock_writer_kxrwlock(w);
    writer_in = true;
    unlock_writer_kxrwlock(w);
  });
  ASSERT_TRUE(wait_for_waiting_writers(w, 1));

  // A waiting writer stops new readers at once, counts untouched.
  EXPECT_EQ(lock_reader_with_timeout_kxrwlock(w, 0), 0);
  Counts c = counts_of(w);
  EXPECT_EQ(c.readers, 1u);
  EXPECT_EQ(c.waiting, 1u);

  auto start = Clock::now();
  EXPECT_EQ(lock_reader_with_timeout_kxrwlock(w, 100), 0);
  EXPECT_GE(elapsed_ms(start), 95);
  EXPECT_FALSE(writer_in);

  unlock_reader_kxrwlock(w);  // the last reader leaves: the writer enters
  writer.join();
  EXPECT_TRUE(writer_in);
  c = counts_of(w);
  EXPECT_EQ(c.readers, 0u);
  EXPECT_EQ(c.writer, 0u);
  EXPECT_EQ(c.waiting, 0u);
  free_kxrwlock(w);
}

TEST(ThreadsRwLock, SingleWriterGivesUpWhileAnotherWriterWaits) {
  kxrwlock *w = init_kxrwlock();
  lock_reader_kxrwlock(w);
  std::thread writer([&] {
    lock_writer_kxrwlock(w);
    unlock_writer_kxrwlock(w);
  });
  ASSERT_TRUE(wait_for_waiting_writers(w, 1));
  auto start = Clock::now();
  EXPECT_EQ(lock_single_writer_kxrwlock(w), 0);
  EXPECT_EQ(lock_single_writer_with_timeout_kxrwlock(w, 500), 0);
  EXPECT_LT(elapsed_ms(start), 400);  // at once, no waiting
  unlock_reader_kxrwlock(w);
  writer.join();
  free_kxrwlock(w);
}

TEST(ThreadsRwLock, SingleWriterYieldsToAWriterArrivingLater) {
  kxrwlock *w = init_kxrwlock();
  lock_reader_kxrwlock(w);
  std::atomic<int> single_result{-1};
  std::thread single([&] { single_result = lock_single_writer_kxrwlock(w); });
  ASSERT_TRUE(wait_for_waiting_writers(w, 1));
  std::atomic<bool> writer_in{false}, release{false};
  std::thread writer([&] {
    lock_writer_kxrwlock(w);
    writer_in = true;
    // Hold the lock until the single writer has answered, so that it cannot
    // slip in after this writer has come and gone.
    auto start = Clock::now();
    while (!release && elapsed_ms(start) < 5000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unlock_writer_kxrwlock(w);
  });
  ASSERT_TRUE(wait_for_waiting_writers(w, 2));
  unlock_reader_kxrwlock(w);
  single.join();
  EXPECT_EQ(single_result, 0);
  release = true;
  writer.join();
  EXPECT_TRUE(writer_in);
  Counts c = counts_of(w);
  EXPECT_EQ(c.writer, 0u);
  EXPECT_EQ(c.waiting, 0u);
  free_kxrwlock(w);
}

TEST(ThreadsRwLock, SingleWriterEntersOnceReadersDrain) {
  kxrwlock *w = init_kxrwlock();
  lock_reader_kxrwlock(w);
  std::atomic<int> result{-1};
  std::thread single([&] {
    result = lock_single_writer_with_timeout_kxrwlock(w, 5000);
    if (result == 1) unlock_writer_kxrwlock(w);
  });
  ASSERT_TRUE(wait_for_waiting_writers(w, 1));
  unlock_reader_kxrwlock(w);
  single.join();
  EXPECT_EQ(result, 1);
  free_kxrwlock(w);
}

TEST(ThreadsRwLock, TimedWriterThatGivesUpLetsBlockedReadersIn) {
  kxrwlock *w = init_kxrwlock();
  lock_reader_kxrwlock(w);
  std::atomic<int> writer_result{-1};
  std::thread writer([&] { writer_result = lock_writer_with_timeout_kxrwlock(w, 150); });
  ASSERT_TRUE(wait_for_waiting_writers(w, 1));
  std::atomic<bool> second_reader_in{false};
  std::thread reader([&] {
    lock_reader_kxrwlock(w);  // blocked only by the waiting writer
    second_reader_in = true;
    unlock_reader_kxrwlock(w);
  });
  writer.join();
  EXPECT_EQ(writer_result, 0);
  // The first reader still holds the lock: only the writer's withdrawal can
  // have woken the second.
  auto start = Clock::now();
  while (!second_reader_in && elapsed_ms(start) < 3000)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(second_reader_in);
  unlock_reader_kxrwlock(w);
  reader.join();
  free_kxrwlock(w);
}

TEST(ThreadsRwLock, WritersExcludeEveryoneUnderLoad) {
  kxrwlock *w = init_kxrwlock();
  int shared_a = 0, shared_b = 0;  // equal whenever no writer is inside
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        lock_writer_kxrwlock(w);
        ++shared_a;
        ++shared_b;
        unlock_writer_kxrwlock(w);
      }
    });
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        if (lock_reader_with_timeout_kxrwlock(w, 1000)) {
          if (shared_a != shared_b) torn = true;
          unlock_reader_kxrwlock(w);
        }
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(shared_a, 900);
  Counts c = counts_of(w);
  EXPECT_EQ(c.readers, 0u);
  EXPECT_EQ(c.writer, 0u);
  EXPECT_EQ(c.waiting, 0u);
  free_kxrwlock(w);
}

}  // namespace
