// Changing the shape of a dt_ntree after nodes were added: moves, removals,
// subtree (de)activation, renames, child-list reversal and subtree copies.
// Whatever changes a node's path re-paths its whole subtree and keeps both
// path maps in step.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/dt_ntree_internal.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

using namespace dt_ntree_detail;

namespace {

// Takes child out of parent's list (later children move up); true when it
// was there.
bool unlink_child(dt_ntree_node *parent, const dt_ntree_node *child) {
  if (parent == nullptr) return false;
  for (uint32_t k = 0; k < parent->nb_children; ++k) {
    if (get_at_dp_tab(parent->children, k) != child) continue;
    for (uint32_t j = k + 1; j < parent->nb_children; ++j)
      parent->children->cells[j - 1] = parent->children->cells[j];
    --parent->nb_children;
    parent->children->cells[parent->nb_children] = nullptr;
    return true;
  }
  return false;
}

}  // namespace

void mv_child_dt_ntree(dt_ntree *tree, uint32_t new_parent, uint32_t old_parent, uint32_t child) {
  if (tree == nullptr) return;
  const uint32_t n = tree->nb_ids;
  dt_ntree_node *node = node_at(tree, child);
  if (node == nullptr || new_parent >= n) return;
  // A node moved under itself would close a cycle that every walk follows.
  if (PUP_FAILED(!in_subtree(tree, new_parent, child))) return;
  const int32_t valid = tree->id_mappings_valid;
  const char *own_name = tree->use_node_paths ? node->name->buffer : nullptr;
  if (old_parent == DT_NTREE_NONE) {
    add_child(tree, new_parent, own_name, node, false);
  } else {
    if (old_parent >= n || old_parent == new_parent) return;
    if (tree->use_node_paths) unmap_node(tree, node);
    add_child(tree, new_parent, own_name, node, false);
    unlink_child(node_at(tree, old_parent), node);
  }
  tree->id_mappings_valid = valid;
}

int remove_child_dt_ntree(dt_ntree *tree, uint32_t parent, uint32_t child) {
  dt_ntree_node *p = node_at(tree, parent);
  dt_ntree_node *c = node_at(tree, child);
  if (p == nullptr || c == nullptr || !unlink_child(p, c)) return 0;
  deactivate_subtree_dt_ntree(tree, c);
  return 1;
}

void deactivate_subtree_dt_ntree(dt_ntree *tree, dt_ntree_node *node) {
  if (tree == nullptr || node == nullptr) return;
  walk_post_order(tree, node, [tree](dt_ntree_node *n) {
    set_active(tree, n->id, false);
    unmap_node(tree, n);
  });
  tree->id_mappings_valid = 0;
}

void activate_subtree_dt_ntree(dt_ntree *tree, dt_ntree_node *node) {
  if (tree == nullptr || node == nullptr) return;
  walk_post_order(tree, node, [tree](dt_ntree_node *n) { set_active(tree, n->id, true); });
  tree->id_mappings_valid = 0;
}

int rename_node_dt_ntree(uint32_t id, const char *name, dt_ntree *tree) {
  dt_ntree_node *node = node_at(tree, id);
  if (node == nullptr) {
    printf("Node Not Found: ID=%d\n", static_cast<int>(id));
    return 0;
  }
  unmap_node(tree, node);
  // The name may be the node's own buffer; copy it before overwriting.
  std::string new_name = name != nullptr ? name : "";
  strcpy_d_string(node->name, new_name.c_str());
  std::string path = std::string(node->prefix->buffer) + "/" + new_name;
  strcpy_d_string(node->path, path.c_str());
  map_node(tree, node);
  repath_children(tree, node);
  return 1;
}

void reverse_children_dt_ntree_node(dt_ntree *tree, uint32_t id) {
  dt_ntree_node *node = node_at(tree, id);
  if (node == nullptr || node->nb_children < 2) return;
  void **cells = node->children->cells;
  for (uint32_t i = 0, j = node->nb_children - 1; i < j; ++i, --j) std::swap(cells[i], cells[j]);
}

