#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/system.h"
#include "foundation/tables.h"

namespace {

std::vector<std::string> strings_of(const d_strings *t) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < t->count; ++i) out.emplace_back(get_at_d_strings(nullptr, t, i));
  return out;
}

class PackedStringsImage : public ::testing::Test {
 protected:
  void SetUp() override {
    table = init_d_strings(3);
    for (const char *s : {"alpha", "", "gamma", "delta"}) d_strings_add_str(table, s);
    expected = strings_of(table);
  }
  void TearDown() override { rm_d_strings(table, 0); }
  d_strings *table = nullptr;
  std::vector<std::string> expected;
};

TEST_F(PackedStringsImage, SizeIsTheRecordAndBothParts) {
  EXPECT_EQ(mem_d_strings(table), 48 + mem_dl_tab(table->offsets) + mem_d_string(table->buffer));
  std::vector<uint64_t> image(mem_d_strings(table) / 8);
  EXPECT_EQ(serialize_d_strings(image.data(), table), mem_d_strings(table));
  // Record: counts, then the two sub-images right behind it.
  const auto *bytes = reinterpret_cast<const unsigned char *>(image.data());
  uint32_t count;
  memcpy(&count, bytes + 8, 4);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(image[3], reinterpret_cast<uintptr_t>(bytes + 48));
  EXPECT_EQ(image[4], reinterpret_cast<uintptr_t>(bytes + 48 + mem_dl_tab(table->offsets)));
}

TEST_F(PackedStringsImage, MemoryImageRelocatesAfterACopy) {
  uint64_t size = mem_d_strings(table);
  std::vector<uint64_t> a(size / 8), b(size / 8);
  serialize_d_strings(a.data(), table);
  memcpy(b.data(), a.data(), size);
  uint64_t delta;
  int sign;
  am_delta_sign(b.data(), reinterpret_cast<uintptr_t>(a.data()), &delta, &sign);
  a.assign(a.size(), 0);  // the original must not be needed any more

  plmr *region = init_plmr(1000);
  d_strings *copy;
  {
    am_relocation_window window(b.data(), size);
    copy = offset_pointers_d_strings_with_plmr(reinterpret_cast<const d_strings *>(b.data()), delta,
                                               sign, region);
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner, -1);
  EXPECT_EQ(copy->scratch, nullptr);
  EXPECT_EQ(strings_of(copy), expected);
  rm_d_strings(copy, -1);  // an image table is never released piece by piece
  EXPECT_EQ(strings_of(copy), expected);

  d_strings *heap = offset_pointers_d_strings(reinterpret_cast<const d_strings *>(b.data()), delta, sign);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(strings_of(heap), expected);
  kx_free(heap);
  free_plmr(region);
}

TEST_F(PackedStringsImage, DamagedImagesAreRefused) {
  uint64_t size = mem_d_strings(table);
  std::vector<uint64_t> image(size / 8);
  serialize_d_strings(image.data(), table);
  auto *bytes = reinterpret_cast<unsigned char *>(image.data());
  am_relocation_window window(image.data(), size);
  auto with = [&](size_t at, uint32_t value) {
    uint32_t kept;
    memcpy(&kept, bytes + at, 4);
    memcpy(bytes + at, &value, 4);
    d_strings *copy = offset_pointers_d_strings(reinterpret_cast<const d_strings *>(bytes), 0, 1);
    memcpy(bytes + at, &kept, 4);
    return copy;
  };
  EXPECT_EQ(with(12, 0), nullptr);                    // used 0
  EXPECT_EQ(with(12, 1), nullptr);                    // offsets beyond used
  EXPECT_EQ(with(12, 1000000), nullptr);              // used beyond the buffer
  EXPECT_EQ(with(16, 9), nullptr);                    // highest index above the count
  EXPECT_EQ(with(28, 1), nullptr);                    // offsets pointer leaves the window
  d_strings *intact = offset_pointers_d_strings(reinterpret_cast<const d_strings *>(bytes), 0, 1);
  ASSERT_NE(intact, nullptr);
  EXPECT_EQ(strings_of(intact), expected);
  kx_free(intact);
}

TEST_F(PackedStringsImage, FileImageMapsAndRelocates) {
  d_string *path = init_d_string(100);
  int fd = -1;
  ASSERT_EQ(kx_tempfile(path, nullptr, &fd), 0);
  FILE *f = fdopen(fd, "w+b");
  ASSERT_NE(f, nullptr);
  uint64_t written = serialize_to_file_d_strings(f, table);
  fclose(f);
  EXPECT_EQ(written, mem_d_strings(table));

  uint64_t length = 0;
  void *mapped = get_mmap_file(path->buffer, &length);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(length, written);
  uint64_t pointers[2];
  memcpy(pointers, static_cast<char *>(mapped) + 24, 16);
  EXPECT_EQ(pointers[0], 48u);  // file offsets, not addresses
  EXPECT_EQ(pointers[1], 48 + mem_dl_tab(table->offsets));
  plmr *region = init_plmr(1000);
  {
    am_relocation_window window(mapped, length);
    uint64_t delta;
    int sign;
    am_delta_sign(mapped, 0, &delta, &sign);
    d_strings *copy = offset_pointers_d_strings_with_plmr(static_cast<const d_strings *>(mapped),
                                                          delta, sign, region);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(strings_of(copy), expected);
  }
  free_plmr(region);
  munmap(mapped, length);
  remove(path->buffer);
  free_d_string(path);
}

}  // namespace
