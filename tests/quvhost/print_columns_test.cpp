// PRINT lines its columns up by what a terminal shows, not by bytes: in a
// UTF-8 session an accented letter is one column, a CJK character two, a
// combining accent none.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

class PrintColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvprint");
    s_.log.set_stderr(false);
    s_.make_current();
    s_.librefs["WORK"] = (dir_ / "work.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string print(const std::vector<std::vector<std::string>> &rows) {
    EXPECT_EQ(quvhost::make_dataset(s_, "p", "word char(40), n num", rows), 0);
    ::testing::internal::CaptureStdout();
    quvhost::ProgramRunner r(s_);
    EXPECT_EQ(r.run("proc print data=p; run;"), 0);
    return ::testing::internal::GetCapturedStdout();
  }
  std::filesystem::path dir_;
  quvhost::Session s_;
};

TEST_F(PrintColumns, Utf8TextLinesUp) {
  EXPECT_EQ(print({{"caf\u00e9", "1"},
                   {"na\u00efve \u00e9t\u00e9", "22"},
                   {"\u65e5\u672c\u8a9e", "3"},
                   {"cafe\u0301", "4"},
                   {"x", "5"}}),
            "\n"
            "Obs  word        n\n"
            "  1  caf\u00e9        1\n"
            "  2  na\u00efve \u00e9t\u00e9  22\n"
            "  3  \u65e5\u672c\u8a9e      3\n"
            "  4  cafe\u0301        4\n"
            "  5  x           5\n");
}

TEST_F(PrintColumns, SingleByteSessionsCountBytes) {
  s_.set_encoding("latin1");
  EXPECT_EQ(print({{"caf\xe9", "1"}, {"x", "2"}}),
            "\n"
            "Obs  word  n\n"
            "  1  caf\xe9  1\n"
            "  2  x     2\n");
}

}  // namespace
