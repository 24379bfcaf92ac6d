// Memory for the term lists of one document when documents are parsed on
// several threads: each worker owns an arena, takes the nodes and texts of a
// document from it by bumping a pointer, and resets it once the document is
// folded. Nothing is tracked per block and nothing is freed one by one; the
// chunks come from the C library, never from the host's pools, which belong
// to the step's own thread. A reset keeps chunks up to kxArenaKept bytes for
// the next document (freeing and taking them again for every document
// leaves the threads' heaps fragmented) and gives back the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kxArenaKept = size_t{16} << 20;

class kxArena {
 public:
  kxArena() = default;
  ~kxArena();
  kxArena(const kxArena &) = delete;
  kxArena &operator=(const kxArena &) = delete;

  // Zero-filled bytes, aligned to 16; null when memory runs out.
  void *alloc(size_t size);
  // Forgets every block; the first chunks, up to kxArenaKept bytes, are
  // zeroed and kept for the next document.
  void reset();
  size_t chunks() const { return chunks_.size(); }
  // Bytes of the chunks held, and the bytes handed out since the last
  // reset (blocks rounded up to 16).
  size_t held() const;
  size_t used() const;

 private:
  struct chunk {
    char *bytes;
    size_t size;
    size_t used;
  };
  std::vector<chunk> chunks_;
  size_t current_ = 0;  // the chunk blocks come from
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

// The step's own thread may lend the driver an arena for the documents it
// parses itself: the nodes and texts of its callbacks then come from that
// arena rather than from the host's pools, while everything else stays the
// step's thread's (the host is asked for its tables, failures are logged as
// they come). The lender resets the arena once the lists are folded and
// frees none of their nodes. Null ends the loan.
void kxLendArena(kxArena *arena);
// Where the driver's nodes and texts come from on this thread: the worker's
// arena, else the lent one, else none (the host's pools).
kxArena *kxNodeArena();
