#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "corpus.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"
#include "support/test_names.h"
#include "tokenize_helpers.h"

namespace {

using Match = std::tuple<int, int, int>;  // start, end, value

// A pattern automaton of words with their values.
FSOBJECT *patterns(const std::vector<std::pair<std::string, int>> &words, bool acyclic = false,
                   bool start_anchor = false) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  for (const auto &[w, v] : words)
    add_path_tree_len_atl13(aut, 0, w.data(), static_cast<uint32_t>(w.size()), v);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (acyclic) fso->props(fso)->acyclic = 1;
  if (start_anchor) fso->props(fso)->start_anchor = 1;
  return fso;
}

fpat *set_of(const std::vector<std::pair<std::string, int>> &words, bool start_anchor = false) {
  return build_from_acyclic_at_l13_fpat(patterns(words, false, start_anchor));
}

std::vector<Match> matches(fpat *f, const char *text, int type, int max = 100000000) {
  return collected_matches([&](dl_tab *positions, dl_tab *values) {
    return max == 100000000 ? match_string_fpat(positions, nullptr, values, text, f, type)
                            : match_string_fpat_internal(positions, nullptr, values, text, max, f,
                                                         type, 0);
  });
}

const std::vector<std::pair<std::string, int>> ushers_patterns = {
    {"he", 1}, {"she", 2}, {"his", 3}, {"hers", 4}};

struct TypeCase {
  std::string name;
  int type;
  std::vector<Match> expected;
};

class PatternMatchTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(PatternMatchTypes, Ushers) {
  fpat *f = set_of(ushers_patterns);
  EXPECT_EQ(matches(f, "ushers", GetParam().type), GetParam().expected);
  atd_fpat(f);  // the direct-access layouts answer alike
  ASSERT_EQ(f->forward_fso->type, FSO_TYPE_AT_DIR_13);
  ASSERT_EQ(f->reverse_aut->type, FSO_TYPE_AT_DIR_13);
  EXPECT_EQ(matches(f, "ushers", GetParam().type), GetParam().expected);
  rm_fpat(f, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PatternMatchTypes,
    testing::Values(TypeCase{"every_occurrence", 0, {{2, 3, 1}, {1, 3, 2}, {2, 5, 4}}},
                    TypeCase{"longest_per_end", 1, {{1, 3, 2}, {2, 5, 4}}},
                    TypeCase{"end_slot_one", 2, {{2, 1, 1}, {1, 1, 2}, {2, 1, 4}}},
                    TypeCase{"no_start_inside", 3, {{1, 3, 2}}}),
    quv_test::named_by<&TypeCase::name>);

// The direct-access scan passes over the bytes that leave the start state
// nowhere and reads the tables in place: it must find what the editable
// layout finds, for every type and wherever the position limit falls.
struct ScanCase {
  std::string name;
  std::vector<std::pair<std::string, int>> words;
  std::string text;
  bool wide = false;  // the converted table is the wide one
};

// n distinct words "/…/" of 3 to 11 letters.
std::vector<std::pair<std::string, int>> generated_words(size_t n) {
  std::vector<std::pair<std::string, int>> out;
  std::set<std::string> seen;
  uint32_t seed = 7;
  for (size_t i = 0; out.size() < n; ++i) {
    std::string w = "/";
    for (size_t k = 0, len = 3 + i % 9; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      w += static_cast<char>('a' + (seed >> 16) % 26);
    }
    w += "/";
    if (seen.insert(w).second) out.emplace_back(w, static_cast<int>(out.size() % 50) + 1);
  }
  return out;
}

std::string text_of_words(const std::vector<std::pair<std::string, int>> &words) {
  std::string out;
  for (size_t i = 0; i < words.size(); i += 37) out += words[i].first + "xq/" + "zz";
  return out;
}

class DirectAccessScan : public testing::TestWithParam<ScanCase> {};

TEST_P(DirectAccessScan, FindsWhatTheEditableLayoutFinds) {
  const ScanCase &c = GetParam();
  fpat *plain = set_of(c.words);
  fpat *dir = set_of(c.words);
  atd_fpat(dir);
  ASSERT_EQ(dir->forward_fso->type, FSO_TYPE_AT_DIR_13);
  const auto *table = static_cast<const AT_DIR_13 *>(dir->forward_fso->fso_object);
  EXPECT_EQ(table->wide != nullptr, c.wide);
  const int length = static_cast<int>(c.text.size());
  for (int type = 0; type < 4; ++type) {
    EXPECT_EQ(matches(dir, c.text.c_str(), type), matches(plain, c.text.c_str(), type)) << type;
    for (int max = 0; max <= length + 1 && length < 200; ++max)
      EXPECT_EQ(matches(dir, c.text.c_str(), type, max), matches(plain, c.text.c_str(), type, max))
          << type << " limit " << max;
  }
  rm_fpat(plain, 0);
  rm_fpat(dir, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectAccessScan,
    testing::Values(
        ScanCase{"words_between_slashes",
                 {{"/John/", 1}, {"/Jo/", 2}, {"/Ann/", 3}, {"/New/York/", 4}},
                 "/the/John/saw/Ann/Jo/in/New/York/and/New/Jersey/"},
        ScanCase{"overlapping_patterns", ushers_patterns, "ushershishehehers she"},
        // The marks are the two smallest bytes no pattern uses (0 and 1
        // here): a text byte equal to one must not pass for a transition,
        // whose value would be read as a state (far outside the table).
        ScanCase{"bytes_equal_to_the_final_mark",
                 {{"he", 50000}, {"she", 60000}, {"hers", 65000}},
                 "\1he\1she\1\1hers\1his\1"},
        ScanCase{"marks_above_a_used_byte", {{"a\1b", 5}, {"b", 6}}, "a\1b\2a\3b\2\1bab\1b"},
        // A pattern reading byte 0 moves the empty mark off 0: the scan must
        // still stop at the end of the text, before the bytes that follow.
        ScanCase{"pattern_reading_byte_zero", {{std::string("a\0b", 3), 5}, {"x", 6}},
                 std::string("axab\0xax", 8)},
        ScanCase{"empty_pattern_at_the_start", {{"", 3}, {"he", 1}}, "ushers he"},
        ScanCase{"no_byte_starts_a_pattern", ushers_patterns, "xxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        ScanCase{"pattern_at_the_last_byte", {{"z", 9}}, "aaaaaaaaaz"},
        ScanCase{"bytes_above_127", {{"caf\xc3\xa9", 1}, {"\xc3\xa9t\xc3\xa9", 2}},
                 "un caf\xc3\xa9 en \xc3\xa9t\xc3\xa9, caf\xc3\xa9t\xc3\xa9ria"},
        ScanCase{"many_words_in_the_wide_table", generated_words(15000),
                 text_of_words(generated_words(15000)), true}),
    quv_test::named_by<&ScanCase::name>);

// The numbering transducer ranks the reversed patterns eh, ehs, sih, sreh:
// he 0, she 1, his 2, hers 3; a match of value 0 is still a match.
TEST(PatternSetsDirectAccess, NumberingReverseGivesRanksOfReversedPatterns) {
  fpat *f = set_of(ushers_patterns);
  at_l13_at_dir_13_fpat(f, 1);
  ASSERT_EQ(f->forward_fso->type, FSO_TYPE_AT_DIR_13);
  ASSERT_EQ(f->reverse_aut->type, FSO_TYPE_TR_D143);
  EXPECT_EQ(matches(f, "ushers", 0), (std::vector<Match>{{2, 3, 0}, {1, 3, 1}, {2, 5, 3}}));
  EXPECT_EQ(matches(f, "ushers", 1), (std::vector<Match>{{1, 3, 1}, {2, 5, 3}}));
  int32_t value = -5;
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "hers", f), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "he", f), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "her", f), 0);
  EXPECT_EQ(value, 0);
  rm_fpat(f, 0);
}

