// dl2_tab, d2_strings and static_dl2_tab: rows made on first use, stream
// forms, frozen rows and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/two_dim_tables.h"
#include "foundation/vio_handle.h"
#include "foundation/frozen_tables_support.h"
#include "support/recording_hook.h"

using namespace frozen_test;

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kEnd = 100000001;

template <typename T, typename R>
T *read_back(const std::string &bytes, R reader) {
  FILE *f = stream_over(bytes);
  T *t = reader(f);
  fclose(f);
  return t;
}

}  // namespace

TEST(IntegerGrid, EmptyTableWritesZeroThenAbsentRow) {
  dl2_tab *t = init_dl2_tab(4);
  std::string bytes = bytes_written([t](FILE *f) { write_dl2_tab(f, t); });
  EXPECT_EQ(bytes, le32(0) + le32(100000000));
  dl2_tab *back = read_back<dl2_tab>(bytes, read_dl2_tab);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_at_dl2_tab(back, 0, 0), kAbsent);
  free_dl2_tab(back);
  free_dl2_tab(t);
}

TEST(IntegerGrid, MissingRowsAndMissingColumnsDiffer) {
  dl2_tab *t = init_dl2_tab(1);
  ASSERT_NE(set_at_dl2_tab(t, 3, 5, 42), nullptr);
  EXPECT_EQ(t->highest, 3u);
  EXPECT_EQ(get_at_dl2_tab(t, 3, 5), 42);
  EXPECT_EQ(get_at_dl2_tab(t, 3, 500), 0);
  EXPECT_EQ(get_at_dl2_tab(t, 2, 0), kAbsent);
  EXPECT_EQ(get_line_dl2_tab(t, 2), nullptr);
  EXPECT_EQ(get_line_dl2_tab(t, 3)[5], 42);
  clear_dl2_tab(t);
  EXPECT_EQ(get_at_dl2_tab(t, 3, 5), 0);
  EXPECT_EQ(t->highest, 3u);
  free_dl2_tab(t);
}

TEST(IntegerGrid, StreamRoundTripAndDamage) {
  dl2_tab *t = init_dl2_tab(1);
  set_at_dl2_tab(t, 0, 1, 7);
  set_at_dl2_tab(t, 2, 0, 9);
  std::string bytes = bytes_written([t](FILE *f) { write_dl2_tab(f, t); });
  dl2_tab *back = read_back<dl2_tab>(bytes, read_dl2_tab);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_at_dl2_tab(back, 0, 1), 7);
  EXPECT_EQ(get_at_dl2_tab(back, 1, 0), kAbsent);
  EXPECT_EQ(get_at_dl2_tab(back, 2, 0), 9);
  free_dl2_tab(back);
  for (size_t n = 0; n < bytes.size(); ++n) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back<dl2_tab>(bytes.substr(0, n), read_dl2_tab), nullptr) << n;
    EXPECT_TRUE(hooks.saw(KX_BAD_DL2_TAB)) << n;
  }
  std::string huge = bytes;
  set_le32(huge, 0, 0xFFFFFFF0);
  RecordingHooks hooks;
  EXPECT_EQ(read_back<dl2_tab>(huge, read_dl2_tab), nullptr);
  free_dl2_tab(t);
}

TEST(StringGrid, RowsBelowTheFirstSetOneAreMarkedAbsent) {
  d2_strings *t = init_d2_strings(1);
  ASSERT_EQ(set_at_d2_strings(t, 5, 1, "five"), 1);
  EXPECT_EQ(t->nb_rows, 6u);
  EXPECT_STREQ(get_at_d2_strings(t, 5, 1), "five");
  EXPECT_EQ(get_at_d2_strings(t, 4, 0), nullptr);
  std::string bytes = bytes_written([t](FILE *f) { write_d2_strings(f, t); });
  EXPECT_EQ(le32_at(bytes, 0), 6u);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(le32_at(bytes, 4 + 4 * r), 100000000u);
  EXPECT_EQ(le32_at(bytes, 24), 1u);
  d2_strings *back = read_back<d2_strings>(bytes, read_d2_strings);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_rows, 6u);
  EXPECT_STREQ(get_at_d2_strings(back, 5, 1), "five");
  EXPECT_EQ(get_at_d2_strings(back, 0, 0), nullptr);
  free_d2_strings(back);
  for (size_t n = 0; n < bytes.size(); ++n) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back<d2_strings>(bytes.substr(0, n), read_d2_strings), nullptr) << n;
    EXPECT_TRUE(hooks.saw(KX_BAD_D2_STRINGS)) << n;
  }
  free_d2_strings(t);
}

TEST(StringGrid, LinesClearingAndTheHandleForm) {
  d2_strings *t = init_d2_strings(2);
  set_at_d2_strings(t, 1, 0, "a");
  compact_set_at_d2_strings(t, 1, 1, "b");
  d_strings *line = init_d_strings(4);
  EXPECT_EQ(get_line_d2_strings(line, t, 1, 2), 1);
  EXPECT_STREQ(get_at_d_strings(nullptr, line, 1), "b");

  FILE *f = scratch_stream();
  vio_handle *h = impl_create_stdio_vio_handle(f, 0);
  ASSERT_EQ(vio_write_d2_strings(h, t), 1);
  rewind(f);
  d2_strings *back = vio_read_d2_strings(h);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_rows, 2u);
  EXPECT_STREQ(get_at_d2_strings(back, 1, 1), "b");
  EXPECT_STREQ(get_at_d2_strings(back, 0, 0), "");  // written as an empty row
  free_d2_strings(back);
  close_vio_handle(h);
  fclose(f);

  clear_d2_strings(t);
  EXPECT_STREQ(get_at_d2_strings(t, 1, 0), "");
  rm_d_strings(line, 0);
  free_d2_strings(t);
}

