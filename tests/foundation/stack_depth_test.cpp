#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/ordered_tree.h"
#include "foundation/plmr.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

TEST(Lstack, PushAnswersIndexAndReadsBelowTheTop) {
  lstack *s = init_lstack(4);
  EXPECT_EQ(push_lstack(s, 7), 0u);
  EXPECT_EQ(push_lstack(s, 8), 1u);
  EXPECT_EQ(n_from_top_lstack(s, 0), 8);
  EXPECT_EQ(n_from_top_lstack(s, 1), 7);
  EXPECT_EQ(n_from_top_lstack(s, 2), 100000000);
  set_top_lstack(s, 9);
  EXPECT_EQ(pop_lstack(s), 9);
  EXPECT_EQ(pop_lstack(s), 7);
  EXPECT_EQ(pop_lstack(s), 100000000);
  EXPECT_EQ(top_lstack(s), 100000000);
  EXPECT_EQ(eolstack(s), 1);
  free_lstack(s);
}

TEST(Lstack, ZeroCellStackGrowsByAtLeastAHundred) {
  lstack *s = init_lstack(0);
  push_lstack(s, 1);
  EXPECT_GE(s->values->size, 100u);
  for (int i = 0; i < 1000; ++i) push_lstack(s, i);
  EXPECT_EQ(depth_lstack(s), 1001u);
  EXPECT_EQ(top_lstack(s), 999);
  clear_lstack(s);
  EXPECT_EQ(eolstack(s), 1);
  free_lstack(s);
}

TEST(Lstack, SettingTheTopOfAnEmptyStackChangesNothing) {
  lstack *s = init_lstack(2);
  set_top_lstack(s, 5);
  EXPECT_EQ(depth_lstack(s), 0u);
  EXPECT_EQ(push_lstack(s, 1), 0u);
  EXPECT_EQ(top_lstack(s), 1);
  free_lstack(s);
}

TEST(Pstack, RegionStackLivesInTheRegion) {
  plmr *region = init_plmr(1000);
  pstack *s = init_pstack_with_plmr(1, region);
  int a = 0, b = 0, c = 0;
  push_pstack(s, &a);
  push_pstack(s, &b);
  push_pstack(s, &c);
  EXPECT_EQ(n_from_top_pstack(s, 2), &a);
  EXPECT_EQ(pop_pstack(s), &c);
  EXPECT_EQ(top_pstack(s), &b);
  free_pstack(s);  // leaves region memory alone
  free_plmr(region);
}

TEST(ElementStack, PoppedElementStaysReadableUntilTheNextPush) {
  stack *s = init_stack(sizeof(double), 1);
  double x = 1.5, y = 2.5, z = 9.0;
  push_stack(s, &x);
  push_stack(s, &y);
  auto *popped = static_cast<double *>(pop_stack(s));
  EXPECT_EQ(*popped, 2.5);
  EXPECT_EQ(*static_cast<double *>(top_stack(s)), 1.5);
  push_stack(s, &z);
  EXPECT_EQ(*static_cast<double *>(top_stack(s)), 9.0);
  EXPECT_EQ(n_from_top_stack(s, 2), nullptr);
  free_stack(s);
}

TEST(CopyStack, ElementsAreCopiesOfTheCallersBytes) {
  pcstack *s = init_pcstack(4, sizeof(int32_t));
  int32_t v = 3;
  EXPECT_EQ(push_pcstack(s, &v), 4u);
  v = 4;
  EXPECT_EQ(push_pcstack(s, &v), 8u);
  v = 100;
  int32_t out = -1;
  EXPECT_EQ(n_from_top_pcstack(&out, s, 1), &out);
  EXPECT_EQ(out, 3);
  int32_t top = 50;
  set_top_pcstack(s, &top);
  EXPECT_EQ(*static_cast<int32_t *>(pop_pcstack(&out, s)), 50);
  EXPECT_EQ(*static_cast<int32_t *>(pop_pcstack(&out, s)), 3);
  out = 77;
  EXPECT_EQ(pop_pcstack(&out, s), nullptr);
  EXPECT_EQ(out, 77);
  EXPECT_EQ(eopcstack(s), 1);
  free_pcstack(s);
}

