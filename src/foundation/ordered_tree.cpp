#include "foundation/ordered_tree.h"

#include <cstring>

#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

// ---------------------------------------------------------------- otree

otree *init_otree() { return static_cast<otree *>(kx_alloc0(sizeof(otree))); }

otree *add_otree(otree *parent, otree *child) {
  if (child == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "pass in NULL pointer");
    return nullptr;
  }
  if (parent != nullptr) {
    child->next_sibling = parent->first_child;
    parent->first_child = child;
  }
  child->parent = parent;
  return child;
}

void set_otree(otree *node, const void *bytes, uint32_t size) {
  if (node == nullptr) return;
  kx_free(node->data);
  node->data = kx_alloc(size == 0 ? 1 : size);
  if (node->data != nullptr && size > 0) memcpy(node->data, bytes, size);
}

void *get_otree(const otree *node) { return node != nullptr ? node->data : nullptr; }
otree *first_child_otree(const otree *node) { return node ? node->first_child : nullptr; }
otree *next_sibling_otree(const otree *node) { return node ? node->next_sibling : nullptr; }
otree *parent_otree(const otree *node) { return node ? node->parent : nullptr; }

namespace {

void unlink_from_parent(otree *node) {
  otree *parent = node->parent;
  if (parent == nullptr) return;
  for (otree **link = &parent->first_child; *link != nullptr; link = &(*link)->next_sibling) {
    if (*link == node) {
      *link = node->next_sibling;
      break;
    }
  }
  node->parent = nullptr;
  node->next_sibling = nullptr;
}

}  // namespace

void free_otree(otree *node) {
  if (node == nullptr) return;
  // Each child unlinks itself, so the head moves on as children go.
  while (node->first_child != nullptr) free_otree(node->first_child);
  unlink_from_parent(node);
  kx_free(node->data);
  kx_free(node);
}

// ---------------------------------------------------------------- strstack

strstack *init_strstack(uint32_t capacity) {
  auto *s = static_cast<strstack *>(kx_alloc0(sizeof(strstack)));
  if (s == nullptr) return nullptr;
  s->strings = init_d_strings(capacity);
  if (s->strings == nullptr) {
    kx_free(s);
    return nullptr;
  }
  return s;
}

void free_strstack(strstack *stack) {
  if (stack == nullptr) return;
  rm_d_strings(stack->strings, 0);
  kx_free(stack);
}

void clear_strstack(strstack *stack) {
  if (stack == nullptr) return;
  clear_d_strings(stack->strings);
  stack->depth = 0;
}

int push_strstack(strstack *stack, const char *string) {
  if (stack == nullptr) return 0;
  if (!set_at_d_strings(stack->strings, static_cast<uint32_t>(stack->depth),
                        string != nullptr ? string : ""))
    return 0;
  ++stack->depth;
  return 1;
}

char *pop_strstack(strstack *stack) {
  if (stack == nullptr || stack->depth <= 0) return nullptr;
  --stack->depth;
  return get_at_d_strings(nullptr, stack->strings, static_cast<uint32_t>(stack->depth));
}

char *top_strstack(const strstack *stack) { return n_from_top_strstack(stack, 0); }

char *n_from_top_strstack(const strstack *stack, uint32_t n) {
  if (stack == nullptr || stack->depth <= 0 || n >= static_cast<uint32_t>(stack->depth))
    return nullptr;
  return get_at_d_strings(nullptr, stack->strings, static_cast<uint32_t>(stack->depth) - n - 1);
}

int32_t depth_strstack(const strstack *stack) { return stack != nullptr ? stack->depth : 0; }
int eo_strstack(const strstack *stack) {
  return stack == nullptr || stack->depth <= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- ostack

ostack *init_ostack(uint32_t elt_size) {
  auto *s = static_cast<ostack *>(kx_alloc0(sizeof(ostack)));
  if (s == nullptr) return nullptr;
  s->records = init_do_tab(10, elt_size);
  if (s->records == nullptr) {
    kx_free(s);
    return nullptr;
  }
  s->elt_size = static_cast<int32_t>(elt_size);
  return s;
}

void free_ostack(ostack *stack) {
  if (stack == nullptr) return;
  free_do_tab(stack->records);
  kx_free(stack);
}

namespace {

// A wrong size would copy past one of the two records; it is refused and
// reported instead of taking the process down with it.
bool size_mismatch(const ostack *stack, uint32_t size) {
  if (size == static_cast<uint32_t>(stack->elt_size)) return false;
  kx_end_process(KX_OSTACK_SIZE_MISMATCH);
  return true;
}

}  // namespace

uint32_t push_ostack(ostack *stack, const void *element, uint32_t size) {
  if (stack == nullptr || size_mismatch(stack, size)) return OSTACK_EMPTY;
  if (set_at_do_tab(stack->records, static_cast<uint32_t>(stack->depth), element, size) ==
      nullptr)
    return OSTACK_EMPTY;
  return static_cast<uint32_t>(++stack->depth);
}

uint32_t pop_ostack(void *out, uint32_t size, ostack *stack) {
  if (stack == nullptr || size_mismatch(stack, size)) return OSTACK_EMPTY;
  if (stack->depth <= 0) return OSTACK_EMPTY;
  --stack->depth;
  const void *at = get_at_do_tab(stack->records, static_cast<uint32_t>(stack->depth));
  if (at != nullptr) memcpy(out, at, size);
  return static_cast<uint32_t>(stack->depth);
}
