#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/heaps_keyed.h"
#include "support/recording_hook.h"

namespace {

// ---------------------------------------------------------------- long_info_heap

struct PopCase {
  const char *name;
  bool max;
  std::vector<uint32_t> keys;
  std::vector<uint32_t> popped;
};

class LongInfoHeapOrder : public ::testing::TestWithParam<PopCase> {};

TEST_P(LongInfoHeapOrder, PopsKeysInHeapOrderWithTheirInfos) {
  const PopCase &c = GetParam();
  long_info_heap *h = c.max ? init_max_long_info_heap(2) : init_min_long_info_heap(2);
  for (size_t i = 0; i < c.keys.size(); ++i)
    EXPECT_EQ(push_long_info_heap(h, c.keys[i], static_cast<int32_t>(100 + i)), i + 1);
  for (uint32_t expected : c.popped) {
    int32_t info = -1;
    ASSERT_EQ(pop_long_info_heap(h, &info), expected);
    // The info travels with its key.
    size_t origin = std::find(c.keys.begin(), c.keys.end(), expected) - c.keys.begin();
    EXPECT_EQ(info, static_cast<int32_t>(100 + origin));
  }
  int32_t untouched = 77;
  EXPECT_EQ(pop_long_info_heap(h, &untouched), 100000000u);
  EXPECT_EQ(top_long_info_heap(h, &untouched), 100000000u);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(eo_long_info_heap(h), 1);
  rm_long_info_heap(h, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongInfoHeapOrder,
    ::testing::Values(PopCase{"min", false, {5, 1, 3}, {1, 3, 5}},
                      PopCase{"max", true, {5, 1, 3}, {5, 3, 1}},
                      PopCase{"unsigned", false, {4294967295u, 1}, {1, 4294967295u}},
                      PopCase{"unsignedMax", true, {1, 4294967295u, 7}, {4294967295u, 7, 1}},
                      PopCase{"grows", false, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LongInfoHeap, RandomKeysPopSorted) {
  std::mt19937 rng(7);
  for (int max = 0; max < 2; ++max) {
    long_info_heap *h = max ? init_max_long_info_heap(4) : init_min_long_info_heap(4);
    std::vector<uint32_t> keys(300);
    for (auto &k : keys) k = rng() % 50;
    for (uint32_t k : keys) push_long_info_heap(h, k, 0);
    std::vector<uint32_t> out;
    while (!eo_long_info_heap(h)) out.push_back(pop_long_info_heap(h, nullptr));
    std::vector<uint32_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    if (max) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(out, expected);
    rm_long_info_heap(h, 0);
  }
}

TEST(LongInfoHeap, DecreaseKeyOfDeepestElementMakesItNextPop) {
  long_info_heap *h = init_min_long_info_heap(8);
  for (uint32_t k : {10u, 20u, 30u, 40u, 50u, 60u}) push_long_info_heap(h, k, static_cast<int32_t>(k));
  EXPECT_EQ(decrease_key_min_long_info_heap(h, 60, 60, 5), 1);
  int32_t info = 0;
  EXPECT_EQ(pop_long_info_heap(h, &info), 5u);
  EXPECT_EQ(info, 60);
  EXPECT_EQ(pop_long_info_heap(h, &info), 10u);
  rm_long_info_heap(h, 0);
}

TEST(LongInfoHeap, DecreaseKeyNeedsBothKeyAndInfo) {
  long_info_heap *h = init_min_long_info_heap(4);
  push_long_info_heap(h, 10, 1);
  push_long_info_heap(h, 20, 2);
  EXPECT_EQ(decrease_key_min_long_info_heap(h, 20, 1, 0), 0);
  EXPECT_EQ(decrease_key_min_long_info_heap(h, 99, 2, 0), 0);
  // Raising a key sinks it.
  EXPECT_EQ(decrease_key_min_long_info_heap(h, 10, 1, 30), 1);
  int32_t info = 0;
  EXPECT_EQ(pop_long_info_heap(h, &info), 20u);
  EXPECT_EQ(info, 2);
  rm_long_info_heap(h, 0);
}

TEST(LongInfoHeap, HeapSortGivesRanksOrderAndSortedKeys) {
  const uint32_t keys[] = {30, 10, 20, 40};
  int32_t ranks[4], order[4];
  uint32_t sorted[4];
  long_info_heap *h = init_min_long_info_heap(4);
  heap_sort(ranks, order, sorted, keys, 4, h);
  EXPECT_EQ(std::vector<uint32_t>(sorted, sorted + 4), (std::vector<uint32_t>{10, 20, 30, 40}));
  EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{1, 2, 0, 3}));
  EXPECT_EQ(std::vector<int32_t>(ranks, ranks + 4), (std::vector<int32_t>{2, 0, 1, 3}));
  rm_long_info_heap(h, 0);

  h = init_max_long_info_heap(4);
  heap_sort(ranks, order, sorted, keys, 4, h);
  EXPECT_EQ(std::vector<uint32_t>(sorted, sorted + 4), (std::vector<uint32_t>{40, 30, 20, 10}));
  rm_long_info_heap(h, 0);
}

TEST(LongInfoHeap, ReleaseHonoursOwnerAndReferences) {
  long_info_heap *h = init_min_long_info_heap(2);
  h->owner = 5;
  h->ref_count = 2;
  rm_long_info_heap(h, 4);  // not the owner: nothing
  EXPECT_EQ(h->ref_count, 2u);
  rm_long_info_heap(h, 5);
  EXPECT_EQ(h->ref_count, 1u);
  rm_long_info_heap(h, 5);  // frees (checked by the sanitizers)
}

// ---------------------------------------------------------------- sheap

int32_t numeric(const void *a, const void *b) {
  intptr_t x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void *num(intptr_t v) { return reinterpret_cast<void *>(v); }

std::vector<intptr_t> drain(sheap *h) {
  std::vector<intptr_t> out;
  void *p;
  int32_t value;
  while (pop_sheap(&value, &p, h)) {
    EXPECT_EQ(value, static_cast<int32_t>(reinterpret_cast<intptr_t>(p)) * 10);
    out.push_back(reinterpret_cast<intptr_t>(p));
  }
  return out;
}

TEST(BoundedHeap, KeepsTheBestTwoAndEvictsTheRoot) {
  sheap *h = init_sheap(2, numeric);
  EXPECT_EQ(push_sheap(h, 30, num(3)), 1);
  EXPECT_EQ(push_sheap(h, 10, num(1)), 1);
  EXPECT_EQ(reinterpret_cast<intptr_t>(h->pointers[1]), 1);
  EXPECT_EQ(push_sheap(h, 20, num(2)), 1);  // 2 is not below 1: 1 goes
  EXPECT_EQ(drain(h), (std::vector<intptr_t>{2, 3}));
  rm_sheap(h, 0);
}

TEST(BoundedHeap, RefusesAnElementBelowTheRootOfAFullHeap) {
  sheap *h = init_sheap(2, numeric);
  push_sheap(h, 30, num(3));
  push_sheap(h, 10, num(1));
  EXPECT_EQ(push_sheap(h, 0, num(0)), 0);
  EXPECT_EQ(drain(h), (std::vector<intptr_t>{1, 3}));
  rm_sheap(h, 0);
}

TEST(BoundedHeap, ZeroCapacityRefusesEverything) {
  sheap *h = init_sheap(0, numeric);
  EXPECT_EQ(push_sheap(h, 10, num(1)), 0);
  EXPECT_EQ(pop_sheap(nullptr, nullptr, h), 0);
  rm_sheap(h, 0);
}

TEST(BoundedHeap, KeepsTheGreatestNOfManyInAscendingPopOrder) {
  std::mt19937 rng(3);
  sheap *h = init_sheap(5, numeric);
  std::vector<intptr_t> all;
  for (int i = 0; i < 200; ++i) {
    intptr_t v = static_cast<intptr_t>(rng() % 1000);
    all.push_back(v);
    push_sheap(h, static_cast<int32_t>(v) * 10, num(v));
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(drain(h), std::vector<intptr_t>(all.end() - 5, all.end()));
  rm_sheap(h, 0);
}

TEST(BoundedHeap, ResizeGrowsAndKeepsElements) {
  sheap *h = init_sheap(2, numeric);
  push_sheap(h, 50, num(5));
  push_sheap(h, 40, num(4));
  ASSERT_EQ(resize_sheap(h, 4), 1);
  EXPECT_EQ(h->capacity, 4u);
  EXPECT_EQ(h->max_size, 4u);
  push_sheap(h, 10, num(1));
  push_sheap(h, 70, num(7));
  EXPECT_EQ(drain(h), (std::vector<intptr_t>{1, 4, 5, 7}));
  // Shrinking only lowers the maximum.
  ASSERT_EQ(resize_sheap(h, 1), 1);
  EXPECT_EQ(h->capacity, 4u);
  EXPECT_EQ(h->max_size, 1u);
  rm_sheap(h, 0);
}

TEST(BoundedHeap, DeleteTakesOutTheMatchingElementAndKeepsOrder) {
  sheap *h = init_sheap(6, numeric);
  for (intptr_t v : {5, 3, 8, 1, 9, 4}) push_sheap(h, static_cast<int32_t>(v) * 10, num(v));
  EXPECT_EQ(delete_sheap(h, 30, num(3)), 1);
  EXPECT_EQ(delete_sheap(h, 31, num(3)), 0);
  EXPECT_EQ(drain(h), (std::vector<intptr_t>{1, 4, 5, 8, 9}));
  rm_sheap(h, 0);
}

TEST(BoundedHeap, ExchangeSwapsAndAnswersFormerValue) {
  sheap *h = init_sheap(3, numeric);
  push_sheap(h, 10, num(1));
  push_sheap(h, 20, num(2));
  EXPECT_EQ(exchange_sheap(h, 1, 2), 10);
  EXPECT_EQ(h->values[1], 20);
  RecordingHooks hooks;
  EXPECT_EQ(exchange_sheap(h, 1, 9), 0);  // beyond the arrays: refused
  EXPECT_EQ(hooks.count(), 1u);
  rm_sheap(h, 0);
}

TEST(BoundedHeap, ClearEmptiesIt) {
  sheap *h = init_sheap(3, numeric);
  push_sheap(h, 10, num(1));
  clear_sheap(h);
  EXPECT_EQ(h->size, 0u);
  EXPECT_EQ(h->pointers[1], nullptr);
  EXPECT_EQ(pop_sheap(nullptr, nullptr, h), 0);
  rm_sheap(h, 0);
}

// ---------------------------------------------------------------- afpheap

struct Freed {
  std::vector<intptr_t> elements;
};

int32_t numeric_user(const void *a, const void *b, void *) { return numeric(a, b); }

void record_free(void *element, void *user) {
  static_cast<Freed *>(user)->elements.push_back(reinterpret_cast<intptr_t>(element));
}

TEST(OwningBoundedHeap, RefusedAndEvictedElementsAreFreedExactlyOnce) {
  Freed freed;
  afpheap *h = init_afpheap(1, numeric_user, record_free, &freed);
  push_afpheap(h, num(5));
  push_afpheap(h, num(3));  // below the root: refused
  EXPECT_EQ(freed.elements, (std::vector<intptr_t>{3}));
  push_afpheap(h, num(8));  // evicts 5
  EXPECT_EQ(freed.elements, (std::vector<intptr_t>{3, 5}));
  EXPECT_EQ(get_size_afpheap(h), 1u);
  EXPECT_EQ(pop_afpheap(h), num(8));  // now the caller's: not freed
  EXPECT_EQ(pop_afpheap(h), nullptr);
  free_afpheap(h);
  EXPECT_EQ(freed.elements, (std::vector<intptr_t>{3, 5}));
}

TEST(OwningBoundedHeap, ZeroCapacityStillReleasesWhatItIsGiven) {
  Freed freed;
  afpheap *h = init_afpheap(0, numeric_user, record_free, &freed);
  push_afpheap(h, num(4));
  EXPECT_EQ(freed.elements, (std::vector<intptr_t>{4}));
  EXPECT_EQ(get_size_afpheap(h), 0u);
  free_afpheap(h);
}

TEST(OwningBoundedHeap, ClearAndFreeReleaseEveryHeldElement) {
  Freed freed;
  afpheap *h = init_afpheap(3, numeric_user, record_free, &freed);
  for (intptr_t v : {2, 9, 4}) push_afpheap(h, num(v));
  clear_afpheap(h);
  std::sort(freed.elements.begin(), freed.elements.end());
  EXPECT_EQ(freed.elements, (std::vector<intptr_t>{2, 4, 9}));
  EXPECT_EQ(get_size_afpheap(h), 0u);
  freed.elements.clear();
  push_afpheap(h, num(6));
  free_afpheap(h);
  EXPECT_EQ(freed.elements, (std::vector<intptr_t>{6}));
}

TEST(OwningBoundedHeap, ShrinkingReleasesTheTailAndGrowingKeepsAll) {
  Freed freed;
  afpheap *h = init_afpheap(4, numeric_user, record_free, &freed);
  for (intptr_t v : {1, 2, 3, 4}) push_afpheap(h, num(v));
  set_max_size_afpheap(h, 2);
  EXPECT_EQ(get_size_afpheap(h), 2u);
  EXPECT_EQ(freed.elements.size(), 2u);
  // What stays is still a heap: pops come out ascending.
  void *a = pop_afpheap(h);
  void *b = pop_afpheap(h);
  EXPECT_LT(reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(b));
  set_max_size_afpheap(h, 10);
  EXPECT_EQ(h->capacity, 10u);
  for (intptr_t v = 1; v <= 10; ++v) push_afpheap(h, num(v));
  EXPECT_EQ(get_size_afpheap(h), 10u);
  free_afpheap(h);
}

TEST(OwningBoundedHeap, ReinitReleasesWithTheOldCallbackAndInstallsTheNew) {
  Freed old_freed, new_freed;
  afpheap *h = init_afpheap(2, numeric_user, record_free, &old_freed);
  push_afpheap(h, num(1));
  push_afpheap(h, num(2));
  reinit_afpheap(h, 3, numeric_user, record_free, &new_freed);
  EXPECT_EQ(old_freed.elements.size(), 2u);
  EXPECT_EQ(h->max_size, 3u);
  push_afpheap(h, num(7));
  free_afpheap(h);
  EXPECT_EQ(new_freed.elements, (std::vector<intptr_t>{7}));
}

}  // namespace
