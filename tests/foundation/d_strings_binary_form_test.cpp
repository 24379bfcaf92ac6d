#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

std::string int32s(std::initializer_list<uint32_t> values) {
  std::string out;
  for (uint32_t v : values)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
  return out;
}

template <class Writer>
std::string capture(Writer write) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  EXPECT_EQ(write(f), 1);
  fclose(f);
  std::string out(buf, len);
  free(buf);
  return out;
}

std::string written(const d_strings *t) {
  return capture([t](FILE *f) { return write_d_strings(f, t); });
}

d_strings *read_back(const std::string &bytes, d_strings *into = nullptr) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  d_strings *t = read_d_strings(into, f);
  fclose(f);
  return t;
}

// Equal tables: the same counts, offsets and used bytes.
void expect_equal(const d_strings *a, const d_strings *b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->count, b->count);
  EXPECT_EQ(a->highest, b->highest);
  EXPECT_EQ(a->used, b->used);
  for (uint32_t i = 0; i <= a->count; ++i)
    EXPECT_EQ(get_at_dl_tab(a->offsets, i), get_at_dl_tab(b->offsets, i)) << i;
  EXPECT_EQ(memcmp(a->buffer->buffer, b->buffer->buffer, a->used), 0);
}

class PackedStringsBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    table = init_d_strings(4);
    for (const char *s : {"ab", "", "c"}) d_strings_add_str(table, s);
    set_at_d_strings(table, 0, "xyz");  // leaves garbage, which is written too
  }
  void TearDown() override { rm_d_strings(table, 0); }
  d_strings *table = nullptr;
};

TEST_F(PackedStringsBinary, LayoutOfASmallTable) {
  d_strings *t = init_d_strings(4);
  d_strings_add_str(t, "a");
  d_strings_add_str(t, "b");
  ASSERT_EQ(t->used, 5u);
  std::string bytes = written(t);
  EXPECT_EQ(bytes.size(), 12u + 8 + 4 + 5);
  EXPECT_EQ(bytes, int32s({2, 1, 5, 1, 3, 0}) + std::string("\0a\0b\0", 5));
  FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
  d_strings *back = fread_d_strings(f);
  fclose(f);
  expect_equal(back, t);
  rm_d_strings(back, 0);
  rm_d_strings(t, 0);
}

TEST_F(PackedStringsBinary, WriteThenReadGivesAnEqualTable) {
  std::string bytes = written(table);
  EXPECT_EQ(capture([this](FILE *f) { return fwrite_d_strings(table, f); }), bytes);
  d_strings *back = read_back(bytes);
  expect_equal(back, table);
  EXPECT_GE(back->offsets->size, table->count + 10);
  EXPECT_GE(back->buffer->capacity, table->used + 10ull);
  EXPECT_STREQ(get_at_d_strings(nullptr, back, 0), "xyz");
  EXPECT_EQ(d_strings_add_str(back, "more"), 4u);
  rm_d_strings(back, 0);
}

TEST_F(PackedStringsBinary, ReadingIntoAGivenTableReplacesItsContent) {
  d_strings *into = init_d_strings(2);
  for (int i = 0; i < 30; ++i) d_strings_add_str(into, "old string");
  d_strings *back = read_back(written(table), into);
  EXPECT_EQ(back, into);
  expect_equal(into, table);
  // No offset of the old content survives beyond the new strings.
  for (uint32_t i = table->count; i < 40; ++i) {
    EXPECT_STREQ(get_at_d_strings(nullptr, into, i), "") << i;
  }
  rm_d_strings(into, 0);
}

