#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

std::vector<std::string> strings_of(const d_strings *t) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < t->count; ++i) out.emplace_back(get_at_d_strings(nullptr, t, i));
  return out;
}

int32_t offset(const d_strings *t, uint32_t i) { return get_at_dl_tab(t->offsets, i); }

class PackedStrings : public ::testing::Test {
 protected:
  void SetUp() override { t = init_d_strings(10); }
  void TearDown() override { rm_d_strings(t, 0); }
  d_strings *t = nullptr;
};

TEST_F(PackedStrings, ANewTableReadsEmptyEverywhere) {
  EXPECT_EQ(t->count, 0u);
  EXPECT_EQ(t->used, 1u);
  EXPECT_EQ(t->highest, 0);
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 5), "");
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 4000000000u), "");
  EXPECT_EQ(get_nb_strings_d_strings(t), 0u);
  EXPECT_EQ(get_buffs_d_strings(t), nullptr);
}

TEST_F(PackedStrings, AddingPacksStringsAndEmptyOnesTakeNoBytes) {
  EXPECT_EQ(d_strings_add_str(t, "ab"), 1u);
  EXPECT_EQ(d_strings_add_str(t, ""), 2u);
  EXPECT_EQ(d_strings_add_str(t, "c"), 3u);
  EXPECT_EQ(offset(t, 0), 1);
  EXPECT_EQ(offset(t, 1), 0);
  EXPECT_EQ(offset(t, 2), 4);
  EXPECT_EQ(t->used, 6u);
  EXPECT_EQ(t->count, 3u);
  EXPECT_EQ(t->highest, 2);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"ab", "", "c"}));
}

TEST_F(PackedStrings, LongerTextsAppendShorterOnesOverwriteInPlace) {
  d_strings_add_str(t, "ab");
  d_strings_add_str(t, "");
  d_strings_add_str(t, "c");
  ASSERT_EQ(set_at_d_strings(t, 0, "xyz"), 1);
  EXPECT_EQ(offset(t, 0), 6);
  EXPECT_EQ(t->used, 10u);
  ASSERT_EQ(set_at_d_strings(t, 0, "x"), 1);
  EXPECT_EQ(offset(t, 0), 6);
  EXPECT_EQ(t->used, 10u);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"x", "", "c"}));
  ASSERT_EQ(set_at_d_strings(t, 2, ""), 1);
  EXPECT_EQ(offset(t, 2), 0);
  EXPECT_EQ(t->count, 3u);
}

TEST_F(PackedStrings, SettingFarOutFillsTheGapWithEmptyStrings) {
  ASSERT_EQ(set_at_d_strings(t, 10, "far"), 1);
  EXPECT_EQ(t->count, 11u);
  EXPECT_EQ(t->highest, 10);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_STREQ(get_at_d_strings(nullptr, t, i), "");
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 10), "far");
  d_strings *u = init_d_strings(1);
  ASSERT_EQ(set_at_d_strings(u, 7, ""), 1);
  EXPECT_EQ(u->count, 8u);
  EXPECT_EQ(u->highest, 7);
  rm_d_strings(u, 0);
}

TEST_F(PackedStrings, GrowthFollowsTheAppendRule) {
  // Capacity 11: "abc" needs used 1 + 3 + 10 = 14 > 11, so the buffer grows
  // to 28.
  ASSERT_EQ(t->buffer->capacity, 11u);
  d_strings_add_str(t, "abc");
  EXPECT_EQ(t->buffer->capacity, 28u);
}

TEST_F(PackedStrings, CopyOutAndAbove) {
  d_strings_add_str(t, "one");
  d_string *copy = init_d_string(1);
  strcpy_d_string(copy, "stale");
  get_at_d_strings(copy, t, 0);
  EXPECT_STREQ(copy->buffer, "one");
  get_at_d_strings(copy, t, 3);
  EXPECT_STREQ(copy->buffer, "");
  EXPECT_EQ(copy->length, 0u);
  free_d_string(copy);
}

// A text taken from the table itself stays valid although the buffer moves
// while it is stored.
TEST_F(PackedStrings, ATextFromTheTableItselfCanBeStored) {
  std::string big(200, 'q');
  d_strings_add_str(t, big.c_str());
  const char *inside = get_at_d_strings(nullptr, t, 0);
  ASSERT_EQ(set_at_d_strings(t, 1, inside), 1);
  ASSERT_EQ(compact_set_at_d_strings(t, 2, get_at_d_strings(nullptr, t, 1)), 1);
  ASSERT_EQ(d_strings_add_str(t, get_at_d_strings(nullptr, t, 2) + 100), 4u);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{big, big, big, big.substr(100)}));
}