// With a direct-access reverse automaton the look-up answers the stored
// value itself (the generic one answers it less 1), and 0 when absent.
TEST(PatternSetsDirectAccess, LookupAnswersTheFinalValue) {
  fpat *f = set_of(ushers_patterns);
  int32_t value = 0;
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "she", f), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "sh", f), 0);
  EXPECT_EQ(value, -1);
  atd_fpat(f);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "she", f), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "sh", f), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(string_is_prefix_fpat(&value, "hi", f), 1);
  EXPECT_EQ(string_is_prefix_fpat(&value, "hx", f), 0);
  EXPECT_EQ(string_has_prefix_fpat(&value, "hersx", f), 1);
  EXPECT_EQ(value, 4);
  rm_fpat(f, 0);
}

TEST(PatternSetsDirectAccess, ConvertingTwiceChangesNothing) {
  fpat *f = set_of(ushers_patterns);
  at_l13_at_dir_13_fpat(f, 1);
  FSOBJECT *forward = f->forward_fso;
  FSOBJECT *reverse = f->reverse_aut;
  dl_tab *failure = f->failure_tab;
  uint32_t count = f->failure_count;
  at_l13_at_dir_13_fpat(f, 1);
  atd_fpat(f);
  EXPECT_EQ(f->forward_fso, forward);
  EXPECT_EQ(f->reverse_aut, reverse);
  EXPECT_EQ(f->failure_tab, failure);
  EXPECT_EQ(f->failure_count, count);
  rm_fpat(f, 0);
}

// The failure table follows the new state numbers: every entry names a
// state of the converted automaton, and the count covers the highest one.
TEST(PatternSetsDirectAccess, FailureTableIsRenumbered) {
  fpat *f = set_of(ushers_patterns);
  uint32_t states = f->forward_fso->nb_states;
  atd_fpat(f);
  auto *dir = static_cast<AT_DIR_13 *>(f->forward_fso->fso_object);
  ASSERT_GE(f->failure_count, states);
  for (uint32_t i = 0; i < f->failure_count; ++i)
    EXPECT_LT(static_cast<uint32_t>(get_at_dl_tab(f->failure_tab, i)) + 256, dir->length + 1) << i;
  fpat *plain = set_of(ushers_patterns);
  for (const char *text : {"ushishers", "hhehishe", "shershis"})
    for (int type = 0; type < 4; ++type)
      EXPECT_EQ(matches(f, text, type), matches(plain, text, type)) << text << " " << type;
  rm_fpat(plain, 0);
  rm_fpat(f, 0);
}

TEST(PatternSetsDirectAccess, SubsetsAreConverted) {
  fpat *f = init_fpat();
  f->subset_count = 2;
  f->subsets = static_cast<fpat **>(kx_alloc(2 * sizeof(fpat *)));
  f->subsets[0] = set_of({{"ab", 1}});
  f->subsets[1] = set_of({{"b", 2}});
  atd_fpat(f);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(f->subsets[i]->forward_fso->type, FSO_TYPE_AT_DIR_13);
  EXPECT_EQ(matches(f, "xab", 0), (std::vector<Match>{{1, 2, 1}, {2, 2, 2}}));
  rm_fpat(f, 0);
}

// A value the narrow table cannot hold must pick the wide one, whichever
// entry point converts the set: the narrow table keeps 16 bits, so 65536
// would come back as 0 and 5000000 as 19264. Values that fit keep the
// narrow table (and so the stored bytes of such sets).
enum class Conversion { direct, flag_zero, numbering, subset };

struct ValueCase {
  std::string name;
  int32_t value;
  Conversion conversion;
  bool wide;
};

