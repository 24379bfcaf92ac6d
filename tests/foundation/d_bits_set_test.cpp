// Dynamic bit set: bit addressing, growth, combination, counting and the
// stream form.

#include <cstdio>

#include <gtest/gtest.h>

#include "foundation/d_bits.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

TEST(DBits, InitialSizes) {
  d_bits *a = init_d_bits(0);
  d_bits *b = init_d_bits(8);
  EXPECT_EQ(a->size, 1u);
  EXPECT_EQ(b->size, 2u);
  free_d_bits(a);
  free_d_bits(b);
}

TEST(DBits, SettingBeyondTheBytesGrows) {
  d_bits *s = init_d_bits(8);
  ASSERT_EQ(s->size, 2u);
  EXPECT_EQ(set_at_d_bits(s, 20, 1), 0x08);
  EXPECT_EQ(s->size, 6u);
  EXPECT_EQ(s->bytes[2], 0x08);
  EXPECT_EQ(get_at_d_bits(s, 20), 1);
  EXPECT_EQ(get_at_d_bits(s, 21), 0);
  EXPECT_EQ(set_at_d_bits(s, 20, 0), 0);
  EXPECT_EQ(get_at_d_bits(s, 20), 0);
  EXPECT_EQ(get_at_d_bits(s, 1000), 0);
  EXPECT_EQ(s->size, 6u);
  free_d_bits(s);
}

TEST(DBits, BufferAndSetBits) {
  d_bits *s = init_d_bits(0);
  const unsigned char bytes[] = {0xA0, 0x01};
  set_buff_d_bits(s, bytes, 2);
  EXPECT_EQ(s->size, 2u);
  for (uint32_t b : {0u, 2u, 15u}) EXPECT_EQ(get_at_d_bits(s, b), 1) << b;
  EXPECT_EQ(get_at_d_bits(s, 1), 0);
  dl_tab *list = init_dl_tab(1);
  EXPECT_EQ(get_set_bits_d_bits(list, s), 3u);
  EXPECT_EQ(get_at_dl_tab(list, 0), 0);
  EXPECT_EQ(get_at_dl_tab(list, 1), 2);
  EXPECT_EQ(get_at_dl_tab(list, 2), 15);
  EXPECT_EQ(get_set_bits_d_bits(nullptr, s), 3u);
  free_dl_tab(list);
  free_d_bits(s);
}

TEST(DBits, OrAndCombine) {
  d_bits *s = init_d_bits(8);  // 2 bytes
  d_bits *t = init_d_bits(24); // 4 bytes
  set_at_d_bits(s, 0, 1);
  set_at_d_bits(s, 9, 1);
  set_at_d_bits(t, 9, 1);
  set_at_d_bits(t, 30, 1);
  or_d_bits(s, t);
  EXPECT_EQ(s->size, 5u);  // t's size + 1
  EXPECT_EQ(get_at_d_bits(s, 0), 1);
  EXPECT_EQ(get_at_d_bits(s, 30), 1);
  d_bits *small = init_d_bits(8);
  set_at_d_bits(small, 9, 1);
  and_d_bits(s, small);
  EXPECT_EQ(get_at_d_bits(s, 0), 0);
  EXPECT_EQ(get_at_d_bits(s, 9), 1);
  EXPECT_EQ(get_at_d_bits(s, 30), 0);  // beyond the smaller set: cleared
  d_bits *c = copy_d_bits(s);
  EXPECT_EQ(c->size, s->size);
  EXPECT_EQ(get_set_bits_d_bits(nullptr, c), 1u);
  for (d_bits *x : {s, t, small, c}) free_d_bits(x);
}

TEST(DBits, StreamRoundTrip) {
  FILE *f = tmpfile();
  d_bits *s = init_d_bits(8);
  const unsigned char bytes[] = {0xA0, 0x01};
  set_buff_d_bits(s, bytes, 2);
  ASSERT_EQ(write_d_bits(f, s), 1);
  EXPECT_EQ(ftell(f), 6);
  rewind(f);
  d_bits *r = read_d_bits(f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->size, 3u);
  EXPECT_EQ(r->bytes[0], 0xA0);
  EXPECT_EQ(r->bytes[1], 0x01);
  EXPECT_EQ(r->bytes[2], 0x00);
  free_d_bits(s);
  free_d_bits(r);
  fclose(f);
}

TEST(DBits, DamagedSizeIsRefused) {
  RecordingHooks hooks;
  for (int32_t n : {-1, 1000000}) {
    FILE *f = tmpfile();
    unsigned char b[8] = {};
    b[0] = static_cast<unsigned char>(n);
    b[1] = static_cast<unsigned char>(n >> 8);
    b[2] = static_cast<unsigned char>(n >> 16);
    b[3] = static_cast<unsigned char>(n >> 24);
    fwrite(b, 1, sizeof b, f);
    rewind(f);
    EXPECT_EQ(read_d_bits(f), nullptr) << n;
    fclose(f);
  }
  EXPECT_TRUE(hooks.saw("Bad d_bits in file."));
}

}  // namespace
