// Building one callback's term-node list: nodes and texts from the host
// pool, or from the thread's arena (kxNodeArena: a worker's, or one the
// step's thread lent). A list not taken is
// released when the builder goes (a failure, or an unwinding error
// report): nothing made for a failed call stays behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/engine_provider.h"
#include "driver/term_arena.h"
#include "driver/term_node.h"

class kxNodeList {
 public:
  kxNodeList() : arena_(kxNodeArena()) {}
  ~kxNodeList();
  kxNodeList(const kxNodeList &) = delete;
  kxNodeList &operator=(const kxNodeList &) = delete;

  // A zero-filled node, not yet in the list; null out of memory.
  termNode *make();
  // Puts a node made here at the end of the list.
  void append(termNode *node);
  // A copy of the text into a node's field; false out of memory.
  bool set(char **field, int32_t *length, std::string_view text);
  // Maps an engine tag into the node's tag through the mapper; false out
  // of memory.
  bool map(kxTagMapperFn mapper, uint32_t flags, termNode *node, std::string_view tag);
  // The list, given up by the builder.
  termNode *take();

 private:
  void *alloc(size_t size);
  void release(termNode *first);
  kxArena *arena_;
  termNode *first_ = nullptr;
  termNode *last_ = nullptr;
  termNode *pending_ = nullptr;  // made, not yet appended (linked through next)
};
