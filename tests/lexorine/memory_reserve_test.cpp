#include "lexorine/memory_reserve.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

TEST(MemoryReserve, AFailedAllocationGivesItBackOnceThenFails) {
  memoryReserve reserve(1 << 20);
  ASSERT_TRUE(reserve.held());
  EXPECT_FALSE(reserve.spent());
  // What operator new calls when an allocation fails: the first call gives
  // the reserve back (the allocation is then tried again), the next throws.
  std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  handler();
  EXPECT_TRUE(reserve.spent());
  EXPECT_THROW(handler(), std::bad_alloc);
  EXPECT_FALSE(reserve.held());
  EXPECT_FALSE(reserve.release());
}

TEST(MemoryReserve, TheHandlerBeforeComesBackAndOnlyOneIsActive) {
  std::new_handler before = std::get_new_handler();
  {
    memoryReserve first(1 << 20);
    memoryReserve second(1 << 20);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.held());
    releaseActiveMemoryReserve();
    EXPECT_TRUE(first.spent());
    EXPECT_FALSE(second.spent());
  }
  EXPECT_EQ(std::get_new_handler(), before);
}

// Under a limit on address space, allocations fill it until one fails: the
// reserve is given back and that allocation, and small ones after it,
// succeed; without a reserve the first failure throws.
int fillUnderALimit(bool withReserve) {
  // 256 MiB beyond what the process has mapped already.
  unsigned long pages = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages == 0) return 3;
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (256ul << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  memoryReserve reserve(withReserve ? 32ul << 20 : 0);
  std::vector<void *> blocks;
  blocks.reserve(1 << 16);
  try {
    while (!reserve.spent()) blocks.push_back(::operator new(1 << 20));
    for (int i = 0; i < 1000; ++i) blocks.push_back(::operator new(1024));
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

TEST(MemoryReserve, HeadroomRemainsAfterTheFirstFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a limit on address space cannot be set under this sanitizer";
#endif
  EXPECT_EXIT(std::exit(fillUnderALimit(true)), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(fillUnderALimit(false)), ::testing::ExitedWithCode(1), "");
}

}  // namespace