struct SplitCase {
  const char *text;
  std::vector<std::string> fields;
};

TEST_F(PackedStrings, SplitSkipsEmptyFields) {
  const std::vector<SplitCase> cases = {
      {"a,,b,", {"a", "b"}},
      {",,,", {}},
      {"", {}},
      {"abc", {"abc"}},
      {",x,yy,,zzz", {"x", "yy", "zzz"}},
  };
  for (const auto &c : cases) {
    clear_d_strings(t);
    EXPECT_EQ(split_string_d_strings(t, c.text, ','), static_cast<int32_t>(c.fields.size()));
    EXPECT_EQ(strings_of(t), c.fields) << c.text;
  }
}

TEST_F(PackedStrings, SplitDoesNotClearLaterStrings) {
  for (const char *s : {"p", "q", "r"}) d_strings_add_str(t, s);
  EXPECT_EQ(split_string_d_strings(t, "x", ';'), 1);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"x", "q", "r"}));
}

TEST_F(PackedStrings, EscapedSplitKeepsEscapedBytes) {
  const std::vector<SplitCase> cases = {
      {"a\\,b,c", {"a,b", "c"}},
      {"a\\\\b", {"a\\b"}},
      {"\\,", {","}},
      {",\\x,", {"x"}},
      {"a,,b", {"a", "b"}},
  };
  for (const auto &c : cases) {
    clear_d_strings(t);
    EXPECT_EQ(split_escaped_string_d_strings(t, c.text, ',', '\\'),
              static_cast<int32_t>(c.fields.size()))
        << c.text;
    EXPECT_EQ(strings_of(t), c.fields) << c.text;
  }
}

TEST_F(PackedStrings, EscapedSplitRefusesASeparatorEqualToTheEscape) {
  RecordingHooks hooks;
  EXPECT_EQ(split_escaped_string_d_strings(t, "a,b", ',', ','), -1);
  EXPECT_EQ(t->count, 0u);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text, "sep can't be the same as escape char");
}

TEST_F(PackedStrings, EscapedSplitWarnsOfAFinalEscape) {
  RecordingHooks hooks;
  EXPECT_EQ(split_escaped_string_d_strings(t, "ab,cd\\", ',', '\\'), 2);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_TRUE(hooks.saw("no char to escape"));
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
}

TEST_F(PackedStrings, RemovingMovesLaterStringsDown) {
  for (const char *s : {"a", "b", "c"}) d_strings_add_str(t, s);
  remove_string_d_strings(t, 0);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(t->count, 2u);
  EXPECT_EQ(t->highest, 1);
  EXPECT_EQ(t->used, 7u);  // a's bytes stay until a compaction
  EXPECT_EQ(offset(t, 2), 0);
  // The last string of the buffer gives its bytes back.
  remove_string_d_strings(t, 1);
  EXPECT_EQ(t->used, 5u);
  remove_string_d_strings(t, 5);
  EXPECT_EQ(t->count, 1u);
  compact_remove_string_d_strings(t, 0);
  EXPECT_EQ(t->count, 0u);
  EXPECT_EQ(t->used, 1u);
  // Nothing is left to remove: the count must not wrap around.
  remove_string_d_strings(t, 0);
  compact_remove_string_d_strings(t, 0);
  EXPECT_EQ(t->count, 0u);
  EXPECT_EQ(t->highest, 0);
}

TEST_F(PackedStrings, CompactRemoveReclaimsTheGarbage) {
  for (const char *s : {"aaa", "", "bb", "c"}) d_strings_add_str(t, s);
  set_at_d_strings(t, 3, "cccc");  // leaves "c" behind as garbage
  compact_remove_string_d_strings(t, 0);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"", "bb", "cccc"}));
  EXPECT_EQ(t->used, 1u + 3 + 5);
  EXPECT_EQ(offset(t, 0), 0);
  EXPECT_EQ(offset(t, 1), 1);
  EXPECT_EQ(offset(t, 2), 4);
}

