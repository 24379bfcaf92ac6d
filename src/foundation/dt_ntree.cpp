#include "foundation/dt_ntree.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/dt_ntree_internal.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"

namespace dt_ntree_detail {

std::string ci_form(const char *path) {
  std::string s = path != nullptr ? path : "";
  for (char &c : s) {
    auto b = static_cast<unsigned char>(c);
    // Latin-1 capitals (the multiplication sign and sharp s go along).
    if ((b >= 65 && b <= 90) || (b >= 192 && b <= 223)) c = static_cast<char>(b + 32);
  }
  return s;
}

dt_ntree_node *node_at(const dt_ntree *tree, uint32_t id) {
  if (tree == nullptr || id >= tree->nb_ids) return nullptr;
  return static_cast<dt_ntree_node *>(get_at_dp_tab(tree->nodes, id));
}

void set_active(dt_ntree *tree, uint32_t id, bool on) {
  if (tree == nullptr || id >= tree->nb_ids) return;
  bool was = get_at_d_string(tree->active, id) == 1;
  if (was == on) return;
  if (set_at_d_string(tree->active, id, on ? 1 : 0) == nullptr) return;
  if (on)
    ++tree->nb_active;
  else
    --tree->nb_active;
}

void map_node(dt_ntree *tree, const dt_ntree_node *node) {
  const char *path = node->path->buffer;
  if (path[0] == 0) return;
  add_elt_hash_string(tree->path_map, path, node->id);
  add_elt_hash_string(tree->ci_path_map, ci_form(path).c_str(), node->id);
}

// Takes the node's entries out of both maps. An entry that answers another
// node (two same-named siblings with names not in use) is left alone.
void unmap_node(dt_ntree *tree, const dt_ntree_node *node) {
  const char *path = node->path->buffer;
  if (path[0] == 0) return;
  if (get_info_hash_string(path, tree->path_map) == node->id)
    rm_key_hash_string(tree->path_map, path);
  std::string ci = ci_form(path);
  if (get_info_hash_string(ci.c_str(), tree->ci_path_map) == node->id)
    rm_key_hash_string(tree->ci_path_map, ci.c_str());
}

void set_path(dt_ntree_node *node, const char *parent_path) {
  std::string prefix = parent_path != nullptr ? parent_path : "";
  std::string path = prefix + "/" + node->name->buffer;
  strcpy_d_string(node->prefix, prefix.c_str());
  strcpy_d_string(node->path, path.c_str());
}

dt_ntree_node *child_at(const dt_ntree_node *node, uint32_t k) {
  if (node == nullptr || k >= node->nb_children) return nullptr;
  return static_cast<dt_ntree_node *>(get_at_dp_tab(node->children, k));
}

void repath_subtree(dt_ntree *tree, dt_ntree_node *node, const std::string &parent_path) {
  // Explicit work list: trees from parsers can be deeper than the C stack.
  std::vector<std::pair<dt_ntree_node *, std::string>> work;
  work.emplace_back(node, parent_path);
  bool first = true;
  while (!work.empty()) {
    auto [n, p] = std::move(work.back());
    work.pop_back();
    if (!first) unmap_node(tree, n);
    first = false;
    set_path(n, p.c_str());
    map_node(tree, n);
    std::string mine = n->path->buffer;
    for (uint32_t k = n->nb_children; k-- > 0;) {
      dt_ntree_node *c = child_at(n, k);
      if (c != nullptr) work.emplace_back(c, mine);
    }
  }
}

void repath_children(dt_ntree *tree, dt_ntree_node *node) {
  std::string mine = node->path->buffer;
  for (uint32_t k = 0; k < node->nb_children; ++k) {
    dt_ntree_node *c = child_at(node, k);
    if (c == nullptr) continue;
    unmap_node(tree, c);
    repath_subtree(tree, c, mine);
  }
}

dt_ntree_node *new_node(dt_ntree *tree) {
  dt_ntree_node *node = plmr_init_dt_ntree_node(tree->region);
  if (node == nullptr) return nullptr;
  const uint32_t id = tree->nb_ids;
  if (set_at_dp_tab(tree->nodes, id, node) == nullptr ||
      set_at_d_string(tree->active, id, 0) == nullptr)
    return nullptr;
  node->id = id;
  node->attributes = tree->attributes;
  tree->nb_ids = id + 1;
  return node;
}

uint32_t add_child(dt_ntree *tree, uint32_t parent_id, const char *name, dt_ntree_node *node,
                   bool ci) {
  if (tree == nullptr) return DT_NTREE_NONE;
  if (node == nullptr) {
    node = new_node(tree);
    if (node == nullptr) return DT_NTREE_NONE;
    set_active(tree, node->id, true);
  }
  dt_ntree_node *parent = node_at(tree, parent_id);
  if (parent == nullptr || parent == node) return DT_NTREE_NONE;
  std::string old_path;
  if (tree->use_node_paths) {
    old_path = node->path->buffer;
    if (node->name == nullptr || name != node->name->buffer)
      strcpy_d_string(node->name, name != nullptr ? name : "");
    set_path(node, parent->path->buffer);
    if (tree->use_node_names) {
      uint32_t found = ci ? get_info_hash_string(ci_form(node->path->buffer).c_str(),
                                                 tree->ci_path_map)
                          : get_info_hash_string(node->path->buffer, tree->path_map);
      if (found != HS_ABSENT) {
        set_active(tree, node->id, false);
        return DT_NTREE_NONE;
      }
    }
  }
  set_active(tree, node->id, true);
  add_child_dt_ntree_node(parent, node);
  node->parent_id = parent->id;
  if (tree->use_node_paths) {
    if (!old_path.empty()) {
      if (get_info_hash_string(old_path.c_str(), tree->path_map) == node->id)
        rm_key_hash_string(tree->path_map, old_path.c_str());
      std::string ci_old = ci_form(old_path.c_str());
      if (get_info_hash_string(ci_old.c_str(), tree->ci_path_map) == node->id)
        rm_key_hash_string(tree->ci_path_map, ci_old.c_str());
    }
    map_node(tree, node);
    repath_children(tree, node);
  }
  tree->id_mappings_valid = 0;
  return node->id;
}

bool in_subtree(const dt_ntree *tree, uint32_t id, uint32_t root) {
  for (uint32_t steps = 0; id < tree->nb_ids && steps <= tree->nb_ids; ++steps) {
    if (id == root) return true;
    const dt_ntree_node *n = node_at(tree, id);
    if (n == nullptr) return false;
    id = n->parent_id;
  }
  return false;
}

}  // namespace dt_ntree_detail

