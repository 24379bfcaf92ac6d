// Generic freezable hash tables: the two lives of a table (dynamic, then
// frozen), the file forms and their type codes, and refusals.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/g_hash.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "support/recording_hook.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

int32_t int_at(FILE *f, long offset) {
  long here = ftell(f);
  fseek(f, offset, SEEK_SET);
  int32_t v = kx_read_int32_t(f);
  fseek(f, here, SEEK_SET);
  return v;
}

TEST(GHashLong, DynamicLookupsAndSize) {
  g_hash_long *t = init_g_hash_long(100);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(add_elt_g_hash_long(t, 5, 50), 1u);
  EXPECT_EQ(add_elt_g_hash_long(t, 7, 70), 2u);
  EXPECT_EQ(get_info_g_hash_long(5, t), 50u);
  EXPECT_EQ(get_info_g_hash_long(6, t), kAbsent);
  EXPECT_GT(get_size_tab_g_hash_long(t), 100u);
  free_g_hash_long(t);
}

TEST(GHashLong, WriteFreezesAndRoundTrips) {
  g_hash_long *t = init_g_hash_long(50);
  for (uint32_t k = 0; k < 200; ++k) add_elt_g_hash_long(t, k * 3, k);
  uint32_t buckets = get_size_tab_g_hash_long(t);
  FILE *f = tmpfile();
  ASSERT_EQ(write_g_hash_long(f, t), 1);
  EXPECT_EQ(t->dynamic, nullptr);
  ASSERT_NE(t->frozen, nullptr);
  EXPECT_EQ(get_info_g_hash_long(30, t), 10u);
  EXPECT_EQ(get_size_tab_g_hash_long(t), buckets);
  EXPECT_EQ(int_at(f, 0), 37998);
  EXPECT_EQ(int_at(f, 4), 1);
  EXPECT_EQ(int_at(f, 8), 100000000);
  EXPECT_EQ(int_at(f, 12), 37937);
  EXPECT_EQ(int_at(f, 16), 37937);  // the frozen form repeats its code
  rewind(f);
  g_hash_long *back = read_g_hash_long(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->dynamic, nullptr);
  for (uint32_t k = 0; k < 200; ++k) EXPECT_EQ(get_info_g_hash_long(k * 3, back), k);
  EXPECT_EQ(get_info_g_hash_long(1, back), kAbsent);
  free_g_hash_long(back);
  free_g_hash_long(t);
}

TEST(GHashLong, AddingToAFrozenTableIsRefused) {
  g_hash_long *t = init_g_hash_long(10);
  add_elt_g_hash_long(t, 1, 1);
  freeze_g_hash_long(t);
  {
    RecordingHooks hooks;
    EXPECT_EQ(add_elt_g_hash_long(t, 2, 2), kAbsent);
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
    EXPECT_EQ(hooks.reports()[0].text, "try to use hash int32_t after freeze!!!\n");
  }
  EXPECT_EQ(get_info_g_hash_long(2, t), kAbsent);
  EXPECT_EXIT(add_elt_g_hash_long(t, 2, 2), ::testing::ExitedWithCode(1),
              "try to use hash int32_t after freeze");
  free_g_hash_long(t);
}

TEST(GHashLong, EmptyTableStillCarriesAFrozenPart) {
  g_hash_long *t = init_g_hash_long(10);
  FILE *f = tmpfile();
  ASSERT_EQ(write_g_hash_long(f, t), 1);
  EXPECT_EQ(int_at(f, 12), 37937);
  rewind(f);
  g_hash_long *back = read_g_hash_long(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_info_g_hash_long(0, back), kAbsent);
  fclose(f);
  free_g_hash_long(back);
  free_g_hash_long(t);
}

TEST(GHashLong, ReadsADynamicPart) {
  // Files with a dynamic part are not written any more; they are still read.
  hash_long *h = init_hash_long(10);
  add_elt_hash_long(h, 4, 44);
  FILE *f = tmpfile();
  kx_write_int32_t(f, 37998);
  kx_write_int32_t(f, 1);
  kx_write_int32_t(f, 982738);
  write_hash_long(f, h);
  kx_write_int32_t(f, 100000000);
  rewind(f);
  g_hash_long *back = read_g_hash_long(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->dynamic, nullptr);
  EXPECT_EQ(get_info_g_hash_long(4, back), 44u);
  free_g_hash_long(back);
  free_hash_long(h);
}