TEST(PackedStringsCompaction, CompactSetReclaimsInsteadOfGrowing) {
  d_strings *plain = init_d_strings(20);
  d_strings *compacting = init_d_strings(20);
  for (d_strings *t : {plain, compacting}) set_at_d_strings(t, 0, "aaaa");
  set_at_d_strings(plain, 0, "bbbbbbb");
  compact_set_at_d_strings(compacting, 0, "bbbbbbb");
  EXPECT_EQ(plain->buffer->capacity, 46u);
  EXPECT_EQ(compacting->buffer->capacity, 21u);
  EXPECT_EQ(get_at_dl_tab(compacting->offsets, 0), 1);
  EXPECT_EQ(compacting->used, 9u);
  EXPECT_STREQ(get_at_d_strings(nullptr, compacting, 0), "bbbbbbb");
  // An empty text is stored in place, or appended as a lone terminator.
  ASSERT_EQ(compact_set_at_d_strings(compacting, 0, ""), 1);
  EXPECT_EQ(get_at_dl_tab(compacting->offsets, 0), 1);
  ASSERT_EQ(compact_set_at_d_strings(compacting, 3, ""), 1);
  EXPECT_EQ(get_at_dl_tab(compacting->offsets, 3), 9);
  EXPECT_EQ(compacting->used, 10u);
  EXPECT_EQ(compacting->count, 4u);
  rm_d_strings(plain, 0);
  rm_d_strings(compacting, 0);
}

TEST(PackedStringsCompaction, RegionTablesCompactInTheirRegion) {
  plmr *region = init_plmr(1000);
  d_strings *t = plmr_init_d_strings(20, region);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->buffer->capacity, 20u);
  for (int i = 0; i < 50; ++i) compact_set_at_d_strings(t, i % 3, std::string(i % 7 + 1, 'k').c_str());
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 1), std::string(49 % 7 + 1, 'k').c_str());
  rm_d_strings(t, 0);  // a region table goes with its region
  free_plmr(region);
}

TEST(PackedStringsConcatenation, SourceStringsFollowWithShiftedOffsets) {
  d_strings *t = init_d_strings(4);
  d_strings *source = init_d_strings(4);
  for (const char *s : {"ab", "c"}) d_strings_add_str(t, s);
  for (const char *s : {"x", "", "yz"}) d_strings_add_str(source, s);
  EXPECT_EQ(strcat_d_strings(t, source), 11u);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"ab", "c", "x", "", "yz"}));
  EXPECT_EQ(t->count, 5u);
  EXPECT_EQ(t->highest, 4);
  EXPECT_EQ(get_at_dl_tab(t->offsets, 2), 6);
  EXPECT_EQ(get_at_dl_tab(t->offsets, 4), 8);
  EXPECT_EQ(strcat_d_strings(t, t), 21u);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"ab", "c", "x", "", "yz", "ab", "c", "x", "",
                                                     "yz"}));
  rm_d_strings(t, 0);
  rm_d_strings(source, 0);
}

TEST(PackedStringsFixed, RecordsLieBackToBack) {
  d_strings *t = init_d_strings(2);
  ASSERT_EQ(set_at_d_strings_fixed(t, 2, "WXYZ", 4), 1);
  EXPECT_EQ(get_at_dl_tab(t->offsets, 2), 8);
  EXPECT_EQ(t->used, 12u);
  EXPECT_EQ(t->count, 3u);
  EXPECT_EQ(t->highest, 2);
  EXPECT_GE(t->buffer->capacity, 24u);
  ASSERT_EQ(set_at_d_strings_fixed(t, 0, "abcd", 4), 1);
  EXPECT_EQ(memcmp(t->buffer->buffer + 8, "WXYZ", 4), 0);
  EXPECT_EQ(t->used, 12u);
  rm_d_strings(t, 0);
}

TEST_F(PackedStrings, ExchangeCloneCopiesAndClear) {
  for (const char *s : {"one", "two", "three"}) d_strings_add_str(t, s);
  exchange_d_strings(t, 0, 2);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"three", "two", "one"}));
  exchange_d_strings(t, 0, 3);
  EXPECT_EQ(strings_of(t), (std::vector<std::string>{"three", "two", "one"}));

  d_strings *copy = clone_d_strings(t);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->buffer->capacity, t->used + 2ull);
  EXPECT_EQ(strings_of(copy), strings_of(t));
  set_at_d_strings(copy, 0, "changed");
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 0), "three");
  rm_d_strings(copy, 0);

  char **all = get_buffs_d_strings(t);
  ASSERT_NE(all, nullptr);
  EXPECT_STREQ(all[2], "one");
  for (int i = 0; i < 3; ++i) kx_free(all[i]);
  kx_free(all);

  testing::internal::CaptureStdout();
  display_d_strings(t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "three\ntwo\none\n");

  clear_d_strings(t);
  EXPECT_EQ(t->count, 0u);
  EXPECT_EQ(t->used, 1u);
  EXPECT_EQ(offset(t, 1), 0);
  EXPECT_EQ(d_strings_add_str(t, "z"), 1u);
  EXPECT_EQ(offset(t, 0), 1);
}

