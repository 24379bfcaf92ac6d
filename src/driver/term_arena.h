// Memory for the term lists of one document when documents are parsed on
// several threads: each worker owns an arena, takes the nodes and texts of a
// document from it by bumping a pointer, and resets it once the document is
// folded. Nothing is tracked per block and nothing is freed one by one; the
// chunks come from the C library, never from the host's pools, which belong
// to the step's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class kxArena {
 public:
  kxArena() = default;
  ~kxArena();
  kxArena(const kxArena &) = delete;
  kxArena &operator=(const kxArena &) = delete;

  // Zero-filled bytes, aligned to 16; null when memory runs out.
  void *alloc(size_t size);
  // Forgets every block; the first chunk is kept for the next document.
  void reset();
  size_t chunks() const { return chunks_.size(); }

 private:
  std::vector<char *> chunks_;
  size_t chunkSize_ = 0;  // of the current (last) chunk
  size_t used_ = 0;       // in the current chunk
};

// What a worker thread's provider calls read: the arena of the document and
// the byte classes of UTF-8 text, taken from the session by the step's own
// thread before the workers start (the host is not asked from workers).
struct kxWorkerContext {
  kxArena *arena;
  const uint8_t *classes;  // 256 entries, the host's class bits
  const uint8_t *lower;    // 256 entries
};

// The calling thread's context (null: the step's own thread, which uses
// the host's pools and tables as always).
kxWorkerContext *kxWorker();
void kxSetWorker(kxWorkerContext *context);
