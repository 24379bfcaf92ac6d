#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hash_long.h"
#include "support/recording_hook.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

// Keys of one bucket, newest first, as the chain holds them.
std::vector<uint32_t> chain_keys(const hash_long *t, uint32_t bucket) {
  std::vector<uint32_t> keys;
  for (const llist *k = t->buckets[bucket]; k != nullptr; k = k->next->next)
    keys.push_back(static_cast<uint32_t>(k->value));
  return keys;
}

std::vector<uint32_t> keys_in_bucket(uint32_t bucket, uint32_t nb_buckets, size_t how_many) {
  std::vector<uint32_t> keys;
  for (uint32_t k = 0; keys.size() < how_many; ++k)
    if (h_hash_long(k, nb_buckets) == bucket) keys.push_back(k);
  return keys;
}

TEST(IntegerHashTable, BucketOfAKeyWrapsBeforeTheModulo) {
  struct Case {
    uint32_t key, buckets, bucket;
  };
  for (const Case &c : {Case{1, 11, 1}, Case{100, 101, 37}, Case{69, 11, 10}, Case{0, 11, 0}})
    EXPECT_EQ(h_hash_long(c.key, c.buckets), c.bucket) << c.key << " in " << c.buckets;
}

TEST(IntegerHashTable, BucketCountIsTheSpacedPrimeAboveTheHint) {
  for (auto [hint, b] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 11}, {11, 19}, {100, 109}}) {
    hash_long *t = init_hash_long(hint);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(get_size_tab_hash_long(t), b);
    EXPECT_EQ(nb_elt_hash_long(t), 0u);
    EXPECT_EQ(*t->used_start, static_cast<uint32_t>(KX_END_OF_LIST));
    free_hash_long(t);
  }
  EXPECT_EQ(get_size_tab_hash_long(nullptr), 0u);
}

TEST(IntegerHashTable, AddingReturnsTheNumberOfKeys) {
  hash_long *t = init_hash_long(0);
  EXPECT_EQ(add_elt_hash_long(t, 5, 50), 1u);
  EXPECT_EQ(add_elt_hash_long(t, 6, 60), 2u);
  EXPECT_EQ(add_elt_hash_long(t, 5, 51), 2u);
  EXPECT_EQ(get_info_hash_long(5, t), 51u);
  EXPECT_EQ(get_info_hash_long(6, t), 60u);
  EXPECT_EQ(get_info_hash_long(7, t), kAbsent);
  // Keys take any 32-bit value; values stop at 99999999.
  for (uint32_t key : {100000000u, 100000001u, 4294967295u}) add_elt_hash_long(t, key, key % 1000);
  EXPECT_EQ(add_elt_hash_long(t, 8, 99999999), 6u);
  EXPECT_EQ(get_info_hash_long(8, t), 99999999u);
  for (uint32_t key : {100000000u, 100000001u, 4294967295u})
    EXPECT_EQ(get_info_hash_long(key, t), key % 1000);
  free_hash_long(t);
}

// A value of 100000000 or more would read as "absent" or break the stream
// form; it is refused even when the error hook returns.
TEST(IntegerHashTable, ValuesAbove99999999AreRefused) {
  hash_long *t = init_hash_long(0);
  add_elt_hash_long(t, 3, 30);
  for (uint32_t value : {100000000u, 100000001u, 4294967295u}) {
    RecordingHooks hooks;
    EXPECT_EQ(add_elt_hash_long(t, 4, value), kAbsent);
    EXPECT_EQ(add_elt_hash_long(t, 3, value), kAbsent);
    EXPECT_EQ(chg_info_hash_long(t, 3, value), 0);
    EXPECT_TRUE(hooks.saw("number is too big"));
    EXPECT_EQ(hooks.reports().front().level, KX_LEVEL_ERROR);
  }
  EXPECT_EQ(nb_elt_hash_long(t), 1u);
  EXPECT_EQ(get_info_hash_long(3, t), 30u);
  EXPECT_EQ(get_info_hash_long(4, t), kAbsent);
  free_hash_long(t);
}

TEST(IntegerHashTable, ChainsListNewestPairsFirst) {
  hash_long *t = init_hash_long(0);
  std::vector<uint32_t> keys = keys_in_bucket(4, 11, 3);
  for (uint32_t k : keys) add_elt_hash_long(t, k, k + 1);
  EXPECT_EQ(chain_keys(t, 4), (std::vector<uint32_t>{keys[2], keys[1], keys[0]}));
  for (uint32_t k : keys) EXPECT_EQ(get_info_hash_long(k, t), k + 1);
  free_hash_long(t);
}

