// Line readers, bulk readers and the buffered reader over a loopback
// connection: where lines end, what happens to carriage returns, what is
// left unread.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/d_string.h"
#include "socket_support.h"

namespace {

class LineReaders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pair.open()); }
  void TearDown() override { free_d_string(d); }
  // Sends the bytes and, when asked, ends the stream.
  void feed(const std::string &bytes, bool then_close) {
    pair.send_raw(bytes);
    if (then_close) {
      close(pair.client);
      pair.client = -1;
    }
  }
  std::string text() const { return std::string(d->buffer); }
  // The next byte left on the connection, or -1 when none comes.
  int next_byte() {
    unsigned char c = 0;
    return skt_read_buffer_with_timeout(&c, 1, pair.server, 200000) == 1 ? c : -1;
  }
  LoopbackPair pair;
  d_string *d = init_d_string(8);
};

constexpr uint32_t kWait = 1000000;  // 1 s, well above what loopback needs

TEST_F(LineReaders, ChompSkipsEmptyLinesAndStopsAtCarriageReturn) {
  feed("\r\n\r\nabc\r\n", false);
  EXPECT_EQ(skt_fgets_with_timeout_chomp(d, pair.server, kWait), 1);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(next_byte(), '\n');  // the last line feed stays unread
}

TEST_F(LineReaders, ChompEndsAtTheFirstLineEnd) {
  feed("ab\rc\n", true);
  EXPECT_EQ(skt_fgets_with_timeout_chomp(d, pair.server, kWait), 1);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(skt_fgets_with_timeout_chomp(d, pair.server, kWait), 1);
  EXPECT_EQ(text(), "c");
  EXPECT_EQ(skt_fgets_with_timeout_chomp(d, pair.server, kWait), 0);
}

TEST_F(LineReaders, ChompTimesOutWhenNothingComes) {
  EXPECT_EQ(skt_fgets_with_timeout_chomp(d, pair.server, 20000), 0);
  EXPECT_EQ(d_string_f_or_s_gets_with_timeout_chomp(d, pair.server, 20000, nullptr), 0);
}

TEST_F(LineReaders, TimedReaderKeepsCarriageReturnsAndEndsAtLineFeed) {
  feed("ab\r\ncd", true);
  EXPECT_EQ(skt_fgets_with_timeout(d, pair.server, kWait), 1);
  EXPECT_EQ(text(), "ab\r");
  EXPECT_EQ(skt_fgets_without_timeout(d, pair.server), 0);  // the stream ends first
  EXPECT_EQ(text(), "cd");
}

TEST_F(LineReaders, TimedReaderGivesUpWhenTheLineDoesNotEnd) {
  feed("partial", false);
  EXPECT_EQ(skt_fgets_with_timeout(d, pair.server, 30000), 0);
  EXPECT_EQ(text(), "partial");
}

TEST_F(LineReaders, UnclearedReadersWriteFromPositionZero) {
  strcpy_d_string(d, "a much longer old text");
  uint64_t old_length = d->length;
  feed("xy\nlast", true);
  EXPECT_EQ(skt_fgets(d, pair.server), 1);
  EXPECT_STREQ(d->buffer, "xy");
  EXPECT_EQ(d->length, old_length);  // max(old length, line length)
  EXPECT_EQ(skt_fgets_return_size(d, pair.server), -1);  // ends without a line feed
  EXPECT_STREQ(d->buffer, "last");
}

TEST_F(LineReaders, ReturnSizeAndLogForms) {
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  feed("four\n\nlogged\n", true);
  EXPECT_EQ(skt_fgets_return_size(d, pair.server), 4);
  EXPECT_EQ(skt_fgets_with_log(d, pair.server, log), 1);  // empty: not logged
  EXPECT_EQ(skt_fgets_with_log(d, pair.server, log), 1);
  EXPECT_EQ(d_string_f_or_s_gets(d, nullptr, pair.server), 0);  // closed peer
  rewind(log);
  char line[32] = {};
  ASSERT_NE(fgets(line, sizeof line, log), nullptr);
  EXPECT_STREQ(line, "logged\n");
  EXPECT_EQ(fgets(line, sizeof line, log), nullptr);
  fclose(log);
}

TEST_F(LineReaders, StreamFormsReadTheStream) {
  FILE *stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  fputs("\n\nfirst\nsecond\n", stream);
  rewind(stream);
  EXPECT_EQ(d_string_f_or_s_gets_with_timeout_chomp(d, -1, 0, stream), 1);
  EXPECT_EQ(text(), "first");
  EXPECT_EQ(d_string_f_or_s_gets(d, stream, -1), 1);
  EXPECT_EQ(text(), "second");
  fclose(stream);
}

TEST_F(LineReaders, ChopSkipsLeadingEndsAndStopsAtAnyEnd) {
  feed(std::string("\r\n\0abc\rdef", 10), true);
  EXPECT_EQ(skt_fgets_chop(d, pair.server), 1);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(skt_fgets_chop(d, pair.server), 0);
  EXPECT_EQ(text(), "def");
}

