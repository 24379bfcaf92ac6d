#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

std::vector<unsigned char> bytes_of(const df2_tab *t) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_df2_tab(f, t), 1);
  std::vector<unsigned char> b(static_cast<size_t>(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(b.data(), 1, b.size(), f), b.size());
  fclose(f);
  return b;
}

df2_tab *read_bytes(const std::vector<unsigned char> &b) {
  FILE *f = tmpfile();
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  rewind(f);
  df2_tab *t = read_df2_tab(f);
  fclose(f);
  return t;
}

TEST(FloatMatrix, RowsAreMadeOnFirstUse) {
  df2_tab *t = init_df2_tab(2);
  ASSERT_EQ(set_at_df2_tab(t, 7, 250, 1.5f), 1);
  EXPECT_EQ(t->rows, 8);
  EXPECT_EQ(get_at_df2_tab(t, 7, 250), 1.5f);
  EXPECT_EQ(get_at_df2_tab(t, 3, 0), 0.0f);
  EXPECT_EQ(get_at_df2_tab(t, 7, 1000), 0.0f);
  EXPECT_EQ(get_at_df2_tab(t, 99, 0), 0.0f);
  EXPECT_EQ(get_line_df2_tab(t, 3), nullptr);
  float *line = get_line_df2_tab(t, 7);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line[250], 1.5f);
  free_df2_tab(t);
}

TEST(FloatMatrix, WritesMarkersForMissingRows) {
  df2_tab *t = init_df2_tab(2);
  set_at_df2_tab(t, 7, 250, 1.5f);
  std::vector<unsigned char> b = bytes_of(t);
  const df_tab *row = static_cast<const df_tab *>(get_at_dp_tab(t->row_table, 7));
  ASSERT_GT(row->size, 250u);
  ASSERT_EQ(b.size(), 4 + 7 * 4 + 4 + 4 + 4 * static_cast<size_t>(row->size));
  EXPECT_EQ(read_int32_t_from_buffer(b.data()), 8);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(read_int32_t_from_buffer(b.data() + 4 + 4 * r), 0);
  EXPECT_EQ(read_int32_t_from_buffer(b.data() + 32), 1);
  EXPECT_EQ(read_int32_t_from_buffer(b.data() + 36), static_cast<int32_t>(row->size));
  EXPECT_EQ(read_float_from_buffer(b.data() + 40 + 4 * 250), 1.5f);

  df2_tab *back = read_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rows, 8);
  EXPECT_EQ(get_at_df2_tab(back, 7, 250), 1.5f);
  EXPECT_EQ(get_line_df2_tab(back, 2), nullptr);
  EXPECT_EQ(bytes_of(back), b);
  free_df2_tab(back);
  free_df2_tab(t);
}

TEST(FloatMatrix, ClearZeroesRowsAndResetsTheRowCount) {
  df2_tab *t = init_df2_tab(4);
  set_at_df2_tab(t, 1, 3, 2.0f);
  set_at_df2_tab(t, 5, 0, 4.0f);
  clear_df2_tab(t);
  EXPECT_EQ(t->rows, 0);
  EXPECT_EQ(get_at_df2_tab(t, 1, 3), 0.0f);
  set_at_df2_tab(t, 2, 0, 9.0f);
  EXPECT_EQ(t->rows, 3);
  df2_tab *back = read_bytes(bytes_of(t));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rows, 3);
  EXPECT_EQ(get_at_df2_tab(back, 2, 0), 9.0f);
  EXPECT_EQ(get_at_df2_tab(back, 5, 0), 0.0f);  // beyond the rows written
  free_df2_tab(back);
  free_df2_tab(t);
}

struct BadMatrix {
  const char *name;
  std::vector<int32_t> words;
};

class DamagedFloatMatrix : public ::testing::TestWithParam<BadMatrix> {};

TEST_P(DamagedFloatMatrix, IsRefusedWithTheTypesMessage) {
  std::vector<unsigned char> b(GetParam().words.size() * 4);
  for (size_t i = 0; i < GetParam().words.size(); ++i)
    write_int32_t_to_buffer(b.data() + 4 * i, GetParam().words[i]);
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(b), nullptr);
  EXPECT_TRUE(hooks.saw("Bad df2_tab in file."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFloatMatrix,
    ::testing::Values(BadMatrix{"Empty", {}}, BadMatrix{"NegativeRows", {-1}},
                      BadMatrix{"HugeRows", {0x7FFFFFFF, 0}},
                      BadMatrix{"MissingMarkers", {3, 0}},
                      BadMatrix{"HugeRow", {1, 1, 0x7FFFFFFF, 0}},
                      BadMatrix{"NegativeRowCount", {1, 1, -2}},
                      BadMatrix{"ShortRow", {1, 1, 3, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- dsz_tab

TEST(SizeTable, GrowsToTwiceTheSizeOrTheIndex) {
  dsz_tab *t = init_dsz_tab(4);
  ASSERT_NE(set_at_dsz_tab(t, 10, 1ull << 40), nullptr);
  EXPECT_EQ(t->size, 11u);
  EXPECT_EQ(get_at_dsz_tab(t, 10), 1ull << 40);
  ASSERT_NE(set_at_dsz_tab(t, 12, 5), nullptr);
  EXPECT_EQ(t->size, 22u);
  EXPECT_EQ(get_at_dsz_tab(t, 10), 1ull << 40);  // kept across growth
  EXPECT_EQ(get_at_dsz_tab(t, 21), 0u);
  EXPECT_EQ(get_at_dsz_tab(t, 22), 0u);
  clear_dsz_tab(t);
  EXPECT_EQ(get_at_dsz_tab(t, 12), 0u);
  EXPECT_EQ(t->size, 22u);
  free_dsz_tab(t);
}

TEST(SizeTable, AdjustOnlyGrows) {
  dsz_tab *t = init_dsz_tab(0);
  EXPECT_EQ(dsz_tab_adjust_size(t, 3), 1);
  EXPECT_EQ(t->size, 3u);
  set_at_dsz_tab(t, 2, 7);
  EXPECT_EQ(dsz_tab_adjust_size(t, 1), 1);
  EXPECT_EQ(t->size, 3u);
  EXPECT_EQ(get_at_dsz_tab(t, 2), 7u);
  free_dsz_tab(t);
}

}  // namespace
