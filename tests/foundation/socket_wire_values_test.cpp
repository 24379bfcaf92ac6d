// Typed values on the wire: network longs, floats, doubles, counted strings
// and blobs, over a loopback connection.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "socket_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

class WireValues : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pair.open()); }
  void TearDown() override {
    set_skt_max_length_with_length(KX_SKT_DEFAULT_MAX_LENGTH);
    free_d_string(d);
  }
  LoopbackPair pair;
  d_string *d = init_d_string(16);
};

TEST_F(WireValues, NumbersHaveTheirByteOrders) {
  skt_write_network_long(pair.client, 1);
  EXPECT_EQ(pair.receive_raw(4), (Bytes{0x00, 0x00, 0x00, 0x01}));
  skt_write_float(pair.client, 1.0f);
  EXPECT_EQ(pair.receive_raw(4), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  skt_write_double(pair.client, 1.0);
  EXPECT_EQ(pair.receive_raw(8), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  skt_write_network_long(pair.client, -2);
  EXPECT_EQ(pair.receive_raw(4), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST_F(WireValues, NumbersRoundTrip) {
  skt_write_network_long(pair.client, -123456);
  EXPECT_EQ(skt_read_network_long(pair.server), -123456);
  EXPECT_EQ(skt_write_network_long_with_timeout(pair.client, 77, 1000000), 1);
  EXPECT_EQ(skt_read_network_long_with_timeout(pair.server, 1000000), 77);
  EXPECT_EQ(skt_write_float_with_timeout(pair.client, 1000000, -2.5f), 1);
  EXPECT_EQ(skt_read_float_with_timeout(pair.server, 1000000), -2.5f);
  EXPECT_EQ(skt_write_double_with_timeout(pair.client, 0, 3.25), 1);
  EXPECT_EQ(skt_read_double(pair.server), 3.25);
}

TEST_F(WireValues, PeerClosingInsideANumberGivesTheNeutralValue) {
  pair.send_raw(std::string("\x00\x01", 2));
  close(pair.client);
  pair.client = -1;
  EXPECT_EQ(skt_read_network_long(pair.server), KX_ABSENT);
  EXPECT_EQ(skt_read_float(pair.server), 0.0f);
  EXPECT_EQ(skt_read_double(pair.server), 0.0);
}

TEST_F(WireValues, NothingArrivingInTimeGivesTheNeutralValue) {
  EXPECT_EQ(skt_read_network_long_with_timeout(pair.server, 30000), KX_ABSENT);
  EXPECT_EQ(skt_read_float_with_timeout(pair.server, 30000), 0.0f);
  EXPECT_EQ(skt_read_double_with_timeout(pair.server, 30000), 0.0);
  EXPECT_EQ(skt_read_string_with_length_with_timeout(pair.server, d, 30000), nullptr);
}

TEST_F(WireValues, NullStringTravelsAsCountZero) {
  EXPECT_EQ(skt_write_string_with_length(pair.client, nullptr), 1);
  EXPECT_EQ(pair.receive_raw(4), (Bytes{0, 0, 0, 0}));
  skt_write_string_with_length(pair.client, nullptr);
  const char *text = skt_read_string_with_length(pair.server, d);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
}

TEST_F(WireValues, StringsAndBlobsRoundTrip) {
  EXPECT_EQ(skt_write_string_with_length_with_timeout(pair.client, "hello", 1000000), 1);
  EXPECT_EQ(pair.receive_raw(9), (Bytes{0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}));
  skt_write_string_with_length(pair.client, "hello");
  const char *text = skt_read_string_with_length_with_timeout(pair.server, d, 1000000);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(d->length, 5u);

  const char blob[] = {'a', 0, 'b', 0};
  EXPECT_EQ(skt_write_blob_with_length(pair.client, 4, blob), 1);
  EXPECT_EQ(skt_read_blob_with_length(pair.server, d), 4);
  EXPECT_EQ(memcmp(d->buffer, blob, 4), 0);
  skt_write_blob_with_length(pair.client, 0, nullptr);
  EXPECT_EQ(skt_read_blob_with_length_with_timeout(pair.server, d, 1000000), 0);
}

TEST_F(WireValues, LongStringCrossesManyChunks) {
  std::string big(5000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(skt_write_string_with_length(pair.client, big.c_str()), 1);
  const char *text = skt_read_string_with_length(pair.server, d);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), big);
}

struct BadCount {
  const char *name;
  std::string bytes;  // what the peer sends before closing
};

class WireRefusedCounts : public ::testing::TestWithParam<BadCount> {
 protected:
  void SetUp() override { ASSERT_TRUE(pair.open()); }
  void TearDown() override {
    set_skt_max_length_with_length(KX_SKT_DEFAULT_MAX_LENGTH);
    free_d_string(d);
  }
  LoopbackPair pair;
  d_string *d = init_d_string(16);
};

// Counts above the maximum or below 0, and streams that end inside the
// announced bytes, are failures for both readers, never a partial value.
TEST_P(WireRefusedCounts, StringAndBlobReadersFail) {
  set_skt_max_length_with_length(10);
  const std::string &bytes = GetParam().bytes;
  pair.send_raw(bytes);
  close(pair.client);
  pair.client = -1;
  EXPECT_EQ(skt_read_string_with_length_with_timeout(pair.server, d, 1000000), nullptr);
  EXPECT_EQ(d->length, 0u);
  EXPECT_EQ(d->buffer[0], 0);

  LoopbackPair other;
  ASSERT_TRUE(other.open());
  other.send_raw(bytes);
  close(other.client);
  other.client = -1;
  EXPECT_EQ(skt_read_blob_with_length(other.server, d), 0);
  EXPECT_EQ(d->length, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WireRefusedCounts,
    ::testing::Values(BadCount{"AboveMaximum", std::string("\x00\x00\x00\x0B", 4)},
                      BadCount{"Negative", std::string("\xFF\xFF\xFF\xFF", 4)},
                      BadCount{"HugeAnnouncement", std::string("\x7F\xFF\xFF\xFF", 4)},
                      BadCount{"ShortBody", std::string("\x00\x00\x00\x0A" "abc", 7)},
                      BadCount{"ShortCount", std::string("\x00\x00", 2)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WireValues, MaximumIsSettableAndBoundsAreInclusive) {
  EXPECT_EQ(get_skt_max_length_with_length(), 64 * 1024 * 1024);
  set_skt_max_length_with_length(3);
  EXPECT_EQ(get_skt_max_length_with_length(), 3);
  skt_write_string_with_length(pair.client, "abc");
  const char *text = skt_read_string_with_length(pair.server, d);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abc");
  set_skt_max_length_with_length(-4);
  EXPECT_EQ(get_skt_max_length_with_length(), 0);
}

TEST_F(WireValues, WriteToAClosedPeerFailsInsteadOfEndingTheProcess) {
  close(pair.server);
  pair.server = -1;
  // The first writes may still be accepted by the kernel; the peer's reset
  // then makes a later one fail.
  int ok = 1;
  for (int i = 0; i < 200 && ok; ++i) {
    ok = skt_write(pair.client, "data that nobody reads\n");
    if (ok) usleep(1000);
  }
  EXPECT_EQ(ok, 0);
}

TEST_F(WireValues, WritersReportWhatTheySent) {
  EXPECT_EQ(skt_write(pair.client, ""), 1);
  EXPECT_EQ(write_skt(pair.client, "ab"), 2);
  EXPECT_EQ(write_n_skt(pair.client, "cde", 3), 3);
  EXPECT_EQ(skt_fputs(pair.client, "line"), 1);
  EXPECT_EQ(skt_printf(pair.client, "%d-%s", 42, "x"), 4);
  EXPECT_EQ(skt_write_with_timeout(pair.client, "!", 1000000), 1);
  std::string expected = "abcdeline\n42-x!";
  Bytes got = pair.receive_raw(expected.size());
  EXPECT_EQ(std::string(got.begin(), got.end()), expected);
}

TEST_F(WireValues, LoggedWriteLogsTheText) {
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(skt_write_with_timeout_with_log(pair.client, "ANSWER", 1000000, 1, log), 1);
  EXPECT_EQ(skt_write_with_timeout_with_log(pair.client, "QUIET", 1000000, 0, log), 1);
  rewind(log);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, log), nullptr);
  EXPECT_STREQ(line, "ANSWER\n");
  EXPECT_EQ(fgets(line, sizeof line, log), nullptr);
  fclose(log);
}

}  // namespace
