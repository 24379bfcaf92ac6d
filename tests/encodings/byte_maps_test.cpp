#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/byte_map.h"
#include "foundation/d_string.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

using Units = std::vector<uint16_t>;

std::string charmap_dir() { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/charmaps/"; }

class ByteMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = init_d_ustring(4);
    bytes_ = init_d_string(4);
  }
  void TearDown() override {
    for (byte_map *m : maps_) rm_byte_map(m, 0);
    free_d_ustring(units_);
    free_d_string(bytes_);
  }
  byte_map *keep(byte_map *m) {
    if (m != nullptr) maps_.push_back(m);
    return m;
  }
  byte_map *from_text(const std::string &text) {
    table_.write(text);
    return keep(load_txt_byte_map(table_.path()));
  }
  Units to_units(const std::string &text, const byte_map *m) {
    EXPECT_EQ(touni_d_ustring_byte_map(units_, text.c_str(), m), 1);
    return Units(units_->units, units_->units + units_->length);
  }
  std::string to_bytes(Units u, const byte_map *m) {
    u.push_back(0);
    EXPECT_EQ(fromuni_dstring_byte_map(bytes_, u.data(), m), 1);
    return std::string(bytes_->buffer, bytes_->length);
  }
  ScratchFile table_;
  std::vector<byte_map *> maps_;
  d_ustring *units_ = nullptr;
  d_string *bytes_ = nullptr;
};

