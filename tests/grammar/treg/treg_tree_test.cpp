// The pattern tree: node builders, flat concatenations, the display, the
// anchor flags and clearing.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "grammar/treg/support_treg.h"
#include "grammar/treg/treg_tree.h"

namespace {

std::string shown(treg_tree *tree) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  display_treg_tree(stream, tree);
  fclose(stream);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

class TregTree : public ::testing::Test {
 protected:
  void SetUp() override { tree = init_treg_tree(); }
  void TearDown() override { rm_treg_tree(tree, 0); }
  dt_ntree_node *text(const char *bytes) {
    treg_token_view token{TREG_TEXT, bytes, ""};
    return create_single_treg_tree(tree, &token);
  }
  treg_tree *tree = nullptr;
};

TEST_F(TregTree, ConcatenationsStayFlatInOrder) {
  dt_ntree_node *bc = create_cat_treg_tree(text("b"), text("c"), tree);
  dt_ntree_node *abc = create_cat_treg_tree(text("a"), bc, tree);
  ASSERT_EQ(abc->nb_children, 3u);
  EXPECT_EQ(node_info(get_child_node_dt_ntree(abc->id, 0, tree->tree), "STRING"), "a");
  EXPECT_EQ(node_info(get_child_node_dt_ntree(abc->id, 1, tree->tree), "STRING"), "b");
  EXPECT_EQ(node_info(get_child_node_dt_ntree(abc->id, 2, tree->tree), "STRING"), "c");
  dt_ntree_node *both = create_cat_treg_tree(abc, create_cat_treg_tree(text("d"), text("e"), tree),
                                             tree);
  EXPECT_EQ(both->nb_children, 5u);
}

TEST_F(TregTree, AlternationNestsToTheRight) {
  dt_ntree_node *bc = make_or_treg_tree(text("b"), text("c"), tree);
  dt_ntree_node *abc = make_or_treg_tree(text("a"), bc, tree);
  close_tree_treg_tree(tree, abc);
  EXPECT_EQ(root_treg_tree(tree), abc);
  ASSERT_EQ(abc->nb_children, 2u);
  EXPECT_EQ(get_type_dt_ntree_node(get_child_node_dt_ntree(abc->id, 1, tree->tree)), TREG_OR);
}

struct SingleCase {
  const char *name;
  int32_t id;
  const char *match;
  const char *output;
  int32_t type;
  std::string bytes;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const SingleCase &c, std::ostream *os) { *os << c.name; }

class TregTreeSingle : public TregTree, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(TregTreeSingle, TokenBecomesLeaf) {
  const SingleCase &c = GetParam();
  treg_token_view token{c.id, c.match, c.output};
  dt_ntree_node *node = create_single_treg_tree(tree, &token);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(get_type_dt_ntree_node(node), c.type);
  EXPECT_EQ(node_info(node, "STRING"), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, TregTreeSingle,
    ::testing::Values(SingleCase{"text", TREG_TEXT, "a", "", TREG_TEXT, "a"},
                      SingleCase{"special_output", TREG_SPECIAL, "d", "\\d", TREG_SPECIAL, "\\d"},
                      SingleCase{"name", TREG_NAME, "dir/f.aut", "", TREG_NAME, "dir/f.aut"},
                      SingleCase{"open_group", TREG_OP, "(", "", TREG_TEXT, "\x11"},
                      SingleCase{"close_group", TREG_CP, ")", "", TREG_TEXT, "\x12"},
                      SingleCase{"hex", TREG_HEX, "41", "", TREG_TEXT, "A"},
                      SingleCase{"hex_one_digit", TREG_HEX, "4", "", TREG_TEXT, "\x04"},
                      SingleCase{"octal_1", TREG_OCTAL_1, "01", "", TREG_TEXT, "A"},
                      SingleCase{"octal_0", TREG_OCTAL_0, "12", "", TREG_TEXT, "\n"},
                      SingleCase{"octal_stops_at_non_digit", TREG_OCTAL_0, "9", "", TREG_TEXT, ""},
                      SingleCase{"hex_zero", TREG_HEX, "00", "", TREG_TEXT, ""},
                      SingleCase{"other", TREG_STAR, "*", "", 0, ""}),
    [](const ::testing::TestParamInfo<SingleCase> &info) { return std::string(info.param.name); });

TEST_F(TregTree, DisplayShowsEachNodeWithItsChildren) {
  treg_token_view star{TREG_STAR, "*", ""};
  dt_ntree_node *s = join_1_treg_tree(tree, &star, text("a"));
  dt_ntree_node *set = leaf_treg_tree(tree, TREG_SET, "a-z", "regset");
  dt_ntree_node *cat = create_cat_treg_tree(s, set, tree);
  close_tree_treg_tree(tree, cat);
  // Ids: a 1, star 2, set 3, cat 4.
  EXPECT_EQ(shown(tree),
            "NODE 0 (NB_CHLD=1)<Unknown token type>:->4;\n"
            "(NODE 4 (NB_CHLD=2)CAT:->2;->3;\n"
            ",(NODE 2 (NB_CHLD=1)STAR:->1;\n"
            ",NODE 1 (NB_CHLD=0)a:\n"
            "),NODE 3 (NB_CHLD=0)REGSET:a-z:\n"
            ")\n");
}

TEST_F(TregTree, ClearEmptiesTreeAndAnchors) {
  set_start_anchor_treg_tree(tree, 1);
  set_end_anchor_treg_tree(tree, 1);
  close_tree_treg_tree(tree, text("a"));
  clear_treg_tree(tree);
  EXPECT_EQ(get_start_anchor_treg_tree(tree), 0);
  EXPECT_EQ(get_end_anchor_treg_tree(tree), 0);
  EXPECT_EQ(root_treg_tree(tree), nullptr);
  EXPECT_EQ(nb_nodes_dt_ntree(tree->tree), 1u);
}

TEST(TregTreeNull, BuildersWithoutTreeBuildNothing) {
  treg_token_view token{TREG_TEXT, "a", ""};
  EXPECT_EQ(create_single_treg_tree(nullptr, &token), nullptr);
  EXPECT_EQ(create_cat_treg_tree(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(make_or_treg_tree(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(join_1_treg_tree(nullptr, &token, nullptr), nullptr);
}

}  // namespace