using namespace dt_ntree_detail;

// ---------------------------------------------------------------- tree

dt_ntree *init_dt_ntree() {
  auto *t = static_cast<dt_ntree *>(kx_alloc0(sizeof(dt_ntree)));
  if (t == nullptr) return nullptr;
  t->nodes = init_dp_tab(100);
  t->active = init_d_string(100);
  t->attributes = init_at_val_set();
  t->use_node_paths = 1;
  t->path_map = init_hash_string(47431, 0);
  t->ci_path_map = init_hash_string(47431, 0);
  t->use_node_names = 1;
  t->stack_ids = init_lstack(100);
  t->stack_children = init_lstack(100);
  t->region = init_plmr(100);
  t->index_to_id = init_dl_tab(100);
  t->id_to_index = init_dl_tab(100);
  if (!t->nodes || !t->active || !t->attributes || !t->path_map || !t->ci_path_map ||
      !t->stack_ids || !t->stack_children || !t->region || !t->index_to_id || !t->id_to_index) {
    rm_dt_ntree(t, t->owner);
    return nullptr;
  }
  ++t->attributes->ref_count;
  return t;
}

void clear_dt_ntree(dt_ntree *tree) {
  if (tree == nullptr) return;
  tree->nb_active = 0;
  clear_plmr(tree->region);
  tree->nb_ids = 0;
  clear_at_val_set(tree->attributes);
  clear_hash_string(tree->path_map);
  clear_hash_string(tree->ci_path_map);
  tree->id_mappings_valid = 0;
}

