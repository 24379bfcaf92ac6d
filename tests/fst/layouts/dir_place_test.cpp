// Placement of states in the shared direct-access table: the search that
// skips occupied cells must choose the very bases a plain first-fit scan
// from the window's lower bound chooses, so built files stay the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fst/layouts/dir_table.h"

namespace {

// First fit by trying every base from the lower bound on.
std::vector<uint32_t> plain_first_fit(const std::vector<dir_source_state> &states,
                                      uint8_t final_mark, bool occupy_final_always) {
  std::vector<uint8_t> taken, occupied;
  std::vector<uint32_t> bases;
  uint32_t lower = 0, threshold = 2000;
  for (const dir_source_state &st : states) {
    uint32_t k = lower;
    for (;; ++k) {
      if (occupied.size() < k + 256u) {
        occupied.resize(k + 256u, 0);
        taken.resize(k + 256u, 0);
      }
      bool fits = !taken[k] && !(st.final && occupied[k + final_mark]);
      for (uint8_t c : st.letters) fits = fits && !occupied[k + c];
      if (fits) break;
    }
    bases.push_back(k);
    taken[k] = 1;
    if (st.final || occupy_final_always) occupied[k + final_mark] = 1;
    for (uint8_t c : st.letters) occupied[k + c] = 1;
    if (k > threshold) {
      lower += 300;
      threshold = lower + 2000;
    }
  }
  return bases;
}

// The first state placed differently, if any, and the largest base.
void expect_same_bases(const std::vector<uint32_t> &bases, const std::vector<uint32_t> &expected,
                       uint32_t largest) {
  ASSERT_EQ(bases.size(), expected.size());
  uint32_t first_difference = 0;
  while (first_difference < bases.size() && bases[first_difference] == expected[first_difference])
    ++first_difference;
  EXPECT_EQ(first_difference, bases.size()) << "state " << first_difference;
  uint32_t top = 0;
  for (uint32_t b : expected) top = std::max(top, b);
  EXPECT_EQ(largest, top);
}

struct shape {
  const char *name;
  uint32_t states;
  uint32_t most_letters;  // letters per state drawn from 0..most_letters
  uint8_t low, high;      // the byte range of the letters
  int final_percent;
  bool occupy_final_always;
};
void PrintTo(const shape &sh, std::ostream *os) { *os << sh.name; }

// Word-list-like states (mostly one or two letters of a small alphabet) and
// wide ones, final and not, with and without states that have no letters.
const shape kShapes[] = {
    {"FewLettersOfTheAlphabet", 40000, 3, 'a', 'z', 30, true},
    {"FewLettersFinalCellOnlyWhenFinal", 40000, 3, 'a', 'z', 30, false},
    {"WideStatesOverEveryByte", 3000, 60, 2, 255, 50, false},
    {"ManyStatesWithoutLetters", 20000, 1, 'a', 'e', 70, true},
    {"NothingFinalSomeEmpty", 20000, 2, 'a', 'h', 0, false},
};

class DirPlace : public testing::TestWithParam<shape> {};

TEST_P(DirPlace, ChoosesThePlainFirstFitBases) {
  const shape &sh = GetParam();
  std::mt19937 random(12345);
  std::vector<dir_source_state> states(sh.states);
  for (dir_source_state &st : states) {
    st.final = static_cast<int>(random() % 100) < sh.final_percent;
    uint32_t count = random() % (sh.most_letters + 1);
    std::vector<bool> used(256, false);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t c = static_cast<uint8_t>(sh.low + random() % (sh.high - sh.low + 1));
      if (!used[c]) st.letters.push_back(c);
      used[c] = true;
    }
  }
  const uint8_t final_mark = 1;
  uint32_t largest = 0;
  std::vector<uint32_t> bases = dir_place(states, final_mark, sh.occupy_final_always, false, &largest);
  std::vector<uint32_t> expected = plain_first_fit(states, final_mark, sh.occupy_final_always);
  expect_same_bases(bases, expected, largest);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DirPlace, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<shape> &info) { return std::string(info.param.name); });

