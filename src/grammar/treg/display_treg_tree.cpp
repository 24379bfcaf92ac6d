// The display of a pattern tree: the n-ary tree's own walk, each node
// printed as its id, child count, what its type shows and its children.
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/tables.h"
#include "grammar/treg/treg_tree.h"

void display_treg_tree_node(FILE *stream, dt_ntree_node *node) {
  if (stream == nullptr || node == nullptr) return;
  fprintf(stream, "NODE %d (NB_CHLD=%d)", static_cast<int>(node->id),
          static_cast<int>(node->nb_children));
  d_string *text = init_d_string(16);
  get_info_dt_ntree_node(text, "STRING", node);
  const char *s = text->length > 0 ? text->buffer : "";
  switch (get_type_dt_ntree_node(node)) {
    case TREG_TEXT: fputs(s, stream); break;
    case TREG_STAR: fputs("STAR", stream); break;
    case TREG_PLUS: fputs("PLUS", stream); break;
    case TREG_SET: fprintf(stream, "REGSET:%s", s); break;
    case TREG_NOT_SET: fprintf(stream, "NOT REGSET:%s", s); break;
    case TREG_OP_IGNORE: fputs("OPENING PAREN IGNORE", stream); break;
    case TREG_OP: fputs("OPENING PAREN", stream); break;
    case TREG_CP: fputs("CLOSING PAREN", stream); break;
    case TREG_CAT: fputs("CAT", stream); break;
    case TREG_OR: fputs("OR", stream); break;
    case TREG_SPECIAL: fprintf(stream, "SPECIAL CHAR: %s", s); break;
    default: fputs("<Unknown token type>", stream); break;
  }
  free_d_string(text);
  fputs(":", stream);
  for (uint32_t k = 0; k < node->nb_children; ++k) {
    auto *child = static_cast<dt_ntree_node *>(get_at_dp_tab(node->children, k));
    fprintf(stream, "->%d;", static_cast<int>(child->id));
  }
  fputs("\n", stream);
}

void display_treg_tree(FILE *stream, treg_tree *tree) {
  if (tree == nullptr) return;
  display_dt_ntree(stream, tree->tree, display_treg_tree_node);
}

void display_treg_tree_std(treg_tree *tree) { display_treg_tree(stdout, tree); }
