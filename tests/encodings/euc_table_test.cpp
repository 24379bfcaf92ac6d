// The EUC table: building, bisection lookups, strings and files, the file
// form, and the whole of JIS X 0208 against iconv.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "cjk_support.h"
#include "encodings/cjk/euc_table.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

using cjk_test::Units;

class EucTables : public ::testing::Test {
 protected:
  void TearDown() override {
    for (euc_table *t : tables_) {
      t->ref_count = 0;
      rm_euc_table(t);
    }
  }
  euc_table *keep(euc_table *t) {
    if (t != nullptr) tables_.push_back(t);
    return t;
  }
  euc_table *build(const std::string &text) {
    FILE *fp = stream_of(text);
    euc_table *t = keep(build_euc_table(fp));
    fclose(fp);
    return t;
  }
  euc_table *built() {
    FILE *fp = fopen((cjk_test::cjk_dir() + "euc_table.bin").c_str(), "rb");
    euc_table *t = fp != nullptr ? keep(read_euc_table(fp)) : nullptr;
    if (fp != nullptr) fclose(fp);
    return t;
  }
  std::vector<euc_table *> tables_;
};

TEST_F(EucTables, RowsFromTheThreeColumnText) {
  euc_table *t = build("0x8140\t0x2121\t0x3000\n0x889F\t0x3021\t0x4E9C\n0x81ac\t0x222e\t0x3013\n");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(euc2uni(0xA1A1, t), 0x3000u);
  EXPECT_EQ(uni2euc(0x3000, t), 0xA1A1u);
  EXPECT_EQ(euc2uni(0xA2AE, t), 0x3013u);  // lower-case digits
  // Unfilled rows sort first; the code 0 gives 0; codes not held give
  // themselves.
  EXPECT_EQ(t->euc_to_uni->keys[0], 0);
  EXPECT_EQ(t->euc_to_uni->keys[EUC_TABLE_ROWS - 1], 0xB0A1);
  EXPECT_EQ(euc2uni(0, t), 0u);
  EXPECT_EQ(euc2uni(0x41, t), 0x41u);
  EXPECT_EQ(uni2euc(0x4E00, t), 0x4E00u);
  // Reading stops at a line "EOF".
  euc_table *cut = build("0x8140\t0x2121\t0x3000\nEOF\n0x889F\t0x3021\t0x4E9C\n");
  EXPECT_EQ(euc2uni(0xB0A1, cut), 0xB0A1u);
}

TEST_F(EucTables, SmallestAndLargestKeysAreFound) {
  euc_table *t = built();
  ASSERT_NE(t, nullptr);
  const euc_code_pairs *p = t->euc_to_uni;
  EXPECT_EQ(euc2uni(p->keys[EUC_TABLE_ROWS - 1], t), p->values[EUC_TABLE_ROWS - 1]);
  uint32_t first = 0;
  while (p->keys[first] == 0) ++first;
  EXPECT_EQ(euc2uni(p->keys[first], t), p->values[first]);
}

TEST_F(EucTables, StringsBothWays) {
  euc_table *t = build("0x889F\t0x3021\t0x4E9C\n");
  uint16_t units[16];
  EXPECT_EQ(euc2uni_str(units, "", 0, t), 1u);
  EXPECT_EQ(units[0], 0);
  EXPECT_EQ(units[1], 0);
  EXPECT_EQ(euc2uni_str(units, "a\xB0\xA1", 0, t), 3u);
  EXPECT_EQ((Units(units, units + 3)), (Units{0x61, 0x4E9C, 0}));
  EXPECT_EQ(euc2uni_str(units, "\xA1\xB0", 1, t), 2u);  // byte order swapped
  EXPECT_EQ(units[0], 0x4E9C);
  // A lead byte right before the closing 0 is a code alone.
  EXPECT_EQ(euc2uni_str(units, "a\xB0", 0, t), 3u);
  EXPECT_EQ((Units(units, units + 3)), (Units{0x61, 0xB0, 0}));
  char bytes[16];
  const uint16_t text[] = {0x61, 0x4E9C, 0};
  uni2euc_str(bytes, text, 0, t);
  EXPECT_EQ(std::string(bytes), "a\xB0\xA1");
  uni2euc_str(bytes, text, 1, t);
  EXPECT_EQ(std::string(bytes), "a\xA1\xB0");
}

