#include "quvhost/pools.h"

#include <cstdlib>
#include <cstring>

namespace quvhost {

bool BlockTable::grow() {
  size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
  std::vector<Slot> old;
  try {
    old.swap(slots_);
    slots_.assign(capacity, Slot{});
  } catch (...) {
    slots_.swap(old);
    return false;
  }
  mask_ = capacity - 1;
  for (const Slot &s : old) {
    if (!s.block) continue;
    size_t i = home(s.block);
    while (slots_[i].block) i = (i + 1) & mask_;
    slots_[i] = s;
  }
  return true;
}

bool BlockTable::insert(void *block, size_t size) {
  // At most half full, so that probes stay short.
  if ((count_ + 1) * 2 > slots_.size() && !grow()) return false;
  size_t i = home(block);
  while (slots_[i].block) i = (i + 1) & mask_;
  slots_[i] = Slot{block, size};
  ++count_;
  return true;
}

BlockTable::Slot *BlockTable::find(const void *block) {
  if (count_ == 0 || !block) return nullptr;
  for (size_t i = home(block);; i = (i + 1) & mask_) {
    if (slots_[i].block == block) return &slots_[i];
    if (!slots_[i].block) return nullptr;
  }
}

void BlockTable::erase(Slot *slot) {
  size_t i = static_cast<size_t>(slot - slots_.data());
  slots_[i] = Slot{};
  --count_;
  // Moves back the entries of the run after the hole that may no longer
  // be reached from their home slot.
  for (size_t j = (i + 1) & mask_; slots_[j].block; j = (j + 1) & mask_) {
    size_t h = home(slots_[j].block);
    // The entry stays when its home lies cyclically in (i, j].
    bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    slots_[j] = Slot{};
    i = j;
  }
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every freed block goes back to malloc, so that a
// use after free is still caught.
constexpr bool kKeepSpares = false;
#else
constexpr bool kKeepSpares = true;
#endif

// The size class of a request (1 to 16), or 0 for blocks above 256 bytes.
size_t size_class(size_t size) { return size > 256 ? 0 : size ? (size + 15) >> 4 : 1; }

}  // namespace

void Pools::release_all(quv_pool *pool) {
  pool->blocks.for_each([](void *block, size_t) { std::free(block); });
  for (auto &list : pool->spare) {
    for (void *block : list) std::free(block);
    list.clear();
  }
}

Pools::~Pools() {
  for (auto &[p, pool] : pools_) release_all(pool.get());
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
  const size_t cls = size_class(size);
  void *p = nullptr;
  if (cls && !pool->spare[cls - 1].empty()) {
    p = pool->spare[cls - 1].back();
    pool->spare[cls - 1].pop_back();
  } else {
    // A small block gets its class's full size, so that it can serve any
    // request of the class once it is freed.
    p = std::malloc(cls ? cls << 4 : size);
  }
  if (!p) return nullptr;
  if (zero) std::memset(p, 0, size);
  if (!pool->blocks.insert(p, size)) {
    std::free(p);
    return nullptr;
  }
  pool->bytes += size;
  total_ += size;
  return p;
}

void Pools::free(quv_pool *pool, void *p) {
  if (!p) return;
  // A block freed through the wrong pool is still found: modules free by
  // address and some pass the default pool.
  auto release = [&](quv_pool *q) {
    BlockTable::Slot *slot = q->blocks.find(p);
    if (!slot) return false;
    const size_t size = slot->size;
    q->bytes -= size;
    total_ -= size;
    q->blocks.erase(slot);
    const size_t cls = size_class(size);
    if (kKeepSpares && cls) {
      try {
        q->spare[cls - 1].push_back(p);
        return true;
      } catch (...) {
      }
    }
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
  release_all(pool);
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
    release_all(it->second.get());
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