class ConvertedValues : public testing::TestWithParam<ValueCase> {};

TEST_P(ConvertedValues, KeepEveryBitOfThePatternValues) {
  const ValueCase &c = GetParam();
  const std::vector<std::pair<std::string, int>> words = {{"he", c.value}, {"she", 7}};
  fpat *outer = set_of(words);
  fpat *f = outer;
  if (c.conversion == Conversion::subset) {
    outer = init_fpat();
    outer->subset_count = 1;
    outer->subsets = static_cast<fpat **>(kx_alloc(sizeof(fpat *)));
    outer->subsets[0] = f;
  }
  const std::vector<Match> before = matches(outer, "ushe he", 0);
  if (c.conversion == Conversion::direct || c.conversion == Conversion::subset)
    atd_fpat(outer);
  else
    at_l13_at_dir_13_fpat(outer, c.conversion == Conversion::numbering ? 1 : 0);

  ASSERT_EQ(f->forward_fso->type, FSO_TYPE_AT_DIR_13);
  const auto *forward = static_cast<const AT_DIR_13 *>(f->forward_fso->fso_object);
  EXPECT_EQ(forward->wide != nullptr, c.wide);
  EXPECT_EQ(static_cast<int32_t>(isin_at_dir_13("he", forward)), c.value);
  EXPECT_EQ(static_cast<int32_t>(isin_at_dir_13("she", forward)), 7);
  if (c.conversion == Conversion::numbering) {
    // The reverse automaton answers ranks; the forward values were checked.
    ASSERT_EQ(f->reverse_aut->type, FSO_TYPE_TR_D143);
  } else {
    ASSERT_EQ(f->reverse_aut->type, FSO_TYPE_AT_DIR_13);
    const auto *reverse = static_cast<const AT_DIR_13 *>(f->reverse_aut->fso_object);
    EXPECT_EQ(reverse->wide != nullptr, c.wide);
    EXPECT_EQ(static_cast<int32_t>(isin_at_dir_13("eh", reverse)), c.value);
    EXPECT_EQ(matches(outer, "ushe he", 0), before);
    int32_t value = 0;
    EXPECT_EQ(lookup_string_fpat(&value, nullptr, "he", f), 1);
    EXPECT_EQ(value, c.value);
  }
  rm_fpat(outer, 0);
}

std::vector<ValueCase> value_cases() {
  const std::pair<const char *, Conversion> conversions[] = {
      {"direct", Conversion::direct},
      {"flag_zero", Conversion::flag_zero},
      {"numbering", Conversion::numbering},
      {"subset", Conversion::subset}};
  const std::tuple<const char *, int32_t, bool> values[] = {
      {"value_65535", 65535, false},
      {"value_65536", 65536, true},
      {"value_65537", 65537, true},
      {"value_5000000", 5000000, true},
      {"value_99999999", 99999999, true}};
  std::vector<ValueCase> out;
  for (const auto &[conversion_name, conversion] : conversions)
    for (const auto &[value_name, value, wide] : values)
      out.push_back({std::string(conversion_name) + "_" + value_name, value, conversion, wide});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Values, ConvertedValues, testing::ValuesIn(value_cases()),
                         quv_test::named_by<&ValueCase::name>);

TEST(PatternSets, LongestMatchReplacesTheShorterOnesInsideIt) {
  fpat *f = set_of({{"b", 1}, {"abc", 2}});
  EXPECT_EQ(matches(f, "abc", 1), (std::vector<Match>{{0, 2, 2}}));
  EXPECT_EQ(matches(f, "abc", 0), (std::vector<Match>{{1, 1, 1}, {0, 2, 2}}));
  rm_fpat(f, 0);
}

TEST(PatternSets, StartAnchorReportsMinusOne) {
  fpat *f = set_of({{"\2a", 1}, {"b", 2}}, true);
  EXPECT_EQ(matches(f, "ab a", 0), (std::vector<Match>{{-1, 0, 1}, {1, 1, 2}}));
  rm_fpat(f, 0);
}