TEST_F(EucTables, FilesAndStreamCharacters) {
  euc_table *t = build("0x889F\t0x3021\t0x4E9C\n");
  FILE *in = stream_of("a\xB0\xA1\xB0");
  const std::string units = bytes_written([&](FILE *out) { EXPECT_EQ(euc2uni_file(out, in, t), 0xFFFFu); });
  fclose(in);
  EXPECT_EQ(units, std::string("\0a\x4E\x9C\0\xB0", 6));  // a last lead byte is a code alone
  FILE *back_in = stream_of(std::string("\xFF\xFE" "a\0\x9C\x4E", 6));  // little-endian with its mark
  EXPECT_EQ(bytes_written([&](FILE *out) { uni2euc_file(out, back_in, t); }), "a\xA1\xB0");
  fclose(back_in);
  FILE *s = stream_of("\xB0\xA1" "a");
  EXPECT_EQ(geteucc(s, 0), 0xB0A1u);
  EXPECT_EQ(geteucc(s, 0), 0x61u);
  EXPECT_EQ(geteucc(s, 0), 0xFFFFu);
  fclose(s);
  EXPECT_EQ(bytes_written([](FILE *f) { puteucc(0x61, f, 0), puteucc(0xB0A1, f, 0), puteucc(0xB0A1, f, 1); }),
            "a\xB0\xA1\xA1\xB0");
}

TEST_F(EucTables, ReferenceCount) {
  euc_table *t = build_euc_table(nullptr);
  EXPECT_EQ(t, nullptr);
  FILE *fp = stream_of("0x889F\t0x3021\t0x4E9C\n");
  t = build_euc_table(fp);
  fclose(fp);
  t->ref_count = 1;
  rm_euc_table(t);
  EXPECT_EQ(t->ref_count, 0);
  rm_euc_table(t);  // frees
}

TEST_F(EucTables, FileFormAndDamage) {
  euc_table *t = built();
  ASSERT_NE(t, nullptr);
  const std::string stored = bytes_written([&](FILE *fp) { write_euc_table(fp, t); });
  ASSERT_EQ(stored.size(), 110408u);
  EXPECT_EQ(stored, ScratchFile::read_file(cjk_test::cjk_dir() + "euc_table.bin"));
  EXPECT_EQ(stored.substr(0, 8), le32(435435096) + le32(1));
  auto patched = [&](size_t at, uint32_t v) { return stored.substr(0, at) + le32(v) + stored.substr(at + 4); };
  const struct {
    const char *what;
    std::string bytes;
    const char *message;  // null: refused silently
  } damaged[] = {
      {"another type", patched(0, 7), KX_EUC_TABLE_WRONG_TYPE},
      {"version 2", patched(4, 2), nullptr},
      {"cut", stored.substr(0, 5000), KX_BAD_EUC_TABLE},
      {"empty", "", KX_BAD_EUC_TABLE},
      {"value beyond 16 bits", patched(8 + 16 * 6899 + 4, 0x10000), KX_BAD_EUC_TABLE},
      {"keys out of order", patched(8 + 16 * 6899, 1), KX_BAD_EUC_TABLE},
  };
  for (const auto &d : damaged) {
    RecordingHooks hooks;
    FILE *fp = stream_of(d.bytes);
    EXPECT_EQ(keep(read_euc_table(fp)), nullptr) << d.what;
    fclose(fp);
    if (d.message != nullptr)
      EXPECT_TRUE(hooks.saw(d.message)) << d.what;
    else
      EXPECT_EQ(hooks.count(), 0u) << d.what;
  }
}

// Every JIS X 0208 code, as iconv's EUC-JP reads and writes it.
TEST_F(EucTables, AgreesWithIconvOnJisX0208) {
  euc_table *t = built();
  ASSERT_NE(t, nullptr);
  int codes = 0, wrong = 0;
  for (uint32_t lead = 0xA1; lead <= 0xFE; ++lead) {
    for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      bool ok = false;
      const Units u = cjk_test::iconv_units(bytes, "EUC-JP", &ok);
      if (!ok || u.size() != 1) continue;
      ++codes;
      const uint32_t code = lead << 8 | trail;
      if ((euc2uni(code, t) != u[0] || uni2euc(u[0], t) != code) && ++wrong <= 5)
        ADD_FAILURE() << std::hex << code << " iconv U+" << u[0];
    }
  }
  EXPECT_EQ(codes, 6879);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
