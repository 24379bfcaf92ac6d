// The log stays bounded however much a program writes: records kept in
// memory are capped, and a program's errors and warnings past a few
// hundred are counted, not written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "quvhost/program.h"
#include "quvhost/session.h"

namespace {

using quvhost::Log;
using quvhost::MsgClass;

size_t count(const Log &log, int32_t set, int32_t number) {
  size_t n = 0;
  for (const auto &r : log.records()) n += r.set == set && r.number == number;
  return n;
}

TEST(LogRecords, OnlyTheLatestAreKept) {
  Log log;
  log.set_stderr(false);
  for (size_t i = 0; i < Log::kDefaultKeptRecords + 5; ++i) log.line("line " + std::to_string(i));
  ASSERT_EQ(log.records().size(), Log::kDefaultKeptRecords);
  EXPECT_EQ(log.records().front().text, "line 5");
}

TEST(LogRecords, NoneKeptStillWritesEveryLine) {
  std::string path = ::testing::TempDir() + "quv_log_bounds.log";
  std::remove(path.c_str());
  Log log;
  log.set_stderr(false);
  log.keep_records(0);
  ASSERT_TRUE(log.open_file(path));
  for (int i = 0; i < 1000; ++i) log.note("n" + std::to_string(i));
  EXPECT_TRUE(log.records().empty());
  std::ifstream in(path);
  std::string line, last;
  int lines = 0;
  while (std::getline(in, line)) ++lines, last = line;
  EXPECT_EQ(lines, 1000);
  EXPECT_EQ(last, "NOTE: n999");
  std::remove(path.c_str());
}

TEST(LogRecords, AZeroByteInALineDoesNotCutIt) {
  Log log;
  log.set_stderr(false);
  log.line(std::string("a\0b", 3));
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].text.size(), 3u);
}

class Capped : public ::testing::Test {
 protected:
  void SetUp() override { s_.log.set_stderr(false); }
  int run(const std::string &text) {
    quvhost::ProgramRunner r(s_);
    return r.run(text);
  }
  static std::string times(const std::string &statement, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += statement + "\n";
    return t;
  }
  quvhost::Session s_;
};

TEST_F(Capped, ErrorsPastTheCapAreCountedNotWritten) {
  EXPECT_EQ(run(times("bogus;", 1000) + "%put the end;"), 1);
  EXPECT_EQ(count(s_.log, 175, 46), static_cast<size_t>(Log::kMessageCap));
  EXPECT_EQ(count(s_.log, 175, 53), 1u) << "said once";
  EXPECT_TRUE(s_.log.contains("There were 300 errors; further errors of this program are not written."));
  EXPECT_TRUE(s_.log.contains("NOTE: 700 further errors were not written."));
  EXPECT_TRUE(s_.log.contains("the end")) << "other lines are still written";
  EXPECT_EQ(s_.log.errors(), 1000);
}

TEST_F(Capped, WarningsAreCappedApart) {
  EXPECT_EQ(run(times("%put &nosuch;", 400) + "bogus;"), 1);
  EXPECT_EQ(count(s_.log, 175, 40), static_cast<size_t>(Log::kMessageCap));
  EXPECT_EQ(count(s_.log, 175, 55), 1u);
  EXPECT_TRUE(s_.log.contains("NOTE: 100 further warnings were not written."));
  EXPECT_EQ(count(s_.log, 175, 46), 1u) << "errors have their own count";
}

TEST_F(Capped, EachProgramStartsItsOwnCount) {
  run(times("bogus;", Log::kMessageCap + 1));
  s_.log.clear();
  run("bogus;");
  EXPECT_EQ(count(s_.log, 175, 46), 1u);
  EXPECT_FALSE(s_.log.saw(175, 53));
}

TEST_F(Capped, UpToTheCapNothingIsSaid) {
  EXPECT_EQ(run(times("bogus;", Log::kMessageCap)), 1);
  EXPECT_FALSE(s_.log.saw(175, 53));
  EXPECT_FALSE(s_.log.saw(175, 54));
}

}  // namespace
