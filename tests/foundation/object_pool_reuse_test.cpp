#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/pools.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"

namespace {

TEST(ObjectPool, ReleasedInstanceIsHandedOutAgainAsLeft) {
  dl_engine *pool = init_dl_engine();
  dl_tab *a = get_dl_dl_engine(pool);
  dl_tab *b = get_dl_dl_engine(pool);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  set_at_dl_tab(a, 3, 42);
  EXPECT_EQ(release_dl_dl_engine(pool, a), 0u);
  dl_tab *again = get_dl_dl_engine(pool);
  EXPECT_EQ(again, a);
  EXPECT_EQ(get_at_dl_tab(again, 3), 42);  // not cleared
  EXPECT_EQ(pool->nb_instances, 2u);
  rm_dl_engine(pool, 0);
}

TEST(ObjectPool, ReleasingAForeignOrRestingInstanceChangesNothing) {
  lstack_engine *pool = init_lstack_engine();
  lstack *a = get_lstack_lstack_engine(pool);
  lstack *foreign = init_lstack(1);
  EXPECT_EQ(release_lstack_lstack_engine(pool, foreign), 1u);
  EXPECT_EQ(release_lstack_lstack_engine(pool, a), 0u);
  EXPECT_EQ(release_lstack_lstack_engine(pool, a), 1u);  // already resting
  free_lstack(foreign);
  rm_lstack_engine(pool, 0);
}

TEST(ObjectPool, StringPoolHandsBackClearedStrings) {
  ds_engine *pool = init_ds_engine();
  EXPECT_EQ(release_ds_ds_engine(pool, nullptr), 0u);  // empty pool
  d_string *s = get_ds_ds_engine(pool);
  strcpy_d_string(s, "left over");
  release_ds_ds_engine(pool, s);
  d_string *again = get_ds_ds_engine(pool);
  EXPECT_EQ(again, s);
  EXPECT_EQ(again->length, 0u);
  EXPECT_STREQ(again->buffer, "");
  // The string pool matches a pointer whatever its mark.
  release_ds_ds_engine(pool, again);
  EXPECT_EQ(release_ds_ds_engine(pool, again), 0u);
  rm_ds_engine(pool, 0);
}

TEST(ObjectPool, StringTablePoolClearsReusedTables) {
  dds_engine *pool = init_dds_engine();
  d_strings *t = get_dds_dds_engine(pool);
  d_strings_add_str(t, "x");
  release_dds_dds_engine(pool, t);
  EXPECT_EQ(get_nb_strings_d_strings(get_dds_dds_engine(pool)), 0u);
  rm_dds_engine(pool, 0);
}

TEST(ObjectPool, ReleaseFollowsTheReferenceCount) {
  plmr_engine *pool = init_plmr_engine();
  get_plmr_plmr_engine(pool);  // handed out; freed with the pool
  pool->ref_count = 3;
  pool->owner = 7;
  rm_plmr_engine(pool, 1);
  EXPECT_EQ(pool->ref_count, 3u);
  rm_plmr_engine(pool, 7);
  EXPECT_EQ(pool->ref_count, 2u);
  rm_plmr_engine(pool, 7);
  EXPECT_EQ(pool->ref_count, 1u);
  rm_plmr_engine(pool, 1);  // at 1 it frees whatever the tag (ASan checks)
}

std::vector<std::string> released;

void record_release(void *object, int32_t position) {
  released.push_back(static_cast<const char *>(object) + std::to_string(position));
}

TEST(FunctionRegistry, FirstObjectOfASlotWinsAndIsReleasedInEntryOrder) {
  released.clear();
  f_engine *registry = init_f_engine();
  static char a[] = "a", b[] = "b", c[] = "c";
  set_lengine_f_engine(registry, 40, a, record_release);
  set_lengine_f_engine(registry, 40, b, record_release);
  set_lengine_f_engine(registry, 12000, c, record_release);
  EXPECT_EQ(registry->nb_entries, 2u);
  EXPECT_EQ(get_function_engine_f_engine(registry, 40), a);
  EXPECT_EQ(get_function_engine_f_engine(registry, 12000), c);
  EXPECT_EQ(get_function_engine_f_engine(registry, 41), nullptr);
  registry->ref_count = 2;
  rm_f_engine(registry, 3);  // not the owner
  rm_f_engine(registry, 0);
  EXPECT_TRUE(released.empty());
  rm_f_engine(registry, 0);
  EXPECT_EQ(released, (std::vector<std::string>{"a0", "c1"}));
}

TEST(ScratchBundle, ForwardsToItsPools) {
  dt_engine *bundle = init_dt_engine();
  d_string *s1 = get_ds_dt_engine(bundle);
  d_string *s2 = get_ds_dt_engine(bundle);
  EXPECT_NE(s1, s2);
  strcpy_d_string(s1, "used");
  EXPECT_EQ(release_ds_dt_engine(bundle, s1), 0u);
  EXPECT_EQ(release_ds_dt_engine(bundle, s2), 1u);
  d_string *again = get_ds_dt_engine(bundle);
  EXPECT_EQ(again, s1);
  EXPECT_EQ(again->length, 0u);

  lstack *st = get_lstack_dt_engine(bundle);
  push_lstack(st, 5);
  release_lstack_dt_engine(bundle, st);
  EXPECT_EQ(get_lstack_dt_engine(bundle), st);
  EXPECT_EQ(depth_lstack(st), 1u);  // handed out as left

  EXPECT_NE(get_us_dt_engine(bundle), nullptr);
  EXPECT_NE(get_dds_dt_engine(bundle), nullptr);
  EXPECT_NE(get_dl2_dt_engine(bundle), nullptr);
  EXPECT_NE(get_plmr_dt_engine(bundle), nullptr);
  EXPECT_NE(get_lset_dt_engine(bundle), nullptr);
  EXPECT_NE(get_hash_long_dt_engine(bundle), nullptr);
  EXPECT_NE(get_hash_string_dt_engine(bundle), nullptr);
  EXPECT_NE(get_pstack_dt_engine(bundle), nullptr);
  EXPECT_NE(get_strstack_dt_engine(bundle), nullptr);
  EXPECT_NE(get_dl_dt_engine(bundle), nullptr);
  EXPECT_NE(get_df_dt_engine(bundle), nullptr);
  EXPECT_NE(bundle->functions, nullptr);
  EXPECT_NE(bundle->slp_pool, nullptr);
  rm_dt_engine(bundle, 0);  // frees everything handed out (ASan checks)
}

TEST(ScratchBundle, ReleaseFollowsTheReferenceCount) {
  dt_engine *bundle = init_dt_engine();
  bundle->ref_count = 2;
  bundle->owner = 4;
  rm_dt_engine(bundle, 9);
  EXPECT_EQ(bundle->ref_count, 2u);
  rm_dt_engine(bundle, 4);
  EXPECT_EQ(bundle->ref_count, 1u);
  rm_dt_engine(bundle, 9);
}

}  // namespace
