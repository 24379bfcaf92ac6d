// The treg_tree record: creation, release, clearing and the anchor flags.
#include "grammar/treg/treg_tree.h"

#include "foundation/dt_ntree.h"
#include "foundation/hooks.h"

namespace {

// A tree of nodes without names or paths: node ids are all the compiler
// needs, and paths would cost a string per node.
void make_top(dt_ntree *t) {
  set_use_node_names_dt_ntree(t, 0);
  set_use_node_paths_dt_ntree(t, 0);
  add_top_dt_ntree(t);
}

}  // namespace

treg_tree *init_treg_tree() {
  auto *tree = static_cast<treg_tree *>(kx_alloc0(sizeof(treg_tree)));
  if (tree == nullptr) return nullptr;
  tree->tree = init_dt_ntree();
  if (tree->tree == nullptr) {
    kx_free(tree);
    return nullptr;
  }
  make_top(tree->tree);
  return tree;
}

void rm_treg_tree(treg_tree *tree, int32_t owner) {
  if (tree == nullptr || tree->owner != owner) return;
  if (tree->ref_count > 1) {
    --tree->ref_count;
    return;
  }
  rm_dt_ntree(tree->tree, tree->tree->owner);
  kx_free(tree);
}

void clear_treg_tree(treg_tree *tree) {
  if (tree == nullptr) return;
  make_top(tree->tree);
  tree->start_anchor = 0;
  tree->end_anchor = 0;
}

void set_start_anchor_treg_tree(treg_tree *tree, int32_t flag) { tree->start_anchor = flag; }
int32_t get_start_anchor_treg_tree(const treg_tree *tree) { return tree->start_anchor; }
void set_end_anchor_treg_tree(treg_tree *tree, int32_t flag) { tree->end_anchor = flag; }
int32_t get_end_anchor_treg_tree(const treg_tree *tree) { return tree->end_anchor; }

dt_ntree_node *root_treg_tree(const treg_tree *tree) {
  if (tree == nullptr) return nullptr;
  return get_child_node_dt_ntree(0, 0, tree->tree);
}
