#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/hash_string.h"
#include "support/recording_hook.h"

namespace {

class NamedTree : public testing::Test {
 protected:
  void SetUp() override {
    tree = init_dt_ntree();
    add_top_dt_ntree(tree);
  }
  void TearDown() override { rm_dt_ntree(tree, 0); }
  uint32_t add(uint32_t parent, const char *name) {
    return add_child_dt_ntree(tree, parent, name, nullptr);
  }
  std::string path(uint32_t id) {
    const char *p = get_node_path_dt_ntree(id, tree);
    return p != nullptr ? p : "<none>";
  }
  std::string display(dt_ntree_node_printer printer = nullptr) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    display_dt_ntree(stream, tree, printer);
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
  }
  dt_ntree *tree = nullptr;
};

TEST_F(NamedTree, TopAnswersExactlyAndCaseInsensitively) {
  EXPECT_EQ(path_to_id_dt_ntree("Top", tree), 0u);
  EXPECT_EQ(ci_path_to_id_dt_ntree("TOP", tree), 0u);
  EXPECT_EQ(path_to_id_dt_ntree("TOP", tree), DT_NTREE_NONE);
  EXPECT_EQ(get_top_dt_ntree(tree), get_node_dt_ntree(0, tree));
  EXPECT_EQ(get_parent_dt_ntree(0, tree), DT_NTREE_NONE);
  EXPECT_EQ(nb_nodes_dt_ntree(tree), 1u);
}

TEST_F(NamedTree, PathsAndLatinOneCaseFolding) {
  uint32_t a = add(0, "Alpha");
  uint32_t b = add(a, "\xC9t\xE9");  // É t é
  EXPECT_EQ(path(b), "Top/Alpha/\xC9t\xE9");
  EXPECT_EQ(ci_path_to_id_dt_ntree("TOP/ALPHA/\xC9T\xC9", tree), b);
  EXPECT_EQ(get_childid_from_childname_dt_ntree(a, "\xC9t\xE9", tree), b);
  EXPECT_EQ(get_child_from_childname_dt_ntree(a, "nope", tree), nullptr);
  EXPECT_STREQ(get_node_name_dt_ntree(b, tree), "\xC9t\xE9");
  EXPECT_EQ(get_node_name_dt_ntree(99, tree), nullptr);
}

TEST_F(NamedTree, DuplicatePathIsRefusedAndTheNodeStaysInactive) {
  uint32_t first = add(0, "b");
  uint32_t active = nb_nodes_dt_ntree(tree);
  EXPECT_EQ(add(0, "b"), DT_NTREE_NONE);
  EXPECT_EQ(nb_nodes_dt_ntree(tree), active);
  EXPECT_EQ(is_active_node_dt_ntree(tree, first + 1), 0);
  EXPECT_EQ(nb_children_dt_ntree(0, tree), 1u);
  // The case-insensitive form refuses "B" too; the plain form accepts it.
  EXPECT_EQ(add_child_ci_dt_ntree(tree, 0, "B", nullptr), DT_NTREE_NONE);
  EXPECT_NE(add(0, "B"), DT_NTREE_NONE);
}

TEST_F(NamedTree, WithoutNamesDuplicatesAreAddedAndTheLaterWins) {
  set_use_node_names_dt_ntree(tree, 0);
  uint32_t x1 = add(0, "x");
  uint32_t x2 = add(0, "x");
  EXPECT_NE(x2, DT_NTREE_NONE);
  EXPECT_NE(x1, x2);
  EXPECT_EQ(path_to_id_dt_ntree("Top/x", tree), x2);
}

TEST_F(NamedTree, WithoutPathsNodesAreUnnamedAndUnmapped) {
  set_use_node_paths_dt_ntree(tree, 0);
  uint32_t a = add(0, "a");
  uint32_t b = add(0, "a");
  EXPECT_NE(a, DT_NTREE_NONE);
  EXPECT_NE(b, DT_NTREE_NONE);
  EXPECT_STREQ(get_node_name_dt_ntree(a, tree), "");
  EXPECT_EQ(path_to_id_dt_ntree("Top/a", tree), DT_NTREE_NONE);
}

TEST_F(NamedTree, ParentMustExist) {
  EXPECT_EQ(add(tree->nb_ids, "orphan"), DT_NTREE_NONE);
  EXPECT_EQ(add(12345, "orphan"), DT_NTREE_NONE);
  EXPECT_EQ(nb_children_dt_ntree(0, tree), 0u);
}

