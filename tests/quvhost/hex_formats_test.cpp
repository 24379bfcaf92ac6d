// The host's format family as a module reaches it: $HEX as format and
// informat, applied to bytes through the call stubs.
#include <gtest/gtest.h>

#include <cstring>

#include "host/format_routines.h"
#include "host/host.h"
#include "quvhost/formats.h"
#include "quvhost/session.h"

namespace {

class HexFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
    format_ = xfmfind("$hex", -1, QUV_FMT_FORMAT);
    informat_ = xfmfind("$HEX.", 5, QUV_FMT_INFORMAT);
  }
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  std::string put(const void *bytes, int32_t n, int32_t width) {
    char out[64];
    int32_t len = -1;
    EXPECT_EQ(xfmput(format_, width, 0, bytes, n, out, sizeof out, &len), 0);
    return std::string(out, static_cast<size_t>(len));
  }
  quvhost::Session session_;
  const quv_format *format_ = nullptr;
  const quv_format *informat_ = nullptr;
};

TEST_F(HexFormats, AreFoundByNameAndKind) {
  ASSERT_NE(format_, nullptr);
  ASSERT_NE(informat_, nullptr);
  EXPECT_NE(format_, informat_);
  EXPECT_EQ(xfmfind("$HEXX", 5, QUV_FMT_FORMAT), nullptr);
  EXPECT_EQ(xfmfind("$HEX", 4, 3), nullptr);
}

TEST_F(HexFormats, FormatWritesTwoDigitsPerByteInMemoryOrder) {
  const unsigned char bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(put(bytes, 8, 16), "0123456789ABCDEF");
  EXPECT_EQ(put(bytes, 8, 3), "012") << "an odd width ends on a high nibble";
  EXPECT_EQ(put(bytes, 2, 6), "012320") << "past the value come blanks";
  EXPECT_EQ(put("AB", 2, 0), "4142") << "the default width is 4";
}

TEST_F(HexFormats, InformatReadsDigitsOfEitherCase) {
  unsigned char out[8];
  int32_t n = 0;
  ASSERT_EQ(xfminp(informat_, 16, 0, "0123456789abcdeF", 16, out, 8, &n), 0);
  EXPECT_EQ(n, 8);
  const unsigned char expected[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);
  ASSERT_EQ(xfminp(informat_, 3, 0, "7F8", 3, out, 8, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(out[1], 0x80);
}

TEST_F(HexFormats, RefuseWhatTheyCannotDo) {
  unsigned char out[8];
  char text[64];
  int32_t n = 0;
  EXPECT_EQ(xfminp(informat_, 16, 0, "0123456789ABCDEG", 16, out, 8, &n), QUV_FMT_BAD_VALUE);
  EXPECT_EQ(xfminp(informat_, 16, 0, "0123 56789ABCDEF", 16, out, 8, &n), QUV_FMT_BAD_VALUE);
  EXPECT_EQ(xfminp(informat_, 16, 0, "0123456789ABCDE", 15, out, 8, &n), QUV_FMT_BAD_VALUE)
      << "shorter than the width";
  EXPECT_EQ(xfminp(informat_, 18, 0, "0123456789ABCDEF01", 18, out, 8, &n), QUV_FMT_NO_ROOM);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(xfmput(format_, 16, 0, out, 8, text, 16, &n), QUV_FMT_NO_ROOM) << "no room for the NUL";
  EXPECT_EQ(xfmput(format_, -1, 0, out, 8, text, sizeof text, &n), QUV_FMT_BAD_WIDTH);
  EXPECT_EQ(xfmput(informat_, 16, 0, out, 8, text, sizeof text, &n), QUV_RC_FAILURE)
      << "an informat is not a format";
  EXPECT_EQ(xfminp(format_, 16, 0, "0123456789ABCDEF", 16, out, 8, &n), QUV_RC_FAILURE);
}

TEST_F(HexFormats, AHostWithoutTheFamilyServesNothing) {
  session_.table.formats = nullptr;
  EXPECT_EQ(xfmfind("$HEX", 4, QUV_FMT_FORMAT), nullptr);
  char text[8];
  int32_t n = 5;
  EXPECT_EQ(xfmput(format_, 2, 0, "A", 1, text, sizeof text, &n), QUV_RC_NOT_SERVED);
  EXPECT_EQ(n, 0);
}

TEST_F(HexFormats, MessageTextsWithoutInserts) {
  char buf[1024];
  int32_t n = xpmtext(buf, 710, 861);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "The * data set has no observations.");
  n = xpmtext(buf, 710, 856);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "*: * seconds");
  n = xpmtext(buf, 710, 804);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "No session is stored under the MEMLOC= name.");
}

}  // namespace
