// The optional checksum header of data files: the sum rule, adding the
// header to a file and checking it.

#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "support/recording_hook.h"

namespace {

class ChecksumFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quv_checksum_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { remove(path_.c_str()); }

  void put(const std::string &bytes) {
    FILE *f = fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::string get() {
    std::string out;
    FILE *f = fopen(path_.c_str(), "rb");
    if (f == nullptr) return out;
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
    fclose(f);
    return out;
  }
  static std::string header(uint32_t sum) {
    unsigned char b[8];
    write_int32_t_to_buffer(b, KX_CHECKSUM_MAGIC);
    write_int32_t_to_buffer(b + 4, static_cast<int32_t>(sum));
    return std::string(reinterpret_cast<char *>(b), 8);
  }

  std::string path_;
};

TEST(ChecksumSum, KnownValues) {
  EXPECT_EQ(compute_checksum_buff("abc", 3), 103059u);
  const unsigned char zero = 0;
  EXPECT_EQ(compute_checksum_buff(&zero, 1), 347u);
  EXPECT_EQ(compute_checksum_buff("abc", 0), 0u);
}

TEST(ChecksumSum, StaysBelowModulusOnLongInput) {
  std::string big(1 << 20, '\xff');
  uint32_t sum = compute_checksum_buff(big.data(), static_cast<uint32_t>(big.size()));
  EXPECT_LT(sum, 100000000u);
  // Splitting the input must not change the sum.
  uint32_t half = continue_checksum_buff(0, big.data(), big.size() / 2);
  EXPECT_EQ(continue_checksum_buff(half, big.data() + big.size() / 2, big.size() / 2), sum);
}

TEST_F(ChecksumFile, MadeFileChecksAsGood) {
  put("some data file content");
  ASSERT_EQ(kx_make_checksum(path_.c_str()), 1);
  std::string bytes = get();
  ASSERT_EQ(bytes.size(), 8u + 22u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x7C\x80\x3F\x48", 4));
  EXPECT_EQ(bytes.substr(8), "some data file content");
  EXPECT_EQ(kx_checksum_filename(path_.c_str()), KX_CHECKSUM_OK);
}

TEST_F(ChecksumFile, ChangedByteChecksAsBad) {
  put("some data file content");
  ASSERT_EQ(kx_make_checksum(path_.c_str()), 1);
  std::string bytes = get();
  bytes[12] ^= 1;
  put(bytes);
  EXPECT_EQ(kx_checksum_filename(path_.c_str()), KX_CHECKSUM_BAD);
}

TEST_F(ChecksumFile, HeaderResults) {
  struct Case {
    const char *what;
    std::string bytes;
    int32_t expected;
  };
  const Case cases[] = {
      {"no header", "plain text file", KX_CHECKSUM_NO_HEADER},
      {"shorter than 4 bytes", "ab", KX_CHECKSUM_NO_HEADER},
      {"empty file", "", KX_CHECKSUM_NO_HEADER},
      {"magic and sum 0 of empty content", header(0), KX_CHECKSUM_OK},
      {"magic and wrong sum", header(5) + "abc", KX_CHECKSUM_BAD},
      {"magic and right sum", header(103059) + "abc", KX_CHECKSUM_OK},
      {"magic without a whole sum", header(0).substr(0, 6), KX_CHECKSUM_BAD},
  };
  for (const Case &c : cases) {
    put(c.bytes);
    EXPECT_EQ(kx_checksum_filename(path_.c_str()), c.expected) << c.what;
  }
}

TEST_F(ChecksumFile, MakingTwiceWrapsTwice) {
  put("x");
  ASSERT_EQ(kx_make_checksum(path_.c_str()), 1);
  ASSERT_EQ(kx_make_checksum(path_.c_str()), 1);
  EXPECT_EQ(get().size(), 17u);
  EXPECT_EQ(kx_checksum_filename(path_.c_str()), KX_CHECKSUM_OK);
}

TEST(ChecksumErrors, MissingFileIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(kx_checksum_filename("/nonexistent/quv/file.bin"), KX_CHECKSUM_NO_HEADER);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/quv/file.bin."));
  hooks.clear();
  EXPECT_EQ(kx_make_checksum("/nonexistent/quv/file.bin"), 0);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/quv/file.bin."));
}

TEST(ChecksumSwitch, OnByDefaultAndSettable) {
  EXPECT_EQ(kx_do_checksum, 1);
  set_checksum(0);
  EXPECT_EQ(kx_do_checksum, 0);
  set_checksum(1);
}

}  // namespace
