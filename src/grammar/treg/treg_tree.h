// The parse tree of one regular expression (`treg_tree`) and the node
// builders the grammar's rule callbacks use.
//
// The tree is an n-ary tree made with a top node (node 0) and node names
// switched off; an accepted parse hangs the pattern's root under node 0 as
// its only child. A node's type says what it matches (TREG_* below), its
// children are its operands in order, and its string infos carry its bytes:
// "STRING" (the bytes of a text, the content of a set, the name of a
// special character or of a named automaton) and "TYPE" ("text", "regset",
// "notregset"); a counted repetition has "min" and "max" ("infinity" when
// unbounded).
#pragma once

#include <cstdint>
#include <cstdio>

struct dt_ntree;
struct dt_ntree_node;

// Node types. Except for concatenation and alternation they are the symbol
// ids of the lexer tokens that create the nodes.
enum : int32_t {
  TREG_TEXT = 1,
  TREG_IGNORE = 2,
  TREG_STAR = 3,
  TREG_PLUS = 4,
  TREG_SET = 5,
  TREG_NOT_SET = 6,
  TREG_OP_IGNORE = 7,
  TREG_OP = 8,
  TREG_CP = 9,
  TREG_CAT = 10,
  TREG_OR = 11,
  TREG_SPECIAL = 12,
  TREG_QMARK = 13,
  TREG_OB = 14,
  TREG_CB = 15,
  TREG_MIN_NUM = 16,
  TREG_MAX_NUM = 17,
  TREG_FILENAME = 18,
  TREG_NAME = 19,
  TREG_COMMA = 20,
  TREG_HEX = 21,
  TREG_OCTAL_0 = 22,
  TREG_OCTAL_1 = 23,
  TREG_START_ANCHOR = 24,
  TREG_END_ANCHOR = 25,
};

// The marker bytes a capturing group's parentheses become.
constexpr unsigned char TREG_GROUP_OPEN = 0x11;
constexpr unsigned char TREG_GROUP_CLOSE = 0x12;

struct treg_tree {
  int32_t ref_count;
  int32_t owner;
  int32_t text_token_id;  // the lexer's label of "__text", set before each parse
  dt_ntree *tree;
  int32_t start_anchor;
  int32_t end_anchor;
};

// What a rule callback sees of a lexer token: its symbol id, the bytes it
// matched and the output text of the rule that made it ("" when none). The
// table lexer's token record starts with these three fields in this order.
struct treg_token_view {
  int32_t id;
  const char *match;
  const char *output;
};

// A new tree (refcount 0, owner 0) holding only the top node; null when the
// memory could not be had.
treg_tree *init_treg_tree();
// For the owner: frees at the last reference, else drops one. Other owners:
// nothing.
void rm_treg_tree(treg_tree *tree, int32_t owner);
// Empties the tree, re-creates the top node, clears both anchor flags.
void clear_treg_tree(treg_tree *tree);

void set_start_anchor_treg_tree(treg_tree *tree, int32_t flag);
int32_t get_start_anchor_treg_tree(const treg_tree *tree);
void set_end_anchor_treg_tree(treg_tree *tree, int32_t flag);
int32_t get_end_anchor_treg_tree(const treg_tree *tree);

// A new node (not attached) built from a token: "__text", "SPECIAL_CHAR"
// and "NAME" give "STRING" = the output text (the match text when the
// output is empty) and their own type; "OP" and "CP" a text of byte 0x11 or
// 0x12; "HEX", "OCTAL_0", "OCTAL_1" a text of the one decoded byte (a value
// of 0 gives an empty text, which the compilation refuses); any other id a
// blank node.
dt_ntree_node *create_single_treg_tree(treg_tree *tree, const treg_token_view *token);
// A concatenation node; operands that are concatenations give up their
// children, so concatenations stay flat.
dt_ntree_node *create_cat_treg_tree(dt_ntree_node *left, dt_ntree_node *right, treg_tree *tree);
// An alternation node with the two operands as children.
dt_ntree_node *make_or_treg_tree(dt_ntree_node *left, dt_ntree_node *right, treg_tree *tree);
// A node of the operator token's type with the operand as only child.
dt_ntree_node *join_1_treg_tree(treg_tree *tree, const treg_token_view *op, dt_ntree_node *operand);
// A node of the given type with the operand as only child (the callbacks'
// counted repetitions and hand-built trees).
dt_ntree_node *join_type_treg_tree(treg_tree *tree, int32_t type, dt_ntree_node *operand);
// A leaf of the given type with "STRING" = text (and "TYPE" when given).
dt_ntree_node *leaf_treg_tree(treg_tree *tree, int32_t type, const char *text, const char *kind);
// Moves the root under node 0; answers node 0.
dt_ntree_node *close_tree_treg_tree(treg_tree *tree, dt_ntree_node *root);
// The pattern's root (the only child of node 0), or null.
dt_ntree_node *root_treg_tree(const treg_tree *tree);

// "NODE %d (NB_CHLD=%d)", what the type shows, ":", "->%d;" per child, "\n".
void display_treg_tree_node(FILE *stream, dt_ntree_node *node);
void display_treg_tree(FILE *stream, treg_tree *tree);
void display_treg_tree_std(treg_tree *tree);
