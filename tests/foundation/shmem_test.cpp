// System V shared memory segments: exclusive creation, zero fill, access
// from a second attachment, owner-only permissions, failure reports.

#include <grp.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shmem.h"
#include "support/recording_hook.h"

namespace {

class SharedMemoryTest : public ::testing::Test {
 protected:
  // Keys derived from the process id so that parallel runs do not meet.
  int32_t key(int n) {
    int32_t k = static_cast<int32_t>((static_cast<uint32_t>(getpid()) << 8) ^ 0x5a000000u) + n;
    keys_.push_back(k);
    return k;
  }
  void attached(void *address) {
    if (address != nullptr) addresses_.push_back(address);
  }
  void TearDown() override {
    for (void *a : addresses_) shmdt(a);
    for (int32_t k : keys_) {
      int id = shmget(k, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }
  static int mode_of(int32_t k) {
    struct shmid_ds ds;
    int id = shmget(k, 0, 0);
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0) return -1;
    return ds.shm_perm.mode & 0777;
  }

  RecordingHooks hooks_;
  std::vector<int32_t> keys_;
  std::vector<void *> addresses_;
};

TEST_F(SharedMemoryTest, CreatedSegmentIsZeroedAndSeenThroughASecondAttachment) {
  const int32_t k = key(1);
  auto *created = static_cast<unsigned char *>(kx_create_shmem(k, 8192));
  attached(created);
  ASSERT_NE(created, nullptr);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(created[i], 0) << i;
  memcpy(created, "image", 6);

  auto *found = static_cast<unsigned char *>(kx_get_shmem(k, 8192));
  attached(found);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, created);
  EXPECT_STREQ(reinterpret_cast<char *>(found), "image");
  // A smaller size than the segment's is accepted too.
  attached(kx_get_shmem(k, 16));
  EXPECT_EQ(hooks_.count(), 0u);
}

TEST_F(SharedMemoryTest, SegmentsAreOwnerOnly) {
  const int32_t k = key(2);
  attached(kx_create_shmem(k, 4096));
  EXPECT_EQ(mode_of(k), 0600);
}

TEST_F(SharedMemoryTest, AnotherUserCannotAttach) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  const int32_t k = key(3);
  attached(kx_create_shmem(k, 4096));
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    set_pcatch([](int32_t, const char *) {});
    _exit(kx_get_shmem(k, 4096) == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "nobody attached a segment of root";
}

TEST_F(SharedMemoryTest, SecondCreationOnTheSameKeyFails) {
  const int32_t k = key(4);
  attached(kx_create_shmem(k, 4096));
  ASSERT_EQ(hooks_.count(), 0u);
  EXPECT_EQ(kx_create_shmem(k, 4096), nullptr);
  ASSERT_EQ(hooks_.count(), 1u);
  EXPECT_EQ(hooks_.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks_.reports()[0].text, "Cannot create shared memory segment\n");
}

TEST_F(SharedMemoryTest, RefusedSizeFailsCreationWithoutLeavingASegment) {
  const int32_t k = key(5);
  EXPECT_EQ(kx_create_shmem(k, 0), nullptr);
  EXPECT_TRUE(hooks_.saw("Cannot create shared memory segment\n"));
  EXPECT_LT(shmget(k, 0, 0), 0);
}

TEST_F(SharedMemoryTest, AccessFailuresAreReported) {
  const int32_t missing = key(6);
  const int32_t small = key(7);
  attached(kx_create_shmem(small, 4096));
  hooks_.clear();
  EXPECT_EQ(kx_get_shmem(missing, 16), nullptr);
  // Asking for more than the segment holds.
  EXPECT_EQ(kx_get_shmem(small, 1 << 20), nullptr);
  ASSERT_EQ(hooks_.count(), 2u);
  for (const HookReport &r : hooks_.reports()) {
    EXPECT_EQ(r.level, KX_LEVEL_ERROR);
    EXPECT_EQ(r.text, "Cannot access shared memory segment\n");
  }
}

TEST(SharedMemoryDefaultHook, FailedCreationEndsTheProcess) {
  const int32_t k = static_cast<int32_t>((static_cast<uint32_t>(getpid()) << 8) ^ 0x5b000000u);
  EXPECT_EXIT(kx_create_shmem(k, 0), ::testing::ExitedWithCode(1),
              "ERROR: Cannot create shared memory segment");
}

}  // namespace
