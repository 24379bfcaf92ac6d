#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

std::string temp_path(const char *stem) {
  static int counter = 0;
  return ::testing::TempDir() + stem + "_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++);
}

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

std::string file_text(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  std::string text;
  if (f == nullptr) return text;
  for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
  fclose(f);
  return text;
}

TEST(VioStdio, OpenedByPathWritesTheFileAndClosesIt) {
  std::string path = temp_path("vio_stdio");
  vio_handle *h = init_stdio_vio_handle(path.c_str(), "wb");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->object_type, T_STDIO_VIO_HANDLE);
  EXPECT_EQ(puts_vio_handle(h, "hello"), 1);
  EXPECT_EQ(write_le_int16_vio_handle(h, 0x4241), 1);
  EXPECT_EQ(flush_vio_handle(h), 0);
  EXPECT_EQ(file_text(path), "hello\nAB");
  int fd = fileno(static_cast<stdio_vio_handle *>(h->object)->fp);
  EXPECT_EQ(close_vio_handle(h), 0);
  EXPECT_FALSE(descriptor_open(fd));
  remove(path.c_str());
}

TEST(VioStdio, OpeningAMissingFileIsReportedAndGivesNull) {
  RecordingHooks hooks;
  std::string path = temp_path("no_such_dir") + "/file";
  EXPECT_EQ(init_stdio_vio_handle(path.c_str(), "rb"), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
  EXPECT_EQ(hooks.reports()[0].text, "Condition failed: fp != NULL");
}

TEST(VioStdio, ANullStreamIsReportedAndGivesNull) {
  RecordingHooks hooks;
  EXPECT_EQ(init_with_file_stdio_vio_handle(nullptr), nullptr);
  EXPECT_EQ(impl_create_stdio_vio_handle(nullptr, 1), nullptr);
  EXPECT_EQ(hooks.count(), 2u);
  EXPECT_TRUE(hooks.saw("Condition failed: fp != NULL"));
}

TEST(VioStdio, ClosingTheHandleClosesTheStreamOnlyWhenItOwnsIt) {
  struct Case {
    const char *name;
    vio_handle *(*make)(FILE *);
    bool stays_open;
  };
  for (const Case &c :
       {Case{"with_file", [](FILE *f) { return init_with_file_stdio_vio_handle(f); }, true},
        Case{"flag 0", [](FILE *f) { return impl_create_stdio_vio_handle(f, 0); }, true},
        Case{"flag 1", [](FILE *f) { return impl_create_stdio_vio_handle(f, 1); }, false}}) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    int fd = fileno(f);
    vio_handle *h = c.make(f);
    ASSERT_NE(h, nullptr) << c.name;
    EXPECT_EQ(putc_vio_handle(h, 'k'), 1);
    EXPECT_EQ(close_vio_handle(h), 0) << c.name;
    EXPECT_EQ(descriptor_open(fd), c.stays_open) << c.name;
    if (c.stays_open) {
      // The stream is still ours and usable.
      EXPECT_EQ(ftell(f), 1);
      rewind(f);
      EXPECT_EQ(fgetc(f), 'k');
      fclose(f);
    }
  }
}

// A file holding "0123456789" with the position at 5.
class VioStdioFile : public ::testing::Test {
 protected:
  void SetUp() override {
    f_ = tmpfile();
    ASSERT_NE(f_, nullptr);
    fputs("0123456789", f_);
    h_ = init_with_file_stdio_vio_handle(f_);
    ASSERT_NE(h_, nullptr);
    ASSERT_EQ(seek_vio_handle(h_, 5, VIO_SEEK_START), 0);
  }
  void TearDown() override {
    close_vio_handle(h_);
    fclose(f_);
  }
  FILE *f_ = nullptr;
  vio_handle *h_ = nullptr;
};

TEST_F(VioStdioFile, SeekOriginsMapOntoTheStream) {
  struct Case {
    int32_t offset, origin, position;
  };
  for (const Case &c : {Case{-2, VIO_SEEK_END, 8}, Case{0, VIO_SEEK_END, 10},
                        Case{3, VIO_SEEK_START, 3}, Case{-3, VIO_SEEK_CURRENT, 2},
                        Case{2, VIO_SEEK_CURRENT, 7}, Case{4, 9, 4} /* unknown: from start */}) {
    ASSERT_EQ(seek_vio_handle(h_, 5, VIO_SEEK_START), 0);
    EXPECT_EQ(seek_vio_handle(h_, c.offset, c.origin), 0) << c.offset << "/" << c.origin;
    EXPECT_EQ(tell_vio_handle(h_), c.position) << c.offset << "/" << c.origin;
  }
  EXPECT_NE(seek_vio_handle(h_, -20, VIO_SEEK_START), 0);
}

TEST_F(VioStdioFile, ReadStopsAtTheEndOfTheFile) {
  char buffer[16] = {};
  EXPECT_EQ(eof_vio_handle(h_), 0);
  EXPECT_EQ(read_vio_handle(h_, buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "56789");
  EXPECT_EQ(eof_vio_handle(h_), 1);
  EXPECT_EQ(getc_vio_handle(h_), -1);
  EXPECT_EQ(read_le_int32_vio_handle(h_), -1);
}

TEST(VioStdioErrors, ReadingAWriteOnlyOrWritingAReadOnlyStreamEndsWithTheCountDone) {
  std::string path = temp_path("vio_ro");
  {
    FILE *w = fopen(path.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    vio_handle *h = init_with_file_stdio_vio_handle(w);
    char buffer[4];
    EXPECT_EQ(read_vio_handle(h, buffer, 4), 0u);
    EXPECT_EQ(getc_vio_handle(h), -1);
    close_vio_handle(h);
    fclose(w);
  }
  FILE *r = fopen(path.c_str(), "rb");
  ASSERT_NE(r, nullptr);
  vio_handle *h = init_with_file_stdio_vio_handle(r);
  EXPECT_EQ(write_vio_handle(h, "abc", 3), 0u);
  EXPECT_EQ(puts_vio_handle(h, "abc"), 0);
  close_vio_handle(h);
  fclose(r);
  remove(path.c_str());
}

}  // namespace
