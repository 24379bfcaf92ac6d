#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/heaps.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

std::vector<int32_t> drain(long_heap *h, uint32_t *result) {
  dl_tab *t = init_dl_tab(1);
  *result = long_heap_yy(t, h);
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < t->size; ++i) {
    out.push_back(t->cells[i]);
    if (t->cells[i] == 100000001) break;
  }
  free_dl_tab(t);
  return out;
}

TEST(LongHeap, DrainsSortedWithoutDuplicatesAndEndMark) {
  long_heap *h = init_long_heap(2, 1);
  for (uint32_t v : {5u, 3u, 5u, 9u, 3u}) add_elt_lh(h, &v);
  uint32_t n = 0;
  EXPECT_EQ(drain(h, &n), (std::vector<int32_t>{3, 5, 9, 100000001}));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(h->nb_elements, 0u);
  free_long_heap(h);
}

TEST(LongHeap, TuplesCompareWordByWordAndMergeEqualOnes) {
  long_heap *h = init_long_heap(4, 2);
  const uint32_t tuples[][2] = {{2, 0}, {1, 9}, {1, 9}, {0, 4294967295u}};
  for (const auto &t : tuples) add_elt_lh(h, t);
  uint32_t n = 0;
  EXPECT_EQ(drain(h, &n), (std::vector<int32_t>{0, -1, 1, 9, 2, 0, 100000001}));
  EXPECT_EQ(n, 3u);
  free_long_heap(h);
}

TEST(LongHeap, EmptyAndSingleHeapsDrain) {
  long_heap *h = init_long_heap(0, 1);
  uint32_t n = 7;
  EXPECT_EQ(drain(h, &n), (std::vector<int32_t>{100000001}));
  EXPECT_EQ(n, 0u);
  uint32_t v = 42;
  add_elt_lh(h, &v);
  EXPECT_EQ(drain(h, &n), (std::vector<int32_t>{42, 100000001}));
  EXPECT_EQ(n, 1u);
  free_long_heap(h);
}

TEST(LongHeap, ManyValuesComeOutSortedAfterGrowth) {
  long_heap *h = init_long_heap(1, 1);
  for (uint32_t i = 0; i < 500; ++i) {
    uint32_t v = (i * 7919u) % 1000u;
    add_elt_lh(h, &v);
  }
  uint32_t n = 0;
  std::vector<int32_t> out = drain(h, &n);
  ASSERT_EQ(out.size(), n + 1u);
  for (size_t i = 1; i + 1 < out.size(); ++i) EXPECT_LT(out[i - 1], out[i]);
  free_long_heap(h);
}

