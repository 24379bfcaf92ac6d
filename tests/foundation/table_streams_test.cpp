// Stream and vio_handle forms of the tables: exact bytes, round trips, and
// stored sizes that the data cannot back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/tables.h"
#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

// A seekable in-memory stream, written then rewound for reading.
class StreamTest : public testing::Test {
 protected:
  FILE *stream = nullptr;
  void SetUp() override {
    stream = tmpfile();
    ASSERT_NE(stream, nullptr);
  }
  void TearDown() override { fclose(stream); }
  std::vector<unsigned char> bytes() {
    fflush(stream);
    long end = ftell(stream);
    std::vector<unsigned char> out(static_cast<size_t>(end));
    rewind(stream);
    EXPECT_EQ(fread(out.data(), 1, out.size(), stream), out.size());
    rewind(stream);
    return out;
  }
  void put(const std::vector<unsigned char> &b) {
    fwrite(b.data(), 1, b.size(), stream);
    rewind(stream);
  }
};

TEST_F(StreamTest, IntegerTableIsSizeThenLittleEndianCells) {
  dl_tab *t = init_dl_tab(3);
  set_at_dl_tab(t, 0, 1);
  set_at_dl_tab(t, 1, -2);
  set_at_dl_tab(t, 2, 0x01020304);
  EXPECT_EQ(write_dl_tab(stream, t), 1);
  std::vector<unsigned char> expect = {3, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1};
  EXPECT_EQ(bytes(), expect);
  dl_tab *back = read_dl_tab(stream);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size, 3u);
  EXPECT_EQ(memcmp(back->cells, t->cells, 12), 0);
  EXPECT_EQ(back->region, nullptr);
  EXPECT_EQ(back->growable, 1);
  free_dl_tab(t);
  free_dl_tab(back);
}

TEST_F(StreamTest, FloatPointerAndGenericTablesRoundTrip) {
  df_tab *f = init_df_tab(2);
  set_at_df_tab(f, 0, 1.0f);
  set_at_df_tab(f, 1, -0.5f);
  int a;
  dp_tab *p = init_dp_tab(2);
  set_at_dp_tab(p, 1, &a);
  d_tab *d = init_d_tab(3, 2);
  set_at_d_tab(d, 0, "abc");
  set_at_d_tab(d, 1, "xyz");
  write_df_tab(stream, f);
  write_dp_tab(stream, p);
  write_d_tab(stream, d);
  std::vector<unsigned char> b = bytes();
  // 4 + 2×4, 4 + 2×8, 4 + 4 + 2×3
  ASSERT_EQ(b.size(), 12u + 20u + 14u);
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + 4, b.begin() + 8),
            (std::vector<unsigned char>{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + 32, b.begin() + 40),
            (std::vector<unsigned char>{2, 0, 0, 0, 3, 0, 0, 0}));

  df_tab *f2 = read_df_tab(stream);
  dp_tab *p2 = read_dp_tab(stream);
  d_tab *d2 = read_d_tab(stream);
  ASSERT_TRUE(f2 && p2 && d2);
  EXPECT_EQ(*get_at_df_tab(f2, 1), -0.5f);
  EXPECT_EQ(get_at_dp_tab(p2, 0), nullptr);
  EXPECT_EQ(get_at_dp_tab(p2, 1), &a);
  EXPECT_EQ(d2->count, 2u);
  EXPECT_EQ(d2->elt_size, 3u);
  EXPECT_EQ(memcmp(d2->bytes, "abcxyz", 6), 0);
  free_df_tab(f);
  free_dp_tab(p);
  free_d_tab(d);
  free_df_tab(f2);
  free_dp_tab(p2);
  free_d_tab(d2);
}

TEST_F(StreamTest, EmptyTablesRoundTrip) {
  dl_tab *t = init_dl_tab(0);
  write_dl_tab(stream, t);
  EXPECT_EQ(bytes().size(), 4u);
  dl_tab *back = read_dl_tab(stream);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size, 0u);
  EXPECT_NE(set_at_dl_tab(back, 0, 1), nullptr);
  free_dl_tab(t);
  free_dl_tab(back);
}

// Stored sizes that the rest of the file cannot hold: each reader refuses
// the object with a warning instead of sizing a table by it.
TEST_F(StreamTest, SizesBeyondTheFileAreRefused) {
  RecordingHooks hooks;
  struct Case {
    const char *name;
    std::vector<unsigned char> file;
    std::function<void *(FILE *)> read;
  } cases[] = {
      {"dl_tab huge", {0xFF, 0xFF, 0xFF, 0xFF}, [](FILE *s) -> void * { return read_dl_tab(s); }},
      {"dl_tab truncated", {3, 0, 0, 0, 1, 0, 0, 0}, [](FILE *s) -> void * { return read_dl_tab(s); }},
      {"dp_tab", {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, [](FILE *s) -> void * { return read_dp_tab(s); }},
      {"df_tab", {0, 0, 0, 0x40}, [](FILE *s) -> void * { return read_df_tab(s); }},
      {"d_tab", {2, 0, 0, 0, 8, 0, 0, 0, 1}, [](FILE *s) -> void * { return read_d_tab(s); }},
      {"d_tab product overflows", {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0x01, 0},
       [](FILE *s) -> void * { return read_d_tab(s); }},
  };
  for (const auto &c : cases) {
    FILE *s = tmpfile();
    fwrite(c.file.data(), 1, c.file.size(), s);
    rewind(s);
    hooks.clear();
    EXPECT_EQ(c.read(s), nullptr) << c.name;
    ASSERT_EQ(hooks.count(), 1u) << c.name;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING) << c.name;
    fclose(s);
  }
}

