// Sparse code-point tables: lookups and stores through pages and blocks,
// release by owner, the stream forms, and readers that refuse cut files and
// cells pointing outside their level.
#include <gtest/gtest.h>

#include <string>

#include "encodings/unicode/sparse_tables.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "test_files.h"

namespace {

constexpr int32_t kNone = 100000000;

std::string bytes_of(const lltab *t) {
  return bytes_written([&](FILE *fp) { write_lltab(fp, t); });
}
std::string bytes_of(const ddim_lltab *t) {
  return bytes_written([&](FILE *fp) { write_ddim_lltab(fp, t); });
}

template <class T, class Read>
T *read_back(const std::string &bytes, Read read) {
  FILE *fp = stream_of(bytes);
  T *t = read(fp);
  fclose(fp);
  return t;
}

TEST(Lltab, NewTableReadsTheDefaultEverywhere) {
  lltab *t = init_lltab();
  ASSERT_NE(t, nullptr);
  for (uint32_t key : {0u, 0x41u, 0xFFFFu}) EXPECT_EQ(get_at_lltab(key, t), 0);
  rm_lltab(t, 0);
}

TEST(Lltab, PageCellsAndTheDefault) {
  lltab *t = init_lltab();
  set_at_lltab(t, 0x00E9, 5);
  EXPECT_EQ(get_at_lltab(0x00E9, t), 5);
  EXPECT_EQ(get_at_lltab(0x00EA, t), kNone);  // same page, never set
  EXPECT_EQ(get_at_lltab(0x0100, t), 0);      // no page
  // Keys are taken modulo 65536.
  EXPECT_EQ(get_at_lltab(0x100E9, t), 5);
  set_at_lltab(t, 0x10041, 7);
  EXPECT_EQ(get_at_lltab(0x0041, t), 7);
  EXPECT_EQ(t->cell_count, 256u);
  set_at_lltab(t, 0x1234, 9);
  EXPECT_EQ(t->cell_count, 512u);
  EXPECT_EQ(t->directory->cells[0x12], 256);
  rm_lltab(t, 0);
}

TEST(Lltab, ReleaseActsOnlyForTheOwner) {
  lltab *t = init_lltab();
  t->ref_count = 3;
  rm_lltab(t, 7);
  EXPECT_EQ(t->ref_count, 3);
  t->ref_count = 0;
  t->owner = 4;
  rm_lltab(t, 0);  // not the owner even at the last reference
  EXPECT_EQ(get_at_lltab(0, t), 0);
  rm_lltab(t, 4);
}

TEST(Lltab, StreamRoundTripKeepsEveryLookup) {
  lltab *t = init_lltab();
  t->default_value = -3;
  for (uint32_t key : {0x0041u, 0x00E9u, 0x1E08u, 0xFFFFu}) set_at_lltab(t, key, int32_t(key * 2));
  const std::string bytes = bytes_of(t);
  EXPECT_EQ(bytes.substr(0, 8), le32(LLTAB_TYPE) + le32(1));
  EXPECT_EQ(bytes.size(), 4u * (5 + 256 + 1 + t->cell_count));
  lltab *back = read_back<lltab>(bytes, read_lltab);
  ASSERT_NE(back, nullptr);
  for (uint32_t key = 0; key < 0x10000; ++key)
    ASSERT_EQ(get_at_lltab(key, back), get_at_lltab(key, t)) << key;
  EXPECT_EQ(bytes_of(back), bytes);
  rm_lltab(back, 0);
  rm_lltab(t, 0);
}

TEST(DdimLltab, PairsAndOrder) {
  ddim_lltab *t = init_ddim_lltab();
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x300, t), 0u);
  set_at_ddim_lltab(t, 0x41, 0x300, 0xC0);
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x300, t), 0xC0u);
  EXPECT_EQ(get_at_ddim_lltab(0x300, 0x41, t), 0u);
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x301, t), 0u);
  EXPECT_EQ(get_at_ddim_lltab(0x10041, 0x10300, t), 0xC0u);
  set_at_ddim_lltab(t, 0x41, 0x300, 0x1C0);  // stored again: replaced
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x300, t), 0x1C0u);
  rm_ddim_lltab(t, 0);
}

TEST(DdimLltab, StreamRoundTripKeepsEveryPair) {
  ddim_lltab *t = init_ddim_lltab();
  const uint32_t pairs[][3] = {{0x41, 0x300, 0xC0}, {0x41, 0x301, 0xC1}, {0x915, 0x93C, 0x958},
                               {0xFFFF, 0xFFFF, 0x1234}, {0x1F08, 0x300, 0x1F0A}};
  for (const auto &p : pairs) set_at_ddim_lltab(t, p[0], p[1], p[2]);
  const std::string bytes = bytes_of(t);
  EXPECT_EQ(bytes.substr(0, 12), le32(DDIM_LLTAB_TYPE) + le32(1) + le32(256));
  ddim_lltab *back = read_back<ddim_lltab>(bytes, read_ddim_lltab);
  ASSERT_NE(back, nullptr);
  for (const auto &p : pairs) EXPECT_EQ(get_at_ddim_lltab(p[0], p[1], back), p[2]);
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x302, back), 0u);
  EXPECT_EQ(bytes_of(back), bytes);
  rm_ddim_lltab(back, 0);
  rm_ddim_lltab(t, 0);
}