int compare_ints(const void *a, const void *b) {
  int32_t x, y;
  memcpy(&x, a, 4);
  memcpy(&y, b, 4);
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(Hsort, SortsUnsignedValuesWithTheDefaultComparison) {
  uint32_t values[] = {3, 4294967295u, 1};
  hsort(values, 3, sizeof(uint32_t), default_long_comp_hsort, nullptr);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(values[1], 3u);
  EXPECT_EQ(values[2], 4294967295u);
}

TEST(Hsort, ZeroOrOneElementIsLeftAlone) {
  uint32_t one = 17;
  hsort(&one, 1, 4, default_long_comp_hsort, nullptr);
  EXPECT_EQ(one, 17u);
  uint32_t none[] = {9, 1};
  hsort(none, 0, 4, default_long_comp_hsort, nullptr);
  EXPECT_EQ(none[0], 9u);
}

TEST(Hsort, GivenHeapIsReusedAndLeftEmpty) {
  pheap *h = init_max_pheap(2, nullptr);
  int32_t values[] = {5, -2, 9, 0, -7, 3};
  hsort(values, 6, 4, compare_ints, h);
  EXPECT_EQ(std::vector<int32_t>(values, values + 6), (std::vector<int32_t>{-7, -2, 0, 3, 5, 9}));
  EXPECT_EQ(eo_pheap(h), 1);
  rm_pheap(h, 0);
}

struct offset_context {
  int32_t bias;
};

int compare_by_distance(const void *a, const void *b, void *user) {
  int32_t bias = static_cast<offset_context *>(user)->bias, x, y;
  memcpy(&x, a, 4);
  memcpy(&y, b, 4);
  int32_t dx = std::abs(x - bias), dy = std::abs(y - bias);
  return dx < dy ? -1 : (dx > dy ? 1 : 0);
}

TEST(Hsort, ExtendedComparisonSeesItsUserData) {
  int32_t values[] = {1, 10, 6, 4};
  offset_context ctx{5};
  hsort_ext(values, 4, 4, compare_by_distance, &ctx, nullptr);
  EXPECT_EQ(std::abs(values[0] - 5), 1);
  EXPECT_EQ(std::abs(values[1] - 5), 1);
  EXPECT_EQ(values[2], 1);
  EXPECT_EQ(values[3], 10);
}

TEST(Pheap, MinAndMaxPopInOppositeOrders) {
  int32_t a = 4, b = 1, c = 7;
  struct Case {
    pheap *(*make)(uint32_t, pheap_comparison);
    std::vector<int32_t> order;
  };
  for (const Case &k : {Case{init_min_pheap, {1, 4, 7}}, Case{init_max_pheap, {7, 4, 1}}}) {
    pheap *h = k.make(1, compare_ints);
    EXPECT_EQ(push_pheap(h, &a), 1u);
    push_pheap(h, &b);
    EXPECT_EQ(push_pheap(h, &c), 3u);
    std::vector<int32_t> out;
    while (!eo_pheap(h)) out.push_back(*static_cast<int32_t *>(pop_pheap(h)));
    EXPECT_EQ(out, k.order);
    EXPECT_EQ(pop_pheap(h), nullptr);
    EXPECT_EQ(top_pheap(h), nullptr);
    rm_pheap(h, 0);
  }
}

TEST(Pheap, ReleaseActsOnlyForTheOwner) {
  pheap *h = init_max_pheap(4, compare_ints);
  h->owner = 5;
  h->ref_count = 2;
  rm_pheap(h, 4);
  EXPECT_EQ(h->ref_count, 2u);
  rm_pheap(h, 5);
  EXPECT_EQ(h->ref_count, 1u);
  rm_pheap(h, 5);  // frees; ASan reports a leak otherwise
}

struct Rec {
  int32_t key;
  int32_t payload;
};

int compare_recs(const void *a, const void *b) {
  return compare_ints(&static_cast<const Rec *>(a)->key, &static_cast<const Rec *>(b)->key);
}

TEST(RecordHeap, FullHeapRefusesUntilAnExtraction) {
  auto *h = static_cast<heap *>(kx_alloc0(sizeof(heap)));
  init_heap(h, 2, compare_recs, sizeof(Rec));
  Rec r1{1, 10}, r2{2, 20}, r3{3, 30};
  EXPECT_EQ(insert_heap(h, &r1), 1);
  EXPECT_EQ(insert_heap(h, &r2), 1);
  EXPECT_EQ(insert_heap(h, &r3), 0);
  auto *top = static_cast<Rec *>(extract_heap(h));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->key, 2);
  EXPECT_EQ(top->payload, 20);
  EXPECT_EQ(insert_heap(h, &r3), 1);
  EXPECT_EQ(static_cast<Rec *>(extract_heap(h))->key, 3);
  EXPECT_EQ(static_cast<Rec *>(extract_heap(h))->key, 1);
  EXPECT_EQ(extract_heap(h), nullptr);
  EXPECT_EQ(mem_heap(h), 2u * (sizeof(Rec) + 8));
  free_heap(h);
}

TEST(RecordHeap, ReinsertingTheExtractedSlotKeepsTheRecord) {
  heap h;
  init_heap(&h, 3, compare_recs, sizeof(Rec));
  Rec a{5, 1}, b{7, 2};
  insert_heap(&h, &a);
  insert_heap(&h, &b);
  void *slot = extract_heap(&h);
  EXPECT_EQ(insert_heap(&h, slot), 1);
  EXPECT_EQ(static_cast<Rec *>(extract_heap(&h))->key, 7);
  free_data_heap(&h);
}

TEST(RecordHeap, SortHeapOrdersTheIndexAscending) {
  Rec data[] = {{4, 0}, {1, 0}, {3, 0}, {1, 1}, {9, 0}};
  void *index[5];
  heap h;
  init_heap_without_data(&h, compare_recs, sizeof(Rec));
  update_heap_with_data_and_index(&h, 5, data, index);
  sort_heap(&h);
  std::vector<int32_t> keys;
  for (void *p : index) keys.push_back(static_cast<Rec *>(p)->key);
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 1, 3, 4, 9}));
  EXPECT_EQ(data[0].key, 4);  // records do not move
  EXPECT_EQ(h.nb_elements, 5u);
  release_data_and_index(&h);
  EXPECT_EQ(h.capacity, 0u);
}

TEST(RecordHeap, SortOfOneOrNoRecordChangesNothing) {
  Rec one{8, 0};
  void *index[1];
  heap h;
  init_heap_without_data(&h, compare_recs, sizeof(Rec));
  sort_heap(&h);
  update_heap_with_data_and_index(&h, 1, &one, index);
  sort_heap(&h);
  EXPECT_EQ(index[0], &one);
  release_data_and_index(&h);
}

}  // namespace
