#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "encodings/unicode/ucs2_stream.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "test_files.h"

namespace {

using Units = std::vector<uint16_t>;

// Every unit getunic gives before the end, and the flag afterwards.
Units read_all(const std::string &bytes, int32_t *order) {
  FILE *fp = stream_of(bytes);
  Units units;
  for (uint16_t u; (u = getunic(fp, order)) != 0xFFFF;) units.push_back(u);
  fclose(fp);
  return units;
}

TEST(Ucs2Streams, ByteOrderMarksAreSkippedAndFlipTheOrder) {
  int32_t order = 0;
  EXPECT_EQ(read_all(std::string("\xFF\xFE\x41\x00", 4), &order), (Units{0x0041}));
  EXPECT_EQ(order, 1);
  order = 0;
  EXPECT_EQ(read_all(std::string("\xFE\xFF\x00\x41", 4), &order), (Units{0x0041}));
  EXPECT_EQ(order, 0);
  // Marks anywhere, several in a row.
  order = 1;
  EXPECT_EQ(read_all(std::string("\x41\x00\xFF\xFE\xFF\xFE\x42\x00", 8), &order),
            (Units{0x0041, 0x0042}));
  EXPECT_EQ(order, 1);
  order = 1;
  EXPECT_EQ(read_all(std::string("\x41\x00\xFE\xFF\x00\x42", 6), &order), (Units{0x41, 0x42}));
  EXPECT_EQ(order, 0);
}

TEST(Ucs2Streams, AnOddTrailingByteIsLost) {
  int32_t order = 0;
  EXPECT_EQ(read_all(std::string("\x00\x41\x00", 3), &order), (Units{0x0041}));
  EXPECT_EQ(read_all("", &order), (Units{}));
}

TEST(Ucs2Streams, WritersFollowTheFlag) {
  EXPECT_EQ(bytes_written([](FILE *fp) { EXPECT_EQ(putunic(0x20AC, fp, 1), 0x20AC); }),
            std::string("\xAC\x20", 2));
  EXPECT_EQ(bytes_written([](FILE *fp) { putunic(0x20AC, fp, 0); }), std::string("\x20\xAC", 2));
  const uint16_t text[] = {0x41, 0x4E2D, 0};
  EXPECT_EQ(bytes_written([&](FILE *fp) { EXPECT_EQ(putunis(text, fp, 1), 0); }),
            std::string("\x41\x00\x2D\x4E", 4));
  const uint16_t empty[] = {0};
  EXPECT_EQ(bytes_written([&](FILE *fp) { EXPECT_EQ(putunis(empty, fp, 0), 0); }), "");
}

TEST(Ucs2Streams, WriteFailureGivesFFFF) {
  ScratchFile file;
  file.write("x");
  FILE *fp = fopen(file.path(), "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(putunic(0x41, fp, 1), 0xFFFF);
  fclose(fp);
}

TEST(Ucs2Streams, StringOperations) {
  const uint16_t abc[] = {0x61, 0x62, 0x63, 0};
  EXPECT_EQ(uni_strlen(abc), 3u);
  uint16_t buf[8] = {0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777};
  uni_strcpy(buf, abc);
  EXPECT_EQ(Units(buf, buf + 4), (Units{0x61, 0x62, 0x63, 0}));
  const uint16_t de[] = {0x64, 0x65, 0};
  uni_strcat(buf, de);
  EXPECT_EQ(Units(buf, buf + 6), (Units{0x61, 0x62, 0x63, 0x64, 0x65, 0}));
  EXPECT_EQ(buf[6], 0x7777);
  uint16_t *wide = ascii_to_unicode("a\xE9");
  EXPECT_EQ(Units(wide, wide + 3), (Units{0x61, 0xE9, 0}));
  kx_free(wide);
}

class EscapedForm : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = init_d_ustring(2);
    bytes_ = init_d_string(2);
  }
  void TearDown() override {
    free_d_ustring(units_);
    free_d_string(bytes_);
  }
  Units read(const char *text) {
    utfkx1_to_ucs2(units_, text);
    return Units(units_->units, units_->units + units_->length);
  }
  std::string write(Units u) {
    u.push_back(0);
    ucs2_to_utfkx1(bytes_, u.data());
    return std::string(bytes_->buffer, bytes_->length);
  }
  d_ustring *units_ = nullptr;
  d_string *bytes_ = nullptr;
};

TEST_F(EscapedForm, Reading) {
  const std::pair<const char *, Units> cases[] = {
      {"a\\u00E9b", {0x61, 0xE9, 0x62}},
      {"\\u12x", {0x78}},
      {"\\q", {0x5C, 0x71}},
      {"\\u4e2d", {0x4E2D}},  // the writer's lower-case digits read back
      {"\\u4E2d", {0x4E2D}},
      {"\\u", {}},
      {"\\u123", {}},
      {"\\u12345", {0x1234, 0x35}},
      {"\xE9", {0xE9}},
      {"", {}}};
  for (const auto &[in, want] : cases) EXPECT_EQ(read(in), want) << in;
  EXPECT_EQ(units_->units[units_->length], 0);
}

TEST_F(EscapedForm, Writing) {
  EXPECT_EQ(write({0x41, 0x4E2D}), "A\\u4e2d");
  EXPECT_EQ(write({0x0100}), "\\u0100");
  EXPECT_EQ(write({0xFF, 0x7F}), "\xFF\x7F");
  EXPECT_EQ(write({}), "");
}

TEST_F(EscapedForm, RoundTrip) {
  Units all;
  for (uint32_t u = 1; u <= 0xFFFF; u += 97) all.push_back(static_cast<uint16_t>(u));
  std::string escaped = write(all);
  EXPECT_EQ(read(escaped.c_str()), all);
}

}  // namespace
