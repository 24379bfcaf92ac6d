#include "quvhost/pools.h"

#include <cstdlib>
#include <cstring>

namespace quvhost {

namespace {

// In front of every block; 48 bytes, so that blocks stay 16-byte aligned.
struct Header {
  uint64_t check;  // kMagic ^ the header's address: a block of some pool
  quv_pool *pool;
  size_t size;     // as asked
  Header *prev, *next;
  uint64_t pad;
};
static_assert(sizeof(Header) == 48, "block headers keep blocks 16-byte aligned");

constexpr uint64_t kMagic = 0x51564842'4c4f434bull;  // "QVHBLOCK"

uint64_t check_of(const Header *h) { return kMagic ^ reinterpret_cast<uintptr_t>(h); }

Header *header_of(void *p) { return reinterpret_cast<Header *>(static_cast<char *>(p) - sizeof(Header)); }
void *block_of(Header *h) { return reinterpret_cast<char *>(h) + sizeof(Header); }

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every freed block goes back to malloc, so that a
// use after free is still caught.
constexpr bool kKeepSpares = false;
#else
constexpr bool kKeepSpares = true;
#endif

// The size class of a request (1 to 16), or 0 for blocks above 256 bytes.
size_t size_class(size_t size) { return size > 256 ? 0 : size ? (size + 15) >> 4 : 1; }

void link(quv_pool *pool, Header *h) {
  h->prev = nullptr;
  h->next = static_cast<Header *>(pool->first);
  if (h->next) h->next->prev = h;
  pool->first = h;
  ++pool->blocks;
}

void unlink(quv_pool *pool, Header *h) {
  if (h->prev) h->prev->next = h->next;
  else pool->first = h->next;
  if (h->next) h->next->prev = h->prev;
  --pool->blocks;
}

}  // namespace

void Pools::release_all(quv_pool *pool) {
  for (Header *h = static_cast<Header *>(pool->first); h;) {
    Header *next = h->next;
    h->check = 0;
    std::free(h);
    h = next;
  }
  pool->first = nullptr;
  pool->blocks = 0;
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
  Header *h = nullptr;
  if (cls && !pool->spare[cls - 1].empty()) {
    h = static_cast<Header *>(pool->spare[cls - 1].back());
    pool->spare[cls - 1].pop_back();
  } else {
    // A small block gets its class's full size, so that it can serve any
    // request of the class once it is freed.
    h = static_cast<Header *>(std::malloc(sizeof(Header) + (cls ? cls << 4 : size)));
  }
  if (!h) return nullptr;
  h->check = check_of(h);
  h->pool = pool;
  h->size = size;
  link(pool, h);
  void *p = block_of(h);
  if (zero) std::memset(p, 0, size);
  pool->bytes += size;
  total_ += size;
  return p;
}

void Pools::free(quv_pool *, void *p) {
  if (!p) return;
  Header *h = header_of(p);
  if (h->check != check_of(h)) return;
  quv_pool *q = h->pool;
  unlink(q, h);
  q->bytes -= h->size;
  total_ -= h->size;
  h->check = 0;
  const size_t cls = size_class(h->size);
  if (kKeepSpares && cls) {
    try {
      q->spare[cls - 1].push_back(h);
      return;
    } catch (...) {
    }
  }
  std::free(h);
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
  for (auto &[p, pool] : pools_) n += pool->blocks;
  return n;
}

}  // namespace quvhost
