#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/list_set.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

// ---------------------------------------------------------------- list_set

std::string dump(const list_set *set, int32_t index, d_string *scratch, int32_t *count) {
  d_string *out = init_d_string(2);
  *count = dump_list_list_set(out, index, set, scratch);
  std::string bytes(out->buffer, static_cast<size_t>(*count) * set->cell_size);
  free_d_string(out);
  return bytes;
}

TEST(ListSet, ListsComeBackNewestFirst) {
  list_set *set = init_list_set(4);
  push_cell_list_set(set, 2, "AAAA");
  push_cell_list_set(set, 2, "BBBB");
  push_cell_list_set(set, 0, "CCCC");
  EXPECT_EQ(set->lists, 3);
  int32_t count;
  EXPECT_EQ(dump(set, 2, nullptr, &count), "BBBBAAAA");
  EXPECT_EQ(count, 2);
  d_string *scratch = init_d_string(1);
  EXPECT_EQ(dump(set, 0, scratch, &count), "CCCC");
  EXPECT_EQ(count, 1);
  free_d_string(scratch);
  EXPECT_EQ(dump(set, 1, nullptr, &count), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dump(set, 5, nullptr, &count), "");
  EXPECT_EQ(count, 0);
  rm_list_set(set, 0);
}

TEST(ListSet, StoreGrowsAcrossManyCellsAndLinksChain) {
  list_set *set = init_list_set(12);
  char payload[12];
  for (int i = 0; i < 500; ++i) {
    memset(payload, 'a' + i % 26, sizeof payload);
    ASSERT_EQ(push_cell_list_set(set, i % 7, payload), 1);
  }
  EXPECT_EQ(set->used, 500 * 16);
  int32_t offset = get_at_dl_tab(set->heads, 3);
  char cell[12];
  int seen = 0;
  for (int k = 0; k < get_at_dl_tab(set->counts, 3); ++k) {
    offset = next_cell_list_set(cell, offset, set);
    ++seen;
  }
  EXPECT_EQ(seen, 71);  // 3, 10, ... 493
  EXPECT_EQ(cell[0], 'a' + 3);  // the oldest cell of list 3
  rm_list_set(set, 0);
}

TEST(ListSet, ClearKeepsTheStoreAndStartsOver) {
  list_set *set = init_list_set(2);
  push_cell_list_set(set, 1, "xy");
  clear_list_set(set);
  EXPECT_EQ(set->lists, 0);
  EXPECT_EQ(set->used, 0);
  push_cell_list_set(set, 1, "zz");
  int32_t count;
  EXPECT_EQ(dump(set, 1, nullptr, &count), "zz");
  EXPECT_EQ(count, 1);
  rm_list_set(set, 0);
}

TEST(ListSet, OffsetOutsideTheStoreIsRefused) {
  list_set *set = init_list_set(4);
  push_cell_list_set(set, 0, "abcd");
  RecordingHooks hooks;
  char cell[4];
  EXPECT_EQ(next_cell_list_set(cell, 8, set), -1);
  EXPECT_EQ(next_cell_list_set(cell, -4, set), -1);
  EXPECT_EQ(push_cell_list_set(set, -1, "abcd"), 0);
  EXPECT_EQ(hooks.count(), 3u);
  rm_list_set(set, 0);
}

// ---------------------------------------------------------------- long_list_set

std::vector<int32_t> values_of(const long_list_set *set, int32_t index) {
  dl_tab *out = init_dl_tab(1);
  int32_t n = dump_list_long_list_set(out, index, set);
  std::vector<int32_t> v(out->cells, out->cells + n);
  free_dl_tab(out);
  return v;
}

TEST(LongListSet, InsertionOrderAndNewestFirst) {
  for (int32_t mode : {1, 0}) {
    long_list_set *set = init_long_list_set(4, mode);
    for (int32_t v : {10, 20, 30}) push_cell_long_list_set(set, 4, v);
    push_cell_long_list_set(set, 1, 99);
    EXPECT_EQ(values_of(set, 4), mode ? (std::vector<int32_t>{10, 20, 30})
                                      : (std::vector<int32_t>{30, 20, 10}));
    EXPECT_EQ(values_of(set, 1), (std::vector<int32_t>{99}));
    EXPECT_EQ(values_of(set, 0), (std::vector<int32_t>{}));
    EXPECT_EQ(values_of(set, 7), (std::vector<int32_t>{}));
    EXPECT_EQ(set->lists, 5);
    rm_long_list_set(set, 0);
  }
}

TEST(LongListSet, ClearInInsertionOrderStartsListsAfresh) {
  long_list_set *set = init_long_list_set(2, 1);
  for (int32_t v : {1, 2, 3}) push_cell_long_list_set(set, 3, v);
  clear_long_list_set(set);
  EXPECT_EQ(set->next, 1);
  push_cell_long_list_set(set, 3, 7);
  EXPECT_EQ(values_of(set, 3), (std::vector<int32_t>{7}));
  rm_long_list_set(set, 0);
}

TEST(LongListSet, ManyPushesGrowEveryTable) {
  long_list_set *set = init_long_list_set(1, 1);
  for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(push_cell_long_list_set(set, i % 250, i), 1);
  std::vector<int32_t> expected;
  for (int32_t i = 17; i < 3000; i += 250) expected.push_back(i);
  EXPECT_EQ(values_of(set, 17), expected);
  rm_long_list_set(set, 0);
}