TEST_F(ByteMaps, TextTableBothDirections) {
  byte_map *m = from_text(
      "# comment\n"
      "\n"
      "0x41\t0x0041\t#LATIN CAPITAL LETTER A\n"
      "0x80\t0x20ac\t#EURO SIGN, lower-case digits\n"
      "0x81\t\t#UNDEFINED\n"
      "0xE9 0x00E9\n"
      "x0x42\t0x0042\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->forward[0x41], 0x41);
  EXPECT_EQ(m->forward[0x80], 0x20AC);
  EXPECT_EQ(m->forward[0x81], 0);
  EXPECT_EQ(m->forward[0x42], 0);
  EXPECT_EQ(m->first_code, 0x41u);
  EXPECT_EQ(m->last_code, 0x20ACu);
  EXPECT_EQ(m->reverse_length, 0x20ACu - 0x41u + 1);
  EXPECT_EQ(to_units("A\xE9\x80", m), (Units{0x41, 0xE9, 0x20AC}));
  // An unmapped byte gives the unit 0.
  EXPECT_EQ(to_units("\x81", m)[0], 0);
  EXPECT_EQ(to_bytes({0x41, 0x20AC, 0xE9}, m), "A\x80\xE9");
  // Codes below, above, or inside the range without a byte: a blank.
  EXPECT_EQ(to_bytes({0x20, 0x20AD, 0x42, 0xFFFF}, m), "    ");
}

TEST_F(ByteMaps, CountedForms) {
  byte_map *m = from_text("0x00\t0x0000\n0x41\t0x0041\n0x42\t0x0042\n");
  touni_d_ustring_byte_map_with_len(units_, "AB\0A", 4, m);
  EXPECT_EQ(Units(units_->units, units_->units + units_->length), (Units{0x41, 0x42, 0, 0x41}));
  const uint16_t u[] = {0x41, 0x42, 0x41};
  fromuni_dstring_byte_map_with_len(bytes_, u, 2, m);
  EXPECT_EQ(std::string(bytes_->buffer, bytes_->length), "AB");
  EXPECT_EQ(bytes_->buffer[2], 0);
}

TEST_F(ByteMaps, LaterLinesWin) {
  byte_map *m = from_text("0x41\t0x0041\n0x61\t0x0041\n");
  EXPECT_EQ(to_bytes({0x41}, m), "a");
  EXPECT_EQ(to_units("Aa", m), (Units{0x41, 0x41}));
}

TEST_F(ByteMaps, MalformedTokensAreReported) {
  RecordingHooks hooks;
  byte_map *m = from_text("0x41\t0x41\n0x123\t0x0042\n");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect format in 0x41."));
  EXPECT_TRUE(hooks.saw("Incorrect format in 0x123."));
  EXPECT_EQ(m->forward[0x41], 0);
  EXPECT_EQ(m->forward[0x00], 0x42);
}

TEST_F(ByteMaps, OnlyCommentsMapNothing) {
  byte_map *m = from_text("# nothing\n#\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->first_code, 100000000u);
  EXPECT_EQ(m->last_code, 0u);
  EXPECT_EQ(m->reverse_length, 0u);
  EXPECT_EQ(to_bytes({0x41, 0x1}, m), "  ");
  std::string stored = bytes_written([&](FILE *fp) { write_byte_map(fp, m); });
  FILE *fp = stream_of(stored);
  byte_map *back = keep(read_byte_map(fp));
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->first_code, 100000000u);
}

TEST_F(ByteMaps, MissingTextTable) {
  RecordingHooks hooks;
  EXPECT_EQ(load_txt_byte_map("/nonexistent/table.txt"), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/table.txt: cannot open file\n"));
}

TEST_F(ByteMaps, StoredForm) {
  byte_map *m = from_text("0x41\t0x0041\n0x42\t0x0043\n");
  std::string stored = bytes_written([&](FILE *fp) { write_byte_map(fp, m); });
  std::string forward(512, '\0');
  forward[2 * 0x41] = 0x41;
  forward[2 * 0x42] = 0x43;
  EXPECT_EQ(stored, le32(82793431) + le32(1) + forward + le32(0x41) + le32(0x43) + le32(3) +
                        std::string("\x41\x00\x42", 3));
  FILE *fp = stream_of(stored);
  byte_map *back = keep(read_byte_map(fp));
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bytes_written([&](FILE *f) { write_byte_map(f, back); }), stored);
}

TEST_F(ByteMaps, DamagedStoredFormsAreRefused) {
  byte_map *m = from_text("0x41\t0x0041\n0x42\t0x0043\n");
  const std::string good = bytes_written([&](FILE *fp) { write_byte_map(fp, m); });
  const std::string head = good.substr(0, 8 + 512);
  struct Bad {
    std::string bytes;
    const char *message;
  };
  const Bad cases[] = {
      {le32(82793432) + good.substr(4), "Incorrect file type."},
      {le32(82793431) + le32(2) + good.substr(8), "Unknown version"},
      {"", "Incorrect file type."},
      {good.substr(0, 100), "Bad byte map in file."},
      {good.substr(0, good.size() - 1), "Bad byte map in file."},
      {head + le32(0x41) + le32(0x43) + le32(4) + std::string(4, 'x'), "Bad byte map in file."},
      {head + le32(0x43) + le32(0x41) + le32(0), "Bad byte map in file."},
      {head + le32(0) + le32(0x7FFFFFFF) + le32(0x80000000), "Bad byte map in file."},
      {head + le32(0x10000) + le32(0x10002) + le32(3) + "abc", "Bad byte map in file."},
  };
  for (const auto &c : cases) {
    RecordingHooks hooks;
    FILE *fp = stream_of(c.bytes);
    EXPECT_EQ(read_byte_map(fp), nullptr) << c.message;
    fclose(fp);
    EXPECT_TRUE(hooks.saw(c.message)) << c.message;
  }
}

TEST_F(ByteMaps, ReleaseRespectsOwnerAndCount) {
  byte_map *m = from_text("0x41\t0x0041\n");
  m->ref_count = 3;
  rm_byte_map(m, 9);
  EXPECT_EQ(m->ref_count, 3);
  rm_byte_map(m, 0);
  EXPECT_EQ(m->ref_count, 2);
  m->ref_count = 0;
}

// The installed code pages: the text tables made from the C library's
// charmaps and their stored forms say the same.
TEST_F(ByteMaps, InstalledCodePages) {
  const char *pages[] = {"cp1252",     "koi8r",      "iso8859-1",  "iso8859-2",  "iso8859-3",
                         "iso8859-4",  "iso8859-5",  "iso8859-6",  "iso8859-7",  "iso8859-8",
                         "iso8859-9",  "iso8859-10", "iso8859-11", "iso8859-13", "iso8859-14",
                         "iso8859-15"};
  for (const char *page : pages) {
    byte_map *text = keep(load_txt_byte_map((charmap_dir() + page + ".txt").c_str()));
    ASSERT_NE(text, nullptr) << page;
    FILE *fp = fopen((charmap_dir() + page + ".bytemap").c_str(), "rb");
    ASSERT_NE(fp, nullptr) << page;
    byte_map *stored = keep(read_byte_map(fp));
    fclose(fp);
    ASSERT_NE(stored, nullptr) << page;
    EXPECT_EQ(bytes_written([&](FILE *f) { write_byte_map(f, text); }),
              bytes_written([&](FILE *f) { write_byte_map(f, stored); }))
        << page;
    // Every mapped byte above 0 converts there and back.
    for (int b = 1; b < 256; ++b) {
      uint16_t code = stored->forward[b];
      if (code == 0) continue;
      EXPECT_EQ(to_bytes({code}, stored), std::string(1, static_cast<char>(b))) << page << b;
    }
  }
}

TEST_F(ByteMaps, InstalledCp1252) {
  FILE *fp = fopen((charmap_dir() + "cp1252.bytemap").c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  byte_map *m = keep(read_byte_map(fp));
  fclose(fp);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(to_units("a\x80\x93\xE9", m), (Units{0x61, 0x20AC, 0x201C, 0xE9}));
  EXPECT_EQ(m->forward[0x81], 0);
  EXPECT_EQ(m->forward[0x8D], 0);
  // U+4E2D and U+0100 have no byte in cp1252.
  EXPECT_EQ(to_bytes({0x48, 0x4E2D, 0x0100, 0x2122}, m), "H  \x99");
  FILE *koi = fopen((charmap_dir() + "koi8r.bytemap").c_str(), "rb");
  ASSERT_NE(koi, nullptr);
  byte_map *k = keep(read_byte_map(koi));
  fclose(koi);
  EXPECT_EQ(to_units("\xC1", k), (Units{0x0430}));
}

}  // namespace
