// AT_DIR_13: compression of AT_L13 acceptors into one row-displacement
// table, membership and the longest prefix and suffix walks, the layout
// file, and the FSOBJECT adapter.
#include "fst/layouts/at_dir_13.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/dir_samples.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::words_at_l13;

namespace {

// The compression of the words with their types (the empty word gives the
// initial state its type); the source is released.
AT_DIR_13 *dir_of(std::initializer_list<std::pair<const char *, int32_t>> words, int32_t wide = 0) {
  AT_L13 *aut = words_at_l13(words);
  for (auto [w, t] : words)
    if (*w == 0) aut->state[0].type = t;
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, wide);
  free_at_l13(aut);
  return dir;
}

// An acceptor of one word of n letters 'a': a chain whose states 0 to n - 1
// take the bases 0 to n - 1; the final last state needs its final cell (base
// + 1) clear of the transition cells (base + 'a') of the others, so it goes
// to n + 96, and the table has n + 96 + 256 cells.
AT_DIR_13 *chain_of(uint32_t n) {
  AT_L13 *aut = init_at_l13(n + 2);
  add_state_atl13(aut);
  add_path_tree_len_atl13(aut, 0, std::string(n, 'a').data(), n, 5);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  free_at_l13(aut);
  return dir;
}

std::vector<unsigned char> written(const AT_DIR_13 *dir) {
  return fst_test::bytes_of([dir](FILE *f) { write_at_dir_13(f, dir); });
}

AT_DIR_13 *read_back(const std::vector<unsigned char> &bytes) {
  return fst_test::read_from(bytes, read_at_dir_13);
}

}  // namespace

TEST(AtDir13Build, StatelessSourceGivesTwoHundredFiftySixEmptyCells) {
  AT_L13 *aut = init_at_l13(10);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->length, 256u);
  EXPECT_EQ(dir->empty_mark, 0);
  EXPECT_EQ(dir->final_mark, 1);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(dir->check[i], dir->empty_mark) << i;
  EXPECT_EQ(isin_at_dir_13("", dir), FSO_ABSENT);
  EXPECT_EQ(isin_at_dir_13("a", dir), FSO_ABSENT);
  EXPECT_EQ(dir->built, 1);
  rm_at_dir_13(dir, 0);
  free_at_l13(aut);
}

TEST(AtDir13Build, LettersAToZLeaveMarksZeroAndOne) {
  AT_DIR_13 *dir = dir_of({{"abcdefghijklm", 5}, {"nopqrstuvwxyz", 6}});
  EXPECT_EQ(dir->empty_mark, 0);
  EXPECT_EQ(dir->final_mark, 1);
  EXPECT_EQ(isin_at_dir_13("abcdefghijklm", dir), 5u);
  EXPECT_EQ(isin_at_dir_13("nopqrstuvwxyz", dir), 6u);
  rm_at_dir_13(dir, 0);
}

TEST(AtDir13Build, ByteZeroInUseMovesTheEmptyMark) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  add_path_tree_len_atl13(aut, 0, "\0\2", 2, 5);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  EXPECT_EQ(dir->empty_mark, 1);
  EXPECT_EQ(dir->final_mark, 3);
  // Every cell that is no transition and no final cell holds the empty mark.
  uint32_t owned = 0;
  for (uint32_t i = 0; i < dir->length; ++i)
    if (dir->check[i] != dir->empty_mark) ++owned;
  EXPECT_EQ(owned, 3u);  // two transitions, one final cell
  rm_at_dir_13(dir, 0);
  free_at_l13(aut);
}

TEST(AtDir13Build, TraceShowsTheStatesPlaced) {
  set_trace_atl13_to_at_dir_13(1);
  testing::internal::CaptureStderr();
  AT_DIR_13 *dir = dir_of({{"ab", 5}});
  std::string trace = testing::internal::GetCapturedStderr();
  set_trace_atl13_to_at_dir_13(0);
  EXPECT_EQ(trace, "Compressing 3 states: 0...3.\n");
  rm_at_dir_13(dir, 0);
}

TEST(AtDir13Build, EveryByteUsedIsRefused) {
  AT_L13 *aut = fst_test::every_byte_at_l13();
  RecordingHooks hooks;
  EXPECT_EQ(at_l13_to_at_dir_13(aut, nullptr, 0), nullptr);
  EXPECT_TRUE(hooks.saw("The input automaton should have at least one unused ASCII character\n"));
  free_at_l13(aut);
}