TEST_F(PackedStringsBinary, VioHandleFormIsTheSameBytes) {
  vio_handle *out = init_empty_mem_vio_handle();
  EXPECT_EQ(vio_write_d_strings(table, out), 1);
  size_t n = 0;
  unsigned char *bytes = get_bytes_mem_vio_handle(out, &n);
  std::string expected = written(table);
  ASSERT_EQ(n, expected.size());
  EXPECT_EQ(memcmp(bytes, expected.data(), n), 0);
  vio_handle *in = init_mem_vio_handle(bytes, n);
  d_strings *back = vio_read_d_strings(in, nullptr);
  expect_equal(back, table);
  rm_d_strings(back, 0);
  close_vio_handle(in);

  for (size_t cut = 0; cut < n; ++cut) {
    RecordingHooks hooks;
    vio_handle *shortened = init_mem_vio_handle(bytes, cut);
    EXPECT_EQ(vio_read_d_strings(shortened, nullptr), nullptr) << cut;
    EXPECT_TRUE(hooks.saw(KX_BAD_D_STRINGS)) << cut;
    close_vio_handle(shortened);
  }
  close_vio_handle(out);
}

TEST_F(PackedStringsBinary, TruncatedFilesAreReported) {
  std::string bytes = written(table);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(bytes.substr(0, cut)), nullptr) << cut;
    ASSERT_EQ(hooks.count(), 1u) << cut;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
    EXPECT_EQ(hooks.reports()[0].text, KX_BAD_D_STRINGS);
  }
}

// A given table that a read filled, or filled in part before it failed,
// keeps no offset once cleared: the offsets read (the closing one too, which
// the form does not bind to 0), and those of a long table read in pieces
// before a damaged offset in a later piece.
TEST_F(PackedStringsBinary, AReadTableClearsToNoOffsets) {
  const std::string bytes = written(table);
  std::string closing = bytes;
  const uint32_t one = 1, beyond = 0xffffffu;
  memcpy(&closing[24], &one, 4);  // the closing offset, below used
  d_strings *many = init_d_strings(4);
  for (int i = 0; i < 1500; ++i) d_strings_add_str(many, "m");
  std::string damaged = written(many);
  rm_d_strings(many, 0);
  memcpy(&damaged[12 + 4 * 1400], &beyond, 4);
  for (const std::string &form : {bytes, closing, damaged}) {
    RecordingHooks hooks;
    d_strings *into = init_d_strings(2);
    d_strings_add_str(into, "was here");
    read_back(form, into);
    clear_d_strings(into);
    for (uint32_t i = 0; i < into->offsets->size; ++i) {
      EXPECT_EQ(get_at_dl_tab(into->offsets, i), 0) << form.size() << " " << i;
      EXPECT_STREQ(get_at_d_strings(nullptr, into, i), "") << form.size() << " " << i;
    }
    rm_d_strings(into, 0);
  }
}

TEST_F(PackedStringsBinary, DamagedCountsAreReportedAndAGivenTableIsLeftEmpty) {
  std::string bytes = written(table);
  struct Damage {
    size_t at;
    uint32_t value;
  };
  const std::vector<Damage> damages = {
      {0, 0xffffffffu},  // negative count
      {0, 0x7fffffffu},  // count beyond the bytes
      {0, 1000},         // count beyond the bytes
      {4, 0xffffffffu},  // negative highest index
      {4, 4},            // highest index above the count
      {8, 0},            // no byte 0
      {8, 0x7fffffffu},  // used beyond the bytes
      {12, 200},         // an offset beyond used
      {24, 10},          // the trailing offset not below used
  };
  for (const Damage &d : damages) {
    std::string bad = bytes;
    memcpy(&bad[d.at], &d.value, 4);
    RecordingHooks hooks;
    d_strings *into = init_d_strings(2);
    d_strings_add_str(into, "was here");
    EXPECT_EQ(read_back(bad, into), nullptr) << d.at << " " << d.value;
    EXPECT_TRUE(hooks.saw(KX_BAD_D_STRINGS));
    EXPECT_EQ(into->count, 0u);
    EXPECT_EQ(into->used, 1u);
    EXPECT_STREQ(get_at_d_strings(nullptr, into, 0), "");
    rm_d_strings(into, 0);
  }
}

TEST(PackedStringsBinaryForm, StringsOfAReadTableEndInsideTheBuffer) {
  // The last string has no terminator in the file; it must still end.
  std::string bytes = int32s({1, 0, 4, 1, 0}) + std::string("\0abc", 4);
  d_strings *t = read_back(bytes);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 0), "abc");
  rm_d_strings(t, 0);
}

}  // namespace