TEST_F(NamedTree, IndexesOfActiveNodesAreDense) {
  uint32_t n1 = add(0, "1");
  uint32_t n2 = add(0, "2");
  uint32_t n3 = add(0, "3");
  EXPECT_EQ(node_id_to_index_dt_ntree(n3, tree), 3u);
  deactivate_subtree_dt_ntree(tree, get_node_dt_ntree(n2, tree));
  EXPECT_EQ(node_id_to_index_dt_ntree(n3, tree), 2u);
  EXPECT_EQ(node_index_to_id_dt_ntree(2, tree), n3);
  EXPECT_EQ(node_index_to_id_dt_ntree(1, tree), n1);
  // A single-node change leaves the numbering as it stands until a rebuild.
  deactivate_node_id_dt_ntree(tree, n1);
  EXPECT_EQ(node_id_to_index_dt_ntree(n3, tree), 2u);
  EXPECT_EQ(nb_nodes_dt_ntree(tree), 2u);
}

TEST_F(NamedTree, TopWithTwoLeavesDisplaysWithoutBrackets) {
  add(0, "a");
  add(0, "b");
  EXPECT_EQ(display(),
            "NODE 0 (PARENT=100000000) (NB_CHLD=2) [Top] [Top]\n0 ATTRIBUTES:\n"
            "NODE 1 (PARENT=0) (NB_CHLD=0) [a] [Top/a]\n0 ATTRIBUTES:\n"
            "NODE 2 (PARENT=0) (NB_CHLD=0) [b] [Top/b]\n0 ATTRIBUTES:\n"
            "\n");
}

void short_printer(FILE *stream, dt_ntree_node *node) {
  fputs(get_name_dt_ntree_node(node)->buffer, stream);
}

TEST_F(NamedTree, InnerNodesAreBracketedWithCommas) {
  uint32_t p = add(0, "p");
  add(p, "c1");
  uint32_t c2 = add(p, "c2");
  add(c2, "g");
  add(0, "q");
  EXPECT_EQ(display(short_printer), "Top(p,c1,(c2,g))q\n");
}

TEST_F(NamedTree, DefaultPrinterListsStringAttributes) {
  uint32_t a = add(0, "a");
  dt_ntree_node *node = get_node_dt_ntree(a, tree);
  set_info_dt_ntree_node(node, "k", "v");
  set_info_dt_ntree_node(node, "z", "w");
  set_num_info_dt_ntree_node(node, 3, 30);  // numbered ones are not listed
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  default_display_dt_ntree_node(stream, node);
  fclose(stream);
  EXPECT_EQ(std::string(buffer, size),
            "NODE 1 (PARENT=0) (NB_CHLD=0) [a] [Top/a]\n2 ATTRIBUTES:\n(z,w),(k,v),");
  free(buffer);
  EXPECT_EQ(get_num_info_dt_ntree_node(3, node), 30);
}

TEST_F(NamedTree, BlankNodeAttachesUnderTheTop) {
  dt_ntree_node *blank = get_blank_node_dt_ntree(tree);
  strcpy_d_string(get_name_dt_ntree_node(blank), "n");
  uint32_t id = get_id_dt_ntree_node(blank);
  EXPECT_EQ(is_active_node_dt_ntree(tree, id), 0);
  mv_child_dt_ntree(tree, 0, DT_NTREE_NONE, id);
  EXPECT_EQ(is_active_node_dt_ntree(tree, id), 1);
  EXPECT_EQ(path(id), "Top/n");
  EXPECT_EQ(path_to_id_dt_ntree("Top/n", tree), id);
  EXPECT_EQ(get_parent_dt_ntree_node(tree, blank), get_top_dt_ntree(tree));
}

