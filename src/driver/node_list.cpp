#include "driver/node_list.h"

#include <cstring>

#include "host/host.h"

kxNodeList::~kxNodeList() {
  release(first_);
  release(pending_);
}

void *kxNodeList::alloc(size_t size) {
  return arena_ ? arena_->alloc(size) : xmalloc(size, QUV_ALLOC_ZERO);
}

// An arena's blocks go with the arena's reset; pool blocks one by one.
void kxNodeList::release(termNode *first) {
  if (!arena_) KXfreeList(first);
}

termNode *kxNodeList::make() {
  auto *node = static_cast<termNode *>(alloc(sizeof(termNode)));
  if (!node) return nullptr;
  node->next = pending_;
  pending_ = node;
  return node;
}

void kxNodeList::append(termNode *node) {
  // Out of the pending list (it is short: at most a compound's nodes).
  for (termNode **p = &pending_; *p; p = &(*p)->next) {
    if (*p != node) continue;
    *p = node->next;
    break;
  }
  node->next = nullptr;
  if (last_)
    last_->next = node;
  else
    first_ = node;
  last_ = node;
}

bool kxNodeList::set(char **field, int32_t *length, std::string_view text) {
  auto *copy = static_cast<char *>(alloc(text.size() + 1));
  if (!copy) return false;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  *field = copy;
  *length = static_cast<int32_t>(text.size());
  return true;
}

bool kxNodeList::map(kxTagMapperFn mapper, uint32_t flags, termNode *node,
                     std::string_view tag) {
  node->tagLength = static_cast<int32_t>(tag.size());
  if (!mapper) {
    // No mapper loaded: the engine tag as it is.
    return set(&node->tag, &node->tagLength, tag);
  }
  return mapper(flags, node, tag.data(), static_cast<int32_t>(tag.size())) == 0 && node->tag;
}

termNode *kxNodeList::take() {
  termNode *first = first_;
  first_ = last_ = nullptr;
  return first;
}
