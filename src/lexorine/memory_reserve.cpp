#include "lexorine/memory_reserve.h"

#include <sys/mman.h>

namespace {

std::atomic<memoryReserve *> g_active{nullptr};

// Operator new's handler while a reserve is active: give the reserve back
// and let the allocation be tried again, once; after that, fail as usual.
void releaseReserve() {
  memoryReserve *r = g_active.load(std::memory_order_acquire);
  if (r != nullptr && r->release()) return;
  throw std::bad_alloc();
}

}  // namespace

memoryReserve::memoryReserve(size_t bytes) : bytes_(bytes) {
  memoryReserve *none = nullptr;
  if (bytes == 0 || !g_active.compare_exchange_strong(none, this, std::memory_order_acq_rel)) return;
  active_ = true;
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p != MAP_FAILED) block_.store(p, std::memory_order_release);
  previous_ = std::set_new_handler(releaseReserve);
}

memoryReserve::~memoryReserve() {
  if (!active_) return;
  std::set_new_handler(previous_);
  g_active.store(nullptr, std::memory_order_release);
  if (void *p = block_.exchange(nullptr, std::memory_order_acq_rel)) munmap(p, bytes_);
}

bool memoryReserve::release() {
  void *p = block_.exchange(nullptr, std::memory_order_acq_rel);
  if (p == nullptr) return false;
  munmap(p, bytes_);
  spent_.store(true, std::memory_order_release);
  return true;
}

void releaseActiveMemoryReserve() {
  if (memoryReserve *r = g_active.load(std::memory_order_acquire)) r->release();
}
