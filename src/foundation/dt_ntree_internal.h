// Internals shared by the tree's basic operations and its restructuring.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dt_ntree.h"
#include "foundation/stacks.h"

namespace dt_ntree_detail {

// The path lowercased byte by byte with the Latin-1 table.
std::string ci_form(const char *path);
dt_ntree_node *node_at(const dt_ntree *tree, uint32_t id);
dt_ntree_node *child_at(const dt_ntree_node *node, uint32_t k);
void set_active(dt_ntree *tree, uint32_t id, bool on);
void map_node(dt_ntree *tree, const dt_ntree_node *node);
void unmap_node(dt_ntree *tree, const dt_ntree_node *node);
void set_path(dt_ntree_node *node, const char *parent_path);
// Gives node (whose own entries are out of the maps) the parent path and
// re-paths its whole subtree, keeping both maps in step.
void repath_subtree(dt_ntree *tree, dt_ntree_node *node, const std::string &parent_path);
void repath_children(dt_ntree *tree, dt_ntree_node *node);
dt_ntree_node *new_node(dt_ntree *tree);
uint32_t add_child(dt_ntree *tree, uint32_t parent_id, const char *name, dt_ntree_node *node,
                   bool ci);
// True when id is root or lies below it.
bool in_subtree(const dt_ntree *tree, uint32_t id, uint32_t root);

// Post-order walk of node's subtree on the tree's two work stacks.
template <typename Visit>
void walk_post_order(dt_ntree *tree, dt_ntree_node *node, Visit visit) {
  lstack *ids = tree->stack_ids;
  lstack *next = tree->stack_children;
  clear_lstack(ids);
  clear_lstack(next);
  push_lstack(ids, static_cast<int32_t>(node->id));
  push_lstack(next, 0);
  while (!eolstack(ids)) {
    dt_ntree_node *n = node_at(tree, static_cast<uint32_t>(top_lstack(ids)));
    uint32_t k = static_cast<uint32_t>(top_lstack(next));
    dt_ntree_node *c = child_at(n, k);
    if (c != nullptr) {
      push_lstack(ids, static_cast<int32_t>(c->id));
      push_lstack(next, 0);
      continue;
    }
    if (n != nullptr) visit(n);
    pop_lstack(ids);
    pop_lstack(next);
    if (!eolstack(next)) set_top_lstack(next, top_lstack(next) + 1);
  }
}


}  // namespace dt_ntree_detail