// The multi-band layout's placement, tried base by base from its cursor.
std::vector<uint32_t> plain_wide_first_fit(const dir_wide_states &states, uint32_t terminal_label) {
  std::vector<uint8_t> taken, occupied;
  auto at = [](std::vector<uint8_t> &v, uint64_t i) -> uint8_t & {
    if (v.size() <= i) v.resize(i + 1, 0);
    return v[i];
  };
  std::vector<uint32_t> bases;
  uint64_t cursor = 0;
  uint32_t counter = 0;
  const uint32_t n = static_cast<uint32_t>(states.terminal.size());
  for (uint32_t q = 0; q < n; ++q) {
    ++counter;
    if (q > 0 && q % 1000 == 0 && cursor < 300) cursor = 300;
    if (counter == 120) {
      cursor += 100;
      counter = 0;
    }
    uint64_t before = cursor;
    while (at(taken, cursor) || at(occupied, cursor)) ++cursor;
    if (cursor != before) counter = 0;
    uint64_t k = cursor;
    for (;; ++k) {
      bool fits = !at(taken, k) && !(states.terminal[q] && at(occupied, k + terminal_label));
      for (uint32_t i = states.start[q]; fits && i < states.start[q + 1]; ++i)
        fits = !at(occupied, k + states.letters[i]);
      if (fits) break;
    }
    bases.push_back(static_cast<uint32_t>(k));
    at(taken, k) = 1;
    if (states.terminal[q]) at(occupied, k + terminal_label) = 1;
    for (uint32_t i = states.start[q]; i < states.start[q + 1]; ++i) at(occupied, k + states.letters[i]) = 1;
  }
  return bases;
}

struct wide_shape {
  const char *name;
  uint32_t states;
  uint32_t most_letters;
  uint32_t low, high;  // the label range of the letters
  int terminal_percent;
  uint32_t terminal_label;
};
void PrintTo(const wide_shape &sh, std::ostream *os) { *os << sh.name; }

// Byte-like labels, and UCS-2 units such as the Korean and Chinese
// dictionaries hold (a few letters each over a wide range).
const wide_shape kWideShapes[] = {
    {"SmallAlphabet", 30000, 3, 'a', 'z', 30, 1},
    {"UnicodeUnitsFewPerState", 20000, 3, 0x3131, 0xD7A3, 40, 0},
    {"UnicodeUnitsManyPerState", 2000, 40, 0x4E00, 0x9FFF, 50, 2},
    {"TerminalLabelAboveTheLetters", 20000, 2, 2, 300, 60, 301},
};

class DirPlaceWide : public testing::TestWithParam<wide_shape> {};

TEST_P(DirPlaceWide, ChoosesThePlainFirstFitBases) {
  const wide_shape &sh = GetParam();
  std::mt19937 random(4242);
  dir_wide_states states;
  for (uint32_t q = 0; q < sh.states; ++q) {
    uint32_t count = random() % (sh.most_letters + 1);
    std::vector<uint32_t> letters;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t c = sh.low + random() % (sh.high - sh.low + 1);
      if (c != sh.terminal_label && std::find(letters.begin(), letters.end(), c) == letters.end())
        letters.push_back(c);
    }
    states.letters.insert(states.letters.end(), letters.begin(), letters.end());
    states.start.push_back(static_cast<uint32_t>(states.letters.size()));
    states.terminal.push_back(static_cast<int>(random() % 100) < sh.terminal_percent ? 1 : 0);
  }
  uint32_t largest = 0;
  std::vector<uint32_t> bases = dir_place_wide(states, sh.terminal_label, false, &largest);
  std::vector<uint32_t> expected = plain_wide_first_fit(states, sh.terminal_label);
  expect_same_bases(bases, expected, largest);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DirPlaceWide, testing::ValuesIn(kWideShapes),
                         [](const testing::TestParamInfo<wide_shape> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