TEST(PackedStringsRelease, OwnerTagAndReferenceCount) {
  d_strings *t = init_d_strings(1);
  t->owner = 4;
  t->ref_count = 2;
  rm_d_strings(t, 3);
  EXPECT_EQ(t->ref_count, 2);
  rm_d_strings(t, 4);
  EXPECT_EQ(t->ref_count, 1);
  rm_d_strings(t, 4);  // freed
}

// ---------------------------------------------------------------------------
// Running out of memory: reported through the memory hook, never ending the
// process; the table stays as it was.

size_t g_limit = 0;
void *limited_alloc(size_t n) { return n > g_limit ? nullptr : malloc(n); }
void *limited_realloc(void *p, size_t n) { return n > g_limit ? nullptr : realloc(p, n); }

class PackedStringsOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    t = init_d_strings(10);
    d_strings_add_str(t, "keep");
    g_limit = 16384;
    set_extern_malloc(limited_alloc, limited_realloc, free);
  }
  void TearDown() override {
    reset_extern_malloc();
    rm_d_strings(t, 0);
  }
  void expect_unchanged() {
    EXPECT_EQ(t->count, 1u);
    EXPECT_EQ(t->used, 6u);
    EXPECT_STREQ(get_at_d_strings(nullptr, t, 0), "keep");
    EXPECT_TRUE(hooks.saw(KX_D_STRINGS_NO_MEMORY));
    for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, KX_LEVEL_MEMORY);
  }
  d_strings *t = nullptr;
  RecordingHooks hooks;
  std::string big = std::string(10000, 'm');
};

TEST_F(PackedStringsOutOfMemory, Adding) {
  EXPECT_EQ(d_strings_add_str(t, big.c_str()), 0u);
  expect_unchanged();
}

TEST_F(PackedStringsOutOfMemory, Setting) {
  EXPECT_EQ(set_at_d_strings(t, 0, big.c_str()), 0);
  EXPECT_EQ(set_at_d_strings(t, 3, big.c_str()), 0);
  EXPECT_EQ(set_at_d_strings(t, 100000, ""), 0);
  expect_unchanged();
}

TEST_F(PackedStringsOutOfMemory, CompactSetting) {
  EXPECT_EQ(compact_set_at_d_strings(t, 1, big.c_str()), 0);
  expect_unchanged();
}

TEST_F(PackedStringsOutOfMemory, Fixed) {
  EXPECT_EQ(set_at_d_strings_fixed(t, 5000, "abcd", 4), 0);
  expect_unchanged();
}

TEST_F(PackedStringsOutOfMemory, Concatenating) {
  reset_extern_malloc();
  d_strings *source = init_d_strings(10);
  d_strings_add_str(source, big.c_str());
  set_extern_malloc(limited_alloc, limited_realloc, free);
  EXPECT_EQ(strcat_d_strings(t, source), 0u);
  reset_extern_malloc();
  rm_d_strings(source, 0);
  expect_unchanged();
}

TEST_F(PackedStringsOutOfMemory, Splitting) {
  std::string text = "a," + big;
  EXPECT_EQ(split_string_d_strings(t, text.c_str(), ','), -1);
  EXPECT_EQ(split_escaped_string_d_strings(t, text.c_str(), ',', '\\'), -1);
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 0), "a");
  EXPECT_TRUE(hooks.saw(KX_D_STRINGS_NO_MEMORY));
}

}  // namespace

