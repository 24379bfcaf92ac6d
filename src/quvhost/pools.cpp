#include "quvhost/pools.h"

#include <cstdlib>
#include <cstring>

namespace quvhost {

Pools::~Pools() {
  for (auto &[p, pool] : pools_)
    for (auto &[block, size] : pool->blocks) std::free(block);
}

quv_pool *Pools::create(const std::string &name, bool long_lived) {
  auto pool = std::make_unique<quv_pool>();
  pool->name = name;
  pool->long_lived = long_lived;
  quv_pool *raw = pool.get();
  pools_[raw] = std::move(pool);
  return raw;
}

quv_pool *Pools::find(const std::string &name) const {
  if (name.empty()) return nullptr;
  for (auto &[p, pool] : pools_)
    if (pool->name == name) return p;
  return nullptr;
}

void *Pools::alloc(quv_pool *pool, size_t size, bool zero) {
  if (!pool || !pools_.count(pool)) return nullptr;
  if (fail_after_ == 0) return nullptr;
  if (fail_after_ > 0) --fail_after_;
  if (size > limit || total_ + size > limit) return nullptr;
  void *p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  if (zero) std::memset(p, 0, size);
  pool->blocks[p] = size;
  pool->bytes += size;
  total_ += size;
  return p;
}

void Pools::free(quv_pool *pool, void *p) {
  if (!p) return;
  // A block freed through the wrong pool is still found: modules free by
  // address and some pass the default pool.
  auto release = [&](quv_pool *q) {
    auto it = q->blocks.find(p);
    if (it == q->blocks.end()) return false;
    q->bytes -= it->second;
    total_ -= it->second;
    q->blocks.erase(it);
    std::free(p);
    return true;
  };
  if (pool && pools_.count(pool) && release(pool)) return;
  for (auto &[raw, q] : pools_)
    if (release(raw)) return;
}

void Pools::destroy(quv_pool *pool) {
  auto it = pools_.find(pool);
  if (it == pools_.end()) return;
  for (auto &[block, size] : pool->blocks) std::free(block);
  total_ -= pool->bytes;
  if (pool == long_lived_) long_lived_ = nullptr;
  pools_.erase(it);
}

void Pools::end_step() {
  for (auto it = pools_.begin(); it != pools_.end();) {
    if (it->second->long_lived) {
      ++it;
      continue;
    }
    for (auto &[block, size] : it->second->blocks) std::free(block);
    total_ -= it->second->bytes;
    it = pools_.erase(it);
  }
}

quv_pool *Pools::long_lived() {
  if (!long_lived_) long_lived_ = create("__QUV_GLOBAL", true);
  return long_lived_;
}

size_t Pools::live_blocks() const {
  size_t n = 0;
  for (auto &[p, pool] : pools_) n += pool->blocks.size();
  return n;
}

}  // namespace quvhost
