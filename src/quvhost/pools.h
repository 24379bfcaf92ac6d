// Host memory pools. Modules take their memory from pools; a pool frees
// every block it still holds when it is deleted, and the step's pools are
// deleted when the step ends. Failure injection lets tests exhaust them.
//
// Every block carries a small header in front of it: its pool, its size
// and its neighbours in the pool's list of blocks. Taking and giving back
// a block touch that header only, never a table of addresses; the list lets
// a pool free what it still holds and count it (the leak checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct quv_pool {
  std::string name;
  bool long_lived = false;
  // The blocks held: a doubly linked list through the blocks' headers.
  void *first = nullptr;
  size_t blocks = 0;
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
  // Gives a block back to the pool that holds it, whichever pool is named
  // (modules free by address and some pass the default pool). A pointer
  // that is no pool block is left alone.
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
