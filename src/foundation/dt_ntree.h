// Named n-ary tree `dt_ntree`: an ordered tree of named nodes with stable
// ids. Each node has a name, a path made of the names from the top node
// "Top" ("Top/a/b"), an ordered child list, an integer type and string and
// numbered attributes kept in the tree's shared attribute set.
//
// Nodes live in the tree's region and are never freed one by one: a node
// that is removed or refused stays in the node table, inactive, and its id
// stays valid until the tree is cleared. The tree keeps path -> id maps
// (exact, and lowercased with a fixed Latin-1 table) and a lazily rebuilt
// dense numbering of the active nodes.
//
// Navigation and lookups take the tree last; operations that change the
// tree take it first. Ids answer 100000000 for "none".
#pragma once

#include <cstdint>
#include <cstdio>

struct plmr;         // plmr.h
struct dl_tab;       // tables.h
struct dp_tab;       // tables.h
struct d_string;     // d_string.h
struct hash_string;  // hash_string.h
struct at_val_set;   // at_val.h
struct lstack;       // stacks.h

constexpr uint32_t DT_NTREE_NONE = 100000000;

struct dt_ntree_node {
  int32_t ref_count;    // 1 after creation
  uint32_t parent_id;   // 100000000 for the top node; 0 until attached
  uint32_t id;
  int32_t type;         // the caller's; 0 at creation
  d_string *prefix;     // the parent's path
  d_string *name;
  d_string *path;       // prefix + "/" + name
  at_val_set *attributes;  // the tree's set; the node's key is its id
  uint32_t nb_children;
  dp_tab *children;     // child nodes in order
};

struct dt_ntree {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_active;
  dp_tab *nodes;          // node by id
  d_string *active;       // byte per id: 1 active
  at_val_set *attributes;
  uint32_t nb_ids;        // ids issued; the next id
  int32_t use_node_paths;
  hash_string *path_map;
  hash_string *ci_path_map;
  int32_t use_node_names;
  int32_t ignore_id_mappings;
  int32_t id_mappings_valid;
  lstack *stack_ids;      // work stacks of the walks that do not recurse
  lstack *stack_children;
  plmr *region;           // every node and its strings
  dl_tab *index_to_id;
  dl_tab *id_to_index;
};

using dt_ntree_node_printer = void (*)(FILE *stream, dt_ntree_node *node);

// ---------------------------------------------------------------- tree

dt_ntree *init_dt_ntree();
// Clears the tree and creates node 0, "Top".
void add_top_dt_ntree(dt_ntree *tree);
void clear_dt_ntree(dt_ntree *tree);
void rm_dt_ntree(dt_ntree *tree, int32_t tag);

void set_use_node_names_dt_ntree(dt_ntree *tree, int32_t flag);
int32_t get_use_node_names_dt_ntree(const dt_ntree *tree);
void set_use_node_paths_dt_ntree(dt_ntree *tree, int32_t flag);
int32_t get_use_node_paths_dt_ntree(const dt_ntree *tree);
void set_ignore_id_mappings_dt_ntree(dt_ntree *tree, int32_t flag);
int32_t get_ignore_id_mappings_dt_ntree(const dt_ntree *tree);

dt_ntree_node *get_top_dt_ntree(const dt_ntree *tree);
// A new inactive node attached nowhere; attach it with mv_child_dt_ntree
// giving 100000000 as its old parent.
dt_ntree_node *get_blank_node_dt_ntree(dt_ntree *tree);
// The child's id, or 100000000 when the parent does not exist or (names in
// use) a node with the same path does.
uint32_t add_child_dt_ntree(dt_ntree *tree, uint32_t parent, const char *name,
                            dt_ntree_node *node);
// The same with the duplicate test made case-insensitively.
uint32_t add_child_ci_dt_ntree(dt_ntree *tree, uint32_t parent, const char *name,
                               dt_ntree_node *node);

int is_active_node_dt_ntree(const dt_ntree *tree, uint32_t id);
void activate_node_dt_ntree(dt_ntree *tree, dt_ntree_node *node);
void deactivate_node_dt_ntree(dt_ntree *tree, dt_ntree_node *node);
void activate_node_id_dt_ntree(dt_ntree *tree, uint32_t id);
void deactivate_node_id_dt_ntree(dt_ntree *tree, uint32_t id);
uint32_t nb_nodes_dt_ntree(const dt_ntree *tree);

dt_ntree_node *get_node_dt_ntree(uint32_t id, const dt_ntree *tree);
uint32_t get_parent_dt_ntree(uint32_t id, const dt_ntree *tree);
uint32_t nb_children_dt_ntree(uint32_t id, const dt_ntree *tree);
uint32_t get_childid_dt_ntree(uint32_t id, uint32_t n, const dt_ntree *tree);
dt_ntree_node *get_child_node_dt_ntree(uint32_t id, uint32_t n, const dt_ntree *tree);
char *get_node_name_dt_ntree(uint32_t id, const dt_ntree *tree);
char *get_node_path_dt_ntree(uint32_t id, const dt_ntree *tree);