// A set with L = 5 and N = 9: four insertion-order pushes up to list 4.
long_list_set *small_set() {
  long_list_set *set = init_long_list_set(2, 1);
  push_cell_long_list_set(set, 4, 40);
  push_cell_long_list_set(set, 1, 10);
  push_cell_long_list_set(set, 4, 41);
  push_cell_long_list_set(set, 4, 42);
  return set;
}

std::vector<unsigned char> file_bytes(const long_list_set *set) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_long_list_set(f, set), 1);
  std::vector<unsigned char> bytes(static_cast<size_t>(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

TEST(LongListSetFile, WritesTheSpecifiedBytes) {
  long_list_set *set = small_set();
  ASSERT_EQ(set->lists, 5);
  ASSERT_EQ(set->next, 9);
  std::vector<unsigned char> bytes = file_bytes(set);
  EXPECT_EQ(bytes.size(), 108u);
  EXPECT_EQ(file_size_long_list_set(set), 108u);
  const unsigned char *p = bytes.data();
  std::vector<int32_t> words;
  for (size_t i = 0; i < bytes.size(); i += 4) words.push_back(read_int32_t_from_buffer(p + i));
  std::vector<int32_t> expected = {1, 5, 9,
                                   0, 3, 0, 0, 1,    // heads
                                   0, 1, 0, 0, 3,    // counts
                                   0, 3, 0, 0, 7,    // tails
                                   0, 5, 40, 0, 10, 7, 41, 0, 42};  // cells
  EXPECT_EQ(words, expected);
  rm_long_list_set(set, 0);
}

TEST(LongListSetFile, ReadsBackTheSameListsAndKeepsGrowing) {
  long_list_set *set = small_set();
  FILE *f = tmpfile();
  write_long_list_set(f, set);
  rewind(f);
  long_list_set *back = read_long_list_set(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->insertion_order, 1);
  EXPECT_EQ(values_of(back, 4), (std::vector<int32_t>{40, 41, 42}));
  EXPECT_EQ(values_of(back, 1), (std::vector<int32_t>{10}));
  push_cell_long_list_set(back, 4, 43);
  push_cell_long_list_set(back, 6, 60);
  EXPECT_EQ(values_of(back, 4), (std::vector<int32_t>{40, 41, 42, 43}));
  EXPECT_EQ(values_of(back, 6), (std::vector<int32_t>{60}));
  rm_long_list_set(back, 0);
  rm_long_list_set(set, 0);
}

TEST(LongListSetFile, MemoryFormHasTheSameBytes) {
  long_list_set *set = small_set();
  std::vector<unsigned char> expected = file_bytes(set);
  std::vector<unsigned char> memory(file_size_long_list_set(set));
  unsigned char *cursor = memory.data();
  EXPECT_EQ(mem_write_long_list_set(&cursor, set), 9);
  EXPECT_EQ(cursor, memory.data() + memory.size());
  EXPECT_EQ(memory, expected);
  const unsigned char *in = memory.data();
  long_list_set *back = mem_read_long_list_set(&in);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(in, memory.data() + memory.size());
  EXPECT_EQ(values_of(back, 4), (std::vector<int32_t>{40, 41, 42}));
  rm_long_list_set(back, 0);
  rm_long_list_set(set, 0);
}

TEST(LongListSetFile, NewestFirstRoundTrip) {
  long_list_set *set = init_long_list_set(2, 0);
  for (int32_t v : {1, 2, 3}) push_cell_long_list_set(set, 0, v);
  push_cell_long_list_set(set, 2, 9);
  FILE *f = tmpfile();
  write_long_list_set(f, set);
  rewind(f);
  long_list_set *back = read_long_list_set(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values_of(back, 0), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(values_of(back, 2), (std::vector<int32_t>{9}));
  rm_long_list_set(back, 0);
  rm_long_list_set(set, 0);
}

struct Damage {
  const char *name;
  size_t word;    // which word to change; past the end = truncate instead
  int32_t value;
};

class LongListSetDamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(LongListSetDamagedFile, IsRefusedWithTheTypesMessage) {
  long_list_set *set = small_set();
  std::vector<unsigned char> bytes = file_bytes(set);
  rm_long_list_set(set, 0);
  const Damage &d = GetParam();
  if (d.word * 4 < bytes.size())
    write_int32_t_to_buffer(bytes.data() + d.word * 4, d.value);
  else
    bytes.resize(bytes.size() - 5);
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  RecordingHooks hooks;
  EXPECT_EQ(read_long_list_set(f), nullptr);
  fclose(f);
  EXPECT_TRUE(hooks.saw("Bad long_list_set in file."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongListSetDamagedFile,
    ::testing::Values(Damage{"NegativeLists", 1, -1}, Damage{"NegativeNext", 2, -3},
                      Damage{"HugeLists", 1, 0x7FFFFFFF}, Damage{"HugeNext", 2, 0x7FFFFFF0},
                      Damage{"HeadOutside", 7, 9}, Damage{"LinkOutside", 19, 1000},
                      Damage{"NegativeLink", 19, -7}, Damage{"CountsTooLarge", 12, 1000},
                      Damage{"NegativeCount", 12, -1}, Damage{"TailOutside", 17, 200},
                      Damage{"Truncated", 1000, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LongListSetFile, EmptyStreamIsRefused) {
  FILE *f = tmpfile();
  RecordingHooks hooks;
  EXPECT_EQ(read_long_list_set(f), nullptr);
  EXPECT_TRUE(hooks.saw("Bad long_list_set in file."));
  fclose(f);
}

}  // namespace