TEST_F(StreamTest, EmptyFileGivesAnEmptyTable) {
  // Missing bytes read as 0: an empty stream holds the size 0.
  dl_tab *t = read_dl_tab(stream);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 0u);
  free_dl_tab(t);
}

// ------------------------------------------------------------ vio

std::vector<unsigned char> handle_bytes(vio_handle *h) {
  size_t n = 0;
  unsigned char *b = get_bytes_mem_vio_handle(h, &n);
  return std::vector<unsigned char>(b, b + n);
}

TEST_F(StreamTest, VioFormIsTheStreamForm) {
  dl_tab *t = init_dl_tab(3);
  set_at_dl_tab(t, 0, 7);
  set_at_dl_tab(t, 2, -1);
  write_dl_tab(stream, t);
  vio_handle *h = init_empty_mem_vio_handle();
  EXPECT_EQ(vio_write_dl_tab(h, t), 1);
  std::vector<unsigned char> written = handle_bytes(h);
  EXPECT_EQ(written, bytes());
  close_vio_handle(h);

  vio_handle *in = init_mem_vio_handle(written.data(), written.size());
  dl_tab *back = vio_read_dl_tab(in, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size, 3u);
  EXPECT_EQ(memcmp(back->cells, t->cells, 12), 0);
  close_vio_handle(in);
  free_dl_tab(t);
  free_dl_tab(back);
}

TEST(VioTable, ReadingIntoATableGrowsItOrKeepsItsTail) {
  std::vector<unsigned char> data = {2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0};
  // A larger table keeps its cells beyond the stored size.
  dl_tab *big = init_dl_tab(4);
  for (uint32_t i = 0; i < 4; i++) set_at_dl_tab(big, i, 9);
  vio_handle *h = init_mem_vio_handle(data.data(), data.size());
  EXPECT_EQ(vio_read_dl_tab(h, big), big);
  close_vio_handle(h);
  EXPECT_EQ(big->size, 4u);
  EXPECT_EQ(get_at_dl_tab(big, 0), 5);
  EXPECT_EQ(get_at_dl_tab(big, 1), 6);
  EXPECT_EQ(get_at_dl_tab(big, 2), 9);
  EXPECT_EQ(get_at_dl_tab(big, 3), 9);
  free_dl_tab(big);

  // A smaller one grows by the 30% rule: 10 cells needing 11 become 13.
  std::vector<unsigned char> eleven(4 + 44, 0);
  eleven[0] = 11;
  eleven[4 + 40] = 3;
  dl_tab *small = init_dl_tab(10);
  h = init_mem_vio_handle(eleven.data(), eleven.size());
  EXPECT_EQ(vio_read_dl_tab(h, small), small);
  close_vio_handle(h);
  EXPECT_EQ(small->size, 13u);
  EXPECT_EQ(get_at_dl_tab(small, 10), 3);
  free_dl_tab(small);
}

TEST(VioTable, DamagedSizesAreRefused) {
  RecordingHooks hooks;
  dl_tab *t = init_dl_tab(2);
  set_at_dl_tab(t, 0, 4);
  // Two bytes only: the size reads as all ones.
  std::vector<unsigned char> cut = {1, 0};
  vio_handle *h = init_mem_vio_handle(cut.data(), cut.size());
  EXPECT_EQ(vio_read_dl_tab(h, t), nullptr);
  close_vio_handle(h);
  std::vector<unsigned char> short_cells = {3, 0, 0, 0, 1, 0, 0, 0};
  h = init_mem_vio_handle(short_cells.data(), short_cells.size());
  EXPECT_EQ(vio_read_dl_tab(h, nullptr), nullptr);
  close_vio_handle(h);
  EXPECT_EQ(hooks.count(), 2u);
  // The table handed in is untouched.
  EXPECT_EQ(t->size, 2u);
  EXPECT_EQ(get_at_dl_tab(t, 0), 4);
  free_dl_tab(t);
}

TEST(VioTable, NullHandleIsAFailedCheck) {
  RecordingHooks hooks;
  dl_tab *t = init_dl_tab(1);
  EXPECT_EQ(vio_write_dl_tab(nullptr, t), 0);
  EXPECT_EQ(vio_read_dl_tab(nullptr, t), nullptr);
  EXPECT_TRUE(hooks.saw("Condition failed: handle != NULL"));
  free_dl_tab(t);
}

}  // namespace