TEST(AtDir13Build, TableWidthFollowsTheLength) {
  AT_DIR_13 *narrow = chain_of(65183);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->length, 65535u);
  EXPECT_NE(narrow->narrow, nullptr);
  EXPECT_EQ(narrow->wide, nullptr);
  EXPECT_EQ(isin_at_dir_13(std::string(65183, 'a').c_str(), narrow), 5u);
  AT_DIR_13 *wide = chain_of(65184);
  EXPECT_EQ(wide->length, 65536u);
  EXPECT_NE(wide->wide, nullptr);
  EXPECT_EQ(wide->narrow, nullptr);
  EXPECT_EQ(isin_at_dir_13(std::string(65184, 'a').c_str(), wide), 5u);
  EXPECT_EQ(isin_at_dir_13(std::string(65183, 'a').c_str(), wide), FSO_ABSENT);
  rm_at_dir_13(narrow, 0);
  rm_at_dir_13(wide, 0);
}

// A final value the narrow table cannot hold takes the wide table even when
// narrow was asked for: a value is never cut to its low 16 bits.
struct WidthCase {
  const char *name;
  int32_t value;
  int32_t wide_flag;
  bool wide_table;
};

class AtDir13Width : public ::testing::TestWithParam<WidthCase> {};

TEST_P(AtDir13Width, FinalValueComesBackWhole) {
  const WidthCase &c = GetParam();
  AT_DIR_13 *dir = dir_of({{"a", c.value}, {"ab", 3}}, c.wide_flag);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(isin_at_dir_13("a", dir), static_cast<uint32_t>(c.value));
  EXPECT_EQ(isin_at_dir_13("ab", dir), 3u);
  EXPECT_EQ(dir->wide != nullptr, c.wide_table);
  EXPECT_EQ(dir->narrow != nullptr, !c.wide_table);
  // The file form keeps the width and the value.
  AT_DIR_13 *back = read_back(written(dir));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(isin_at_dir_13("a", back), static_cast<uint32_t>(c.value));
  rm_at_dir_13(back, 0);
  rm_at_dir_13(dir, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, AtDir13Width,
    ::testing::Values(WidthCase{"fits_narrow", 65535, 0, false}, WidthCase{"one_past_narrow", 65536, 0, true},
                      WidthCase{"seventy_thousand", 70000, 0, true}, WidthCase{"five_million", 5000000, 0, true},
                      WidthCase{"negative", -2, 0, true}, WidthCase{"small_asked_wide", 7, 1, true},
                      WidthCase{"large_asked_wide", 70000, 1, true}),
    [](const ::testing::TestParamInfo<WidthCase> &info) { return std::string(info.param.name); });

TEST(AtDir13Build, StateMapGetsBasesAndPrunedStatesAbsent) {
  AT_L13 *aut = words_at_l13({{"ab", 5}});
  uint32_t dead = add_state_atl13(aut) - 1;  // unreachable, not final
  add_tr_atl13_ordered(aut, dead, 'x', 0);
  dl_tab *map = init_dl_tab(1);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, map, 0);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(get_at_dl_tab(map, 0), 0);
  EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(map, dead)), FSO_ABSENT);
  EXPECT_EQ(dir->nb_states, 3u);  // the useless state never reached the table
  // Walking from the mapped base of state 1 reads the rest of "ab".
  EXPECT_EQ(isin_from_state_at_dir_13("b", static_cast<uint32_t>(get_at_dl_tab(map, 1)), dir), 5u);
  free_dl_tab(map);
  rm_at_dir_13(dir, 0);
  free_at_l13(aut);
}

struct DirLookupCase {
  const char *name;
  const char *string;
  uint32_t expected;
};

class AtDir13Lookup : public ::testing::TestWithParam<DirLookupCase> {};

