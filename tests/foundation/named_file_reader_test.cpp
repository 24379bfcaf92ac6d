// Named text-file reader: opening, reading lines, closing and ownership.

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/named_file.h"

namespace {

std::string make_file(const char *content) {
  char name[] = "/tmp/quv_tvf_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  ssize_t n = write(fd, content, strlen(content));
  EXPECT_EQ(n, static_cast<ssize_t>(strlen(content)));
  close(fd);
  return name;
}

TEST(NamedFile, MissingFileGivesNull) {
  EXPECT_EQ(open_from_filename_tvf("/nonexistent/quv/list.txt", "r"), nullptr);
}

TEST(NamedFile, ReadsLinesAndKeepsNameAndMode) {
  std::string path = make_file("alpha\nbeta\r\ngamma");
  tvf *reader = open_from_filename_tvf(path.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->opened, 1);
  EXPECT_STREQ(reader->path->buffer, path.c_str());
  EXPECT_STREQ(reader->mode->buffer, "r");
  d_string *line = init_d_string(10);
  std::vector<std::string> got;
  while (d_string_tvf_gets(line, reader)) got.push_back(line->buffer);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "alpha");
  EXPECT_EQ(got[1], "beta");
  EXPECT_EQ(got[2], "gamma");
  EXPECT_EQ(d_string_tvf_gets(line, reader), 0);
  EXPECT_EQ(fclose_tvf(reader), 0);  // released: owner tag 0
  free_d_string(line);
  remove(path.c_str());
}

TEST(NamedFile, NotOpenReaderAnswersZero) {
  tvf *reader = init_tvf();
  d_string *line = init_d_string(10);
  EXPECT_EQ(d_string_tvf_gets(line, reader), 0);
  EXPECT_EQ(fclose_tvf(reader), 0);
  rm_tvf(reader, 0);
  free_d_string(line);
}

TEST(NamedFile, OwnedReaderOutlivesClose) {
  std::string path = make_file("x\n");
  tvf *reader = open_from_filename_tvf(path.c_str(), "r");
  reader->owner = 5;
  EXPECT_EQ(fclose_tvf(reader), 0);
  EXPECT_EQ(reader->stream, nullptr);
  rm_tvf(reader, 4);  // wrong tag: stays
  EXPECT_STREQ(reader->path->buffer, path.c_str());
  rm_tvf(reader, 5);
  remove(path.c_str());
}

}  // namespace
