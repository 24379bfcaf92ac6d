#include "foundation/shmem.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "foundation/hooks.h"

namespace {
// Segments hold prebuilt images of one user's processes: nobody else may
// read them, let alone write into them.
constexpr int kSegmentMode = 0600;
void *const kAttachFailed = reinterpret_cast<void *>(-1);
}  // namespace

void *kx_create_shmem(int32_t key, uint64_t size) {
  int id = shmget(static_cast<key_t>(key), static_cast<size_t>(size),
                  IPC_CREAT | IPC_EXCL | kSegmentMode);
  void *address = id < 0 ? kAttachFailed : shmat(id, nullptr, 0);
  if (address == kAttachFailed) {
    // A segment created here but not attachable would only be left behind.
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    pup_exeption(KX_LEVEL_ERROR, "Cannot create shared memory segment\n");
    return nullptr;
  }
  memset(address, 0, static_cast<size_t>(size));
  return address;
}

void *kx_get_shmem(int32_t key, uint64_t size) {
  int id = shmget(static_cast<key_t>(key), static_cast<size_t>(size), kSegmentMode);
  void *address = id < 0 ? kAttachFailed : shmat(id, nullptr, 0);
  if (address == kAttachFailed) {
    pup_exeption(KX_LEVEL_ERROR, "Cannot access shared memory segment\n");
    return nullptr;
  }
  return address;
}