TEST_F(LineReaders, RequestLineLoggedWithTimestamp) {
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  feed("QUERY\r\r\n\r\n", false);
  EXPECT_EQ(skt_fgets_with_timeout_with_timestamp_log(d, pair.server, kWait, 1, log), 1);
  EXPECT_EQ(text(), "QUERY");
  // A line of carriage returns only ends up empty and is not logged.
  EXPECT_EQ(skt_fgets_with_timeout_with_timestamp_log(d, pair.server, kWait, 1, log), 1);
  EXPECT_EQ(text(), "");
  rewind(log);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, log), nullptr);
  EXPECT_EQ(strncmp(line, "TIME=", 5), 0);
  EXPECT_EQ(strlen(line), strlen("TIME=12/31/2024 23:59:.59\n"));
  ASSERT_NE(fgets(line, sizeof line, log), nullptr);
  EXPECT_STREQ(line, "QUERY\n");
  EXPECT_EQ(fgets(line, sizeof line, log), nullptr);
  fclose(log);
}

TEST_F(LineReaders, RequestLineWithoutFlagIsNotLogged) {
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  feed("QUERY\r\n", false);
  EXPECT_EQ(skt_fgets_without_timeout_with_timestamp_log(d, pair.server, 0, log), 1);
  EXPECT_EQ(text(), "QUERY");
  EXPECT_EQ(ftell(log), 0);
  fclose(log);
}

struct TokenCase {
  const char *name;
  std::string bytes;
  const char *delimiter;
  int result;
  std::string token;
};