TEST_F(NamedTree, MoveRepathsTheWholeSubtree) {
  uint32_t a = add(0, "a");
  uint32_t b = add(0, "b");
  uint32_t x = add(a, "x");
  uint32_t y = add(x, "y");
  uint32_t after = add(a, "after");
  mv_child_dt_ntree(tree, b, a, x);
  EXPECT_EQ(path(y), "Top/b/x/y");
  EXPECT_EQ(path_to_id_dt_ntree("Top/b/x/y", tree), y);
  EXPECT_EQ(ci_path_to_id_dt_ntree("top/B/X/Y", tree), y);
  for (const char *old : {"Top/a/x", "Top/a/x/y"}) {
    EXPECT_EQ(path_to_id_dt_ntree(old, tree), DT_NTREE_NONE) << old;
    EXPECT_EQ(ci_path_to_id_dt_ntree(old, tree), DT_NTREE_NONE) << old;
  }
  EXPECT_EQ(nb_children_dt_ntree(a, tree), 1u);
  EXPECT_EQ(get_childid_dt_ntree(a, 0, tree), after);
  EXPECT_EQ(get_parent_dt_ntree(x, tree), b);
}

TEST_F(NamedTree, MoveOntoAnExistingPathLeavesTheChildNowhere) {
  uint32_t a = add(0, "a");
  uint32_t b = add(0, "b");
  uint32_t xa = add(a, "x");
  add(b, "x");
  mv_child_dt_ntree(tree, b, a, xa);
  EXPECT_EQ(is_active_node_dt_ntree(tree, xa), 0);
  EXPECT_EQ(nb_children_dt_ntree(a, tree), 0u);
  EXPECT_EQ(nb_children_dt_ntree(b, tree), 1u);
}

TEST_F(NamedTree, MoveIntoItsOwnSubtreeIsRefused) {
  RecordingHooks hooks;
  uint32_t a = add(0, "a");
  uint32_t x = add(a, "x");
  mv_child_dt_ntree(tree, x, 0, a);
  EXPECT_EQ(hooks.count(), 1u);
  EXPECT_EQ(get_parent_dt_ntree(a, tree), 0u);
  EXPECT_EQ(path(x), "Top/a/x");
}

TEST_F(NamedTree, RenameRepathsAndRemapsTheSubtree) {
  uint32_t a = add(0, "a");
  uint32_t x = add(a, "x");
  EXPECT_EQ(rename_node_dt_ntree(a, "Renamed", tree), 1);
  EXPECT_EQ(path(x), "Top/Renamed/x");
  EXPECT_EQ(path_to_id_dt_ntree("Top/Renamed", tree), a);
  EXPECT_EQ(ci_path_to_id_dt_ntree("top/renamed/x", tree), x);
  EXPECT_EQ(path_to_id_dt_ntree("Top/a", tree), DT_NTREE_NONE);
  EXPECT_EQ(ci_path_to_id_dt_ntree("top/a/x", tree), DT_NTREE_NONE);
}

TEST_F(NamedTree, RenamingAnUnknownNodeSaysSo) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(rename_node_dt_ntree(77, "x", tree), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Node Not Found: ID=77\n");
}

TEST_F(NamedTree, RemovedSubtreeReactivatesWithoutItsPaths) {
  uint32_t a = add(0, "a");
  uint32_t x = add(a, "x");
  EXPECT_EQ(remove_child_dt_ntree(tree, 0, a), 1);
  EXPECT_EQ(remove_child_dt_ntree(tree, 0, a), 0);
  EXPECT_EQ(nb_nodes_dt_ntree(tree), 1u);
  activate_subtree_dt_ntree(tree, get_node_dt_ntree(a, tree));
  EXPECT_EQ(is_active_node_dt_ntree(tree, x), 1);
  EXPECT_EQ(path_to_id_dt_ntree("Top/a/x", tree), DT_NTREE_NONE);
  EXPECT_EQ(ci_path_to_id_dt_ntree("Top/a", tree), DT_NTREE_NONE);
  EXPECT_EQ(path(x), "Top/a/x");  // strings are kept
}

TEST_F(NamedTree, ReverseChildren) {
  add(0, "a");
  add(0, "b");
  add(0, "c");
  reverse_children_dt_ntree_node(tree, 0);
  EXPECT_STREQ(get_node_name_dt_ntree(get_childid_dt_ntree(0, 0, tree), tree), "c");
  EXPECT_STREQ(get_node_name_dt_ntree(get_childid_dt_ntree(0, 2, tree), tree), "a");
}

