// The names in quv_members: one spelling, in capitals, whoever writes the
// data set (a host procedure, the data step, a module), so that a look-up
// by name in the library's file finds them all; a member stored in
// another case by an earlier version is still found.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class MemberNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvmembers");
    open_session();
    std::ofstream(dir_ / "docs.csv") << "id,text\n1,a train was late\n2,the train was cold\n";
  }
  void TearDown() override {
    s_.reset();
    fs::remove_all(dir_);
  }
  void open_session() {
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->root = QUV_BUILD_ROOT;
    s_->make_current();
    s_->librefs["WORK"] = (dir_ / "work.db").string();
  }
  int run(const std::string &program) {
    quvhost::ProgramRunner r(*s_);
    return r.run(program);
  }
  // "ukey|member" of every row, by table number.
  std::vector<std::string> members() {
    std::vector<std::string> out;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir_ / "work.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT ukey, member FROM quv_members ORDER BY tab", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.push_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + "|" +
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  fs::path dir_;
  std::unique_ptr<quvhost::Session> s_;
};

TEST_F(MemberNames, AreSpelledInCapitalsWhoeverWritesThem) {
  ASSERT_EQ(run("proc import datafile='" + (dir_ / "docs.csv").string() + "' out=work.Docs; run;"
                "data work.Scored; set work.docs; x = 1; run;"
                "proc sort data=docs out=sorted; by id; run;"
                "proc lexorine data=work.docs out=work.Out key=work.Key; var text; run;"),
            0);
  EXPECT_EQ(members(), (std::vector<std::string>{"DOCS|DOCS", "SCORED|SCORED", "SORTED|SORTED",
                                                 "KEY|KEY", "OUT|OUT"}));
}

TEST_F(MemberNames, AMemberStoredInAnotherCaseIsStillFound) {
  ASSERT_EQ(run("proc import datafile='" + (dir_ / "docs.csv").string() + "' out=work.docs; run;"), 0);
  s_.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "work.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE quv_members SET member = 'dOcs'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  open_session();
  EXPECT_EQ(run("proc sort data=work.DOCS out=work.again; by descending id; run;"
                "data work.more; set Docs; run;"),
            0);
  EXPECT_EQ(members(), (std::vector<std::string>{"DOCS|dOcs", "AGAIN|AGAIN", "MORE|MORE"}));
}

}  // namespace