TEST(PatternSets, PositionLimitStopsTheScan) {
  fpat *f = set_of(ushers_patterns);
  EXPECT_TRUE(matches(f, "ushers", 0, 3).empty());
  EXPECT_EQ(matches(f, "ushers", 0, 4).size(), 2u);
  rm_fpat(f, 0);
}

TEST(PatternSets, MultipleSetAppendsSubsetMatches) {
  fpat *multi = init_fpat();
  multi->subset_count = 2;
  multi->subsets = static_cast<fpat **>(kx_alloc0(sizeof(fpat *) * 2));
  multi->subsets[0] = set_of({{"he", 1}});
  multi->subsets[1] = set_of({{"rs", 7}});
  EXPECT_EQ(matches(multi, "ushers", 0), (std::vector<Match>{{2, 3, 1}, {4, 5, 7}}));
  rm_fpat(multi, 0);
}

TEST(PatternSets, UnknownMatchTypeIsReportedAndMatchedAsEveryOccurrence) {
  RecordingHooks hooks;
  fpat *f = set_of(ushers_patterns);
  EXPECT_EQ(matches(f, "ushers", 7), matches(f, "ushers", 0));
  EXPECT_TRUE(hooks.saw("Unknown match_type"));
  rm_fpat(f, 0);
}

TEST(PatternSets, PrefixTestsLookupAndInformation) {
  fpat *f = set_of({{"a", 3}});
  int32_t value = 0;
  EXPECT_EQ(string_has_prefix_fpat(&value, "abc", f), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(string_has_prefix_fpat(&value, "bca", f), 0);
  EXPECT_EQ(string_is_prefix_fpat(&value, "a", f), 1);
  EXPECT_EQ(string_is_prefix_fpat(&value, "ab", f), 0);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "a", f), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "b", f), 0);
  EXPECT_EQ(get_num_info_fpat(0, f), 100000000);
  EXPECT_EQ(has_num_info_fpat(f), 0);
  EXPECT_EQ(has_string_info_fpat(f), 0);
  EXPECT_EQ(should_call_match_word_string_fpat(f), 0);
  rm_fpat(f, 0);
}

TEST(PatternSets, StringBuildersAndCaseInsensitivity) {
  fpat *one = build_from_str_fpat("ab");
  EXPECT_EQ(matches(one, "xabab", 0), (std::vector<Match>{{1, 2, 5}, {3, 4, 5}}));
  rm_fpat(one, 0);
  fpat *lower = build_from_str_fpat_insensitive("AB");
  EXPECT_EQ(lower->case_insensitive, 1);
  dl_tab *positions = init_dl_tab(4);
  dl_tab *values = init_dl_tab(4);
  EXPECT_EQ(match_string_fpat_insensitive(positions, nullptr, values, "xAb", lower, 0), 1);
  free_dl_tab(positions);
  free_dl_tab(values);
  rm_fpat(lower, 0);
  d_strings *list = init_d_strings(3);
  set_at_d_strings(list, 0, "He");
  set_at_d_strings(list, 1, "SHE");
  set_at_d_strings(list, 2, "unused");
  fpat *two = build_from_multiple_str_fpat_insensitive(2, list);
  EXPECT_EQ(is_case_insensitive_fpat(two), 1);
  EXPECT_EQ(matches(two, "ushers", 0), (std::vector<Match>{{2, 3, 5}, {1, 3, 5}}));
  rm_fpat(two, 0);
  fpat *none = build_from_multiple_str_fpat_insensitive(0, list);
  EXPECT_TRUE(matches(none, "ushers", 0).empty());
  rm_fpat(none, 0);
  rm_d_strings(list, 0);
}