TEST(StringStack, PopsTopFirstAndAnswersNullWhenEmpty) {
  strstack *s = init_strstack(4);
  push_strstack(s, "x");
  push_strstack(s, "y");
  EXPECT_STREQ(n_from_top_strstack(s, 1), "x");
  EXPECT_EQ(n_from_top_strstack(s, 2), nullptr);
  EXPECT_STREQ(pop_strstack(s), "y");
  EXPECT_STREQ(pop_strstack(s), "x");
  EXPECT_EQ(depth_strstack(s), 0);
  EXPECT_EQ(pop_strstack(s), nullptr);
  EXPECT_EQ(eo_strstack(s), 1);
  push_strstack(s, "a long string that replaces the old one");
  EXPECT_STREQ(top_strstack(s), "a long string that replaces the old one");
  clear_strstack(s);
  EXPECT_EQ(top_strstack(s), nullptr);
  free_strstack(s);
}

struct Pair {
  int32_t a, b;
};

TEST(RecordStack, PopCopiesOutAndAnswersTheNewDepth) {
  ostack *s = init_ostack(sizeof(Pair));
  for (int32_t i = 0; i < 25; ++i) {
    Pair p{i, -i};
    EXPECT_EQ(push_ostack(s, &p, sizeof p), static_cast<uint32_t>(i + 1));
  }
  Pair out{};
  EXPECT_EQ(pop_ostack(&out, sizeof out, s), 24u);
  EXPECT_EQ(out.a, 24);
  EXPECT_EQ(out.b, -24);
  free_ostack(s);
}

TEST(RecordStack, EmptyPopLeavesOutUntouched) {
  ostack *s = init_ostack(sizeof(Pair));
  Pair out{5, 6};
  EXPECT_EQ(pop_ostack(&out, sizeof out, s), 100000000u);
  EXPECT_EQ(out.a, 5);
  free_ostack(s);
}

TEST(RecordStack, SizeMismatchIsReportedAndRefused) {
  RecordingHooks hooks;
  ostack *s = init_ostack(sizeof(Pair));
  int64_t wide = 1;
  EXPECT_EQ(push_ostack(s, &wide, sizeof wide + 4), 100000000u);
  EXPECT_EQ(s->depth, 0);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_EQ(hooks.reports()[0].text, "elt size mismatch");
  Pair p{1, 2};
  push_ostack(s, &p, sizeof p);
  char small[2] = {9, 9};
  EXPECT_EQ(pop_ostack(small, sizeof small, s), 100000000u);
  EXPECT_EQ(small[0], 9);
  EXPECT_EQ(s->depth, 1);
  free_ostack(s);
}

TEST(RecordStackDeathTest, SizeMismatchEndsAToolWithTheDefaultHook) {
  EXPECT_EXIT(
      {
        ostack *s = init_ostack(8);
        int32_t v = 0;
        push_ostack(s, &v, 4);
      },
      testing::ExitedWithCode(1), "ERROR: elt size mismatch");
}

std::string children(const otree *node) {
  std::string out;
  for (const otree *c = first_child_otree(node); c != nullptr; c = next_sibling_otree(c))
    out += static_cast<const char *>(get_otree(c));
  return out;
}

otree *leaf(const char *text) {
  otree *n = init_otree();
  set_otree(n, text, 2);
  return n;
}

TEST(Otree, ChildrenListNewestFirstAndFreeingUnlinks) {
  otree *root = init_otree();
  add_otree(root, leaf("a"));
  otree *b = add_otree(root, leaf("b"));
  add_otree(b, leaf("x"));
  add_otree(root, leaf("c"));
  EXPECT_EQ(children(root), "cba");
  EXPECT_EQ(parent_otree(b), root);
  free_otree(b);
  EXPECT_EQ(children(root), "ca");
  free_otree(root);
}

TEST(Otree, NullChildIsReported) {
  RecordingHooks hooks;
  otree *root = init_otree();
  EXPECT_EQ(add_otree(root, nullptr), nullptr);
  EXPECT_TRUE(hooks.saw("pass in NULL pointer"));
  EXPECT_EQ(first_child_otree(root), nullptr);
  free_otree(root);
}

}  // namespace
