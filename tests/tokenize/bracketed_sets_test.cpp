#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_names.h"
#include "tokenize/set_tab_regset.h"

namespace {

struct SetCase {
  std::string name;
  std::string text;
  int count;
  std::vector<int> members;      // must be in the set
  std::vector<int> non_members;  // must not be
};

class BracketedSets : public testing::TestWithParam<SetCase> {};

TEST_P(BracketedSets, MembersAndCount) {
  const SetCase &c = GetParam();
  unsigned char table[256];
  EXPECT_EQ(set_tab_regset(table, c.text.c_str()), c.count);
  for (int b : c.members) EXPECT_EQ(table[b], 1) << "byte " << b;
  for (int b : c.non_members) EXPECT_EQ(table[b], 0) << "byte " << b;
}

const SetCase cases[] = {
    {"alnum", "[A-Za-z0-9]", 62, {'A', 'z', '0', '9'}, {'-', '_', 128}},
    {"negated_a", "[^a]", 251, {'b', 1, 252}, {'a', 0, 253, 255}},
    {"range_to_bracket_is_empty", "[a-]", 0, {}, {'a', ']', '-'}},
    {"leading_dash", "[-a]", 2, {'-', 'a'}, {}},
    {"dash_after_range", "[a-c-e]", 5, {'-', 'a', 'b', 'c', 'e'}, {'d'}},
    {"class_swallows_dash_and_next", "[\\d-za]", 11, {'0', '9', 'a'}, {'z', '-'}},
    {"hex_to_escape_range", "[\\x01-\\e]", 27, {1, 27}, {0, 28}},
    {"hex_range", "[\\x41-\\x43]", 3, {'A', 'B', 'C'}, {'D'}},
    {"octal_zero_range", "[\\0-a]", 98, {0, 'a'}, {'b'}},
    {"negated_zero", "[^\\x00]", 252, {1, 252}, {0, 253}},
    {"octal_stops_at_eight", "[\\08]", 1, {0}, {'8'}},
    {"seven_escapes_itself", "[\\777]", 1, {'7'}, {}},
    {"octal_one", "[\\101]", 1, {'A'}, {}},
    {"octal_ten", "[\\10]", 1, {8}, {}},
    {"hex_wraps", "[\\x100]", 1, {0}, {}},
    {"hex_without_digits", "[\\x]", 1, {0}, {}},
    {"spaces", "[\\s]", 5, {9, 10, 12, 13, 32}, {11}},
    {"not_spaces", "[\\S]", 247, {11, 'a'}, {9, 32, 0, 253}},
    {"word_class", "[\\w]", 63, {'_', 'a', 'Z', '5'}, {'-'}},
    {"not_digits", "[\\D]", 242, {'a', 1}, {'0', 0}},
    {"not_word", "[\\W]", 189, {'-', 1}, {'_', 'a'}},
    {"controls", "[\\a\\f\\n\\r\\t]", 5, {7, 12, 10, 13, 9}, {27}},
    {"escaped_bracket", "[\\]]", 1, {']'}, {}},
    {"bracket_closes_at_once", "[]a]", 0, {}, {'a', ']'}},
    {"negated_empty", "[^]", 252, {1, 252}, {0}},
    {"unclosed", "[ab", 2, {'a', 'b'}, {}},
    {"after_close_ignored", "[a]bc", 1, {'a'}, {'b'}},
    {"backslash_at_end", "[a\\", 1, {'a'}, {'\\'}},
    {"plain_byte", "xyz", 1, {'x'}, {'y'}},
    {"empty_text", "", 1, {0}, {'a'}},
    {"empty_set", "[", 0, {}, {}},
    {"range_below_start", "[z-a]", 0, {}, {'a', 'z'}},
};

INSTANTIATE_TEST_SUITE_P(Syntax, BracketedSets, testing::ValuesIn(cases),
                         quv_test::named_by<&SetCase::name>);

}  // namespace