TEST(ForwardAutomaton, EmptyPatternAutomatonGivesNoStates) {
  AT_L13 *aut = init_at_l13(1);
  FSOBJECT *p = at_l13_to_fsobject(aut);
  dl_tab *failure = init_dl_tab(2);
  set_at_dl_tab(failure, 0, 77);
  int32_t count = -1;
  FSOBJECT *f = build_forward_fso_fpat(failure, &count, p);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(f->nb_states, 0u);
  EXPECT_EQ(get_at_dl_tab(failure, 0), 77);
  rm_fsobject(f);
  rm_fsobject(p);
  free_dl_tab(failure);
}

TEST(ForwardAutomaton, AcyclicFormPairsAndGeneralFormReuse) {
  // Minimal automaton of ab and b: 0 -a-> 1 -b-> 2, 0 -b-> 2.
  auto minimal = [](bool acyclic) {
    AT_L13 *aut = init_at_l13(3);
    for (int i = 0; i < 3; ++i) add_state_atl13(aut);
    add_tr_atl13_ordered(aut, 0, 'a', 1);
    add_tr_atl13_ordered(aut, 1, 'b', 2);
    add_tr_atl13_ordered(aut, 0, 'b', 2);
    aut->state[2].type = 5;
    FSOBJECT *fso = at_l13_to_fsobject(aut);
    fso->props(fso)->acyclic = acyclic ? 1 : 0;
    return fso;
  };
  for (bool acyclic : {true, false}) {
    FSOBJECT *p = minimal(acyclic);
    dl_tab *failure = init_dl_tab(6);
    int32_t count = 0;
    FSOBJECT *f = build_forward_fso_fpat(failure, &count, p);
    EXPECT_EQ(count, acyclic ? 4 : 3);
    if (acyclic) {
      EXPECT_EQ(get_at_dl_tab(failure, 3), 2);  // (2,2) fails to (2,0)
    }
    EXPECT_EQ(f->stateType(f, 2), 5);
    rm_fsobject(f);
    rm_fsobject(p);
    free_dl_tab(failure);
  }
}

TEST(ForwardAutomaton, FailureOfShIsTheStateOfH) {
  FSOBJECT *p = patterns(ushers_patterns);
  dl_tab *failure = init_dl_tab(20);
  int32_t count = 0;
  FSOBJECT *f = build_forward_fso_fpat(failure, &count, p);
  void *c = f->getTransX(f);
  auto go = [&](const char *w) {
    uint32_t s = 0;
    for (const char *q = w; *q; ++q) {
      EXPECT_NE(f->firstTransLetX(f, c, s, static_cast<unsigned char>(*q), 0), nullptr) << w;
      s = f->arrStateX(f, c);
    }
    return s;
  };
  EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(failure, go("sh"))), go("h"));
  EXPECT_EQ(f->stateType(f, go("she")), 2);
  f->freeTransX(f, c);
  rm_fsobject(f);
  rm_fsobject(p);
  free_dl_tab(failure);
}

// Every occurrence, found naively.
std::vector<Match> naive(const std::string &text, const std::vector<std::string> &words) {
  std::vector<Match> out;
  for (size_t end = 0; end < text.size(); ++end)
    for (size_t len = 1; len <= end + 1 && len <= 64; ++len) {
      size_t start = end + 1 - len;
      if (std::binary_search(words.begin(), words.end(), text.substr(start, len)))
        out.emplace_back(static_cast<int>(start), static_cast<int>(end), 5);
    }
  return out;
}