TEST_P(AtDir13Lookup, AnswersTheFinalValue) {
  AT_DIR_13 *dir = dir_of({{"a", 6}, {"ab", 7}, {"b", 8}, {"abcd", 9}});
  EXPECT_EQ(isin_at_dir_13(GetParam().string, dir), GetParam().expected);
  rm_at_dir_13(dir, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtDir13Lookup,
    ::testing::Values(DirLookupCase{"Word", "a", 6}, DirLookupCase{"Extension", "ab", 7},
                      DirLookupCase{"Sibling", "b", 8}, DirLookupCase{"Longest", "abcd", 9},
                      DirLookupCase{"ProperPrefixNotStored", "abc", FSO_ABSENT},
                      DirLookupCase{"UnusedByte", "c", FSO_ABSENT},
                      DirLookupCase{"Empty", "", FSO_ABSENT},
                      DirLookupCase{"FinalMarkByte", "a\x01", FSO_ABSENT},
                      DirLookupCase{"PastTheEnd", "abcdz", FSO_ABSENT}),
    [](const ::testing::TestParamInfo<DirLookupCase> &info) { return std::string(info.param.name); });

TEST(AtDir13Lookup, EmptyStringWhenTheInitialStateIsFinal) {
  AT_DIR_13 *dir = dir_of({{"", 4}, {"x", 3}});
  EXPECT_EQ(isin_at_dir_13("", dir), 4u);
  EXPECT_EQ(isin_at_dir_13("x", dir), 3u);
  rm_at_dir_13(dir, 0);
}

TEST(AtDir13Lookup, EmptyObjectAcceptsNothing) {
  AT_DIR_13 *dir = init_at_dir_13();
  EXPECT_EQ(isin_at_dir_13("", dir), FSO_ABSENT);
  uint32_t length = 7;
  EXPECT_EQ(longest_prefixe_at_dir_13(&length, "a", dir), FSO_ABSENT);
  EXPECT_EQ(longest_suffixe_at_dir_13(&length, "a", dir), FSO_ABSENT);
  EXPECT_EQ(length, 0u);
  rm_at_dir_13(dir, 0);
}

struct DirAffixCase {
  const char *name;
  bool suffix;
  const char *string;
  uint32_t expected;
  uint32_t length;
};

class AtDir13Affix : public ::testing::TestWithParam<DirAffixCase> {};

TEST_P(AtDir13Affix, LongestAccepted) {
  // Read forwards: "a" (1) and "abc" (3). Read backwards the acceptor holds
  // the reversed words, so "ba" stands for the suffix "ab".
  AT_DIR_13 *dir = dir_of({{"a", 1}, {"abc", 3}, {"ba", 2}});
  const DirAffixCase &c = GetParam();
  uint32_t length = 99;
  uint32_t got = c.suffix ? longest_suffixe_at_dir_13(&length, c.string, dir)
                          : longest_prefixe_at_dir_13(&length, c.string, dir);
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(length, c.length);
  rm_at_dir_13(dir, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtDir13Affix,
    ::testing::Values(DirAffixCase{"PrefixLongerThanWord", false, "abcd", 3, 3},
                      DirAffixCase{"PrefixNeverTheWholeString", false, "abc", 1, 1},
                      DirAffixCase{"PrefixStopsAtMissingByte", false, "axc", 1, 1},
                      DirAffixCase{"PrefixEmptyString", false, "", FSO_ABSENT, 0},
                      DirAffixCase{"PrefixNone", false, "x", FSO_ABSENT, 0},
                      DirAffixCase{"SuffixWholeString", true, "ab", 2, 2},
                      DirAffixCase{"SuffixOfLongerString", true, "xab", 2, 2},
                      DirAffixCase{"SuffixOneLetter", true, "zza", 1, 1},
                      DirAffixCase{"SuffixNone", true, "zz", FSO_ABSENT, 0},
                      DirAffixCase{"SuffixEmptyString", true, "", FSO_ABSENT, 0}),
    [](const ::testing::TestParamInfo<DirAffixCase> &info) { return std::string(info.param.name); });

TEST(AtDir13Affix, SuffixOfEmptyStringIsTheInitialStatesValue) {
  AT_DIR_13 *dir = dir_of({{"", 4}, {"ba", 2}});
  uint32_t length = 99;
  EXPECT_EQ(longest_suffixe_at_dir_13(&length, "", dir), 4u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(longest_suffixe_at_dir_13(&length, "zab", dir), 2u);
  EXPECT_EQ(length, 2u);
  rm_at_dir_13(dir, 0);
}

TEST(AtDir13Files, WriteReadAnswersAlikeAndRewritesIdentically) {
  AT_DIR_13 *dir = dir_of({{"a", 6}, {"ab", 7}, {"b", 8}});
  std::vector<unsigned char> bytes = written(dir);
  std::vector<uint32_t> words = fst_test::words_of(bytes);
  EXPECT_EQ(words[0], AT_DIR_13_TYPE);
  EXPECT_EQ(words[1], 2u);
  AT_DIR_13 *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->built, 0);
  EXPECT_EQ(back->length, dir->length);
  for (const char *w : {"a", "ab", "b", "c", ""}) EXPECT_EQ(isin_at_dir_13(w, back), isin_at_dir_13(w, dir)) << w;
  EXPECT_EQ(written(back), bytes);
  rm_at_dir_13(back, 0);
  rm_at_dir_13(dir, 0);
}

TEST(AtDir13Files, WriteDateBeforeVersionTwoWritesVersionOneWithoutProps) {
  AT_DIR_13 *dir = dir_of({{"a", 6}});
  dir->prop->det = PROP_TRUE;
  set_kx_write_time_stamp(20040816);
  std::vector<unsigned char> bytes = written(dir);
  set_kx_write_time_stamp(0);
  EXPECT_EQ(fst_test::words_of(bytes)[1], 1u);
  AT_DIR_13 *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(isin_at_dir_13("a", back), 6u);
  props *fresh = init_props(1);
  EXPECT_EQ(back->prop->det, fresh->det);  // the initial values, not the writer's
  free_props(fresh);
  rm_at_dir_13(back, 0);
  set_kx_write_time_stamp(20040817);
  EXPECT_EQ(fst_test::words_of(written(dir))[1], 2u);
  set_kx_write_time_stamp(0);
  rm_at_dir_13(dir, 0);
}

struct DirDamageCase {
  const char *name;
  size_t offset;  // from the end of the props block when after_props
  bool after_props;
  std::vector<unsigned char> bytes;  // written over the body there
  const char *message;
};

class AtDir13Damage : public ::testing::TestWithParam<DirDamageCase> {};

TEST_P(AtDir13Damage, RefusedWithTheReadersMessage) {
  AT_DIR_13 *dir = dir_of({{"a", 6}, {"ab", 7}});
  std::vector<unsigned char> bytes = written(dir);
  size_t props_end = bytes.size() - (4 + 4 + 1 + 1 + 4 + dir->length + 4 + 2 * dir->length);
  rm_at_dir_13(dir, 0);
  const DirDamageCase &c = GetParam();
  size_t at = c.after_props ? props_end + c.offset : c.offset;
  if (c.bytes.empty())
    bytes.resize(at);
  else
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(at));
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw(c.message)) << (hooks.count() ? hooks.reports()[0].text : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtDir13Damage,
    ::testing::Values(
        DirDamageCase{"WrongType", 0, false, {24, 0, 0, 0}, "Incorrect type (24)\n"},
        DirDamageCase{"UnknownVersion", 4, false, {3, 0, 0, 0}, "Unknown version (3)"},
        DirDamageCase{"CutInsideTheChecks", 20, true, {}, "Bad AT_DIR_13 in file."},
        DirDamageCase{"CutInsideTheValues", 0, true, {}, "Bad AT_DIR_13 in file."},
        // The length claims more cells than the stream holds.
        DirDamageCase{"LengthPastTheStream", 10, true, {0, 0, 0, 1}, "Bad AT_DIR_13 in file."},
        // More states than bases in the table.
        DirDamageCase{"MoreStatesThanBases", 0, true, {0, 0, 1, 0}, "Bad AT_DIR_13 in file."}),
    [](const ::testing::TestParamInfo<DirDamageCase> &info) { return std::string(info.param.name); });

TEST(AtDir13Files, TransitionLeadingPastTheTableIsRefused) {
  AT_DIR_13 *dir = dir_of({{"a", 6}});
  std::vector<unsigned char> bytes = written(dir);
  // The narrow value of cell 'a' (state 0's transition) is the last two bytes
  // but 2 * (length - 'a' - 1).
  size_t at = bytes.size() - 2 * (dir->length - 'a');
  rm_at_dir_13(dir, 0);
  bytes[at] = 0xFF;
  bytes[at + 1] = 0xFF;
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad AT_DIR_13 in file."));
}

TEST(AtDir13Files, LoadChecksTheHeader) {
  AT_DIR_13 *dir = dir_of({{"a", 6}});
  std::string path = testing::TempDir() + "at_dir_13_load";
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, 106, static_cast<int32_t>(AT_DIR_13_TYPE));
  write_at_dir_13(f, dir);
  fclose(f);
  AT_DIR_13 *back = load_at_dir_13(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(isin_at_dir_13("a", back), 6u);
  rm_at_dir_13(back, 0);
  f = fopen(path.c_str(), "wb");
  write_file_type(f, 106, 24);
  fclose(f);
  RecordingHooks hooks;
  EXPECT_EQ(load_at_dir_13(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": incorrect file type (24)\n"));
  remove(path.c_str());
  EXPECT_EQ(load_at_dir_13(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": cannot open file\n"));
  rm_at_dir_13(dir, 0);
}

TEST(AtDir13Fso, WalksAsTheSourceAcceptor) {
  AT_DIR_13 *dir = dir_of({{"a", 6}, {"ab", 7}, {"b", 8}});
  FSOBJECT *fso = at_dir_13_to_fsobject(dir);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->type, AT_DIR_13_TYPE);
  EXPECT_EQ(fso->spaceDim(fso), 1u);
  EXPECT_EQ(fso->consecutiveStates(fso), 0);
  EXPECT_EQ(fso->directAccess(fso, 0), 1);
  EXPECT_EQ(fso->nb_states, 4u);
  EXPECT_EQ(fso->nb_transitions, 3u);
  void *c = fso->getTransX(fso);
  std::string letters;
  for (void *p = fso->firstTransX(fso, c, 0); p; p = fso->nextTransX(fso, p)) letters += static_cast<char>(fso->labelX(fso, p, 0));
  EXPECT_EQ(letters, "ab");
  EXPECT_TRUE(fst_test::all_zero(c, fso->sizeTransX(fso)));
  ASSERT_NE(fso->firstTransLetX(fso, c, 0, 'a', 0), nullptr);
  uint32_t after_a = fso->arrStateX(fso, c);
  EXPECT_EQ(fso->stateType(fso, after_a), 6);
  EXPECT_EQ(fso->nextTransLetX(fso, c, 'a', 0), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 'c', 0), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, dir->final_mark, 0), nullptr);
  EXPECT_EQ(fso->stateType(fso, 0), 0);
  fso->freeTransX(fso, c);
  EXPECT_EQ(fso->getAlph(fso, 0), fso->getAlph(fso, 0));
  // The generic membership goes through the layout's own lookup.
  EXPECT_EQ(isin_asword_det_fso(fso, "ab"), 7u);
  EXPECT_EQ(isin_asword_det_fso(fso, "abc"), FSO_ABSENT);
  EXPECT_EQ(isin_asword_from_state_det_fso(fso, "b", after_a), 7u);
  EXPECT_EQ(isin_fso("ab", fso, '|', '|', nullptr), 7u);
  EXPECT_EQ(assert_struct_at_dir_13(dir), 1);
  rm_fsobject(fso);
}