// Damaged files: each must be refused with its message, never read into a
// table whose cells send a lookup outside its level.
struct BadFile {
  const char *name;
  bool pairs;  // ddim_lltab, else lltab
  std::string bytes;
  const char *message;
};

std::string lltab_file(const std::string &directory_cell, int32_t count, int32_t cells) {
  std::string s = le32(LLTAB_TYPE) + le32(1) + le32(0) + le32(0) + le32(0) + directory_cell;
  for (int i = 1; i < 256; ++i) s += le32(kNone);
  s += le32(static_cast<uint32_t>(count));
  for (int i = 0; i < cells; ++i) s += le32(kNone);
  return s;
}

std::string ddim_file(uint32_t n1, const std::string &cell1, uint32_t n2, uint32_t n3, uint32_t n4,
                      bool cut) {
  std::string s = le32(DDIM_LLTAB_TYPE) + le32(1) + le32(n1);
  if (n1 > 0) s += cell1;
  for (uint32_t i = 1; i < n1; ++i) s += le32(kNone);
  s += le32(n2);
  for (uint32_t i = 0; i < n2; ++i) s += le32(kNone);
  s += le32(n3);
  for (uint32_t i = 0; i < n3; ++i) s += le32(kNone);
  s += le32(n4) + std::string(2 * n4 - (cut ? 1 : 0), '\0');
  return s;
}

class SparseTableDamage : public ::testing::TestWithParam<BadFile> {};

TEST_P(SparseTableDamage, IsRefused) {
  const BadFile &c = GetParam();
  RecordingHooks hooks;
  if (c.pairs)
    EXPECT_EQ(read_back<ddim_lltab>(c.bytes, read_ddim_lltab), nullptr);
  else
    EXPECT_EQ(read_back<lltab>(c.bytes, read_lltab), nullptr);
  EXPECT_TRUE(hooks.saw(c.message)) << (hooks.count() ? hooks.reports()[0].text : "nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Files, SparseTableDamage,
    ::testing::Values(
        BadFile{"lltab type", false, le32(99345) + le32(1), "Incorrect file type"},
        BadFile{"lltab version", false, le32(LLTAB_TYPE) + le32(2), "Unknown version"},
        BadFile{"lltab cut in the directory", false,
                lltab_file(le32(0), 256, 0).substr(0, 100), "Bad lltab in file."},
        BadFile{"lltab cut in the cells", false, lltab_file(le32(0), 256, 255), "Bad lltab in file."},
        BadFile{"lltab page beyond the cells", false, lltab_file(le32(256), 256, 256),
                "Bad lltab in file."},
        BadFile{"lltab page across the end", false, lltab_file(le32(10), 256, 256),
                "Bad lltab in file."},
        BadFile{"lltab negative page", false, lltab_file(le32(0xFFFFFF00u), 256, 256),
                "Bad lltab in file."},
        BadFile{"lltab negative count", false, lltab_file(le32(kNone), -1, 0), "Bad lltab in file."},
        BadFile{"lltab huge count", false, lltab_file(le32(kNone), 0x7FFFFFFF, 3),
                "Bad lltab in file."},
        BadFile{"ddim type", true, le32(LLTAB_TYPE) + le32(1), "Incorrect file type"},
        BadFile{"ddim version", true, le32(DDIM_LLTAB_TYPE) + le32(0), "Unknown version"},
        BadFile{"ddim level 1 not 256", true, ddim_file(255, le32(kNone), 0, 0, 0, false),
                "Bad ddim_lltab in file."},
        BadFile{"ddim level 1 beyond level 2", true, ddim_file(256, le32(0), 0, 0, 0, false),
                "Bad ddim_lltab in file."},
        BadFile{"ddim cut level 4", true, ddim_file(256, le32(kNone), 0, 0, 256, true),
                "Bad ddim_lltab in file."},
        BadFile{"ddim huge level 4", true,
                ddim_file(256, le32(kNone), 0, 0, 0, false).substr(0, 4 * 259 + 8) +
                    le32(0x7FFFFFFF) + "xx",
                "Bad ddim_lltab in file."}),
    quv_test::named_by<&BadFile::name>);

TEST(DdimLltab, InnerCellsAreChecked) {
  // Level 2 points at a level-3 block that is not there.
  ddim_lltab *t = init_ddim_lltab();
  set_at_ddim_lltab(t, 0x41, 0x300, 0xC0);
  t->level2->cells[0x41] = 512;
  RecordingHooks hooks;
  EXPECT_EQ(read_back<ddim_lltab>(bytes_of(t), read_ddim_lltab), nullptr);
  EXPECT_TRUE(hooks.saw("Bad ddim_lltab in file."));
  t->level2->cells[0x41] = 0;
  t->level3->cells[3] = 200;  // level 4 block that would cross its end
  hooks.clear();
  EXPECT_EQ(read_back<ddim_lltab>(bytes_of(t), read_ddim_lltab), nullptr);
  EXPECT_TRUE(hooks.saw("Bad ddim_lltab in file."));
  rm_ddim_lltab(t, 0);
}

}  // namespace