class TokenReader : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenReader, TokenIsTheTextBeforeTheFirstDelimiter) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  pair.send_raw(GetParam().bytes);
  close(pair.client);
  pair.client = -1;
  d_string *d = init_d_string(4);
  EXPECT_EQ(skt_read_token(d, GetParam().delimiter, pair.server), GetParam().result);
  EXPECT_EQ(std::string(d->buffer), GetParam().token);
  free_d_string(d);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenReader,
    ::testing::Values(TokenCase{"Simple", "key=value", "=", 1, "key"},
                      TokenCase{"MultiByte", "headAB tail", "AB", 1, "head"},
                      // A partial match that breaks on a byte which starts a
                      // new match must not hide the delimiter.
                      TokenCase{"OverlappingStart", "xaab", "ab", 1, "xa"},
                      TokenCase{"BlankLine", "head\r\nmore\r\n\r\nbody", "\r\n\r\n", 1,
                                "head\r\nmore"},
                      TokenCase{"Missing", "nothing here", "##", 0, "nothing here"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineReaders, BulkReadersReadToTheEnd) {
  std::string body(3000, 'z');
  feed(body, true);
  EXPECT_EQ(skt_read(d, pair.server), 1);
  EXPECT_EQ(std::string(d->buffer, d->length), body);
}

TEST_F(LineReaders, BufferReadAppendsBlocksAsText) {
  feed("abcdefg", true);
  EXPECT_EQ(skt_buffer_read(d, 3, pair.server), 1);
  EXPECT_EQ(text(), "abcdefg");
}

TEST_F(LineReaders, ReadFullyStopsWhenNothingMoreComes) {
  feed("first part", false);
  EXPECT_EQ(skt_read_fully(d, pair.server, 50000), 10);
  EXPECT_EQ(text(), "first part");
  feed("xy", true);
  EXPECT_EQ(skt_read_fully(d, pair.server, KX_SKT_NO_WAIT), 2);
  EXPECT_EQ(text(), "xy");
}

TEST_F(LineReaders, ReadFullyBlockingGrowsForLargeBodies) {
  std::string body(20000, 'q');
  body[12345] = 'Q';
  feed(body, true);
  EXPECT_EQ(skt_read_fully_blocking(d, pair.server), 20000);
  EXPECT_EQ(std::string(d->buffer, d->length), body);
}

TEST_F(LineReaders, ReadFullyWithTimeoutTakesWhatArrives) {
  feed("abc", false);
  EXPECT_EQ(skt_read_fully_with_timeout(d, pair.server, 30000), 3);
  EXPECT_EQ(text(), "abc");
}

TEST_F(LineReaders, BufferReadersZeroFillAndCountBytes) {
  char buffer[8];
  EXPECT_EQ(skt_read_buffer(buffer, sizeof buffer, pair.server, 20000), 0);  // nothing came
  feed("\r\n\r\nbody\r\n", false);
  memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(skt_read_buffer_chomp_with_timeout(buffer, 6, pair.server, 50000), 6);
  EXPECT_EQ(std::string(buffer, 6), "body\r\n");
  EXPECT_EQ(buffer[6], 'X');  // only n bytes are touched
  feed("\nrest", true);
  memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(skt_read_buffer_with_timeout(buffer, 8, pair.server, 50000), 5);
  EXPECT_EQ(std::string(buffer, 8), std::string("\nrest\0\0\0", 8));
}

TEST_F(LineReaders, ExactBufferReadsStopAtEndOfStream) {
  feed("12345", true);
  char buffer[10];
  EXPECT_EQ(skt_read_buffer_blocking(buffer, 10, pair.server), 5);
  EXPECT_EQ(std::string(buffer, 5), "12345");
  EXPECT_EQ(read_skt(pair.server, buffer, 10), 0);
}

TEST_F(LineReaders, StreamFormOfBufferReaderReadsTheStream) {
  FILE *stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  fputs("\nraw", stream);
  rewind(stream);
  char buffer[4];
  EXPECT_EQ(f_or_s_read_buffer_chomp_with_timeout(buffer, 4, -1, 0, stream), 4);
  EXPECT_EQ(std::string(buffer, 4), "\nraw");  // the stream form does not chomp
  fclose(stream);
}

// ---------------------------------------------------------------- bsockin

class BufferedReader : public LineReaders {
 protected:
  void SetUp() override {
    LineReaders::SetUp();
    pool = init_bsockin_engine(4);  // small buffers: lines cross refills
    reader = init_bsockin(pool, pair.server);
  }
  void TearDown() override {
    free_bsockin(reader);
    free_bsockin_engine(pool);
    LineReaders::TearDown();
  }
  bsockin_engine *pool = nullptr;
  bsockin *reader = nullptr;
};

TEST_F(BufferedReader, DropsCarriageReturnsWherever) {
  feed("ab\rc\n", true);
  EXPECT_EQ(read_line_bsockin(reader, d), 0);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(read_line_bsockin(reader, d), -1);
}

TEST_F(BufferedReader, LastLineWithoutLineFeedIsALine) {
  feed("xy", true);
  EXPECT_EQ(read_line_bsockin(reader, d), 0);
  EXPECT_EQ(text(), "xy");
  EXPECT_EQ(read_line_bsockin(reader, d), -1);
}

TEST_F(BufferedReader, ImmediatelyClosedConnectionGivesMinusOne) {
  feed("", true);
  EXPECT_EQ(read_line_bsockin(reader, d), -1);
  EXPECT_EQ(text(), "");
}

TEST_F(BufferedReader, KeepsSurplusForTheNextLine) {
  feed("one\ntwo\nthree\n", true);
  for (const char *expected : {"one", "two", "three"}) {
    EXPECT_EQ(read_line_with_timeout_bsockin(reader, d, kWait), 0);
    EXPECT_EQ(text(), expected);
  }
  EXPECT_EQ(read_line_with_timeout_bsockin(reader, d, kWait), -1);
}

TEST_F(BufferedReader, TimedReaderTreatsSilenceAsTheEnd) {
  EXPECT_EQ(read_line_with_timeout_bsockin(reader, d, 20000), -1);
  EXPECT_EQ(read_from_socket_with_timeout_bsockin(reader, 20000), -1);
  feed("a", false);
  EXPECT_EQ(read_char_with_timeout_bsockin(reader, kWait), 'a');
  EXPECT_EQ(read_char_with_timeout_bsockin(reader, 20000), -1);
}

TEST_F(BufferedReader, LoggedFastReaderAddsOne) {
  FILE *log = tmpfile();
  feed("GET\r\n", true);
  EXPECT_EQ(fast_skt_fgets_with_timeout_with_timestamp_log(d, reader, kWait, 1, log), 1);
  EXPECT_EQ(text(), "GET");
  EXPECT_EQ(fast_skt_fgets_with_timeout_with_timestamp_log(d, reader, kWait, 1, log), 0);
  EXPECT_GT(ftell(log), 0);
  fclose(log);
}

TEST_F(BufferedReader, PoolHandsBackTheReaderReturnedLast) {
  EXPECT_EQ(get_skt_bsockin(reader), pair.server);
  bsockin *second = init_bsockin(pool, 99);
  EXPECT_NE(second, reader);
  EXPECT_EQ(free_bsockin(second), 0);
  EXPECT_EQ(pool->pooled, 1);
  bsockin *again = init_bsockin(pool, 98);
  EXPECT_EQ(again, second);
  EXPECT_EQ(again->held, 0);
  EXPECT_EQ(again->position, 0);
  EXPECT_EQ(get_skt_bsockin(again), 98);
  free_bsockin(again);
}

TEST_F(BufferedReader, NonPositiveDescriptorIsTheEndForTimedReads) {
  bsockin *none = init_bsockin(pool, 0);
  EXPECT_EQ(read_from_socket_with_timeout_bsockin(none, 1000), -1);
  EXPECT_EQ(read_line_with_timeout_bsockin(none, d, 1000), -1);
  free_bsockin(none);
}

}  // namespace
