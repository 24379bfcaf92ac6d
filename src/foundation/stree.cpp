#include "foundation/stree.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"

namespace {

constexpr const char *kBadStree = "Bad stree in file.";
constexpr uint32_t kAbsent = 100000000;

stree *make_shell() {
  stree *tree = static_cast<stree *>(kx_alloc0(sizeof(stree)));
  if (tree == nullptr) return nullptr;
  tree->region = init_plmr(1000);
  tree->nodes = init_dp_tab(1000);
  if (tree->region == nullptr || tree->nodes == nullptr) {
    rm_stree(tree, 0);
    return nullptr;
  }
  return tree;
}

stree_node *node_of(const stree *tree, int32_t node) {
  if (tree == nullptr || node < 0 || node >= tree->nb_nodes) return nullptr;
  return static_cast<stree_node *>(get_at_dp_tab(tree->nodes, static_cast<uint32_t>(node)));
}

// Registers a new node under the path, appended to parent's children when
// parent >= 0. The new number, or -1.
int32_t create_node(stree *tree, const char *path, int32_t parent) {
  if (tree->nb_nodes >= static_cast<int32_t>(kAbsent - 1)) return -1;
  int32_t number = tree->nb_nodes;
  stree_node *node = init_stree_node(tree->region);
  if (node == nullptr) return -1;
  if (set_at_dp_tab(tree->nodes, static_cast<uint32_t>(number), node) == nullptr) return -1;
  if (!set_at_d_strings(tree->names, static_cast<uint32_t>(number), path)) return -1;
  if (add_elt_hash_string(tree->paths, path, static_cast<uint32_t>(number)) == HS_NOT_STORED)
    return -1;
  tree->nb_nodes = number + 1;
  if (stree_node *p = node_of(tree, parent)) {
    if (set_at_dl_tab(p->children, static_cast<uint32_t>(p->nb_children), number) != nullptr)
      ++p->nb_children;
  }
  return number;
}


size_t parent_cut(const std::string &path) {
  size_t at = path.rfind('/');
  return at == std::string::npos ? 0 : at;
}

void display_subtree(FILE *stream, const stree *tree, int32_t node) {
  // An explicit stack: paths may nest deeper than the call stack allows.
  std::vector<int32_t> stack{node};
  while (!stack.empty()) {
    int32_t n = stack.back();
    stack.pop_back();
    fprintf(stream, "%s\n", get_path_stree(tree, n));
    for (int32_t k = get_nb_children_stree(tree, n) - 1; k >= 0; --k) {
      int32_t child = get_at_child_stree(tree, n, k);
      if (child > n) stack.push_back(child);  // children always come after their parent
    }
  }
}

}  // namespace

stree *init_stree() {
  stree *tree = make_shell();
  if (tree == nullptr) return nullptr;
  tree->paths = init_hash_string(1000, 0);
  tree->names = init_d_strings(1000);
  if (tree->paths == nullptr || tree->names == nullptr) {
    rm_stree(tree, 0);
    return nullptr;
  }
  return tree;
}

void clear_stree(stree *tree) {
  if (tree == nullptr) return;
  tree->nb_nodes = 0;
  clear_plmr(tree->region);
  clear_hash_string(tree->paths);
  clear_dp_tab(tree->nodes);
  clear_d_strings(tree->names);
}

void rm_stree(stree *tree, int32_t) {
  if (tree == nullptr) return;
  free_plmr(tree->region);
  // The hash and the names belong to the tree alone, whatever tag it is
  // released with.
  if (tree->paths != nullptr) free_hash_string(tree->paths);
  if (tree->names != nullptr) rm_d_strings(tree->names, tree->names->owner);
  free_dp_tab(tree->nodes);
  kx_free(tree);
}

int32_t get_node_stree(const stree *tree, const char *path) {
  if (tree == nullptr || path == nullptr || path[0] == 0) return -1;
  uint32_t v = get_info_hash_string(path, tree->paths);
  return v == kAbsent ? -1 : static_cast<int32_t>(v);
}

int32_t add_path_stree(stree *tree, const char *path) {
  if (PUP_FAILED(tree != NULL) || PUP_FAILED(path != NULL)) return -1;
  if (path[0] == 0) return -1;
  int32_t known = get_node_stree(tree, path);
  if (known >= 0) return known;
  // Climb to the nearest known ancestor, then create downwards.
  std::vector<std::string> missing{path};
  int32_t parent = -1;
  for (;;) {
    std::string up = missing.back().substr(0, parent_cut(missing.back()));
    if (up.empty()) break;
    parent = get_node_stree(tree, up.c_str());
    if (parent >= 0) break;
    missing.push_back(std::move(up));
  }
  for (size_t i = missing.size(); i-- > 0;) {
    parent = create_node(tree, missing[i].c_str(), parent);
    if (parent < 0) return -1;
  }
  return parent;
}

int32_t add_child_stree(stree *tree, int32_t parent, const char *name) {
  if (PUP_FAILED(tree != NULL) || PUP_FAILED(name != NULL)) return -1;
  if (node_of(tree, parent) == nullptr) return -1;
  std::string path = get_path_stree(tree, parent);
  path += '/';
  path += name;
  int32_t known = get_node_stree(tree, path.c_str());
  if (known >= 0) return known;
  return create_node(tree, path.c_str(), parent);
}

