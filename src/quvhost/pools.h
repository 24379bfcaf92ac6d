// Host memory pools. Modules take their memory from pools; a pool frees
// every block it still holds when it is deleted, and the step's pools are
// deleted when the step ends. Failure injection lets tests exhaust them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quvhost {

// The blocks a pool holds, by address: an open-addressing table (linear
// probing, deletion by backward shift), so that taking and giving back a
// block costs no allocation of its own.
class BlockTable {
 public:
  struct Slot {
    void *block = nullptr;  // null: empty
    size_t size = 0;
  };
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // False when the table cannot grow.
  bool insert(void *block, size_t size);
  Slot *find(const void *block);
  void erase(Slot *slot);
  template <typename F>
  void for_each(F f) const {
    for (const Slot &s : slots_)
      if (s.block) f(s.block, s.size);
  }

 private:
  size_t home(const void *block) const {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) * 0x9e3779b97f4a7c15ull;
    return static_cast<size_t>(h >> 20) & mask_;
  }
  bool grow();
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace quvhost

struct quv_pool {
  std::string name;
  bool long_lived = false;
  quvhost::BlockTable blocks;
  size_t bytes = 0;
  // Freed small blocks kept for the pool's next requests of their size
  // class (16-byte steps up to 256 bytes): modules take and give back a
  // node and its text for every word.
  std::vector<void *> spare[16];
};

namespace quvhost {

class Pools {
 public:
  ~Pools();
  quv_pool *create(const std::string &name, bool long_lived);
  quv_pool *find(const std::string &name) const;
  void *alloc(quv_pool *pool, size_t size, bool zero);
  void free(quv_pool *pool, void *p);
  void destroy(quv_pool *pool);
  // Deletes every pool that does not outlive the step.
  void end_step();
  quv_pool *long_lived();
  size_t live_blocks() const;

  // Failure injection: allocations fail once `n` more have succeeded
  // (n < 0: never). `fail_all` makes every allocation fail.
  void fail_after(long n) { fail_after_ = n; }
  void fail_all(bool on) { fail_after_ = on ? 0 : -1; }

  // Bytes a step may still take.
  size_t limit = size_t(1) << 34;

 private:
  static void release_all(quv_pool *pool);
  std::map<quv_pool *, std::unique_ptr<quv_pool>> pools_;
  quv_pool *long_lived_ = nullptr;
  long fail_after_ = -1;
  size_t total_ = 0;
};

}  // namespace quvhost
