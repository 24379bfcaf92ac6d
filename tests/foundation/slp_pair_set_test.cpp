#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "support/recording_hook.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

bool filter_bit(const slp *set, uint32_t k) {
  return (set->probe->filter[k / 16] >> (k % 16)) & 1u;
}

TEST(PairSet, HashesOfAPairAtCapacity100) {
  slp *set = init_slp(100);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->probe->c, 140u);
  EXPECT_EQ(hd_c2(1, 2, 140), 29u);
  EXPECT_EQ(hd_c3(1, 2, 140), 77u);
  EXPECT_EQ(hd_c1(1, 2, 140), 125u);
  EXPECT_EQ(in_add_slp(set, 1, 2), 0u);
  EXPECT_TRUE(filter_bit(set, 29));
  EXPECT_TRUE(filter_bit(set, 77));
  EXPECT_EQ(set->probe->slots[125], 0u);
  EXPECT_EQ(set->used_slots_start[0], 125u);
  EXPECT_EQ(set->used_slots_start[1], static_cast<uint32_t>(KX_END_OF_LIST));
  free_slp(set);
  slp *small = init_slp(7);
  EXPECT_EQ(small->probe->c, 9u);
  free_slp(small);
}

TEST(PairSet, PairsAreNumberedInOrderOfFirstAddition) {
  slp *set = init_slp(100);
  EXPECT_EQ(if_exists_slp(set, 1, 2), kAbsent);
  EXPECT_EQ(in_add_slp(set, 1, 2), 0u);
  EXPECT_EQ(in_add_slp(set, 2, 1), 1u);
  EXPECT_EQ(in_add_slp(set, 1, 2), 0u);
  EXPECT_EQ(set->nb_pairs, 2u);
  EXPECT_EQ(if_exists_slp(set, 2, 1), 1u);
  EXPECT_EQ(if_exists_slp(set, 2, 2), kAbsent);
  uint32_t a = 0, b = 0;
  EXPECT_EQ(get_pair_slp(&a, &b, 1, set), 1u);
  EXPECT_EQ(a, 2u);
  free_slp(set);
}

TEST(PairSet, GetPairChecksTheId) {
  slp *set = init_slp(10);
  in_add_slp(set, 4, 5);
  RecordingHooks hooks;
  uint32_t a = 9, b = 9;
  EXPECT_EQ(get_pair_slp(&a, &b, 1, set), kAbsent);
  EXPECT_EQ(a, 9u);
  EXPECT_TRUE(hooks.saw("Condition failed: id < set->nb_pairs"));
  free_slp(set);
}

TEST(PairSet, ProbingWrapsModuloCMinusOne) {
  // Capacity 100 (c = 140): fill slots 138 and 0 first, then look for a
  // pair whose home slot is 138; it must land on slot 1, never on 139.
  slp *set = init_slp(100);
  auto find_home = [](uint32_t home, uint32_t skip_a) {
    for (uint32_t a = skip_a;; ++a)
      for (uint32_t b = 0; b < 200; ++b)
        if (hd_c1(a, b, 140) == home) return std::pair<uint32_t, uint32_t>{a, b};
  };
  auto p138 = find_home(138, 0);
  auto p0 = find_home(0, 0);
  auto q138 = find_home(138, p138.first + 1);
  uint32_t id138 = in_add_slp(set, p138.first, p138.second);
  uint32_t id0 = in_add_slp(set, p0.first, p0.second);
  uint32_t idq = in_add_slp(set, q138.first, q138.second);
  EXPECT_EQ(set->probe->slots[138], id138);
  EXPECT_EQ(set->probe->slots[0], id0);
  EXPECT_EQ(set->probe->slots[1], idq);
  EXPECT_EQ(set->probe->slots[139], KX_SLP_EMPTY);
  EXPECT_EQ(if_exists_slp(set, q138.first, q138.second), idq);
  free_slp(set);
}

