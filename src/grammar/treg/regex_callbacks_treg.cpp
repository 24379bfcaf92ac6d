// The rule callbacks of the regex grammar: each turns the values of one
// rule into a tree node with the node builders; with no tree (a syntax
// check) none builds anything.
#include <string>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/treg/treg_callbacks.h"
#include "grammar/treg/treg_tree.h"
#include "grammar/ty/ty.h"

namespace {

// Value k of the rule (from 1).
void *value(dp_tab *values, int32_t k) { return get_at_dp_tab(values, static_cast<uint32_t>(k - 1)); }

dt_ntree_node *node(dp_tab *values, int32_t k) { return static_cast<dt_ntree_node *>(value(values, k)); }

treg_token_view token(dp_tab *values, int32_t k) {
  const auto *t = static_cast<const tlex_token *>(value(values, k));
  if (t == nullptr) return {0, "", ""};
  return {t->symbol_id, t->match->buffer, t->output->buffer};
}

std::string match(dp_tab *values, int32_t k) { return token(values, k).match; }

// A counted repetition of value 1 with the bounds given.
void *counted(void *target, dp_tab *values, const std::string &min, const std::string &max) {
  auto *tree = static_cast<treg_tree *>(target);
  if (tree == nullptr) return nullptr;
  treg_token_view op = token(values, 3);
  dt_ntree_node *n = join_1_treg_tree(tree, &op, node(values, 1));
  set_info_dt_ntree_node(n, "min", min.c_str());
  set_info_dt_ntree_node(n, "max", max.c_str());
  return n;
}

void *set_node(void *target, dp_tab *values, const char *kind, int32_t type) {
  auto *tree = static_cast<treg_tree *>(target);
  if (tree == nullptr) return nullptr;
  treg_token_view content = token(values, 2);
  dt_ntree_node *n = create_single_treg_tree(tree, &content);
  set_info_dt_ntree_node(n, "TYPE", kind);
  set_type_dt_ntree_node(n, type);
  return n;
}

}  // namespace

void *join_1_treg_tree_o(void *target, dp_tab *values) {
  auto *tree = static_cast<treg_tree *>(target);
  if (tree == nullptr) return nullptr;
  treg_token_view op = token(values, 2);
  return join_1_treg_tree(tree, &op, node(values, 1));
}

void *join_num_treg_tree_o(void *target, dp_tab *values) {
  return counted(target, values, match(values, 3), match(values, 5));
}

void *join_num_min_treg_tree_o(void *target, dp_tab *values) {
  return counted(target, values, match(values, 3), "infinity");
}

void *join_num_exact_treg_tree_o(void *target, dp_tab *values) {
  const std::string m = match(values, 3);
  return counted(target, values, m, m);
}

void *create_single_treg_tree_o(void *target, dp_tab *values) {
  auto *tree = static_cast<treg_tree *>(target);
  if (tree == nullptr) return nullptr;
  treg_token_view t = token(values, 1);
  dt_ntree_node *n = create_single_treg_tree(tree, &t);
  set_info_dt_ntree_node(n, "TYPE", "text");
  return n;
}

void *create_regset_treg_tree_o(void *target, dp_tab *values) {
  return set_node(target, values, "regset", TREG_SET);
}

void *create_notregset_treg_tree_o(void *target, dp_tab *values) {
  return set_node(target, values, "notregset", TREG_NOT_SET);
}

void *identity_on_arg_1_treg_tree_o(void *, dp_tab *values) { return value(values, 2); }

void *create_cat_treg_tree_o(void *target, dp_tab *values) {
  return create_cat_treg_tree(node(values, 1), node(values, 2), static_cast<treg_tree *>(target));
}

void *make_or_treg_tree_o(void *target, dp_tab *values) {
  return make_or_treg_tree(node(values, 1), node(values, 3), static_cast<treg_tree *>(target));
}

void *add_filename_treg_tree_o(void *target, dp_tab *values) {
  auto *tree = static_cast<treg_tree *>(target);
  if (tree == nullptr) return nullptr;
  treg_token_view name = token(values, 2);
  dt_ntree_node *n = create_single_treg_tree(tree, &name);
  set_type_dt_ntree_node(n, TREG_FILENAME);
  return n;
}

void *add_start_anchor_o(void *target, dp_tab *values) {
  if (target != nullptr) set_start_anchor_treg_tree(static_cast<treg_tree *>(target), 1);
  return value(values, 2);
}

void *add_end_anchor_o(void *target, dp_tab *values) {
  if (target != nullptr) set_end_anchor_treg_tree(static_cast<treg_tree *>(target), 1);
  return value(values, 1);
}

void *add_both_anchors_o(void *target, dp_tab *values) {
  if (target != nullptr) {
    set_start_anchor_treg_tree(static_cast<treg_tree *>(target), 1);
    set_end_anchor_treg_tree(static_cast<treg_tree *>(target), 1);
  }
  return value(values, 2);
}

void *create_backref_cat_treg_tree_o(void *target, dp_tab *values) {
  auto *tree = static_cast<treg_tree *>(target);
  if (tree == nullptr) return nullptr;
  treg_token_view open = token(values, 1);
  treg_token_view close = token(values, 3);
  dt_ntree_node *o = create_single_treg_tree(tree, &open);
  dt_ntree_node *c = create_single_treg_tree(tree, &close);
  set_info_dt_ntree_node(o, "TYPE", "text");
  set_info_dt_ntree_node(c, "TYPE", "text");
  return create_cat_treg_tree(create_cat_treg_tree(o, node(values, 2), tree), c, tree);
}

void *close_tree_treg_tree_o(void *target, dp_tab *values) {
  return close_tree_treg_tree(static_cast<treg_tree *>(target), node(values, 1));
}

void *initialize_treg_tree_o(ty_lri *tables) {
  treg_tree *tree = init_treg_tree();
  if (tree != nullptr) tree->text_token_id = get_text_token_id_ty_lri(tables);
  return tree;
}

void clear_treg_tree_o(void *tree) { clear_treg_tree(static_cast<treg_tree *>(tree)); }

void parse_treg_tree() {}
