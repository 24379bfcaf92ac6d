// Byte-pattern search: matches in the lines of a stream with their context,
// and the next occurrence of a failure automaton's patterns in a string.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/reverse_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "grammar/fso_algorithms/det_failure_fso.h"
#include "grammar/fso_algorithms/string_search.h"
#include "support/recording_hook.h"

namespace {

struct Searched {
  uint32_t count;
  std::string out;
};

Searched find_in(const std::string &pattern, const std::string &input, uint32_t w) {
  FILE *in = tmpfile();
  fwrite(input.data(), 1, input.size(), in);
  rewind(in);
  FILE *out = tmpfile();
  Searched r;
  r.count = match_string_file(out, pattern.c_str(), in, w);
  r.out.resize(static_cast<size_t>(ftell(out)));
  rewind(out);
  EXPECT_EQ(fread(r.out.data(), 1, r.out.size(), out), r.out.size());
  fclose(in);
  fclose(out);
  return r;
}

struct FileCase {
  const char *name;
  std::string pattern, input;
  uint32_t w;
  uint32_t count;
  std::string out;
};

class MatchStringFile : public testing::TestWithParam<FileCase> {};

TEST_P(MatchStringFile, PrintsEveryMatchWithItsContext) {
  const auto &c = GetParam();
  const Searched r = find_in(c.pattern, c.input, c.w);
  EXPECT_EQ(r.count, c.count);
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MatchStringFile,
    testing::Values(
        // The character right after a match is not skipped.
        FileCase{"abab_two_matches", "ab", "abab\n", 2, 2, "   << ab >> ab\nab << ab >> \n"},
        FileCase{"at_the_end_of_the_line", "ab", "xab", 1, 1, "x << ab >> \n"},
        FileCase{"no_overlap", "aa", "aaa\n", 1, 1, "  << aa >> a\n"},
        FileCase{"failure_links", "abac", "ababac\n", 2, 1, "ab << abac >> \n"},
        FileCase{"lines_counted_together", "x", "x\n\nyx\n", 0, 2,
                 " << x >> \n << x >> \n"},
        FileCase{"crlf_keeps_the_cr", "b", "ab\r\n", 1, 1, "a << b >> \r\n"},
        FileCase{"high_bytes", "\xE9t\xE9", "\xE9t\xE9!", 1, 1, "  << \xE9t\xE9 >> !\n"},
        FileCase{"no_match", "zz", "abc\nzyz\n", 3, 0, ""},
        // Lines lose their line end: no match runs across two.
        FileCase{"pattern_with_line_end", "a\nb", "a\nb\n", 1, 0, ""},
        FileCase{"last_line_without_line_end", "yz", "ab\nxyz", 1, 1, "x << yz >> \n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MatchStringFile, LongLinesAreReadWhole) {
  const std::string line = std::string(25000, 'x') + "needle" + std::string(9, 'y');
  const Searched r = find_in("needle", line + "\n", 4);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.out, "xxxx << needle >> yyyy\n");
}

TEST(MatchStringFile, LongPatterns) {
  // Thousands of bytes, most of them repeating.
  const std::string pattern = std::string(5000, 'a') + "b";
  const std::string input = std::string(6000, 'a') + "b" + pattern;
  const Searched r = find_in(pattern, input, 0);
  EXPECT_EQ(r.count, 2u);
}

TEST(MatchStringFile, EmptyPatternIsRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(find_in("", "abc\n", 1).count, 0u);
  EXPECT_TRUE(hooks.saw("match_string_file: the pattern is empty\n"));
}

// A failure automaton over a trie of words, with its reverse.
struct Patterns {
  FSOBJECT *trie;
  FSOBJECT *aut;
  FSOBJECT *reverse;
  dl_tab *failure = init_dl_tab(8);
  explicit Patterns(const std::vector<std::string> &words) {
    AT_L13 *t = init_at_l13(16);
    add_state_atl13(t);
    for (const auto &w : words) add_path_tree_atl13(t, 0, w.c_str(), 5);
    trie = at_l13_to_fsobject(t);
    aut = at_l13_to_fsobject(init_at_l13(32));
    det_failure_fso(aut, failure, trie, 0);
    reverse = reverse_fso(trie);
  }
  ~Patterns() {
    rm_fsobject(trie);
    rm_fsobject(aut);
    rm_fsobject(reverse);
    free_dl_tab(failure);
  }
};

struct PosCase {
  const char *name;
  std::vector<std::string> words;
  std::string text;
  uint32_t offset;
  uint32_t length;  // 100000000: the start from the reverse automaton
  int32_t found;
  uint32_t start, end;
};

class StrstrPos : public testing::TestWithParam<PosCase> {};

TEST_P(StrstrPos, FindsTheNextOccurrence) {
  const auto &c = GetParam();
  Patterns p(c.words);
  uint32_t start = 77, end = 77;
  EXPECT_EQ(strstr_pos_fso(&start, &end, c.offset, c.text.c_str(), p.aut, p.failure, c.length,
                           p.reverse),
            c.found);
  if (c.found == 0) return;
  EXPECT_EQ(start, c.start);
  EXPECT_EQ(end, c.end);
}

constexpr uint32_t REV = 100000000;

INSTANTIATE_TEST_SUITE_P(
    Strings, StrstrPos,
    testing::Values(PosCase{"given_length", {"abc"}, "xxabcx", 0, 3, 1, 2, 5},
                    PosCase{"from_an_offset", {"ab"}, "abxab", 1, 2, 1, 3, 5},
                    PosCase{"ending_with_the_text", {"ab"}, "xab", 0, 2, 1, 1, 3},
                    PosCase{"none", {"ab"}, "axb", 0, 2, 0, 0, 0},
                    PosCase{"offset_past_the_text", {"ab"}, "ab", 5, 2, 0, 0, 0},
                    // The first final state read backward: the shortest word that ends there.
                    PosCase{"start_from_reverse", {"he", "she"}, "ushers", 0, REV, 1, 2, 4},
                    PosCase{"reverse_one_word", {"she"}, "ushers", 0, REV, 1, 1, 4},
                    PosCase{"reverse_shorter_word", {"hers", "e"}, "xhers", 0, REV, 1, 2, 3}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