TEST_F(NamedTree, CopySubtreeTakesNamesAndStringAttributes) {
  uint32_t a = add(0, "a");
  uint32_t x = add(a, "x");
  uint32_t dest = add(0, "dest");
  set_info_dt_ntree_node(get_node_dt_ntree(x, tree), "k1", "v1");
  set_info_dt_ntree_node(get_node_dt_ntree(x, tree), "k2", "v2");
  set_num_info_dt_ntree_node(get_node_dt_ntree(x, tree), 1, 5);
  uint32_t copy = copy_subtree_dt_ntree(tree, dest, a);
  EXPECT_EQ(path(copy), "Top/dest/a");
  uint32_t cx = path_to_id_dt_ntree("Top/dest/a/x", tree);
  ASSERT_NE(cx, DT_NTREE_NONE);
  dt_ntree_node *node = get_node_dt_ntree(cx, tree);
  d_string *out = init_d_string(8);
  ASSERT_EQ(get_attribute_dt_ntree_node(out, node, 0), 1);
  EXPECT_STREQ(out->buffer, "k2");  // same order as the source
  ASSERT_EQ(get_info_dt_ntree_node(out, "k1", node), 1);
  EXPECT_STREQ(out->buffer, "v1");
  EXPECT_EQ(get_num_info_dt_ntree_node(1, node), 100000000);
  free_d_string(out);
  // A second plain copy under the same parent collides and is refused.
  EXPECT_EQ(copy_subtree_dt_ntree(tree, dest, a), DT_NTREE_NONE);
}

TEST_F(NamedTree, CopyIntoItsOwnSubtreeIsRefused) {
  RecordingHooks hooks;
  uint32_t a = add(0, "a");
  uint32_t x = add(a, "x");
  EXPECT_EQ(copy_subtree_dt_ntree(tree, x, a), DT_NTREE_NONE);
  EXPECT_EQ(nb_children_dt_ntree(x, tree), 0u);
  EXPECT_EQ(hooks.count(), 1u);
}

TEST_F(NamedTree, NamedCopiesCountUpTheirNames) {
  uint32_t x = add(0, "x");
  add(x, "leaf");
  hash_string *names = init_hash_string(10, 0);
  uint32_t c1 = copy_mirel_concept_subtree_dt_ntree_v2(tree, 0, x, names, 1, nullptr);
  uint32_t c2 = copy_mirel_concept_subtree_dt_ntree_v2(tree, 0, x, names, 1, nullptr);
  EXPECT_EQ(path(c1), "Top/Copy of x");
  EXPECT_EQ(path(c2), "Top/Copy of (2) x");
  EXPECT_EQ(get_info_hash_string("Copy of x", names), c1);
  EXPECT_EQ(get_info_hash_string("Copy of (2) x", names), c2);
  EXPECT_NE(path_to_id_dt_ntree("Top/Copy of x/Copy of leaf", tree), DT_NTREE_NONE);
  uint32_t c3 = copy_mirel_concept_subtree_dt_ntree_v2(tree, 0, x, names, 0, "given");
  EXPECT_EQ(path(c3), "Top/given");
  // The table is shared, so the leaf names keep counting across copies.
  EXPECT_NE(path_to_id_dt_ntree("Top/given/Copy of (3) leaf", tree), DT_NTREE_NONE);
  EXPECT_STREQ(get_node_name_dt_ntree(x, tree), "x");
  free_hash_string(names);
}

TEST_F(NamedTree, ClearAndRestartReissuesIds) {
  add(0, "a");
  set_info_dt_ntree_node(get_node_dt_ntree(1, tree), "k", "v");
  add_top_dt_ntree(tree);
  EXPECT_EQ(tree->nb_ids, 1u);
  EXPECT_EQ(path_to_id_dt_ntree("Top/a", tree), DT_NTREE_NONE);
  uint32_t b = add(0, "b");
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(get_nb_attributes_dt_ntree_node(get_node_dt_ntree(b, tree)), 0u);
}

TEST(NamedTreeRelease, OwnerTagGuardsTheRelease) {
  dt_ntree *tree = init_dt_ntree();
  add_top_dt_ntree(tree);
  tree->owner = 3;
  tree->ref_count = 2;
  rm_dt_ntree(tree, 1);
  EXPECT_EQ(tree->ref_count, 2u);
  rm_dt_ntree(tree, 3);
  EXPECT_EQ(tree->ref_count, 1u);
  rm_dt_ntree(tree, 3);  // frees the tree and its attribute set (ASan checks)
}

}  // namespace
