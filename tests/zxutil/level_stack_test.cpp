// The stack of filter and search levels: every push records its kind, and
// the stack grows past its first hundred levels.
#include <gtest/gtest.h>

#include "zxutil/zx_levels.h"
#include "zxutil_host.h"

namespace {

class LevelStack : public ZxutilHost {
 protected:
  void SetUp() override {
    ZxutilHost::SetUp();
    pool_ = xmpoolcr("levels", 0, 1024, QUV_POOL_LONG_LIVED);
    ASSERT_NE(pool_, nullptr);
  }
  static int32_t kindOf(int n) { return n % 3 == 0 ? ZXU_LEVEL_SEARCH : ZXU_LEVEL_FILTER; }
  filterState filter_{};
  quv_pool *pool_ = nullptr;
};

TEST_F(LevelStack, GrowsAndKeepsEveryKind) {
  for (int n = 1; n <= 1000; ++n) ASSERT_EQ(pushFilterLevel(&filter_, kindOf(n), pool_), 0) << n;
  EXPECT_EQ(filter_.filterLevel, 1000);
  EXPECT_GE(filter_.levelCapacity, 1000);
  for (int n = 1; n <= 1000; ++n) EXPECT_EQ(levelKind(&filter_, n), kindOf(n)) << n;
  EXPECT_EQ(levelKind(&filter_, 0), -1);
  EXPECT_EQ(levelKind(&filter_, 1001), -1);
}

TEST_F(LevelStack, TheFirstHundredNeedNoMemory) {
  session_->pools.fail_all(true);
  for (int n = 1; n <= ZXU_LEVEL_ROOM; ++n) ASSERT_EQ(pushFilterLevel(&filter_, kindOf(n), pool_), 0);
  EXPECT_EQ(filter_.levelKinds, filter_.levelRoom);
  // The 101st needs room the pool refuses: nothing changes.
  EXPECT_EQ(pushFilterLevel(&filter_, ZXU_LEVEL_SEARCH, pool_), 800);
  EXPECT_TRUE(saw(710, 800));
  EXPECT_EQ(filter_.filterLevel, ZXU_LEVEL_ROOM);
  session_->pools.fail_all(false);
  EXPECT_EQ(pushFilterLevel(&filter_, ZXU_LEVEL_SEARCH, pool_), 0);
  EXPECT_EQ(filter_.filterLevel, ZXU_LEVEL_ROOM + 1);
  EXPECT_NE(filter_.levelKinds, filter_.levelRoom);
  for (int n = 1; n <= ZXU_LEVEL_ROOM; ++n) EXPECT_EQ(levelKind(&filter_, n), kindOf(n)) << n;
  EXPECT_EQ(levelKind(&filter_, ZXU_LEVEL_ROOM + 1), ZXU_LEVEL_SEARCH);
}

}  // namespace