TEST(IntegerHashTable, ChangingAndRemovingKeys) {
  hash_long *t = init_hash_long(0);
  std::vector<uint32_t> keys = keys_in_bucket(2, 11, 3);
  for (uint32_t k : keys) add_elt_hash_long(t, k, 1);
  EXPECT_EQ(chg_info_hash_long(t, keys[1], 9), 1);
  EXPECT_EQ(chg_info_hash_long(t, 12345, 9), 1);
  EXPECT_EQ(get_info_hash_long(keys[1], t), 9u);
  EXPECT_EQ(get_info_hash_long(12345, t), kAbsent);
  EXPECT_EQ(rm_key_hash_long(t, keys[1]), 2u);
  EXPECT_EQ(rm_key_hash_long(t, keys[1]), 2u);
  EXPECT_EQ(chain_keys(t, 2), (std::vector<uint32_t>{keys[2], keys[0]}));
  EXPECT_EQ(rm_key_hash_long(t, keys[2]), 1u);
  EXPECT_EQ(rm_key_hash_long(t, keys[0]), 0u);
  EXPECT_EQ(t->buckets[2], nullptr);
  // The emptied bucket stays on the used list; clearing still handles it.
  EXPECT_EQ(t->used_start[0], 2u);
  add_elt_hash_long(t, keys[0], 3);
  clear_hash_long(t);
  EXPECT_EQ(t->buckets[2], nullptr);
  EXPECT_EQ(nb_elt_hash_long(t), 0u);
  EXPECT_EQ(get_info_hash_long(keys[0], t), kAbsent);
  EXPECT_EQ(add_elt_hash_long(t, keys[0], 4), 1u);
  free_hash_long(t);
}

TEST(IntegerHashTable, UsedBucketListGrowsAndClearingEmptiesEveryBucket) {
  hash_long *t = init_hash_long(0);
  ASSERT_EQ(t->used_capacity, 11u);
  for (uint32_t k = 0; k < 200; ++k) add_elt_hash_long(t, k, k);
  // Each bucket went onto the list once.
  EXPECT_EQ(t->used_end - t->used_start, 11);
  // Refilling emptied buckets appends them again and doubles the list.
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t k = 0; k < 200; ++k) rm_key_hash_long(t, k);
    for (uint32_t k = 0; k < 200; ++k) add_elt_hash_long(t, k, k);
  }
  EXPECT_EQ(t->used_end - t->used_start, 44);
  EXPECT_GE(t->used_capacity, 46u);
  EXPECT_EQ(*t->used_end, static_cast<uint32_t>(KX_END_OF_LIST));
  clear_hash_long(t);
  for (uint32_t b = 0; b < 11; ++b) EXPECT_EQ(t->buckets[b], nullptr);
  EXPECT_EQ(t->used_end, t->used_start);
  free_hash_long(t);
}

TEST(IntegerHashTable, CopyIsSizedForItsKeysAndHoldsEveryPair) {
  hash_long *t = init_hash_long(1000);
  for (uint32_t k = 0; k < 40; ++k) add_elt_hash_long(t, k * 7919, k);
  hash_long *copy = copy_hash_long(t);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(get_size_tab_hash_long(copy), 73u);
  EXPECT_EQ(nb_elt_hash_long(copy), 40u);
  for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(get_info_hash_long(k * 7919, copy), k);
  free_hash_long(copy);
  free_hash_long(t);
}

TEST(IntegerHashTable, DisplayListsBucketsInOrder) {
  hash_long *t = init_hash_long(0);
  add_elt_hash_long(t, 69, 3);  // bucket 10
  add_elt_hash_long(t, 1, 7);   // bucket 1
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  display_hash_long(f, t);
  fclose(f);
  EXPECT_EQ(std::string(buf, len), "HASH_LONG\n2 elements.\n1 :7\n69 :3\n");
  free(buf);
  free_hash_long(t);
}

TEST(IntegerHashTable, ReleaseHonoursOwnerAndCount) {
  hash_long *t = init_hash_long(0);
  t->owner = 5;
  t->ref_count = 3;
  rm_hash_long(t, 4);
  EXPECT_EQ(t->ref_count, 3u);
  rm_hash_long(t, 5);
  rm_hash_long(t, 5);
  EXPECT_EQ(t->ref_count, 1u);
  rm_hash_long(t, 5);
  EXPECT_EQ(assert_struct_hash_long(), 1);
}

}  // namespace
