// Path tree: node numbering, ancestors, children and the file form.

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/stree.h"
#include "support/recording_hook.h"

namespace {

class StreeFixture : public ::testing::Test {
 protected:
  void SetUp() override { tree_ = init_stree(); }
  void TearDown() override { rm_stree(tree_, 0); }
  stree *tree_ = nullptr;
};

TEST_F(StreeFixture, AddingAPathCreatesAncestorsFirst) {
  EXPECT_EQ(add_path_stree(tree_, "/a/b/c"), 2);
  EXPECT_STREQ(get_path_stree(tree_, 0), "/a");
  EXPECT_STREQ(get_path_stree(tree_, 1), "/a/b");
  EXPECT_STREQ(get_path_stree(tree_, 2), "/a/b/c");
  EXPECT_EQ(add_path_stree(tree_, "/a/b"), 1);
  EXPECT_EQ(tree_->nb_nodes, 3);
  EXPECT_EQ(get_nb_children_stree(tree_, 0), 1);
  EXPECT_EQ(get_at_child_stree(tree_, 0, 0), 1);
  EXPECT_EQ(get_at_child_stree(tree_, 1, 0), 2);
  EXPECT_EQ(add_child_stree(tree_, 1, "x"), 3);
  EXPECT_STREQ(get_path_stree(tree_, 3), "/a/b/x");
  EXPECT_EQ(get_nb_children_stree(tree_, 1), 2);
  EXPECT_EQ(get_at_child_stree(tree_, 1, 1), 3);
  EXPECT_EQ(add_child_stree(tree_, 1, "x"), 3);
  EXPECT_STREQ(get_node_name_stree(tree_, 3), "x");
}

TEST_F(StreeFixture, PathWithoutSlashIsTopLevel) {
  EXPECT_EQ(add_path_stree(tree_, "/a/b"), 1);
  EXPECT_EQ(add_path_stree(tree_, "top"), 2);
  EXPECT_EQ(get_node_name_stree(tree_, 2), nullptr);
  EXPECT_EQ(get_nb_children_stree(tree_, 0), 1);
  EXPECT_EQ(get_nb_children_stree(tree_, 2), 0);
  EXPECT_EQ(get_at_child_stree(tree_, 2, 0), -1);
  EXPECT_EQ(add_path_stree(tree_, ""), -1);
}

TEST_F(StreeFixture, DeepPathsDoNotRecurse) {
  std::string path;
  for (int i = 0; i < 3000; ++i) path += "/n";
  EXPECT_EQ(add_path_stree(tree_, path.c_str()), 2999);
  FILE *out = tmpfile();
  display_stree(out, tree_);
  EXPECT_GT(ftell(out), 0);
  fclose(out);
}

TEST(StreeParentPath, Cuts) {
  d_string *out = init_d_string(10);
  EXPECT_EQ(get_parent_path_stree(out, nullptr, "/a/b"), 1);
  EXPECT_STREQ(out->buffer, "/a");
  EXPECT_EQ(get_parent_path_stree(out, nullptr, "/a"), 0);
  EXPECT_STREQ(out->buffer, "");
  EXPECT_EQ(get_parent_path_stree(out, nullptr, "plain"), 0);
  free_d_string(out);
}

TEST_F(StreeFixture, WriteReadRoundTrip) {
  add_path_stree(tree_, "/a/b/c");
  add_child_stree(tree_, 1, "x");
  add_path_stree(tree_, "/q/r");
  FILE *f = tmpfile();
  ASSERT_EQ(write_stree(f, tree_), 1);
  rewind(f);
  stree *back = read_stree(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->nb_nodes, tree_->nb_nodes);
  for (int32_t n = 0; n < tree_->nb_nodes; ++n) {
    EXPECT_STREQ(get_path_stree(back, n), get_path_stree(tree_, n));
    EXPECT_EQ(get_node_stree(back, get_path_stree(tree_, n)), n);
    ASSERT_EQ(get_nb_children_stree(back, n), get_nb_children_stree(tree_, n));
    for (int32_t k = 0; k < get_nb_children_stree(tree_, n); ++k)
      EXPECT_EQ(get_at_child_stree(back, n, k), get_at_child_stree(tree_, n, k));
  }
  // The read tree keeps growing like a fresh one.
  EXPECT_EQ(add_child_stree(back, 0, "new"), tree_->nb_nodes);
  EXPECT_EQ(get_nb_children_stree(back, 0), 2);
  FILE *shown = tmpfile();
  display_stree(shown, back);
  rewind(shown);
  char text[256] = {};
  size_t got = fread(text, 1, sizeof text - 1, shown);
  fclose(shown);
  EXPECT_EQ(std::string(text, got), "/a\n/a/b\n/a/b/c\n/a/b/x\n/a/new\n");
  rm_stree(back, 0);
}

TEST_F(StreeFixture, DamagedFileIsRefused) {
  add_path_stree(tree_, "/a/b/c");
  FILE *f = tmpfile();
  ASSERT_EQ(write_stree(f, tree_), 1);
  long size = ftell(f);
  // Point node 1's child at a node that does not exist: the last cell
  // written is node 2's child count, node 1's only child is before it.
  fseek(f, size - 8, SEEK_SET);
  const unsigned char bad[4] = {0x40, 0, 0, 0};
  fwrite(bad, 1, 4, f);
  rewind(f);
  RecordingHooks hooks;
  EXPECT_EQ(read_stree(f), nullptr);
  EXPECT_TRUE(hooks.saw("Bad stree in file."));
  // A truncated form as well.
  rewind(f);
  ASSERT_EQ(ftruncate(fileno(f), size - 6), 0);
  hooks.clear();
  EXPECT_EQ(read_stree(f), nullptr);
  EXPECT_GE(hooks.count(), 1u);
  fclose(f);
}

}  // namespace