TEST(PairSet, GrowsAtCapacityMinusOneAndKeepsIds) {
  slp *set = init_slp(100);
  for (uint32_t i = 0; i < 98; ++i) ASSERT_EQ(in_add_slp(set, i, i * 3), i);
  EXPECT_EQ(set->capacity, 100u);
  EXPECT_EQ(in_add_slp(set, 98, 294), 98u);
  EXPECT_EQ(set->capacity, 200u);
  EXPECT_EQ(set->probe->c, 280u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(in_add_slp(set, i, i * 3), i);
  for (uint32_t i = 0; i < 1000; ++i) {
    uint32_t a, b;
    get_pair_slp(&a, &b, i, set);
    ASSERT_EQ(a, i);
    ASSERT_EQ(b, i * 3);
  }
  free_slp(set);
}

TEST(PairSet, GrowthTraceAndExplicitGrowth) {
  slp *set = init_slp(10);
  in_add_slp(set, 1, 1);
  EXPECT_EQ(adjust_larger_size_slp(set, 5), 1);
  EXPECT_EQ(set->capacity, 10u);
  set_trace_hash_slp(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(adjust_larger_size_slp(set, 50), 1);
  std::string trace = testing::internal::GetCapturedStderr();
  set_trace_hash_slp(0);
  EXPECT_EQ(trace, "Augments the maximum number of elements in lset from 10 to 50\n");
  EXPECT_EQ(set->capacity, 50u);
  EXPECT_EQ(if_exists_slp(set, 1, 1), 0u);
  free_slp(set);
}

TEST(PairSet, ClearStartsNumberingAgain) {
  slp *set = init_slp(20);
  for (uint32_t i = 0; i < 10; ++i) in_add_slp(set, i, i + 1);
  clear_slp(set);
  EXPECT_EQ(set->nb_pairs, 0u);
  for (uint32_t w = 0; w <= set->probe->c / 16; ++w) EXPECT_EQ(set->probe->filter[w], 0u);
  for (uint32_t s = 0; s < set->probe->c; ++s) EXPECT_EQ(set->probe->slots[s], KX_SLP_EMPTY);
  EXPECT_EQ(if_exists_slp(set, 3, 4), kAbsent);
  EXPECT_EQ(in_add_slp(set, 3, 4), 0u);
  free_slp(set);
}

TEST(PairSet, ZeroCapacityIsRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(init_slp(0), nullptr);
  slp *one = init_slp(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(in_add_slp(one, 5, 6), 0u);
  EXPECT_EQ(in_add_slp(one, 6, 5), 1u);
  EXPECT_EQ(if_exists_slp(one, 5, 6), 0u);
  free_slp(one);
}

void *no_alloc(size_t) { return nullptr; }

// When the set cannot double, the pair that filled it stays; further new
// pairs are refused until growth succeeds, and nothing is written past the
// arrays.
TEST(PairSet, AFailedGrowthRefusesNewPairsUntilMemoryReturns) {
  slp *set = init_slp(4);
  EXPECT_EQ(in_add_slp(set, 1, 1), 0u);
  EXPECT_EQ(in_add_slp(set, 2, 2), 1u);
  {
    RecordingHooks hooks;
    set_extern_malloc(no_alloc, realloc, free);
    EXPECT_EQ(in_add_slp(set, 3, 3), 2u);
    EXPECT_EQ(set->capacity, 4u);
    EXPECT_EQ(in_add_slp(set, 4, 4), kAbsent);
    EXPECT_EQ(in_add_slp(set, 2, 2), 1u);
    reset_extern_malloc();
    EXPECT_FALSE(hooks.reports().empty());
  }
  EXPECT_EQ(in_add_slp(set, 4, 4), 3u);
  EXPECT_EQ(set->capacity, 8u);
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(if_exists_slp(set, i, i), i - 1);
  free_slp(set);
}

TEST(PairSet, ReleaseDecrementsOnlyForTheOwner) {
  slp *set = init_slp(10);
  set->owner = 3;
  set->ref_count = 3;
  EXPECT_EQ(rm_slp(set, 2), 3u);
  EXPECT_EQ(rm_slp(set, 3), 2u);
  EXPECT_EQ(rm_slp(set, 3), 1u);
  EXPECT_EQ(rm_slp(set, 9), 0u);  // freed whatever the tag
}

// ---------------------------------------------------------------------------
// Memory image

class PairSetImage : public ::testing::Test {
 protected:
  void SetUp() override {
    set = init_slp(16);
    for (uint32_t i = 0; i < 40; ++i) in_add_slp(set, i * 7, 1000 - i);
  }
  void TearDown() override { free_slp(set); }
  void expect_same_answers(const slp *copy) {
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner, -1);
    EXPECT_EQ(copy->nb_pairs, 40u);
    for (uint32_t i = 0; i < 40; ++i) {
      EXPECT_EQ(if_exists_slp(copy, i * 7, 1000 - i), i);
      uint32_t a, b;
      EXPECT_EQ(get_pair_slp(&a, &b, i, copy), 1000 - i);
      EXPECT_EQ(a, i * 7);
    }
    EXPECT_EQ(if_exists_slp(copy, 1, 1), kAbsent);
  }
  slp *set = nullptr;
};

TEST_F(PairSetImage, MemoryImageRelocatesToAnotherAddress) {
  uint64_t size = mem_set_long_pairs(set);
  EXPECT_EQ(size % 8, 0u);
  std::vector<uint64_t> a(size / 8 + 1), b(size / 8 + 1);
  EXPECT_EQ(serialize_set_long_pairs(a.data(), set), size);
  memcpy(b.data(), a.data(), size);
  uint64_t delta;
  int sign;
  am_delta_sign(b.data(), reinterpret_cast<uintptr_t>(a.data()), &delta, &sign);
  plmr *region = init_plmr(1000);
  {
    am_relocation_window window(b.data(), size);
    expect_same_answers(offset_pointers_set_long_pairs_with_plmr(
        reinterpret_cast<const slp *>(b.data()), delta, sign, region));
  }
  slp *heap = offset_pointers_set_long_pairs(reinterpret_cast<const slp *>(b.data()), delta, sign);
  expect_same_answers(heap);
  rm_slp(heap, -1);  // an image set is left alone
  free_slp(heap);
  kx_free(heap);
  free_plmr(region);
}

TEST_F(PairSetImage, FileImageHoldsFilePositions) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  uint64_t written = serialize_to_file_set_long_pairs(f, set);
  fclose(f);
  ASSERT_EQ(written, mem_set_long_pairs(set));
  ASSERT_EQ(len, written);
  // Same layout as the memory image, with positions in place of addresses.
  std::vector<uint64_t> mem(written / 8 + 1);
  serialize_set_long_pairs(mem.data(), set);
  std::vector<uint64_t> file(written / 8 + 1);
  memcpy(file.data(), buf, len);
  free(buf);
  EXPECT_EQ(file[0], mem[0]);  // counts
  EXPECT_EQ(file[2], 64u);     // pair-arrays record right after the record
  slp *copy = offset_pointers_set_long_pairs(reinterpret_cast<const slp *>(file.data()),
                                             reinterpret_cast<uintptr_t>(file.data()), 1);
  expect_same_answers(copy);
  kx_free(copy);
}

TEST_F(PairSetImage, PointersOutsideTheWindowAreRefused) {
  uint64_t size = mem_set_long_pairs(set);
  std::vector<uint64_t> image(size / 8 + 1);
  serialize_set_long_pairs(image.data(), set);
  const auto *rec = reinterpret_cast<const slp *>(image.data());
  // A window smaller than the image leaves the last pieces outside.
  am_relocation_window window(image.data(), size - 8);
  EXPECT_EQ(offset_pointers_set_long_pairs(rec, 0, 1), nullptr);
}

TEST_F(PairSetImage, ACountAboveTheCapacityIsRefused) {
  uint64_t size = mem_set_long_pairs(set);
  std::vector<uint64_t> image(size / 8 + 1);
  serialize_set_long_pairs(image.data(), set);
  uint32_t many = set->capacity + 1;
  memcpy(reinterpret_cast<char *>(image.data()) + 12, &many, 4);
  am_relocation_window window(image.data(), size);
  EXPECT_EQ(offset_pointers_set_long_pairs(reinterpret_cast<const slp *>(image.data()), 0, 1),
            nullptr);
}

TEST_F(PairSetImage, MisalignedArraysAreRefused) {
  uint64_t size = mem_set_long_pairs(set);
  std::vector<uint64_t> image(size / 8 + 1);
  serialize_set_long_pairs(image.data(), set);
  image[8] += 2;  // first-components pointer of the pair-arrays record
  am_relocation_window window(image.data(), size);
  EXPECT_EQ(offset_pointers_set_long_pairs(reinterpret_cast<const slp *>(image.data()), 0, 1),
            nullptr);
}

TEST_F(PairSetImage, ProbeTableAlone) {
  uint64_t size = mem_hash2_l(set->probe);
  std::vector<uint64_t> image(size / 8 + 1);
  EXPECT_EQ(serialize_hash2_l(image.data(), set->probe), size);
  hash2_l *copy = offset_pointers_hash2_l(reinterpret_cast<const hash2_l *>(image.data()), 0, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->c, set->probe->c);
  EXPECT_EQ(memcmp(copy->slots, set->probe->slots, 4ull * copy->c), 0);
  EXPECT_EQ(memcmp(copy->filter, set->probe->filter, 4ull * (copy->c / 16 + 1)), 0);
  kx_free(copy);
}

}  // namespace