uint32_t path_to_id_dt_ntree(const char *path, const dt_ntree *tree);
uint32_t ci_path_to_id_dt_ntree(const char *path, const dt_ntree *tree);
dt_ntree_node *get_node_from_path_dt_ntree(const char *path, const dt_ntree *tree);
dt_ntree_node *get_node_from_ci_path_dt_ntree(const char *path, const dt_ntree *tree);
uint32_t get_childid_from_childname_dt_ntree(uint32_t parent, const char *name,
                                             const dt_ntree *tree);
dt_ntree_node *get_child_from_childname_dt_ntree(uint32_t parent, const char *name,
                                                 const dt_ntree *tree);

// Dense numbering of the active nodes by ascending id (0 beyond the tables;
// 100000000 for an inactive id).
uint32_t node_index_to_id_dt_ntree(uint32_t index, dt_ntree *tree);
uint32_t node_id_to_index_dt_ntree(uint32_t id, dt_ntree *tree);
void recalculate_index_id_mappings_dt_ntree(dt_ntree *tree);

void display_dt_ntree(FILE *stream, dt_ntree *tree, dt_ntree_node_printer printer);
void display_dt_ntree_std(dt_ntree *tree, dt_ntree_node_printer printer);
void default_display_dt_ntree_node(FILE *stream, dt_ntree_node *node);

// ---------------------------------------------------------------- node

dt_ntree_node *plmr_init_dt_ntree_node(plmr *region);
d_string *get_prefix_dt_ntree_node(const dt_ntree_node *node);
d_string *get_name_dt_ntree_node(const dt_ntree_node *node);
d_string *get_path_dt_ntree_node(const dt_ntree_node *node);
uint32_t get_id_dt_ntree_node(const dt_ntree_node *node);
uint32_t get_parent_id_dt_ntree_node(const dt_ntree_node *node);
uint32_t get_nb_children_dt_ntree_node(const dt_ntree_node *node);
int set_type_dt_ntree_node(dt_ntree_node *node, int32_t type);
int32_t get_type_dt_ntree_node(const dt_ntree_node *node);
dt_ntree_node *get_parent_dt_ntree_node(const dt_ntree *tree, const dt_ntree_node *node);
int set_info_dt_ntree_node(dt_ntree_node *node, const char *name, const char *value);
int get_info_dt_ntree_node(d_string *out, const char *name, const dt_ntree_node *node);
int set_num_info_dt_ntree_node(dt_ntree_node *node, uint32_t number, int32_t value);
int32_t get_num_info_dt_ntree_node(uint32_t number, const dt_ntree_node *node);
int set_num_string_info_dt_ntree_node(dt_ntree_node *node, uint32_t number, const char *string);
int get_num_string_info_dt_ntree_node(d_string *out, uint32_t number, const dt_ntree_node *node);
uint32_t get_nb_attributes_dt_ntree_node(const dt_ntree_node *node);
int get_attribute_dt_ntree_node(d_string *out, const dt_ntree_node *node, uint32_t index);
int remove_attribute_dt_ntree_node(dt_ntree_node *node, const char *name);
// Appends child to node's child list and counts it; nothing else.
void add_child_dt_ntree_node(dt_ntree_node *node, dt_ntree_node *child);

// ---------------------------------------------------------------- restructuring

// Moves child from old parent to new parent (re-pathing its subtree), or
// attaches a node that hangs nowhere when old parent is 100000000. Moving a
// node under itself or its own subtree is refused (checked, nothing done).
void mv_child_dt_ntree(dt_ntree *tree, uint32_t new_parent, uint32_t old_parent, uint32_t child);
// 1 after taking child out of parent's list and deactivating its subtree;
// 0 when child is not in the list.
int remove_child_dt_ntree(dt_ntree *tree, uint32_t parent, uint32_t child);
void deactivate_subtree_dt_ntree(dt_ntree *tree, dt_ntree_node *node);
void activate_subtree_dt_ntree(dt_ntree *tree, dt_ntree_node *node);
// 1; 0 with "Node Not Found: ID=%d" on stdout for an unknown id.
int rename_node_dt_ntree(uint32_t id, const char *name, dt_ntree *tree);
void reverse_children_dt_ntree_node(dt_ntree *tree, uint32_t id);
void copy_info_dt_ntree_node(dt_ntree_node *destination, const dt_ntree_node *source);
// Copies source's subtree (names and string attributes) under new parent;
// the copy's id, or 100000000. The new parent may not be the source or lie
// in its subtree (checked, nothing done).
uint32_t copy_subtree_dt_ntree(dt_ntree *tree, uint32_t new_parent, uint32_t source);
// The same with the copies' names chosen as "Copy of <name>", then
// "Copy of (2) <name>", ... (flag 1) or the given name (flag 0), each
// recorded in names (name -> id) as it is given out.
uint32_t copy_mirel_concept_subtree_dt_ntree_v2(dt_ntree *tree, uint32_t new_parent,
                                                uint32_t source, hash_string *names,
                                                int32_t copy_flag, const char *name);
// The older form: the copy takes the source's name (flag 0) or the
// "Copy of" name (flag 1); the source keeps its own.
uint32_t copy_mirel_concept_subtree_dt_ntree(dt_ntree *tree, uint32_t new_parent,
                                             uint32_t source, hash_string *names,
                                             int32_t copy_flag);
