// File sizes and whole-file copies, with their reports through the error hook.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "foundation/system.h"
#include "support/recording_hook.h"

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kxfiletestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string make_file(const std::string &name, const std::string &content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  RecordingHooks hooks_;
};

TEST_F(FileTest, SizesAgreeByPathStreamAndDescriptor) {
  std::string path = make_file("f", std::string(1234, 'x'));
  EXPECT_EQ(kx_get_file_size(path.c_str()), 1234u);
  FILE *stream = fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(kx_get_file_size_fp(stream), 1234u);
  EXPECT_EQ(kx_get_file_size_fd(fileno(stream)), 1234u);
  fclose(stream);
  EXPECT_EQ(kx_get_file_size(make_file("empty", "").c_str()), 0u);
  EXPECT_EQ(hooks_.count(), 0u);
}

TEST_F(FileTest, SizeOfMissingPathIsReportedWithThePath) {
  std::string path = (dir_ / "missing").string();
  EXPECT_EQ(kx_get_file_size(path.c_str()), 0u);
  ASSERT_EQ(hooks_.count(), 1u);
  EXPECT_EQ(hooks_.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks_.reports()[0].text, path + ": stat() error\n");
}

TEST_F(FileTest, SizeOfBadDescriptorOrStreamIsReported) {
  EXPECT_EQ(kx_get_file_size_fd(-1), 0u);
  EXPECT_EQ(kx_get_file_size_fp(nullptr), 0u);
  ASSERT_EQ(hooks_.count(), 2u);
  for (const HookReport &r : hooks_.reports()) {
    EXPECT_EQ(r.level, KX_LEVEL_ERROR);
    EXPECT_EQ(r.text, "fstat() error\n");
  }
}

TEST_F(FileTest, CopyKeepsEveryByte) {
  std::string content("a\0b\r\n\xff", 6);
  content += std::string(100000, 'z');
  std::string source = make_file("src", content);
  std::string destination = make_file("dst", "older and longer content than needed");
  ASSERT_EQ(f_copy(source.c_str(), destination.c_str()), 1);
  EXPECT_EQ(slurp(destination), content);
  EXPECT_EQ(slurp(source), content);
  EXPECT_EQ(hooks_.count(), 0u);
}

TEST_F(FileTest, CopyOfEmptyFileMakesAnEmptyFile) {
  std::string destination = (dir_ / "dst").string();
  ASSERT_EQ(f_copy(make_file("src", "").c_str(), destination.c_str()), 1);
  EXPECT_TRUE(fs::exists(destination));
  EXPECT_EQ(fs::file_size(destination), 0u);
}

TEST_F(FileTest, CopyFailuresAreReportedAndGiveZero) {
  std::string source = make_file("src", "content");
  struct Case {
    const char *name;
    std::string source, destination, message;
  } cases[] = {
      {"missing source", (dir_ / "missing").string(), (dir_ / "d1").string(),
       "Unable to open " + (dir_ / "missing").string() + "."},
      {"destination in missing directory", source, (dir_ / "no" / "d2").string(),
       "Unable to write " + (dir_ / "no" / "d2").string() + "."},
      // A directory opens but cannot be read: no destination of stale bytes.
      {"directory as source", dir_.string(), (dir_ / "d3").string(),
       "Unable to open " + dir_.string() + "."},
      // The full device accepts the open and refuses the bytes.
      {"destination full", source, "/dev/full", "Unable to write /dev/full."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    hooks_.clear();
    EXPECT_EQ(f_copy(c.source.c_str(), c.destination.c_str()), 0);
    ASSERT_EQ(hooks_.count(), 1u);
    EXPECT_EQ(hooks_.reports()[0].level, KX_LEVEL_ERROR);
    EXPECT_EQ(hooks_.reports()[0].text, c.message);
    if (c.destination != "/dev/full") {
      EXPECT_FALSE(fs::exists(c.destination));
    }
  }
  EXPECT_EQ(slurp(source), "content");
}

}  // namespace