TEST(GHashLong, BadHeaders) {
  struct Case {
    std::vector<int32_t> ints;
    const char *message;
  };
  const Case cases[] = {
      {{37999, 1, 100000000, 100000000}, "Unknown file type."},
      {{37998, 2, 100000000, 100000000}, "Unknown version."},
      {{37998, 1, 12345, 100000000}, "Unknown file type."},
      {{37998, 1, 100000000, 777}, "Unknown file type."},
  };
  for (const Case &c : cases) {
    FILE *f = tmpfile();
    for (int32_t v : c.ints) kx_write_int32_t(f, v);
    rewind(f);
    RecordingHooks hooks;
    EXPECT_EQ(read_g_hash_long(f), nullptr) << c.message;
    EXPECT_TRUE(hooks.saw(c.message)) << c.message;
    fclose(f);
  }
}

TEST(GHashLong, LoadFromPath) {
  char name[] = "/tmp/quv_ghash_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  g_hash_long *t = init_g_hash_long(10);
  add_elt_g_hash_long(t, 9, 99);
  FILE *f = fopen(name, "wb");
  write_file_type(f, KX_FAMILY_ENGINE, 37998);
  write_g_hash_long(f, t);
  fclose(f);
  g_hash_long *back = load_g_hash_long(name);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_info_g_hash_long(9, back), 99u);
  free_g_hash_long(back);
  free_g_hash_long(t);

  f = fopen(name, "wb");
  write_file_type(f, KX_FAMILY_ENGINE, 12);
  fclose(f);
  {
    RecordingHooks hooks;
    EXPECT_EQ(load_g_hash_long(name), nullptr);
    EXPECT_TRUE(hooks.saw(std::string("Unknown version in ") + name + "."));
    EXPECT_EQ(load_g_hash_long("/nonexistent/g.bin"), nullptr);
    EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/g.bin."));
  }
  remove(name);
}

TEST(GHashLong, ReleaseHonoursTheTag) {
  g_hash_long *t = init_g_hash_long(10);
  t->owner = 3;
  t->ref_count = 2;
  rm_g_hash_long(t, 4);
  EXPECT_EQ(t->ref_count, 2u);
  rm_g_hash_long(t, 3);
  EXPECT_EQ(t->ref_count, 1u);
  rm_g_hash_long(t, 3);  // freed

  g_hash_long *u = init_g_hash_long(10);
  u->owner = 8;
  free_g_hash_long(u);  // whatever the tag
}

TEST(GHashString, WriteFreezesThenRefusesAdditions) {
  g_hash_string *t = init_g_hash_string(20, 0);
  EXPECT_EQ(add_elt_g_hash_string(t, "alpha", 1), 1u);
  EXPECT_EQ(add_elt_g_hash_string(t, "beta", 2), 2u);
  EXPECT_EQ(get_info_g_hash_string("beta", t), 2u);
  FILE *f = tmpfile();
  ASSERT_EQ(write_g_hash_string(f, t), 1);
  EXPECT_EQ(int_at(f, 0), 823432141);
  {
    EXPECT_EQ(t->dynamic, nullptr);
    EXPECT_EQ(int_at(f, 4), 100000000);
    EXPECT_EQ(int_at(f, 8), 2987832);
    RecordingHooks hooks;
    EXPECT_EQ(add_elt_g_hash_string(t, "gamma", 3), HS_NOT_STORED);
    EXPECT_TRUE(hooks.saw("try to use hash string after freeze!!!\n"));
    EXPECT_EQ(add_string_elt_g_hash_string(t, "gamma", "x"), HS_NOT_STORED);
    EXPECT_EQ(hooks.count(), 2u);
  }
  EXPECT_EQ(get_info_g_hash_string("alpha", t), 1u);
  rewind(f);
  g_hash_string *back = read_g_hash_string(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_info_g_hash_string("alpha", back), 1u);
  EXPECT_EQ(get_info_g_hash_string("beta", back), 2u);
  EXPECT_EQ(get_info_g_hash_string("gamma", back), kAbsent);
  rm_g_hash_string(back, 0);
  rm_g_hash_string(t, 0);
}