int32_t get_nb_children_stree(const stree *tree, int32_t node) {
  const stree_node *n = node_of(tree, node);
  return n ? n->nb_children : 0;
}

int32_t get_at_child_stree(const stree *tree, int32_t node, int32_t k) {
  const stree_node *n = node_of(tree, node);
  if (n == nullptr || k < 0 || k >= n->nb_children) return -1;
  return get_at_dl_tab(n->children, static_cast<uint32_t>(k));
}

const char *get_path_stree(const stree *tree, int32_t node) {
  if (node_of(tree, node) == nullptr) return "";
  return get_at_d_strings(nullptr, tree->names, static_cast<uint32_t>(node));
}

const char *get_node_name_stree(const stree *tree, int32_t node) {
  const char *path = get_path_stree(tree, node);
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : nullptr;
}

int get_parent_path_stree(d_string *out, const stree *, const char *path) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (path == nullptr) return 0;
  const char *slash = strrchr(path, '/');
  if (slash == nullptr) return 0;
  size_t n = static_cast<size_t>(slash - path);
  if (n > 0) memcat_d_string(out, path, n);
  return n > 0 ? 1 : 0;
}

stree_node *init_stree_node(plmr *region) {
  stree_node *node = static_cast<stree_node *>(plmr_alloc(region, sizeof(stree_node)));
  if (node == nullptr) return nullptr;
  node->nb_children = 0;
  node->children = init_dl_tab_with_plmr(100, region);
  return node->children ? node : nullptr;
}

int write_stree_node(FILE *stream, const stree_node *node) {
  if (stream == nullptr || node == nullptr) return 0;
  kx_write_int32_t(stream, node->nb_children);
  for (int32_t k = 0; k < node->nb_children; ++k)
    kx_write_int32_t(stream, get_at_dl_tab(node->children, static_cast<uint32_t>(k)));
  return ferror(stream) ? 0 : 1;
}

stree_node *read_stree_node(FILE *stream, plmr *region) {
  if (stream == nullptr) return nullptr;
  int32_t count = kx_read_int32_t(stream);
  if (count < 0 || count > 99999999 || feof(stream)) return nullptr;
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && int64_t{count} * 4 > left) return nullptr;
  stree_node *node = static_cast<stree_node *>(plmr_alloc(region, sizeof(stree_node)));
  if (node == nullptr) return nullptr;
  node->nb_children = 0;
  node->children = init_dl_tab_with_plmr(static_cast<uint32_t>(count) + 1, region);
  if (node->children == nullptr) return nullptr;
  for (int32_t k = 0; k < count; ++k) {
    int32_t child = kx_read_int32_t(stream);
    if (feof(stream)) return nullptr;
    set_at_dl_tab(node->children, static_cast<uint32_t>(k), child);
  }
  node->nb_children = count;
  return node;
}

int write_stree(FILE *stream, const stree *tree) {
  if (stream == nullptr || tree == nullptr) return 0;
  if (!write_hash_string(stream, tree->paths)) return 0;
  if (!write_d_strings(stream, tree->names)) return 0;
  kx_write_int32_t(stream, tree->nb_nodes);
  for (int32_t n = 0; n < tree->nb_nodes; ++n)
    if (!write_stree_node(stream, node_of(tree, n))) return 0;
  return ferror(stream) ? 0 : 1;
}

stree *read_stree(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  stree *tree = make_shell();
  if (tree == nullptr) return nullptr;
  auto bad = [&]() -> stree * {
    rm_stree(tree, 0);
    pup_exeption(KX_LEVEL_ERROR, kBadStree);
    return nullptr;
  };
  tree->paths = read_hash_string(stream);
  if (tree->paths == nullptr) return bad();
  tree->names = read_d_strings(nullptr, stream);
  if (tree->names == nullptr) return bad();
  int32_t count = kx_read_int32_t(stream);
  if (feof(stream) || count < 0 || count >= static_cast<int32_t>(kAbsent)) return bad();
  for (int32_t n = 0; n < count; ++n) {
    stree_node *node = read_stree_node(stream, tree->region);
    if (node == nullptr || set_at_dp_tab(tree->nodes, static_cast<uint32_t>(n), node) == nullptr)
      return bad();
    // Children come after their parent; anything else would break walks.
    for (int32_t k = 0; k < node->nb_children; ++k) {
      int32_t child = get_at_dl_tab(node->children, static_cast<uint32_t>(k));
      if (child <= n || child >= count) return bad();
    }
  }
  tree->nb_nodes = count;
  // Every stored path must name a node the tree holds.
  struct Check {
    int32_t count;
    bool ok;
  } check{count, true};
  enumerate_hash_string(
      tree->paths,
      [](const char *, uint32_t, uint32_t value, void *user) -> int32_t {
        auto *c = static_cast<Check *>(user);
        if (value >= static_cast<uint32_t>(c->count)) {
          c->ok = false;
          return 0;
        }
        return 1;
      },
      &check);
  bool paths_ok = check.ok;
  return paths_ok ? tree : bad();
}

void display_stree(FILE *stream, const stree *tree) {
  if (stream == nullptr || tree == nullptr || tree->nb_nodes == 0) return;
  display_subtree(stream, tree, 0);
}

void display_stree_node(FILE *stream, const stree *tree, int32_t node) {
  if (stream == nullptr || node_of(tree, node) == nullptr) return;
  display_subtree(stream, tree, node);
}

void display_stree_std(const stree *tree) { display_stree(stdout, tree); }