void add_top_dt_ntree(dt_ntree *tree) {
  if (tree == nullptr) return;
  clear_dt_ntree(tree);
  dt_ntree_node *top = new_node(tree);
  if (top == nullptr) return;
  set_active(tree, top->id, true);
  top->parent_id = DT_NTREE_NONE;
  strcpy_d_string(top->name, "Top");
  strcpy_d_string(top->path, "Top");
  add_elt_hash_string(tree->path_map, "Top", 0);
  add_elt_hash_string(tree->ci_path_map, "top", 0);
  tree->id_mappings_valid = 0;
}

void rm_dt_ntree(dt_ntree *tree, int32_t tag) {
  if (tree == nullptr || tag != tree->owner) return;
  if (tree->ref_count >= 2) {
    --tree->ref_count;
    return;
  }
  free_dp_tab(tree->nodes);
  // The set was made with the tree; its own tag releases it whatever the
  // tree's tag is.
  if (tree->attributes != nullptr) {
    if (tree->attributes->ref_count > 0) --tree->attributes->ref_count;
    rm_at_val_set(tree->attributes, tree->attributes->owner);
  }
  free_d_string(tree->active);
  free_hash_string(tree->path_map);
  free_hash_string(tree->ci_path_map);
  free_lstack(tree->stack_ids);
  free_lstack(tree->stack_children);
  if (tree->region != nullptr) free_plmr(tree->region);
  free_dl_tab(tree->index_to_id);
  free_dl_tab(tree->id_to_index);
  kx_free(tree);
}

void set_use_node_names_dt_ntree(dt_ntree *t, int32_t flag) {
  if (t) t->use_node_names = flag;
}
int32_t get_use_node_names_dt_ntree(const dt_ntree *t) { return t ? t->use_node_names : 0; }
void set_use_node_paths_dt_ntree(dt_ntree *t, int32_t flag) {
  if (t) t->use_node_paths = flag;
}
int32_t get_use_node_paths_dt_ntree(const dt_ntree *t) { return t ? t->use_node_paths : 0; }
void set_ignore_id_mappings_dt_ntree(dt_ntree *t, int32_t flag) {
  if (t) t->ignore_id_mappings = flag;
}
int32_t get_ignore_id_mappings_dt_ntree(const dt_ntree *t) {
  return t ? t->ignore_id_mappings : 0;
}

dt_ntree_node *get_top_dt_ntree(const dt_ntree *tree) {
  return get_node_from_path_dt_ntree("Top", tree);
}

dt_ntree_node *get_blank_node_dt_ntree(dt_ntree *tree) {
  return tree != nullptr ? new_node(tree) : nullptr;
}

uint32_t add_child_dt_ntree(dt_ntree *tree, uint32_t parent, const char *name,
                            dt_ntree_node *node) {
  return add_child(tree, parent, name, node, false);
}

uint32_t add_child_ci_dt_ntree(dt_ntree *tree, uint32_t parent, const char *name,
                               dt_ntree_node *node) {
  return add_child(tree, parent, name, node, true);
}

int is_active_node_dt_ntree(const dt_ntree *tree, uint32_t id) {
  if (tree == nullptr || id >= tree->nb_ids) return 0;
  return get_at_d_string(tree->active, id) == 1 ? 1 : 0;
}

