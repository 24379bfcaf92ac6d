// d_ustring: growth rules, UCS-2 text files in both byte orders, line
// reading and the binary form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_ustring.h"
#include "foundation/frozen_tables_support.h"
#include "support/recording_hook.h"

using namespace frozen_test;

namespace {

std::u16string text_of(const d_ustring *u) {
  return std::u16string(reinterpret_cast<const char16_t *>(u->units), u->length);
}

FILE *units_file(const std::vector<uint16_t> &units, bool little_endian) {
  std::string bytes;
  for (uint16_t u : units) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += little_endian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return stream_over(bytes);
}

}  // namespace

TEST(Ucs2String, ConstructionAndGrowthRules) {
  d_ustring *u = init_d_ustring(100);
  EXPECT_EQ(u->capacity, 100u);
  EXPECT_EQ(u->length, 0u);
  free_d_ustring(u);

  u = init_d_ustring(4);
  const uint16_t five[] = {'h', 'e', 'l', 'l', 'o', 0};
  strcat_d_ustring(u, five);
  EXPECT_EQ(u->capacity, 1007u);
  EXPECT_EQ(text_of(u), u"hello");
  free_d_ustring(u);

  u = init_d_ustring(4);
  ASSERT_NE(set_at_d_ustring(u, 7, 'z'), nullptr);
  EXPECT_EQ(u->capacity, 8u);
  EXPECT_EQ(u->length, 7u);
  EXPECT_EQ(get_at_d_ustring(u, 7), 'z');
  EXPECT_EQ(get_at_d_ustring(u, 8), 0);
  u->growable = 0;
  EXPECT_EQ(set_at_d_ustring(u, 1, 'q'), nullptr);
  free_d_ustring(u);
}

TEST(Ucs2String, CopiesAppendsAndReversal) {
  d_ustring *u = init_d_ustring(2);
  const uint16_t abc[] = {'a', 'b', 'c', 0};
  strcpy_d_ustring(u, abc);
  EXPECT_EQ(u->capacity, 4u);
  EXPECT_EQ(text_of(u), u"abc");
  strcat_ascii_d_ustring(u, "de");
  EXPECT_EQ(text_of(u), u"abcde");
  reverse_d_ustring(u, abc);
  EXPECT_EQ(u->units[0], 'c');
  EXPECT_EQ(u->units[2], 'a');
  EXPECT_EQ(u->length, 5u);  // index writes never lower the length
  clear_d_ustring(u);
  strcpy_ascii_d_ustring(u, "xy");
  EXPECT_EQ(text_of(u), u"xy");
  const uint16_t digits[] = {'4', '2', '7', 'x', 0};
  EXPECT_EQ(unicode_atol(digits), 427);
  EXPECT_EQ(unicode_atol(abc), 0);
  EXPECT_EQ(uni_strlen_loc(digits), 4u);
  free_d_ustring(u);
}

TEST(Ucs2String, ByteOrderMarkReadTheOtherWayFlipsTheOrder) {
  FILE *f = stream_over(std::string("\xFF\xFE" "a\0b\0", 6));
  int32_t order = 0;  // big-endian
  EXPECT_EQ(getunic_local(f, &order), static_cast<uint32_t>('a'));
  EXPECT_NE(order, 0);
  EXPECT_EQ(getunic_local(f, &order), static_cast<uint32_t>('b'));
  EXPECT_EQ(getunic_local(f, &order), KX_UNIC_EOF);
  fclose(f);

  f = stream_over(std::string("\xFE\xFF\0a", 4));
  order = 0;
  EXPECT_EQ(getunic_local(f, &order), static_cast<uint32_t>('a'));
  EXPECT_EQ(order, 0);  // a mark in the order in force is only skipped
  fclose(f);

  f = stream_over(std::string("a", 1));  // half a unit
  EXPECT_EQ(getunic_local(f, &order), KX_UNIC_EOF);
  fclose(f);
}

TEST(Ucs2String, LineLengthsCountTheTerminator) {
  for (bool little : {true, false}) {
    FILE *f = units_file({'a', 13, 10, 10, 'b'}, little);
    int32_t order = little ? 1 : 0;
    d_ustring *u = init_d_ustring(1);
    EXPECT_EQ(d_ustring_fgets(u, f, &order), 1);
    EXPECT_EQ(u->length, 2u);
    EXPECT_EQ(u->units[0], 'a');
    EXPECT_EQ(d_ustring_fgets(u, f, &order), 1);
    EXPECT_EQ(u->length, 2u);
    EXPECT_EQ(u->units[0], 'b');
    EXPECT_EQ(d_ustring_fgets(u, f, &order), 0);
    EXPECT_EQ(u->length, 1u);
    free_d_ustring(u);
    fclose(f);
  }
}

TEST(Ucs2String, UnstrippedLinesKeepTheirEnd) {
  FILE *f = units_file({'a', 10, 10, 'b'}, true);
  int32_t order = 1;
  d_ustring *u = init_d_ustring(1);
  d_ustring_fgets_strip(u, f, &order, 0);
  EXPECT_EQ(u->length, 3u);  // a, LF, terminator
  EXPECT_EQ(u->units[1], 10);
  d_ustring_fgets_strip(u, f, &order, 0);
  EXPECT_EQ(u->length, 2u);  // the lone LF
  EXPECT_EQ(u->units[0], 10);
  free_d_ustring(u);
  fclose(f);
}

TEST(Ucs2String, WritingAndReadingBack) {
  d_ustring *u = init_d_ustring(3);
  strcpy_ascii_d_ustring(u, "hi");
  for (int32_t order : {0, 1}) {
    std::string bytes = bytes_written([&](FILE *f) { d_ustring_fputs(u, f, &order); });
    EXPECT_EQ(bytes, order ? std::string("h\0i\0", 4) : std::string("\0h\0i", 4));
  }
  std::string form = bytes_written([&](FILE *f) { write_d_ustring(f, u); });
  EXPECT_EQ(form.size(), 8u + 6u);
  EXPECT_EQ(le32_at(form, 0), 3u);
  EXPECT_EQ(le32_at(form, 4), 2u);
  FILE *f = stream_over(form);
  d_ustring *back = read_d_ustring(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->capacity, 3u);
  EXPECT_EQ(text_of(back), u"hi");
  free_d_ustring(back);
  for (size_t n = 0; n < form.size(); ++n) {
    RecordingHooks hooks;
    FILE *g = stream_over(form.substr(0, n));
    EXPECT_EQ(read_d_ustring(g), nullptr) << n;
    fclose(g);
    EXPECT_TRUE(hooks.saw(KX_BAD_D_USTRING));
  }
  free_d_ustring(u);
}
