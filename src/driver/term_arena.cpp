#include "driver/term_arena.h"

#include <cstdlib>
#include <cstring>

namespace {
thread_local kxWorkerContext *t_worker = nullptr;
thread_local kxArena *t_lent = nullptr;
constexpr size_t kChunk = size_t{1} << 20;
}  // namespace

kxArena::~kxArena() {
  for (const chunk &c : chunks_) std::free(c.bytes);
}

void *kxArena::alloc(size_t size) {
  size = (size + 15) & ~size_t{15};
  // The kept chunks in turn, then a new one at the end.
  for (; current_ < chunks_.size(); ++current_) {
    chunk &c = chunks_[current_];
    if (c.used + size <= c.size) {
      char *p = c.bytes + c.used;
      c.used += size;
      return p;
    }
  }
  // A block larger than a chunk gets a chunk of its own size.
  const size_t n = size > kChunk ? size : kChunk;
  char *bytes = static_cast<char *>(std::calloc(1, n));
  if (!bytes) return nullptr;
  try {
    chunks_.push_back(chunk{bytes, n, size});
  } catch (...) {
    std::free(bytes);
    return nullptr;
  }
  current_ = chunks_.size() - 1;
  return bytes;
}

void kxArena::reset() {
  size_t kept = 0, keep = 0;
  for (; keep < chunks_.size(); ++keep) {
    if (kept + chunks_[keep].size > kxArenaKept) break;
    kept += chunks_[keep].size;
  }
  for (size_t i = keep; i < chunks_.size(); ++i) std::free(chunks_[i].bytes);
  chunks_.resize(keep);
  // Zeroed again as far as they were used.
  for (chunk &c : chunks_) {
    std::memset(c.bytes, 0, c.used);
    c.used = 0;
  }
  current_ = 0;
}

size_t kxArena::held() const {
  size_t n = 0;
  for (const chunk &c : chunks_) n += c.size;
  return n;
}

size_t kxArena::used() const {
  size_t n = 0;
  for (const chunk &c : chunks_) n += c.used;
  return n;
}

kxWorkerContext *kxWorker() { return t_worker; }
void kxSetWorker(kxWorkerContext *context) { t_worker = context; }
void kxLendArena(kxArena *arena) { t_lent = arena; }
kxArena *kxNodeArena() { return t_worker ? t_worker->arena : t_lent; }
