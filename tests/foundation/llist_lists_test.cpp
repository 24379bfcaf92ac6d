#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/llist.h"
#include "foundation/plmr.h"
#include "support/recording_hook.h"

namespace {

// Lists built in a region, so that the tests never leak cells that the
// operations unlink without freeing.
class IntegerLists : public ::testing::Test {
 protected:
  void SetUp() override { region = init_plmr(1000); }
  void TearDown() override { free_plmr(region); }

  llist *make(const std::vector<int32_t> &values) {
    llist *head = nullptr;
    for (auto it = values.rbegin(); it != values.rend(); ++it) head = addEltList(head, *it, region);
    return head;
  }
  static std::vector<int32_t> values(const llist *list) {
    std::vector<int32_t> out;
    for (; list != nullptr; list = list->next) out.push_back(list->value);
    return out;
  }

  plmr *region = nullptr;
};

TEST_F(IntegerLists, HeadInsertionsAndMembership) {
  llist *list = addEltList(nullptr, 3, region);
  ASSERT_EQ(add_elt_l_list(&list, 7, region), 1);
  EXPECT_EQ(values(list), (std::vector<int32_t>{7, 3}));
  EXPECT_EQ(add_elt_if_absent_llist(list, 3, region), list);
  list = add_elt_if_absent_llist(list, 9, region);
  EXPECT_EQ(values(list), (std::vector<int32_t>{9, 7, 3}));
  EXPECT_EQ(is_in_llist(7, list), 1);
  EXPECT_EQ(is_in_llist(8, list), 0);
  EXPECT_EQ(is_in_llist(8, nullptr), 0);
}

struct OrderedCase {
  std::vector<int32_t> list;
  int32_t value;
  int allow_equal;
  std::vector<int32_t> expected;
  int inserted;
};

TEST_F(IntegerLists, OrderedInsertionKeepsUnsignedOrder) {
  const int32_t all_ones = static_cast<int32_t>(4294967295u);
  const std::vector<OrderedCase> cases = {
      {{1, 5, 9}, 5, 0, {1, 5, 9}, 0},
      {{1, 5, 9}, 5, 1, {1, 5, 5, 9}, 1},
      {{1, 5, 9}, all_ones, 0, {1, 5, 9, all_ones}, 1},
      {{1, 5, 9}, 0, 0, {0, 1, 5, 9}, 1},
      {{}, 4, 0, {4}, 1},
      {{1, 5, 9}, 6, 0, {1, 5, 6, 9}, 1},
  };
  for (const auto &c : cases) {
    llist *list = make(c.list);
    EXPECT_EQ(add_elt_l_list_ordered(&list, c.value, c.allow_equal, region), c.inserted);
    EXPECT_EQ(values(list), c.expected) << "value " << c.value;
  }
}

TEST_F(IntegerLists, EqualValuesGoAfterTheExistingOnes) {
  llist *list = make({1, 5, 9});
  llist *first_five = list->next;
  add_elt_l_list_ordered(&list, 5, 1, region);
  EXPECT_EQ(list->next, first_five);
  EXPECT_NE(first_five->next->value, 9);
}

struct MergeCase {
  std::vector<int32_t> list, other, expected;
};

TEST_F(IntegerLists, MergeInsertsMissingValuesInOrder) {
  const std::vector<MergeCase> cases = {
      {{1, 5, 7}, {2, 5}, {1, 2, 5, 7}},
      {{}, {3, 4}, {3, 4}},
      {{3, 4}, {}, {3, 4}},
      {{5}, {1, 2, 9, 10}, {1, 2, 5, 9, 10}},
      {{1, 2}, {1, 2}, {1, 2}},
      {{1}, {static_cast<int32_t>(4294967295u)}, {1, static_cast<int32_t>(4294967295u)}},
  };
  for (const auto &c : cases) {
    llist *list = make(c.list);
    llist *other = make(c.other);
    ASSERT_EQ(merge_l_list(&list, other, region), 1);
    EXPECT_EQ(values(list), c.expected);
    EXPECT_EQ(values(other), c.other) << "the other list must stay as it was";
  }
}

TEST_F(IntegerLists, MergeIntoAnEmptyListCopiesTheCells) {
  llist *other = make({3, 4});
  llist *list = nullptr;
  merge_l_list(&list, other, region);
  EXPECT_NE(list, other);
}

TEST_F(IntegerLists, CatPushesTheOtherListReversed) {
  llist *list = make({9});
  llist *other = make({1, 2});
  ASSERT_EQ(l_list_cat(&list, other, region), 1);
  EXPECT_EQ(values(list), (std::vector<int32_t>{2, 1, 9}));
  EXPECT_EQ(values(other), (std::vector<int32_t>{1, 2}));
}

TEST_F(IntegerLists, CopyReverseAndRemove) {
  llist *list = make({3, 3, 4, 3});
  llist *copy = copy_llist(list, region);
  EXPECT_NE(copy, list);
  EXPECT_EQ(values(copy), values(list));
  EXPECT_EQ(rm_elt_l_list(&list, 3), 3u);
  EXPECT_EQ(values(list), (std::vector<int32_t>{4}));
  EXPECT_EQ(rm_elt_l_list(&list, 4), 1u);
  EXPECT_EQ(list, nullptr);
  reverse_l_list(&copy);
  EXPECT_EQ(values(copy), (std::vector<int32_t>{3, 4, 3, 3}));
  llist *empty = nullptr;
  reverse_l_list(&empty);
  EXPECT_EQ(empty, nullptr);
}

TEST(IntegerListsHeap, DetFreesHeapCellsAndEmptiesTheList) {
  llist *list = nullptr;
  for (int32_t v = 0; v < 5; ++v) add_elt_l_list(&list, v, nullptr);
  llist *copy = copy_llist(list, nullptr);
  det_llist(&list);
  det_llist(&copy);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(copy, nullptr);
}

TEST(IntegerListsHeap, AFailedCellLeavesTheListAsItWas) {
  RecordingHooks hooks;
  // Every heap allocation fails; the memory hook records and returns.
  set_extern_malloc([](size_t) -> void * { return nullptr; }, realloc, free);
  llist *kept = reinterpret_cast<llist *>(0x1000);
  llist *got = addEltList(kept, 1, nullptr);
  reset_extern_malloc();
  EXPECT_EQ(got, kept);
  EXPECT_FALSE(hooks.reports().empty());
}

// ---------------------------------------------------------------------------
// Stream form

std::string written(const llist *list) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  EXPECT_EQ(write_l_list(f, list), 1);
  fclose(f);
  std::string out(buf, len);
  free(buf);
  return out;
}