// The other types from every occurrence (given end by end, the shortest
// first): type 2 puts 1 in place of the end; types 1 and 3 keep one
// candidate per end (the longest; for 3 the longest that starts inside no
// recorded match that begins before it), which replaces the recorded
// matches starting at or after it.
std::vector<Match> naive_of_type(const std::vector<Match> &every, int type) {
  std::vector<Match> out;
  for (size_t a = 0; a < every.size();) {
    size_t b = a;
    while (b < every.size() && std::get<1>(every[b]) == std::get<1>(every[a])) ++b;
    const int end = std::get<1>(every[a]);
    if (type == 2) {
      for (size_t k = a; k < b; ++k) out.emplace_back(std::get<0>(every[k]), 1, std::get<2>(every[k]));
      a = b;
      continue;
    }
    bool have = false;
    Match candidate;
    for (size_t k = a; k < b; ++k) {
      const int start = std::get<0>(every[k]);
      bool overlapped = false;
      for (size_t r = out.size(); type == 3 && r > 0 && start <= std::get<1>(out[r - 1]); --r)
        if (std::get<0>(out[r - 1]) < start) {
          overlapped = true;
          break;
        }
      if (!overlapped) {
        have = true;
        candidate = Match{start, end, std::get<2>(every[k])};
      }
    }
    if (have) {
      while (!out.empty() && std::get<0>(out.back()) >= std::get<0>(candidate)) out.pop_back();
      out.push_back(candidate);
    }
    a = b;
  }
  return out;
}

TEST(PatternSetCorpus, TwentyThousandWordsOverTheLicencesEqualANaiveSearch) {
  std::vector<std::string> words;
  FILE *f = std::fopen("/usr/share/dict/american-english", "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  while (words.size() < 20000 && std::fgets(line, sizeof line, f)) {
    std::string w(line);
    while (!w.empty() && (w.back() == '\n' || w.back() == '\r')) w.pop_back();
    if (!w.empty()) words.push_back(w);
  }
  std::fclose(f);
  d_strings *list = init_d_strings(20000);
  for (uint32_t i = 0; i < words.size(); ++i) set_at_d_strings(list, i, words[i].c_str());
  fpat *set = build_from_multiple_str_fpat(static_cast<uint32_t>(words.size()), list);
  rm_d_strings(list, 0);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::vector<std::string> texts = corpus_texts(licence_files());
  ASSERT_FALSE(texts.empty());
  // A long text too: the direct-access tables must find what the editable
  // layout found.
  std::string long_text;
  for (const std::string &text : texts) long_text += text;
  long_text.resize(std::min<size_t>(long_text.size(), 200000));
  ASSERT_GT(long_text.size(), 150000u);
  std::vector<std::vector<Match>> long_matches;
  for (int pass = 0; pass < 2; ++pass) {
    for (int type = 0; type < 4; ++type) {
      std::vector<Match> found = matches(set, long_text.c_str(), type);
      if (pass == 0)
        long_matches.push_back(found);
      else
        ASSERT_EQ(found, long_matches[static_cast<size_t>(type)]) << type;
    }
    for (size_t i = 0; i < texts.size(); i += 3) {
      std::string text = texts[i].substr(0, 20000);
      std::vector<Match> every = naive(text, words);
      ASSERT_EQ(matches(set, text.c_str(), 0), every) << i;
      for (int type : {1, 2, 3})
        ASSERT_EQ(matches(set, text.c_str(), type), naive_of_type(every, type)) << i << ' ' << type;
    }
    atd_fpat(set);
  }
  rm_fpat(set, 0);
}

}  // namespace

namespace {

TEST(PatternSets, AutomataWithoutStatesMatchNothing) {
  fpat *f = init_fpat();
  f->forward_fso = at_l13_to_fsobject(init_at_l13(1));
  f->reverse_aut = at_l13_to_fsobject(init_at_l13(1));
  f->failure_tab = init_dl_tab(1);
  EXPECT_TRUE(matches(f, "ushers", 0).empty());
  int32_t value = 0;
  EXPECT_EQ(string_is_prefix_fpat(&value, "a", f), 0);
  EXPECT_EQ(string_has_prefix_fpat(&value, "a", f), 0);
  EXPECT_EQ(lookup_string_fpat(&value, nullptr, "a", f), 0);
  rm_fpat(f, 0);
}

}  // namespace