TEST(FrozenGrid, ConvertedRowsKeepTheirEndCells) {
  dl2_tab *source = init_dl2_tab(2);
  const std::vector<std::vector<int32_t>> rows = {{4, 5, 6}, {}, {7}};
  for (uint32_t r = 0; r < rows.size(); ++r) {
    uint32_t c = 0;
    for (int32_t v : rows[r]) set_at_dl2_tab(source, r, c++, v);
    set_at_dl2_tab(source, r, c, kEnd);
  }
  static_dl2_tab *t = dl2_tab_to_static_dl2_tab(source, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nb_values, 4u + 3u);  // sum of sizes plus one end cell per row
  for (uint32_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(get_row_size_static_dl2_tab(t, r), rows[r].size());
    for (uint32_t c = 0; c < rows[r].size(); ++c)
      EXPECT_EQ(get_at_static_dl2_tab(t, r, c), static_cast<uint32_t>(rows[r][c]));
    EXPECT_EQ(get_at_static_dl2_tab(t, r, rows[r].size()), 100000000u);
  }
  EXPECT_EQ(get_row_size_static_dl2_tab(t, 3), 0u);
  EXPECT_EQ(get_line_static_dl2_tab(t, 3), nullptr);
  rm_static_dl2_tab(t, 0);

  RecordingHooks hooks;
  EXPECT_EQ(dl2_tab_to_static_dl2_tab(source, 4), nullptr);  // row 3 missing
  set_at_dl2_tab(source, 3, 0, 1);                          // a row without an end cell
  EXPECT_EQ(dl2_tab_to_static_dl2_tab(source, 4), nullptr);
  free_dl2_tab(source);
}

TEST(FrozenGrid, AppendedRowsAreBackToBack) {
  static_dl2_tab *t = init_semi_static_dl2_tab(1);
  const int32_t a[] = {1, 2, 3}, b[] = {9};
  EXPECT_EQ(add_row_static_dl2_tab(t, a, 3), 0u);
  EXPECT_EQ(add_row_static_dl2_tab(t, b, 0), 1u);
  EXPECT_EQ(add_row_static_dl2_tab(t, b, 1), 2u);
  freeze_static_dl2_tab(t);
  EXPECT_EQ(t->building_values, nullptr);
  EXPECT_EQ(t->nb_values, 4u);
  EXPECT_EQ(get_at_static_dl2_tab(t, 0, 2), 3u);
  EXPECT_EQ(get_row_size_static_dl2_tab(t, 1), 0u);
  EXPECT_EQ(get_at_static_dl2_tab(t, 2, 0), 9u);
  EXPECT_EQ(get_line_static_dl2_tab(t, 2)[0], 9u);

  std::string bytes = bytes_written([t](FILE *f) { write_static_dl2_tab(f, t); });
  EXPECT_EQ(bytes, le32(9238746) + le32(1) + le32(3) + le32(4) + le32(3) + le32(0) + le32(1) +
                       le32(0) + le32(3) + le32(3) + le32(1) + le32(2) + le32(3) + le32(9));
  static_dl2_tab *back = read_back<static_dl2_tab>(bytes, read_static_dl2_tab);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_at_static_dl2_tab(back, 0, 1), 2u);
  EXPECT_EQ(get_at_static_dl2_tab(back, 2, 0), 9u);
  rm_static_dl2_tab(back, 0);

  for (size_t n = 0; n < bytes.size(); ++n) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back<static_dl2_tab>(bytes.substr(0, n), read_static_dl2_tab), nullptr) << n;
  }
  struct Case {
    size_t at;
    uint32_t value;
    bool silent;
  } cases[] = {{0, 9238747, true}, {4, 2, true}, {8, 0x7FFFFFFF, false},
               {12, 0x7FFFFFFF, false}, {28, 2, false} /* row 1 start past V */};
  for (const Case &c : cases) {
    std::string damaged = bytes;
    set_le32(damaged, c.at, c.value);
    RecordingHooks hooks;
    EXPECT_EQ(read_back<static_dl2_tab>(damaged, read_static_dl2_tab), nullptr) << c.at;
    EXPECT_EQ(hooks.count() == 0, c.silent) << c.at;
  }
  rm_static_dl2_tab(t, 0);
}

TEST(FrozenGrid, PathLoaderIsSilent) {
  static_dl2_tab *t = init_semi_static_dl2_tab(2);
  const int32_t a[] = {5};
  add_row_static_dl2_tab(t, a, 1);
  TempPath path;
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, KX_FAMILY_ENGINE, STATIC_DL2_TAB_TYPE);
  write_static_dl2_tab(f, t);
  fclose(f);
  static_dl2_tab *loaded = load_static_dl2_tab(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(get_at_static_dl2_tab(loaded, 0, 0), 5u);
  rm_static_dl2_tab(loaded, 0);
  RecordingHooks hooks;
  EXPECT_EQ(load_static_dl2_tab("/nonexistent/grid"), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  t->ref_count = 2;
  rm_static_dl2_tab(t, 3);
  EXPECT_EQ(t->ref_count, 2u);
  rm_static_dl2_tab(t, 0);
  rm_static_dl2_tab(t, 0);
}

TEST(FrozenGrid, ReleasingBeforeFreezingFreesTheBuildingTables) {
  static_dl2_tab *t = init_semi_static_dl2_tab(4);
  const int32_t a[] = {1, 2};
  add_row_static_dl2_tab(t, a, 2);
  rm_static_dl2_tab(t, 0);  // leak-checked under ASan
}
