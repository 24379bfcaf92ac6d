// A step whose data set cannot be saved for want of space: one error, no
// note that claims the observations, the earlier data set unchanged, the
// library usable afterwards.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/full_disk_vfs.h"

namespace {

namespace fs = std::filesystem;

// Where the space runs out.
enum class Where { AtTheCommit, InsideAWrite };

class FullDiskStep : public ::testing::TestWithParam<Where> {
 protected:
  void SetUp() override {
    FullDisk::install();
    dir_ = fs::temp_directory_path() /
           ("quvfull" + std::to_string(::getpid()) + "_" +
            std::to_string(static_cast<int>(GetParam())));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    s_->librefs["WORK"] = (dir_ / "work.db").string();
    ASSERT_EQ(quvhost::make_dataset(*s_, "docs", "keep num", {{"1"}}), 0);
    std::ofstream csv(dir_ / "d.csv");
    csv << "id,text\n";
    for (int i = 1; i <= 10; ++i) csv << i << "," << std::string(30000, 'a' + i) << "\n";
  }
  void TearDown() override {
    s_.reset();
    FullDisk::uninstall();
    fs::remove_all(dir_);
  }
  int import(const std::string &out) {
    quvhost::ProgramRunner r(*s_);
    return r.run("proc import datafile='" + (dir_ / "d.csv").string() + "' out=" + out +
                 "; run;");
  }
  int count_lines(const std::string &fragment) {
    int n = 0;
    for (auto &r : s_->log.records()) n += r.text.find(fragment) != std::string::npos;
    return n;
  }
  fs::path dir_;
  std::unique_ptr<quvhost::Session> s_;
};

TEST_P(FullDiskStep, ReportsOnlyTheFailureAndKeepsTheEarlierDataSet) {
  s_->log.clear();
  quvhost::Library *lib = nullptr;
  if (GetParam() == Where::AtTheCommit) {
    FullDisk::arm(0);
  } else {
    // Two rows a transaction; the file may grow by a few pages only, so a
    // row of a later batch finds no room.
    s_->datasets->batch_rows = 2;
    int32_t rc = 0;
    lib = s_->datasets->library("WORK", &rc);
    ASSERT_NE(lib, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(lib->db, "SELECT page_count, page_size FROM pragma_page_count, "
                       "pragma_page_size", -1, &st, nullptr);
    sqlite3_step(st);
    int pages = sqlite3_column_int(st, 0);
    int pageSize = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    // Room for about 100 KB of the 300 KB the rows take, in pages of any size.
    int room = std::max(1, 100000 / std::max(pageSize, 1));
    sqlite3_exec(lib->db, ("PRAGMA max_page_count = " + std::to_string(pages + room)).c_str(),
                 nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(import("docs"), 1);
  FullDisk::disarm();
  if (lib) sqlite3_exec(lib->db, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr);

  EXPECT_EQ(count_lines("ERROR: "), 2) << "the failure, then the step's end";
  EXPECT_EQ(count_lines("database or disk is full"), 1);
  EXPECT_EQ(count_lines("no transaction is active"), 0);
  EXPECT_EQ(count_lines("observations and"), 0) << "a note on observations that were lost";
  EXPECT_EQ(quvhost::dump_dataset(*s_, "docs"), "keep=1\n");

  // The library goes on working, and what the failure left is reclaimed.
  s_->log.clear();
  EXPECT_EQ(import("docs"), 0);
  EXPECT_EQ(count_lines("The data set WORK.DOCS has 10 observations and 2 variables."), 1);
  s_.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "work.db").string().c_str(), &db), SQLITE_OK);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM quv_pending", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(Where, FullDiskStep,
                         ::testing::Values(Where::AtTheCommit, Where::InsideAWrite),
                         [](const auto &info) {
                           return std::string(info.param == Where::AtTheCommit ? "AtTheCommit"
                                                                               : "InsideAWrite");
                         });

}  // namespace
