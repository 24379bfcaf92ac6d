// Host memory pools. Modules take their memory from pools; a pool frees
// every block it still holds when it is deleted, and the step's pools are
// deleted when the step ends. Failure injection lets tests exhaust them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

struct quv_pool {
  std::string name;
  bool long_lived = false;
  std::unordered_map<void *, size_t> blocks;
  size_t bytes = 0;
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
  std::map<quv_pool *, std::unique_ptr<quv_pool>> pools_;
  quv_pool *long_lived_ = nullptr;
  long fail_after_ = -1;
  size_t total_ = 0;
};

}  // namespace quvhost