void activate_node_dt_ntree(dt_ntree *tree, dt_ntree_node *node) {
  if (node != nullptr) set_active(tree, node->id, true);
}
void deactivate_node_dt_ntree(dt_ntree *tree, dt_ntree_node *node) {
  if (node != nullptr) set_active(tree, node->id, false);
}
void activate_node_id_dt_ntree(dt_ntree *tree, uint32_t id) { set_active(tree, id, true); }
void deactivate_node_id_dt_ntree(dt_ntree *tree, uint32_t id) { set_active(tree, id, false); }
uint32_t nb_nodes_dt_ntree(const dt_ntree *tree) { return tree ? tree->nb_active : 0; }

dt_ntree_node *get_node_dt_ntree(uint32_t id, const dt_ntree *tree) { return node_at(tree, id); }

uint32_t get_parent_dt_ntree(uint32_t id, const dt_ntree *tree) {
  const dt_ntree_node *n = node_at(tree, id);
  return n != nullptr ? n->parent_id : DT_NTREE_NONE;
}

uint32_t nb_children_dt_ntree(uint32_t id, const dt_ntree *tree) {
  const dt_ntree_node *n = node_at(tree, id);
  return n != nullptr ? n->nb_children : 0;
}

uint32_t get_childid_dt_ntree(uint32_t id, uint32_t n, const dt_ntree *tree) {
  const dt_ntree_node *c = child_at(node_at(tree, id), n);
  return c != nullptr ? c->id : DT_NTREE_NONE;
}

dt_ntree_node *get_child_node_dt_ntree(uint32_t id, uint32_t n, const dt_ntree *tree) {
  return child_at(node_at(tree, id), n);
}

char *get_node_name_dt_ntree(uint32_t id, const dt_ntree *tree) {
  const dt_ntree_node *n = node_at(tree, id);
  return n != nullptr ? n->name->buffer : nullptr;
}

char *get_node_path_dt_ntree(uint32_t id, const dt_ntree *tree) {
  const dt_ntree_node *n = node_at(tree, id);
  return n != nullptr ? n->path->buffer : nullptr;
}

uint32_t path_to_id_dt_ntree(const char *path, const dt_ntree *tree) {
  if (tree == nullptr || path == nullptr) return DT_NTREE_NONE;
  uint32_t id = get_info_hash_string(path, tree->path_map);
  return id == HS_ABSENT ? DT_NTREE_NONE : id;
}

uint32_t ci_path_to_id_dt_ntree(const char *path, const dt_ntree *tree) {
  if (tree == nullptr || path == nullptr) return DT_NTREE_NONE;
  uint32_t id = get_info_hash_string(ci_form(path).c_str(), tree->ci_path_map);
  return id == HS_ABSENT ? DT_NTREE_NONE : id;
}

dt_ntree_node *get_node_from_path_dt_ntree(const char *path, const dt_ntree *tree) {
  return node_at(tree, path_to_id_dt_ntree(path, tree));
}

dt_ntree_node *get_node_from_ci_path_dt_ntree(const char *path, const dt_ntree *tree) {
  return node_at(tree, ci_path_to_id_dt_ntree(path, tree));
}

uint32_t get_childid_from_childname_dt_ntree(uint32_t parent, const char *name,
                                             const dt_ntree *tree) {
  const dt_ntree_node *p = node_at(tree, parent);
  if (p == nullptr) return DT_NTREE_NONE;
  std::string path = std::string(p->path->buffer) + "/" + (name != nullptr ? name : "");
  return path_to_id_dt_ntree(path.c_str(), tree);
}

dt_ntree_node *get_child_from_childname_dt_ntree(uint32_t parent, const char *name,
                                                 const dt_ntree *tree) {
  return node_at(tree, get_childid_from_childname_dt_ntree(parent, name, tree));
}

