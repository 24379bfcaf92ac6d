#include "driver/term_arena.h"

#include <cstdlib>
#include <cstring>

namespace {
thread_local kxWorkerContext *t_worker = nullptr;
thread_local kxArena *t_lent = nullptr;
constexpr size_t kChunk = size_t{1} << 20;
}  // namespace

kxArena::~kxArena() {
  for (char *c : chunks_) std::free(c);
}

void *kxArena::alloc(size_t size) {
  size = (size + 15) & ~size_t{15};
  if (chunks_.empty() || used_ + size > chunkSize_) {
    // A block larger than a chunk gets a chunk of its own size.
    size_t n = size > kChunk ? size : kChunk;
    char *c = static_cast<char *>(std::calloc(1, n));
    if (!c) return nullptr;
    try {
      chunks_.push_back(c);
    } catch (...) {
      std::free(c);
      return nullptr;
    }
    chunkSize_ = n;
    used_ = 0;
  }
  char *p = chunks_.back() + used_;
  used_ += size;
  return p;
}

void kxArena::reset() {
  if (chunks_.empty()) return;
  // The first chunk stays; it is zeroed again as far as it was used.
  for (size_t i = 1; i < chunks_.size(); ++i) std::free(chunks_[i]);
  size_t usedFirst = chunks_.size() == 1 ? used_ : kChunk;
  chunks_.resize(1);
  std::memset(chunks_[0], 0, usedFirst);
  chunkSize_ = kChunk;
  used_ = 0;
}

kxWorkerContext *kxWorker() { return t_worker; }
void kxSetWorker(kxWorkerContext *context) { t_worker = context; }
void kxLendArena(kxArena *arena) { t_lent = arena; }
kxArena *kxNodeArena() { return t_worker ? t_worker->arena : t_lent; }