TEST(GHashString, FrozenAdditionEndsTheProcessWithTheDefaultHook) {
  g_hash_string *t = init_g_hash_string(20, 0);
  freeze_g_hash_string(t);
  EXPECT_EXIT(add_elt_g_hash_string(t, "x", 1), ::testing::ExitedWithCode(1),
              "try to use hash string after freeze");
  rm_g_hash_string(t, 0);
}

TEST(GHashString, ForeignStreamIsRefused) {
  FILE *f = tmpfile();
  kx_write_int32_t(f, 8389273);
  rewind(f);
  {
    RecordingHooks hooks;
    EXPECT_EQ(read_g_hash_string(f), nullptr);
    EXPECT_TRUE(hooks.saw("it is not the generic hash string\n"));
  }
  rewind(f);
  EXPECT_EXIT(read_g_hash_string(f), ::testing::ExitedWithCode(1),
              "it is not the generic hash string");
  fclose(f);
}

TEST(GHashString, Unions) {
  g_hash_string *a = init_g_hash_string(10, 0);
  g_hash_string *b = init_g_hash_string(10, 0);
  add_elt_g_hash_string(a, "x", 0);
  add_elt_g_hash_string(b, "y", 0);
  g_hash_string *u = union_g_hash_string(a, b);
  ASSERT_NE(u, nullptr);
  EXPECT_NE(u->dynamic, nullptr);
  EXPECT_EQ(u->frozen, nullptr);
  EXPECT_NE(get_info_g_hash_string("x", u), kAbsent);
  EXPECT_NE(get_info_g_hash_string("y", u), kAbsent);
  rm_g_hash_string(u, 0);
  {
    freeze_g_hash_string(b);
    g_hash_string *mixed = union_g_hash_string(a, b);
    EXPECT_EQ(mixed->dynamic, nullptr);
    EXPECT_EQ(mixed->frozen, nullptr);
    EXPECT_EQ(get_info_g_hash_string("x", mixed), kAbsent);
    rm_g_hash_string(mixed, 0);
    freeze_g_hash_string(a);
    g_hash_string *both = union_g_hash_string(a, b);
    EXPECT_NE(both->dynamic, nullptr);
    EXPECT_NE(get_info_g_hash_string("x", both), kAbsent);
    EXPECT_NE(get_info_g_hash_string("y", both), kAbsent);
    rm_g_hash_string(both, 0);
  }
  rm_g_hash_string(a, 0);
  rm_g_hash_string(b, 0);
}

TEST(GHashImage, SerializeAndRelocate) {
  g_hash_long *t = init_g_hash_long(10);
  for (uint32_t k = 1; k < 40; ++k) add_elt_g_hash_long(t, k, k * 2);
  freeze_g_hash_long(t);
  uint64_t size = mem_g_hash_long(t);
  std::vector<uint64_t> buffer(size / 8 + 1);
  ASSERT_EQ(serialize_g_hash_long(buffer.data(), t), size);
  // Move the image as a mapping would and relocate it.
  std::vector<uint64_t> moved(buffer);
  uint64_t delta = 0;
  int sign = 1;
  am_delta_sign(moved.data(), reinterpret_cast<uintptr_t>(buffer.data()), &delta, &sign);
  g_hash_long *r = offset_pointers_g_hash_long(reinterpret_cast<g_hash_long *>(moved.data()),
                                               delta, sign);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->owner, -1);
  EXPECT_EQ(r->dynamic, nullptr);
  buffer.assign(buffer.size(), 0);  // the original image is gone
  for (uint32_t k = 1; k < 40; ++k) EXPECT_EQ(get_info_g_hash_long(k, r), k * 2);
  rm_g_hash_long(r, -1);
  free_g_hash_long(t);
}

}  // namespace