void recalculate_index_id_mappings_dt_ntree(dt_ntree *tree) {
  if (tree == nullptr || tree->id_mappings_valid || tree->ignore_id_mappings) return;
  clear_dl_tab(tree->index_to_id);
  clear_dl_tab(tree->id_to_index);
  uint32_t index = 0;
  for (uint32_t id = 0; id < tree->nb_ids; ++id) {
    if (get_at_d_string(tree->active, id) == 1) {
      set_at_dl_tab(tree->index_to_id, index, static_cast<int32_t>(id));
      set_at_dl_tab(tree->id_to_index, id, static_cast<int32_t>(index));
      ++index;
    } else {
      set_at_dl_tab(tree->id_to_index, id, static_cast<int32_t>(DT_NTREE_NONE));
    }
  }
  tree->id_mappings_valid = 1;
}

uint32_t node_index_to_id_dt_ntree(uint32_t index, dt_ntree *tree) {
  if (tree == nullptr) return 0;
  recalculate_index_id_mappings_dt_ntree(tree);
  return static_cast<uint32_t>(get_at_dl_tab(tree->index_to_id, index));
}

uint32_t node_id_to_index_dt_ntree(uint32_t id, dt_ntree *tree) {
  if (tree == nullptr) return 0;
  recalculate_index_id_mappings_dt_ntree(tree);
  return static_cast<uint32_t>(get_at_dl_tab(tree->id_to_index, id));
}

void display_dt_ntree(FILE *stream, dt_ntree *tree, dt_ntree_node_printer printer) {
  if (stream == nullptr || tree == nullptr) return;
  if (printer == nullptr) printer = default_display_dt_ntree_node;
  dt_ntree_node *top = node_at(tree, 0);
  if (top != nullptr) {
    lstack *ids = tree->stack_ids;
    lstack *next = tree->stack_children;
    clear_lstack(ids);
    clear_lstack(next);
    auto first_visit = [&](dt_ntree_node *n) {
      if (n->id != 0 && n->nb_children > 0) fputs("(", stream);
      printer(stream, n);
      push_lstack(ids, static_cast<int32_t>(n->id));
      push_lstack(next, 0);
    };
    first_visit(top);
    while (!eolstack(ids)) {
      dt_ntree_node *n = node_at(tree, static_cast<uint32_t>(top_lstack(ids)));
      uint32_t k = static_cast<uint32_t>(top_lstack(next));
      dt_ntree_node *c = child_at(n, k);
      if (c != nullptr) {
        if (n->id != 0) fputs(",", stream);
        set_top_lstack(next, static_cast<int32_t>(k + 1));
        first_visit(c);
        continue;
      }
      if (n != nullptr && n->id != 0 && n->nb_children > 0) fputs(")", stream);
      pop_lstack(ids);
      pop_lstack(next);
    }
  }
  fputs("\n", stream);
}

void display_dt_ntree_std(dt_ntree *tree, dt_ntree_node_printer printer) {
  display_dt_ntree(stdout, tree, printer);
}

void default_display_dt_ntree_node(FILE *stream, dt_ntree_node *node) {
  if (stream == nullptr || node == nullptr) return;
  fprintf(stream, "NODE %d (PARENT=%d) (NB_CHLD=%d) [%s] [%s]\n", static_cast<int>(node->id),
          static_cast<int>(node->parent_id), static_cast<int>(node->nb_children),
          node->name->buffer, node->path->buffer);
  uint32_t n = get_nb_attributes_dt_ntree_node(node);
  fprintf(stream, "%d ATTRIBUTES:\n", static_cast<int>(n));
  d_string *name = init_d_string(100);
  d_string *value = init_d_string(100);
  if (name == nullptr || value == nullptr) {
    free_d_string(name);
    free_d_string(value);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    get_attribute_dt_ntree_node(name, node, i);
    if (!get_info_dt_ntree_node(value, name->buffer, node)) clear_d_string(value);
    fprintf(stream, "(%s,%s),", name->buffer, value->buffer);
  }
  free_d_string(name);
  free_d_string(value);
}

// ---------------------------------------------------------------- node

