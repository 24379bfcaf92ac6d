// Three small containers: `otree`, a tree of heap nodes each owning a copy
// of some bytes; `strstack`, a stack of strings kept in a packed string
// table; `ostack`, a stack of fixed-size records copied in and out.
#pragma once

#include <cstdint>

struct d_strings;  // d_strings.h
struct do_tab;     // tables.h

// ---------------------------------------------------------------- otree

// Children form a singly linked list headed by the first child; the most
// recently added child comes first.
struct otree {
  void *data;  // owned copy, or null
  otree *first_child;
  otree *next_sibling;
  otree *parent;
};

otree *init_otree();
// Makes child the parent's first child (when a parent is given) and sets its
// parent (null included); answers the child. A null child is reported
// ("pass in NULL pointer", level 0) and answers null.
otree *add_otree(otree *parent, otree *child);
// Replaces the node's data by a fresh copy of size bytes.
void set_otree(otree *node, const void *bytes, uint32_t size);
void *get_otree(const otree *node);
otree *first_child_otree(const otree *node);
otree *next_sibling_otree(const otree *node);
otree *parent_otree(const otree *node);
// Frees the node's subtree, unlinking the node from its parent first.
void free_otree(otree *node);

// ---------------------------------------------------------------- strstack

struct strstack {
  int32_t depth;
  d_strings *strings;  // index depth - 1 is the top
};

strstack *init_strstack(uint32_t capacity);
void free_strstack(strstack *stack);
void clear_strstack(strstack *stack);
// 1, or 0 when the table could not take the string (nothing pushed).
int push_strstack(strstack *stack, const char *string);
// The strings answered point into the table: a popped string stays readable
// until a later push reuses its index.
char *pop_strstack(strstack *stack);
char *top_strstack(const strstack *stack);
char *n_from_top_strstack(const strstack *stack, uint32_t n);
int32_t depth_strstack(const strstack *stack);
int eo_strstack(const strstack *stack);

// ---------------------------------------------------------------- ostack

constexpr uint32_t OSTACK_EMPTY = 100000000;
constexpr const char *KX_OSTACK_SIZE_MISMATCH = "elt size mismatch";

struct ostack {
  do_tab *records;  // initial capacity 10
  int32_t depth;
  int32_t elt_size;
};

ostack *init_ostack(uint32_t elt_size);
void free_ostack(ostack *stack);
// The new depth. A size other than the stack's element size is reported
// ("elt size mismatch", level 0) and answers 100000000, nothing pushed.
uint32_t push_ostack(ostack *stack, const void *element, uint32_t size);
// Copies the top into out and answers the new depth; 100000000 (out
// untouched) when empty or on a size mismatch (reported as for push).
uint32_t pop_ostack(void *out, uint32_t size, ostack *stack);
