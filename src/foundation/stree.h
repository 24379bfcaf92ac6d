// Path tree `stree`: nodes named by slash-separated paths, numbered from 0
// in order of creation. Adding a path creates its missing ancestors first,
// so an ancestor always has a smaller number than its descendants. A node's
// parent is the node whose path is its own cut before the last "/"; a path
// whose cut is empty (such as "/a", or one without "/") is top-level.
//
// File form (no type code, no version): the path hash as write_hash_string
// writes it, the paths as write_d_strings writes them, int32 node count,
// then per node in number order int32 child count and the child numbers.
#pragma once

#include <cstdint>
#include <cstdio>

struct plmr;
struct hash_string;
struct dp_tab;
struct dl_tab;
struct d_strings;
struct d_string;
struct dt_engine;

// One node, in the tree's region.
struct stree_node {
  int32_t nb_children;
  dl_tab *children;  // child numbers in order of addition
};

struct stree {
  plmr *region;        // node records and their child tables
  hash_string *paths;  // full path -> node number
  int32_t nb_nodes;
  dp_tab *nodes;       // node number -> stree_node
  d_strings *names;    // node number -> full path
  dt_engine *scratch;  // scratch-object bundle; null while paths are built locally
};

stree *init_stree();
void clear_stree(stree *tree);
void rm_stree(stree *tree, int32_t owner);

// The node of the path, created (with its missing ancestors) when absent;
// -1 when it could not be created (empty path, no memory).
int32_t add_path_stree(stree *tree, const char *path);
// The node parent's path + "/" + name, created as a child of parent when
// absent; -1 for an unknown parent.
int32_t add_child_stree(stree *tree, int32_t parent, const char *name);
int32_t get_nb_children_stree(const stree *tree, int32_t node);
// The k-th child's number; -1 when there is none.
int32_t get_at_child_stree(const stree *tree, int32_t node, int32_t k);
// The node's full path ("" for an unknown node).
const char *get_path_stree(const stree *tree, int32_t node);
// The part after the last "/", or null when the path has none.
const char *get_node_name_stree(const stree *tree, int32_t node);
// out = path cut before its last "/" (empty when none); 1 when something is left.
int get_parent_path_stree(d_string *out, const stree *ignored, const char *path);
// The node number of a path, or -1.
int32_t get_node_stree(const stree *tree, const char *path);

// 1, or 0 on a null argument or a write error.
int write_stree(FILE *stream, const stree *tree);
// Null after "Bad stree in file." (level 0) for a damaged form.
stree *read_stree(FILE *stream);

stree_node *init_stree_node(plmr *region);
int write_stree_node(FILE *stream, const stree_node *node);
// Null for a negative or oversized child count.
stree_node *read_stree_node(FILE *stream, plmr *region);

// Pre-order, one path per line.
void display_stree(FILE *stream, const stree *tree);
void display_stree_node(FILE *stream, const stree *tree, int32_t node);
void display_stree_std(const stree *tree);