TEST(AtDir13Fso, GenericWalksReachBasesPastTheStateCount) {
  // The chain "aaa": its final state's base (3 + 96) lies past the 4 states.
  AT_DIR_13 *dir = chain_of(3);
  FSOBJECT *fso = at_dir_13_to_fsobject(dir);
  const uint32_t labels[] = {'a', 'a', 'a', FSO_END};
  EXPECT_EQ(isin_num_fso(fso, labels), 5u);
  uint32_t buffer[8];
  EXPECT_EQ(isin_fso("aaa", fso, '|', '|', buffer), 5u);
  EXPECT_EQ(buffer[3], FSO_END);
  EXPECT_EQ(isin_fso("aaa", fso, '|', '|', nullptr), 5u);
  EXPECT_EQ(isin_fso("aa", fso, '|', '|', nullptr), FSO_ABSENT);
  rm_fsobject(fso);
}

TEST(AtDir13Fso, TypedFileRoundTripAndConversionOfAtL13Only) {
  AT_L13 *aut = words_at_l13({{"a", 6}, {"ab", 7}});
  FSOBJECT *source = at_l13_to_fsobject(aut);
  FSOBJECT *fso = at_l13_fso_to_at_dir_13_fso(source);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(at_l13_fso_to_at_dir_13_fso(fso), nullptr);  // not an AT_L13
  std::string path = testing::TempDir() + "at_dir_13_fso";
  ASSERT_EQ(save_fso(path.c_str(), fso), 1);
  FSOBJECT *back = load_fsobject(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, AT_DIR_13_TYPE);
  EXPECT_EQ(back->nb_states, fso->nb_states);
  EXPECT_EQ(isin_asword_det_fso(back, "ab"), 7u);
  EXPECT_EQ(isin_asword_det_fso(back, "b"), FSO_ABSENT);
  remove(path.c_str());
  rm_fsobject(back);
  rm_fsobject(fso);
  rm_fsobject(source);
}

TEST(AtDir13Fso, DisplayHeadsTheGenericDisplayAndKeepsTheObject) {
  AT_DIR_13 *dir = dir_of({{"a", 6}});
  dir->ref_count = 1;
  testing::internal::CaptureStdout();
  display_at_dir_13_std(dir);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("AT_DIR_13:\n", 0), 0u);
  EXPECT_GT(out.size(), strlen("AT_DIR_13:\n"));
  EXPECT_EQ(dir->ref_count, 1);
  rm_at_dir_13(dir, 0);
}
