// Printing grep matches: concordance lines and marked lines, the maximal
// match filter, substitutions, and replacing a factor under a position map.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "grammar/fso_algorithms/grep_output.h"

namespace {

std::string printed(const std::function<void(FILE *)> &print) {
  FILE *f = tmpfile();
  print(f);
  std::string out(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
  fclose(f);
  return out;
}

struct DisplayCase {
  const char *name;
  int32_t mode;
  int32_t longest;
  int32_t left, right;
  std::string line;
  std::vector<uint32_t> pairs;
  std::string expected;
};

class GrepDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(GrepDisplay, PrintsThePassingMatches) {
  const auto &c = GetParam();
  display_context *ctx = init_display_context(c.mode, c.left, c.right, nullptr, nullptr);
  ctx->longest_only = c.longest;
  const auto count = static_cast<uint32_t>(c.pairs.size() / 2);
  EXPECT_EQ(printed([&](FILE *f) {
              display_grep_results(f, c.line.c_str(), count, c.pairs.data(), ctx, nullptr);
            }),
            c.expected);
  rm_display_grep_context(ctx);
}

constexpr int32_t DEF = 100000000;  // the default width

INSTANTIATE_TEST_SUITE_P(
    Lines, GrepDisplay,
    testing::Values(
        DisplayCase{"longest_same_start", 1, 1, 2, 2, "abcdefg", {0, 3, 0, 5}, "  <<abcde>>fg\n"},
        DisplayCase{"longest_same_end", 1, 1, 2, 2, "abcdefg", {2, 5, 0, 5}, "  <<abcde>>fg\n"},
        DisplayCase{"every_match_without_filter", 1, 0, 2, 2, "abcdefg", {0, 3, 0, 5},
                    "  <<abc>>de\n  <<abcde>>fg\n"},
        DisplayCase{"left_context_padded", 1, 0, DEF, 3, "xyabc", {2, 3, 0, 0},
                    "        xy<<a>>bc\n          <<>>xya\n"},
        DisplayCase{"left_context_cut", 1, 0, 2, 0, "0123456789", {6, 7}, "45<<6>>\n"},
        DisplayCase{"right_context_clipped", 1, 0, 0, DEF, "a match 12345", {2, 7},
                    "<<match>> 12345\n"},
        DisplayCase{"right_context_at_end", 1, 0, 0, DEF, "abc", {1, 3}, "<<bc>>\n"},
        DisplayCase{"marked_two_matches", 2, 0, DEF, DEF, "one two three", {0, 3, 8, 13},
                    "<<one>> two <<three>>\n"},
        DisplayCase{"marked_adjacent", 2, 0, DEF, DEF, "abab", {0, 2, 2, 4}, "<<ab>><<ab>>\n"},
        DisplayCase{"marked_longest_only", 2, 1, DEF, DEF, "abcdefg", {0, 3, 0, 5},
                    "<<abcde>>fg\n"},
        DisplayCase{"marked_without_matches", 2, 0, DEF, DEF, "plain", {}, "plain\n"},
        DisplayCase{"pairs_outside_the_line", 1, 0, 0, 0, "abc", {2, 9, 3, 1}, ""},
        DisplayCase{"other_mode", 3, 0, DEF, DEF, "abc", {0, 1}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GrepDisplay, SubstitutionsShowTheirReplacementOnePerMatch) {
  display_context *ctx = init_display_context(1, 1, 1, "[", "]");
  ctx->longest_only = 1;
  // The first match does not pass the filter; its replacement is still used up.
  const std::vector<uint32_t> pairs{0, 1, 0, 2, 3, 4};
  const char replacements[] = "A\0BB\0C";
  EXPECT_EQ(printed([&](FILE *f) {
              display_sed_grep_results(f, "abcde", 3, pairs.data(), replacements, ctx, nullptr);
            }),
            " [BB]c\nc[C]e\n");
  ctx->mode = 2;
  EXPECT_EQ(printed([&](FILE *f) {
              display_sed_grep_results(f, "abcde", 3, pairs.data(), replacements, ctx, nullptr);
            }),
            "[ab]c[d]e\n");
  rm_display_grep_context(ctx);
}

TEST(GrepDisplay, DefaultsAtCreation) {
  display_context *ctx = init_display_context(1, DEF, DEF, nullptr, nullptr);
  EXPECT_EQ(ctx->left_width, 10);
  EXPECT_EQ(ctx->right_width, 40);
  EXPECT_STREQ(ctx->left_marker, "<<");
  EXPECT_STREQ(ctx->right_marker, ">>");
  EXPECT_EQ(ctx->longest_only, 0);
  rm_display_grep_context(ctx);
}

struct LongestCase {
  const char *name;
  std::vector<uint32_t> pairs;
  std::vector<int32_t> kept;
};

class LongestMatches : public testing::TestWithParam<LongestCase> {};

TEST_P(LongestMatches, KeepsMaximalPairsOnce) {
  const auto &c = GetParam();
  dl_tab *out = init_dl_tab(4);
  const uint32_t n =
      extract_longest_matches(out, c.pairs.data(), static_cast<uint32_t>(c.pairs.size() / 2), 10,
                              nullptr);
  ASSERT_EQ(2 * n, c.kept.size());
  EXPECT_EQ(std::vector<int32_t>(out->cells, out->cells + 2 * n), c.kept);
  free_dl_tab(out);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LongestMatches,
    testing::Values(LongestCase{"duplicate", {1, 4, 1, 4}, {1, 4}},
                    LongestCase{"nested", {0, 3, 0, 5, 2, 5}, {0, 5}},
                    LongestCase{"overlapping_both_kept", {0, 3, 2, 5}, {0, 3, 2, 5}},
                    LongestCase{"empty_at_zero_dropped", {0, 0}, {}},
                    LongestCase{"outside_the_text", {4, 11}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReplaceCase {
  const char *name;
  int32_t a, b;
  const char *text;
  const char *result;
  std::vector<int32_t> map;
};

class ReplaceFactor : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFactor, RewritesTheStringAndItsMap) {
  const auto &c = GetParam();
  d_string *s = strdup_d_string("abcde");
  dl_tab *map = init_dl_tab(5);
  for (int32_t i = 0; i < 5; ++i) set_at_dl_tab(map, static_cast<uint32_t>(i), i);
  replace_factor_d_string(s, map, c.a, c.b, c.text);
  EXPECT_STREQ(s->buffer, c.result);
  EXPECT_EQ(std::vector<int32_t>(map->cells, map->cells + c.map.size()), c.map);
  free_d_string(s);
  free_dl_tab(map);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, ReplaceFactor,
    testing::Values(
        ReplaceCase{"equal", 1, 2, "XY", "aXYde", {0, 1, 2, 3, 4}},
        // Two more positions: past the old end numbered on from 4, the added
        // ones inside the factor repeat the entry after it (3).
        ReplaceCase{"longer", 1, 2, "WXYZ", "aWXYZde", {0, 1, 2, 3, 3, 5, 6}},
        ReplaceCase{"shorter", 1, 3, "X", "aXe", {0, 1, 4}},
        ReplaceCase{"no_entry_a_starts_at_zero", 9, 1, "Q", "Qcde", {0, 2, 3, 4}},
        ReplaceCase{"no_entry_b_changes_nothing", 1, 7, "Q", "abcde", {0, 1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
