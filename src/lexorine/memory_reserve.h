// Headroom for a threaded step that runs out of memory.
//
// While a step's threads run, a reserve of address space is held; the first
// allocation that fails gives it back and is tried again. The threads still
// starting (their thread-local blocks), those winding down and the step's
// report then find memory, where the C library would otherwise end the
// process, and the step, seeing the reserve spent, ends with its error.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

class memoryReserve {
 public:
  // Holds `bytes` of address space (untouched: no memory is used) and
  // makes this reserve the one a failed allocation gives back. One reserve
  // is active at a time; a second one made meanwhile holds nothing.
  explicit memoryReserve(size_t bytes);
  ~memoryReserve();
  memoryReserve(const memoryReserve &) = delete;
  memoryReserve &operator=(const memoryReserve &) = delete;

  // Gives the reserve back; true when this call did (false when it was
  // given back before or never held).
  bool release();
  // Memory ran out while the reserve was held: it has been given back.
  bool spent() const { return spent_.load(std::memory_order_acquire); }
  // The reserve is held.
  bool held() const { return block_.load(std::memory_order_acquire) != nullptr; }

 private:
  std::atomic<void *> block_{nullptr};
  std::atomic<bool> spent_{false};
  size_t bytes_ = 0;
  bool active_ = false;
  std::new_handler previous_ = nullptr;
};

// Gives back the active reserve, if any, as a failed allocation of the
// engine's own (reported through its memory hook) does.
void releaseActiveMemoryReserve();
