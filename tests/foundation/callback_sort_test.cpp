#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/jeepsort.h"

namespace {

// A sequence the sorts reach only through the callbacks, recording each call.
struct Recorded {
  std::vector<int> values;
  std::vector<std::string> calls;
  bool record = true;
};

int32_t compare(uint32_t i, uint32_t j, void *context) {
  auto *r = static_cast<Recorded *>(context);
  if (r->record) r->calls.push_back("compare(" + std::to_string(i) + "," + std::to_string(j) + ")");
  int a = r->values.at(i), b = r->values.at(j);
  return a < b ? -1 : (a > b ? 1 : 0);
}

void exchange(uint32_t i, uint32_t j, void *context) {
  auto *r = static_cast<Recorded *>(context);
  if (r->record) r->calls.push_back("exchange(" + std::to_string(i) + "," + std::to_string(j) + ")");
  std::swap(r->values.at(i), r->values.at(j));
}

TEST(CallbackSort, QuicksortMakesExactlyTheseCalls) {
  Recorded r{{3, 1, 2}, {}};
  jeepsort(3, compare, exchange, &r);
  EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"compare(1,0)", "compare(2,0)", "exchange(2,0)",
                                               "compare(1,0)", "exchange(1,0)"}));
}

TEST(CallbackSort, EqualElementsAllGoLeft) {
  Recorded r{{7, 7, 7, 7, 7}, {}};
  quicksort_jeepsort(5, compare, exchange, &r);
  std::vector<std::string> exchanges;
  for (const auto &c : r.calls)
    if (c.rfind("exchange", 0) == 0) exchanges.push_back(c);
  // Each partition ends with its pivot swapped with its last position.
  EXPECT_EQ(exchanges, (std::vector<std::string>{"exchange(4,0)", "exchange(3,0)",
                                                 "exchange(2,0)", "exchange(1,0)"}));
}

TEST(CallbackSort, OneOrNoElementMakesNoCall) {
  for (uint32_t n : {0u, 1u}) {
    Recorded r{{5}, {}};
    jeepsort(n, compare, exchange, &r);
    heapsort_jeepsort(n, compare, exchange, &r);
    EXPECT_TRUE(r.calls.empty());
  }
}

TEST(CallbackSort, HeapsortOfThreeElements) {
  Recorded r{{3, 1, 2}, {}};
  heapsort_jeepsort(3, compare, exchange, &r);
  EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3}));
}

using Sorter = void (*)(uint32_t, jeepsort_compare, jeepsort_exchange, void *);

class BothSorts : public ::testing::TestWithParam<Sorter> {};

TEST_P(BothSorts, SortAscendingWhateverTheInput) {
  std::mt19937 rng(11);
  std::vector<std::vector<int>> inputs = {{}, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1},
                                          {2, 1, 2, 1, 2, 1, 2}, std::vector<int>(40, 3)};
  for (int n : {2, 3, 17, 100, 1000}) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int &x : v) x = static_cast<int>(rng() % 50);
    inputs.push_back(v);
  }
  for (const auto &input : inputs) {
    Recorded r{input, {}, false};
    GetParam()(static_cast<uint32_t>(input.size()), compare, exchange, &r);
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r.values, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Sorts, BothSorts, ::testing::Values(&jeepsort, &heapsort_jeepsort),
    [](const auto &info) { return std::string(info.param == &jeepsort ? "jeepsort" : "heapsort"); });

TEST(CallbackSort, SortedInputOfManyElementsDoesNotRecurseDeeply) {
  // First-position pivots make sorted input the worst case; the loop on the
  // larger part keeps the stack shallow (this would overflow otherwise).
  Recorded r{{}, {}, false};
  for (int i = 0; i < 200000; ++i) r.values.push_back(i);
  jeepsort(static_cast<uint32_t>(r.values.size()), compare, exchange, &r);
  EXPECT_TRUE(std::is_sorted(r.values.begin(), r.values.end()));
}

}  // namespace