dt_ntree_node *plmr_init_dt_ntree_node(plmr *region) {
  if (region == nullptr) return nullptr;
  auto *node = static_cast<dt_ntree_node *>(plmr_alloc(region, sizeof(dt_ntree_node)));
  if (node == nullptr) return nullptr;
  memset(node, 0, sizeof *node);
  node->ref_count = 1;
  node->prefix = init_d_string_with_plmr(100, region);
  node->name = init_d_string_with_plmr(100, region);
  node->path = init_d_string_with_plmr(100, region);
  node->children = init_dp_tab_with_plmr(100, region);
  if (!node->prefix || !node->name || !node->path || !node->children) return nullptr;
  return node;
}

d_string *get_prefix_dt_ntree_node(const dt_ntree_node *n) { return n ? n->prefix : nullptr; }
d_string *get_name_dt_ntree_node(const dt_ntree_node *n) { return n ? n->name : nullptr; }
d_string *get_path_dt_ntree_node(const dt_ntree_node *n) { return n ? n->path : nullptr; }
uint32_t get_id_dt_ntree_node(const dt_ntree_node *n) { return n ? n->id : DT_NTREE_NONE; }
uint32_t get_parent_id_dt_ntree_node(const dt_ntree_node *n) {
  return n ? n->parent_id : DT_NTREE_NONE;
}
uint32_t get_nb_children_dt_ntree_node(const dt_ntree_node *n) { return n ? n->nb_children : 0; }

int set_type_dt_ntree_node(dt_ntree_node *n, int32_t type) {
  if (n == nullptr) return 0;
  n->type = type;
  return 1;
}
int32_t get_type_dt_ntree_node(const dt_ntree_node *n) { return n ? n->type : 0; }

dt_ntree_node *get_parent_dt_ntree_node(const dt_ntree *tree, const dt_ntree_node *n) {
  if (n == nullptr || n->parent_id == DT_NTREE_NONE) return nullptr;
  return node_at(tree, n->parent_id);
}

int set_info_dt_ntree_node(dt_ntree_node *n, const char *name, const char *value) {
  return n ? set_info_at_val_set(n->attributes, n->id, name, value) : 0;
}
int get_info_dt_ntree_node(d_string *out, const char *name, const dt_ntree_node *n) {
  return n ? get_info_at_val_set(out, n->id, name, n->attributes) : 0;
}
int set_num_info_dt_ntree_node(dt_ntree_node *n, uint32_t number, int32_t value) {
  return n ? set_num_info_at_val_set(n->attributes, n->id, number, value) : 0;
}
int32_t get_num_info_dt_ntree_node(uint32_t number, const dt_ntree_node *n) {
  return n ? get_num_info_at_val_set(n->id, number, n->attributes)
           : static_cast<int32_t>(DT_NTREE_NONE);
}
int set_num_string_info_dt_ntree_node(dt_ntree_node *n, uint32_t number, const char *string) {
  return n ? set_num_string_info_at_val_set(n->attributes, n->id, number, string) : 0;
}
int get_num_string_info_dt_ntree_node(d_string *out, uint32_t number, const dt_ntree_node *n) {
  return n ? get_num_string_info_at_val_set(out, n->id, number, n->attributes) : 0;
}
uint32_t get_nb_attributes_dt_ntree_node(const dt_ntree_node *n) {
  return n ? nb_at_at_val_set(n->id, n->attributes) : 0;
}
int get_attribute_dt_ntree_node(d_string *out, const dt_ntree_node *n, uint32_t index) {
  return n ? get_at_at_val_set(out, n->id, index, n->attributes) : 0;
}
int remove_attribute_dt_ntree_node(dt_ntree_node *n, const char *name) {
  return n ? remove_attribute_at_val_set(n->attributes, n->id, name) : 0;
}

void add_child_dt_ntree_node(dt_ntree_node *node, dt_ntree_node *child) {
  if (node == nullptr || child == nullptr) return;
  if (set_at_dp_tab(node->children, node->nb_children, child) == nullptr) return;
  ++node->nb_children;
}
