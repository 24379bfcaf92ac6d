#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/tr_d143.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/fpat.h"
#include "tokenize_helpers.h"

namespace {

// The numbering transducer of the entries: ranks in byte order.
struct Numbering {
  TR_D143 *tr = nullptr;
  explicit Numbering(const std::vector<std::string> &entries) {
    AT_L13 *aut = init_at_l13(10);
    add_state_atl13(aut);
    for (const std::string &e : entries) add_path_tree_atl13(aut, 0, e.c_str(), 5);
    FSOBJECT *fso = at_l13_to_fsobject(aut);
    tr = order_fso_tr_d143(fso, nullptr, 0);
    rm_fsobject(fso);
  }
  ~Numbering() { rm_tr_d143(tr, 0); }
  Numbering(const Numbering &) = delete;
  Numbering &operator=(const Numbering &) = delete;
};

std::vector<int32_t> numbers(const fpat_info *info) {
  return std::vector<int32_t>(info->nums, info->nums + info->num_count);
}

std::string text_of(const fpat_info *info, int32_t n, int32_t *plain = nullptr) {
  d_string *out = init_d_string(10);
  int32_t from_pool = get_info_fpat_info(out, n, info);
  if (plain) *plain = from_pool;
  std::string s = out->buffer;
  free_d_string(out);
  return s;
}

TEST(PatternInfoBuilders, NumbersByEntryRank) {
  Numbering numbering({"apple", "banana", "cherry"});
  ASSERT_NE(numbering.tr, nullptr);
  TempFile file("apple,12\nnocomma\nbanana,7\napple,30\nkiwi,5\n");
  fpat_info *info = build_dicnum_from_fs_fpat_info(file.path.c_str(), numbering.tr, 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(numbers(info), (std::vector<int32_t>{30, 7}));
  EXPECT_EQ(info->huffman, 0);
  EXPECT_EQ(get_num_info_fpat_info(2, info), 100000000);
  rm_fpat_info(info, 0);
}

struct NumberCase {
  std::string name;
  std::vector<std::string> entries;
  std::string line;
  int32_t reverse, lower, escape;
  std::vector<int32_t> expected;
};

class NumberFiles : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberFiles, Entry) {
  const NumberCase &c = GetParam();
  Numbering numbering(c.entries);
  TempFile file(c.line + "\n");
  fpat_info *info = build_dicnum_from_fs_fpat_info_actual(file.path.c_str(), numbering.tr,
                                                          c.reverse, c.lower, c.escape);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(numbers(info), c.expected);
  rm_fpat_info(info, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NumberFiles,
    testing::Values(
        NumberCase{"reversed", {"elppa", "zz"}, "apple,4", 1, 0, 0, {4}},
        NumberCase{"lower_cased", {"apple"}, "APPLE,9", 0, 1, 0, {9}},
        NumberCase{"unknown_escape_keeps_backslash", {"a\\,b", "zz"}, "a\\,b,7", 0, 0, 1, {7}},
        NumberCase{"escapes_decode_and_stay_cased", {"a", "x/yA\t\\"}, "X\\/y\\x41\\t\\\\,3", 0, 1,
                   1, {0, 3}},
        NumberCase{"without_escape_first_comma", {"a"}, "a,5,6", 0, 0, 0, {5}},
        NumberCase{"nothing_known_gives_one_zero", {"a"}, "b,5", 0, 0, 0, {0}}),
    quv_test::named_by<&NumberCase::name>);

TEST(PatternInfoBuilders, TextsPlainAndCoded) {
  Numbering numbering({"apple", "banana"});
  TempFile file("banana,yellow fruit\napple,red\nkiwi,green\nplain\n");
  for (int32_t huffman : {0, 1}) {
    fpat_info *info = build_from_fs_fpat_info(file.path.c_str(), numbering.tr, 0, huffman);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->huffman, huffman);
    EXPECT_EQ(info->text_count, 2u);
    EXPECT_EQ(info->num_count, 0u);
    int32_t plain = -1;
    EXPECT_EQ(text_of(info, 0, &plain), "red");
    EXPECT_EQ(plain, huffman ? 0 : 1);
    EXPECT_EQ(text_of(info, 1), "yellow fruit");
    rm_fpat_info(info, 0);
  }
}

TEST(PatternInfoBuilders, ReversedTextEntriesUnescapeCommas) {
  Numbering numbering({"b,a", "elppa"});
  TempFile file("a\\cb,joined\nAPPLE,fruit\n");
  fpat_info *info =
      build_from_fs_fpat_info_insensitive(file.path.c_str(), numbering.tr, 1, 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(text_of(info, 0), "joined");
  EXPECT_EQ(text_of(info, 1), "fruit");
  rm_fpat_info(info, 0);
}

TEST(PatternInfoBuilders, UnopenableInputGivesNone) {
  Numbering numbering({"a"});
  RecordingHooks hooks;
  EXPECT_EQ(build_from_fs_fpat_info("/nonexistent/texts", numbering.tr, 0, 0), nullptr);
  EXPECT_EQ(build_dicnum_from_fs_fpat_info_insensitive("/nonexistent/nums", numbering.tr, 0),
            nullptr);
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_NE(hooks.reports()[0].text.find("Unable to open /nonexistent/texts."), std::string::npos);
  EXPECT_NE(hooks.reports()[1].text.find("Unable to open /nonexistent/nums."), std::string::npos);
}

// A set whose reverse automaton numbers its patterns carries the texts of
// its matches under those numbers.
TEST(PatternInfoBuilders, MatchValuesFindTheirTexts) {
  d_strings *list = init_d_strings(4);
  const char *words[] = {"he", "she", "his", "hers"};
  for (uint32_t i = 0; i < 4; ++i) set_at_d_strings(list, i, words[i]);
  fpat *f = build_from_multiple_str_fpat(4, list);
  rm_d_strings(list, 0);
  at_l13_at_dir_13_fpat(f, 1);
  ASSERT_EQ(f->reverse_aut->type, FSO_TYPE_TR_D143);
  TempFile file("he,pronoun m\nshe,pronoun f\nhis,possessive\nhers,possessive f\n");
  f->info = build_from_fs_fpat_info(file.path.c_str(),
                                    static_cast<TR_D143 *>(f->reverse_aut->fso_object), 1, 1);
  ASSERT_NE(f->info, nullptr);
  dl_tab *positions = init_dl_tab(4);
  dl_tab *values = init_dl_tab(4);
  int32_t n = match_string_fpat(positions, nullptr, values, "ushers", f, 0);
  std::vector<std::string> texts;
  d_string *out = init_d_string(10);
  for (int32_t k = 0; k < n; ++k) {
    get_info_fpat(out, get_at_dl_tab(values, k), f);
    texts.emplace_back(out->buffer);
  }
  free_d_string(out);
  EXPECT_EQ(texts, (std::vector<std::string>{"pronoun m", "pronoun f", "possessive f"}));
  free_dl_tab(positions);
  free_dl_tab(values);
  rm_fpat(f, 0);
}

using Match = std::tuple<int, int, int>;

std::vector<Match> old_matches(fpat *f, const char *text, int type) {
  return collected_matches([&](dl_tab *positions, dl_tab *values) {
    return match_string_fpat_old(positions, nullptr, values, text, f, type);
  });
}

fpat *valued_set(const std::vector<std::pair<std::string, int>> &words) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  for (const auto &[w, v] : words) add_path_tree_atl13(aut, 0, w.c_str(), v);
  return build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(aut));
}