llist *read_back(const std::string &bytes, plmr *region) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  llist *list = read_l_list(f, region);
  fclose(f);
  return list;
}

TEST_F(IntegerLists, StreamFormRoundTrips) {
  llist *list = make({5, -1, 100000001, 0});
  std::string bytes = written(list);
  ASSERT_EQ(bytes.size(), 4u + 4 * 4);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x04\0\0\0\x05\0\0\0", 8));
  EXPECT_EQ(values(read_back(bytes, region)), values(list));
  EXPECT_EQ(written(nullptr), std::string(4, '\0'));
  EXPECT_EQ(read_back(written(nullptr), region), nullptr);
}

TEST_F(IntegerLists, ShortOrDamagedStreamsAreReported) {
  std::string bytes = written(make({1, 2, 3}));
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(bytes.substr(0, cut), region), nullptr) << cut;
    EXPECT_TRUE(hooks.saw(KX_BAD_L_LIST)) << cut;
  }
  for (int32_t count : {-1, 4, 1 << 30, INT32_MAX}) {
    std::string damaged = bytes;
    memcpy(&damaged[0], &count, 4);
    RecordingHooks hooks;
    EXPECT_EQ(read_back(damaged, nullptr), nullptr) << count;
    EXPECT_TRUE(hooks.saw(KX_BAD_L_LIST)) << count;
  }
}

}  // namespace