namespace {

struct ClearHistory {
  std::string name;
  void (*fill)(d_strings *);
};

void PrintTo(const ClearHistory &h, std::ostream *os) { *os << h.name; }

const ClearHistory clear_histories[] = {
    {"set_in_order",
     [](d_strings *t) {
       for (uint32_t i = 0; i < 50; ++i) set_at_d_strings(t, i, "word");
     }},
    {"set_far_out", [](d_strings *t) { set_at_d_strings(t, 30, "far"); }},
    {"added", [](d_strings *t) {
       for (int i = 0; i < 20; ++i) d_strings_add_str(t, "added");
     }},
    {"emptied_at_the_end",
     [](d_strings *t) {
       for (uint32_t i = 0; i < 10; ++i) set_at_d_strings(t, i, "x");
       set_at_d_strings(t, 12, "");
     }},
    {"removed",
     [](d_strings *t) {
       for (int i = 0; i < 10; ++i) d_strings_add_str(t, "r");
       remove_string_d_strings(t, 3);
       remove_string_d_strings(t, 8);
     }},
    {"compact_removed",
     [](d_strings *t) {
       for (int i = 0; i < 10; ++i) d_strings_add_str(t, "cr");
       compact_remove_string_d_strings(t, 0);
     }},
    {"exchanged",
     [](d_strings *t) {
       for (int i = 0; i < 5; ++i) d_strings_add_str(t, "e");
       exchange_d_strings(t, 0, 4);
     }},
    {"fixed_records",
     [](d_strings *t) {
       for (uint32_t i = 0; i < 6; ++i) set_at_d_strings_fixed(t, i, "abcd", 4);
     }},
    {"concatenated",
     [](d_strings *t) {
       d_strings *other = init_d_strings(4);
       for (int i = 0; i < 7; ++i) d_strings_add_str(other, "o");
       d_strings_add_str(t, "t");
       strcat_d_strings(t, other);
       rm_d_strings(other, 0);
     }},
    {"split", [](d_strings *t) { split_string_d_strings(t, "a,b,,c,d", ','); }},
    {"own_text",
     [](d_strings *t) {
       d_strings_add_str(t, "mine");
       set_at_d_strings(t, 9, get_at_d_strings(nullptr, t, 0));
     }},
};

class PackedStringsClearing : public testing::TestWithParam<ClearHistory> {};

// Whatever wrote the table, clearing it leaves every offset 0: every index
// reads empty and the next string lands at byte 1.
TEST_P(PackedStringsClearing, LeavesNoOffsetBehind) {
  d_strings *t = init_d_strings(4);
  GetParam().fill(t);
  clear_d_strings(t);
  for (uint32_t i = 0; i < t->offsets->size; ++i) {
    EXPECT_EQ(offset(t, i), 0) << i;
    EXPECT_STREQ(get_at_d_strings(nullptr, t, i), "") << i;
  }
  EXPECT_EQ(d_strings_add_str(t, "z"), 1u);
  EXPECT_EQ(offset(t, 0), 1);
  rm_d_strings(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Histories, PackedStringsClearing, testing::ValuesIn(clear_histories),
                         [](const auto &info) { return info.param.name; });

}  // namespace

namespace {

class PackedStringsInOrder : public testing::TestWithParam<size_t> {};

// Strings set in order, as the builders set a chunk's words, whatever their
// length next to the short texts copied inline: each reads back whole, the
// bytes pack back to back, and the buffer grows by the append rule.
TEST_P(PackedStringsInOrder, ReadBackWholeAndPacked) {
  const size_t length = GetParam();
  d_strings *t = init_d_strings(10);
  uint64_t used = 1;
  for (uint32_t i = 0; i < 40; ++i) {
    const std::string text(length, static_cast<char>('a' + i % 26));
    const uint64_t capacity = t->buffer->capacity, need = used + length + 10;
    ASSERT_EQ(set_at_d_strings(t, i, text.c_str()), 1);
    EXPECT_EQ(offset(t, i), static_cast<int32_t>(used)) << i;
    used += length + 1;
    EXPECT_EQ(t->used, used) << i;
    EXPECT_EQ(t->buffer->capacity, capacity < need ? 2 * need : capacity) << i;
  }
  for (uint32_t i = 0; i < 40; ++i)
    EXPECT_EQ(std::string(get_at_d_strings(nullptr, t, i)), std::string(length, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(t->count, 40u);
  EXPECT_EQ(t->highest, 39);
  rm_d_strings(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PackedStringsInOrder, testing::Values(1, 6, 53, 54, 55, 300),
                         [](const testing::TestParamInfo<size_t> &i) {
                           return "length_" + std::to_string(i.param);
                         });

}  // namespace