void copy_info_dt_ntree_node(dt_ntree_node *destination, const dt_ntree_node *source) {
  if (destination == nullptr || source == nullptr) return;
  d_string *name = init_d_string(100);
  d_string *value = init_d_string(100);
  if (name != nullptr && value != nullptr) {
    // Names enumerate newest first; setting them oldest first gives the copy
    // the same order.
    for (uint32_t i = get_nb_attributes_dt_ntree_node(source); i-- > 0;) {
      if (!get_attribute_dt_ntree_node(name, source, i)) continue;
      if (!get_info_dt_ntree_node(value, name->buffer, source)) continue;  // removed
      set_info_dt_ntree_node(destination, name->buffer, value->buffer);
    }
  }
  free_d_string(name);
  free_d_string(value);
}

namespace {

// How the copies are named.
struct copy_naming {
  bool renaming = false;         // false: every copy takes its source's name
  hash_string *names = nullptr;  // null: plain copies under the source's names
  int32_t copy_flag = 0;
  const char *name = nullptr;    // the top copy's name with copy_flag 0
};

std::string copy_name(const copy_naming &how, const dt_ntree_node *source, bool top) {
  std::string base = source->name->buffer;
  if (!how.renaming) return base;
  if (top && !how.copy_flag) return how.name != nullptr ? how.name : base;
  std::string candidate = "Copy of " + base;
  if (how.names == nullptr) return candidate;
  for (int k = 2; get_info_hash_string(candidate.c_str(), how.names) != HS_ABSENT; ++k) {
    char prefix[48];
    snprintf(prefix, sizeof prefix, "Copy of (%d) ", k);
    candidate = prefix + base;
  }
  return candidate;
}

uint32_t copy_one(dt_ntree *tree, uint32_t parent, const dt_ntree_node *source,
                  const copy_naming &how, bool top) {
  std::string name = copy_name(how, source, top);
  uint32_t id = add_child(tree, parent, name.c_str(), nullptr, false);
  // A refused copy cannot be recorded: the table holds no value above
  // 99999999, and an absent name already answers 100000000.
  if (how.names != nullptr && id != DT_NTREE_NONE)
    add_elt_hash_string(how.names, name.c_str(), id);
  if (id != DT_NTREE_NONE) copy_info_dt_ntree_node(node_at(tree, id), source);
  return id;
}

uint32_t copy_subtree(dt_ntree *tree, uint32_t new_parent, uint32_t source, copy_naming how) {
  const dt_ntree_node *src = node_at(tree, source);
  if (src == nullptr || node_at(tree, new_parent) == nullptr) return DT_NTREE_NONE;
  // Copying into the source's own subtree would copy the copies as it goes.
  if (PUP_FAILED(!in_subtree(tree, new_parent, source))) return DT_NTREE_NONE;
  uint32_t top = copy_one(tree, new_parent, src, how, true);
  if (top == DT_NTREE_NONE) return DT_NTREE_NONE;
  how.copy_flag = 1;  // every copy below the first is named the "Copy of" way
  // Pre-order without recursion; each frame remembers how many children its
  // source had when it was reached, so the copies never feed the walk.
  struct frame {
    const dt_ntree_node *source;
    uint32_t copy;
    uint32_t next;
    uint32_t count;
  };
  std::vector<frame> work{{src, top, 0, src->nb_children}};
  while (!work.empty()) {
    frame &f = work.back();
    if (f.next >= f.count) {
      work.pop_back();
      continue;
    }
    const dt_ntree_node *child = child_at(f.source, f.next++);
    if (child == nullptr) continue;
    uint32_t copy = copy_one(tree, f.copy, child, how, false);
    if (copy != DT_NTREE_NONE) work.push_back({child, copy, 0, child->nb_children});
  }
  return top;
}

}  // namespace

uint32_t copy_subtree_dt_ntree(dt_ntree *tree, uint32_t new_parent, uint32_t source) {
  return copy_subtree(tree, new_parent, source, copy_naming{});
}

uint32_t copy_mirel_concept_subtree_dt_ntree_v2(dt_ntree *tree, uint32_t new_parent,
                                                uint32_t source, hash_string *names,
                                                int32_t copy_flag, const char *name) {
  return copy_subtree(tree, new_parent, source, copy_naming{true, names, copy_flag ? 1 : 0, name});
}

uint32_t copy_mirel_concept_subtree_dt_ntree(dt_ntree *tree, uint32_t new_parent,
                                             uint32_t source, hash_string *names,
                                             int32_t copy_flag) {
  // The source keeps its name; only the copy is named the "Copy of" way.
  return copy_subtree(tree, new_parent, source, copy_naming{true, names, copy_flag ? 1 : 0, nullptr});
}
