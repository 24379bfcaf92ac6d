// The node builders of the rule callbacks: leaves from tokens, the
// concatenation (kept flat), the alternation, the unary operators and the
// closing of the tree under its top node.
#include <cstdlib>
#include <string>

#include "foundation/dt_ntree.h"
#include "foundation/tables.h"
#include "grammar/treg/treg_tree.h"

namespace {

dt_ntree_node *blank(treg_tree *tree) {
  dt_ntree_node *node = get_blank_node_dt_ntree(tree->tree);
  if (node != nullptr) activate_node_dt_ntree(tree->tree, node);
  return node;
}

// Hangs a node that hangs nowhere under the parent.
void attach(treg_tree *tree, dt_ntree_node *parent, dt_ntree_node *child) {
  if (parent == nullptr || child == nullptr) return;
  mv_child_dt_ntree(tree->tree, parent->id, DT_NTREE_NONE, child->id);
}

// Hands every child of `from` over to `to`, in order. Done on the child
// lists directly: one move per child through the tree would shift the
// source list each time, and long literal runs are long concatenations.
void take_children(dt_ntree_node *from, dt_ntree_node *to) {
  for (uint32_t k = 0; k < from->nb_children; ++k) {
    auto *child = static_cast<dt_ntree_node *>(get_at_dp_tab(from->children, k));
    add_child_dt_ntree_node(to, child);
    child->parent_id = to->id;
  }
  from->nb_children = 0;
}

// The one byte a numeric escape denotes: the digits read in the base up to
// the first character that is not one of its digits, after the prefix
// digit, truncated to 8 bits.
std::string decoded_byte(const char *prefix, const char *digits, int base) {
  std::string text = std::string(prefix) + (digits != nullptr ? digits : "");
  unsigned long value = std::strtoul(text.c_str(), nullptr, base);
  char byte = static_cast<char>(value & 0xFF);
  return byte == 0 ? std::string() : std::string(1, byte);
}

}  // namespace

dt_ntree_node *leaf_treg_tree(treg_tree *tree, int32_t type, const char *text, const char *kind) {
  dt_ntree_node *node = blank(tree);
  if (node == nullptr) return nullptr;
  set_type_dt_ntree_node(node, type);
  set_info_dt_ntree_node(node, "STRING", text != nullptr ? text : "");
  if (kind != nullptr) set_info_dt_ntree_node(node, "TYPE", kind);
  return node;
}

dt_ntree_node *create_single_treg_tree(treg_tree *tree, const treg_token_view *token) {
  if (tree == nullptr) return nullptr;
  const int32_t id = token != nullptr ? token->id : 0;
  const char *match = token != nullptr && token->match != nullptr ? token->match : "";
  const char *output = token != nullptr && token->output != nullptr ? token->output : "";
  switch (id) {
    case TREG_TEXT:
    case TREG_SPECIAL:
    case TREG_NAME:
      return leaf_treg_tree(tree, id, output[0] != 0 ? output : match, nullptr);
    case TREG_OP:
      return leaf_treg_tree(tree, TREG_TEXT, "\x11", nullptr);
    case TREG_CP:
      return leaf_treg_tree(tree, TREG_TEXT, "\x12", nullptr);
    case TREG_HEX:
      return leaf_treg_tree(tree, TREG_TEXT, decoded_byte("", match, 16).c_str(), nullptr);
    case TREG_OCTAL_0:
      return leaf_treg_tree(tree, TREG_TEXT, decoded_byte("0", match, 8).c_str(), nullptr);
    case TREG_OCTAL_1:
      return leaf_treg_tree(tree, TREG_TEXT, decoded_byte("1", match, 8).c_str(), nullptr);
    default:
      return blank(tree);
  }
}

dt_ntree_node *create_cat_treg_tree(dt_ntree_node *left, dt_ntree_node *right, treg_tree *tree) {
  if (tree == nullptr) return nullptr;
  dt_ntree_node *node = blank(tree);
  if (node == nullptr) return nullptr;
  set_type_dt_ntree_node(node, TREG_CAT);
  for (dt_ntree_node *operand : {left, right}) {
    if (operand == nullptr) continue;
    if (get_type_dt_ntree_node(operand) == TREG_CAT) {
      take_children(operand, node);
      deactivate_node_dt_ntree(tree->tree, operand);
    } else {
      attach(tree, node, operand);
    }
  }
  return node;
}

dt_ntree_node *make_or_treg_tree(dt_ntree_node *left, dt_ntree_node *right, treg_tree *tree) {
  if (tree == nullptr) return nullptr;
  dt_ntree_node *node = blank(tree);
  if (node == nullptr) return nullptr;
  set_type_dt_ntree_node(node, TREG_OR);
  attach(tree, node, left);
  attach(tree, node, right);
  return node;
}

dt_ntree_node *join_type_treg_tree(treg_tree *tree, int32_t type, dt_ntree_node *operand) {
  if (tree == nullptr) return nullptr;
  dt_ntree_node *node = blank(tree);
  if (node == nullptr) return nullptr;
  set_type_dt_ntree_node(node, type);
  attach(tree, node, operand);
  return node;
}

dt_ntree_node *join_1_treg_tree(treg_tree *tree, const treg_token_view *op, dt_ntree_node *operand) {
  return join_type_treg_tree(tree, op != nullptr ? op->id : 0, operand);
}

dt_ntree_node *close_tree_treg_tree(treg_tree *tree, dt_ntree_node *root) {
  if (tree == nullptr) return nullptr;
  dt_ntree_node *top = get_node_dt_ntree(0, tree->tree);
  attach(tree, top, root);
  return top;
}
