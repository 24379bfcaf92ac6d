// static_d_strings: freezing, indexing, file form, damaged files, images.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/images.h"
#include "foundation/static_d_strings.h"
#include "foundation/frozen_tables_support.h"
#include "support/recording_hook.h"

using namespace frozen_test;

namespace {

struct Frozen : ::testing::Test {
  void SetUp() override {
    source = init_d_strings(4);
    set_at_d_strings(source, 0, "alpha");
    set_at_d_strings(source, 1, "");
    set_at_d_strings(source, 2, "gamma");
    t = d_strings_to_static_d_strings(4, source);
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override {
    rm_static_d_strings(t, 0);
    rm_d_strings(source, 0);
  }
  std::string written() {
    return bytes_written([this](FILE *f) { write_static_d_strings(f, t); });
  }
  d_strings *source = nullptr;
  static_d_strings *t = nullptr;
};

static_d_strings *read_bytes(const std::string &bytes) {
  FILE *f = stream_over(bytes);
  static_d_strings *r = read_static_d_strings(f);
  fclose(f);
  return r;
}

}  // namespace

TEST(FrozenStringsEmpty, ZeroStringsGiveNull) {
  d_strings *empty = init_d_strings(1);
  EXPECT_EQ(d_strings_to_static_d_strings(0, empty), nullptr);
  rm_d_strings(empty, 0);
}

TEST_F(Frozen, StringsAreIndexedInOrder) {
  EXPECT_EQ(t->nb_strings, 4u);
  EXPECT_STREQ(get_at_static_d_strings(0, t), "alpha");
  EXPECT_STREQ(get_at_static_d_strings(1, t), "");
  EXPECT_STREQ(get_at_static_d_strings(2, t), "gamma");
  EXPECT_STREQ(get_at_static_d_strings(3, t), "");  // never set
  EXPECT_EQ(get_at_static_d_strings(4, t), nullptr);
  EXPECT_EQ(t->offsets[2], t->offsets[1] + 1);  // an empty string takes its NUL
}

TEST_F(Frozen, FileFormRoundTripsByteForByte) {
  std::string bytes = written();
  EXPECT_EQ(le32_at(bytes, 0), 9234323u);
  EXPECT_EQ(le32_at(bytes, 4), 1u);
  EXPECT_EQ(le32_at(bytes, 8), 4u);
  static_d_strings *back = read_bytes(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_strings, t->nb_strings);
  EXPECT_EQ(back->pool_length, t->pool_length);
  EXPECT_EQ(memcmp(back->offsets, t->offsets, 4 * t->nb_strings), 0);
  EXPECT_EQ(memcmp(back->pool, t->pool, t->pool_length), 0);
  rm_static_d_strings(back, 0);
}

TEST_F(Frozen, EveryTruncationIsRefused) {
  std::string bytes = written();
  for (size_t n = 0; n < bytes.size(); ++n) {
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes(bytes.substr(0, n)), nullptr) << n;
    EXPECT_EQ(hooks.count(), 1u) << n;
  }
}

TEST_F(Frozen, DamagedFieldsGiveTheirMessages) {
  const std::string good = written();
  struct Case {
    size_t at;
    uint32_t value;
    const char *message;
  } cases[] = {
      {0, 1234, "Incorrect file type (1234)\n"},
      {4, 2, "Unknown version (2)\n"},
      {8, 0x7FFFFFFF, KX_BAD_STATIC_D_STRINGS},
      {12, 500, KX_BAD_STATIC_D_STRINGS},                       // offset past the pool
      {12 + 16, 0xFFFFFFFF, KX_BAD_STATIC_D_STRINGS},           // pool length
  };
  for (const Case &c : cases) {
    std::string bytes = good;
    set_le32(bytes, c.at, c.value);
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes(bytes), nullptr) << c.message;
    EXPECT_TRUE(hooks.saw(c.message)) << c.message;
  }
  std::string unterminated = good;
  unterminated.back() = 'x';
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(unterminated), nullptr);
  EXPECT_TRUE(hooks.saw(KX_BAD_STATIC_D_STRINGS));
}

TEST_F(Frozen, PathLoaderMessages) {
  TempPath path;
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, KX_FAMILY_ENGINE, 9234323);
  write_static_d_strings(f, t);
  fclose(f);
  static_d_strings *loaded = load_static_d_strings(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(get_at_static_d_strings(2, loaded), "gamma");
  rm_static_d_strings(loaded, 0);

  f = fopen(path.c_str(), "wb");
  write_file_type(f, KX_FAMILY_ENGINE, 77);
  fclose(f);
  {
    RecordingHooks hooks;
    EXPECT_EQ(load_static_d_strings(path.c_str()), nullptr);
    EXPECT_TRUE(hooks.saw(std::string(path.c_str()) + ": unknown file type (77)\n"));
  }
  RecordingHooks hooks;
  EXPECT_EQ(load_static_d_strings("/nonexistent/strings"), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/strings: cannot open file\n"));
}

TEST_F(Frozen, ImagesInMemoryAndInFiles) {
  uint64_t size = mem_static_d_strings(t);
  EXPECT_EQ(size, 40 + amem_size(16) + amem_size(t->pool_length));
  std::vector<uint64_t> buffer(size / 8);
  ASSERT_EQ(serialize_static_d_strings(buffer.data(), t), size);
  static_d_strings *copy =
      offset_pointers_static_d_strings(reinterpret_cast<static_d_strings *>(buffer.data()), 0, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner, -1);
  EXPECT_STREQ(get_at_static_d_strings(2, copy), "gamma");
  rm_static_d_strings(copy, -1);  // the record only; the arrays are the buffer's

  FILE *f = scratch_stream();
  ASSERT_EQ(serialize_to_file_static_d_strings(f, t), size);
  std::string bytes(size, '\0');
  rewind(f);
  ASSERT_EQ(fread(bytes.data(), 1, size, f), size);
  fclose(f);
  std::vector<uint64_t> mapped(size / 8);
  memcpy(mapped.data(), bytes.data(), size);
  {
    am_relocation_window window(mapped.data(), size);
    copy = offset_pointers_static_d_strings(reinterpret_cast<static_d_strings *>(mapped.data()),
                                            reinterpret_cast<uint64_t>(mapped.data()), 1);
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(get_at_static_d_strings(0, copy), "alpha");
  rm_static_d_strings(copy, -1);
}