// The earlier matcher's longest-match rule replaces only the last match.
TEST(EarlierMatcher, TypesAndValuesByLayout) {
  fpat *f = valued_set({{"b", 1}, {"c", 2}, {"abcd", 3}});
  EXPECT_EQ(old_matches(f, "abcd", 0), (std::vector<Match>{{1, 1, 1}, {2, 2, 2}, {0, 3, 3}}));
  EXPECT_EQ(old_matches(f, "abcd", 1), (std::vector<Match>{{1, 1, 1}, {0, 3, 3}}));
  EXPECT_EQ(old_matches(f, "abcd", 2), (std::vector<Match>{{1, 1, 1}, {2, 1, 2}, {0, 1, 3}}));
  {
    RecordingHooks hooks;
    EXPECT_EQ(old_matches(f, "abcd", 7).size(), 3u);
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_NE(hooks.reports()[0].text.find("Unknown match_type"), std::string::npos);
  }
  fpat *dir = valued_set({{"b", 1}, {"c", 2}, {"abcd", 3}});
  atd_fpat(dir);
  EXPECT_EQ(old_matches(dir, "abcd", 0), (std::vector<Match>{{1, 1, 0}, {2, 2, 0}, {0, 3, 0}}));
  // Reversed: b 0, c 1, dcba 2.
  at_l13_at_dir_13_fpat(f, 1);
  EXPECT_EQ(old_matches(f, "abcd", 0), (std::vector<Match>{{1, 1, 0}, {2, 2, 1}, {0, 3, 2}}));
  rm_fpat(dir, 0);
  rm_fpat(f, 0);
}

}  // namespace
