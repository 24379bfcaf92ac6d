// The simple parser: words at blanks, lowered, one trailing mark trimmed,
// byte offsets.
#include <gtest/gtest.h>

#include "lexorine/simple_parser.h"
#include "seg_fixture.h"

using namespace segtest;

namespace {

struct Word {
  std::string term;
  int32_t offset;
  uint32_t attribute;
  bool operator==(const Word &o) const {
    return term == o.term && offset == o.offset && attribute == o.attribute;
  }
};
std::ostream &operator<<(std::ostream &os, const Word &w) {
  return os << w.term << "@" << w.offset << "/" << w.attribute;
}

std::vector<Word> parse(std::string text) {
  int32_t table[SB_TABLE_CELLS];
  table[0] = -1;
  std::vector<Word> out;
  termNode *list = zxparssb(text.data(), static_cast<int32_t>(text.size()), 1, 0, table);
  for (termNode *n = list; n; n = n->next) out.push_back({std::string(n->term, size_t(n->termLength)), n->offset, n->attribute});
  KXfreeList(list);
  return out;
}

class SimpleParser : public ::testing::Test {
 protected:
  SegHost host;
};

TEST_F(SimpleParser, WordsAtBlanksLoweredWithOneMarkTrimmed) {
  struct Case {
    const char *text;
    std::vector<Word> words;
  } cases[] = {
      {"Hello, world.", {{"hello", 0, 1}, {"world", 7, 1}}},
      {"e-mail don't U.S.A.", {{"e-mail", 0, 32}, {"don't", 7, 32}, {"u.s.a.", 13, 16}}},
      {"ok) )", {{"ok", 0, 1}}},
      {"a - b", {{"a", 0, 1}, {"-", 2, 4}, {"b", 4, 1}}},
      {"one   two", {{"one", 0, 1}, {"two", 6, 1}}},
      {"last", {{"last", 0, 1}}},
      {"3.14 1,000", {{"3.14", 0, 2}, {"1,000", 5, 2}}},
      {"bad\x01word next", {{"word", 4, 1}, {"next", 9, 1}}},
      {"   ", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(parse(c.text), c.words) << c.text;
}

TEST_F(SimpleParser, TheStateTableIsFilledWhenItsFirstCellIsMinusOne) {
  int32_t table[SB_TABLE_CELLS];
  table[0] = -1;
  std::string text = "x";
  KXfreeList(zxparssb(text.data(), 1, 1, 0, table));
  const int32_t expected[SB_TABLE_CELLS] = {2, 0, 0, 0, 1, 2, 0, 0, 0, 2, 2, 0, 0, 0, 2};
  for (int i = 0; i < SB_TABLE_CELLS; ++i) EXPECT_EQ(table[i], expected[i]) << i;
  EXPECT_EQ(getType('A'), SB_LETTER);
  EXPECT_EQ(getType('7'), SB_DIGIT);
  EXPECT_EQ(getType(' '), SB_BLANK);
  EXPECT_EQ(getType('!'), SB_PUNCT);
  EXPECT_EQ(getType(0x01), SB_OTHER);
}

TEST_F(SimpleParser, AllocationFailureDropsTheWordOnly) {
  host.failAllocAfter = 0;
  EXPECT_TRUE(parse("alpha beta").empty());
  host.failAllocAfter = -1;
  EXPECT_EQ(parse("alpha beta").size(), 2u);
}

}  // namespace
