// Two processes on one library file: a writer in a child process, a reader
// or a second writer (or a killer) in this one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/datasets_procs.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A one-byte message through a pipe, both ways between parent and child.
struct Channel {
  int to_parent[2] = {-1, -1};
  int to_child[2] = {-1, -1};
  Channel() {
    if (::pipe(to_parent) != 0 || ::pipe(to_child) != 0) std::abort();
  }
  ~Channel() {
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]})
      if (fd >= 0) ::close(fd);
  }
  static bool send(int fd) { return ::write(fd, "x", 1) == 1; }
  static bool wait(int fd) {
    char c;
    return ::read(fd, &c, 1) == 1;
  }
};

// Where the child stops and tells the parent it is there.
enum class Pause { AfterCommittedBatches, InsideABatch };

const char *pause_name(Pause p) {
  return p == Pause::AfterCommittedBatches ? "AfterCommittedBatches" : "InsideABatch";
}

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quv2p");
    db_ = (dir_ / "work.db").string();
    s_ = fresh_session();
    // The earlier data set that the child replaces.
    ASSERT_EQ(quvhost::make_dataset(*s_, "big", "x num", {{"1"}}), 0);
  }
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    s_.reset();
    fs::remove_all(dir_);
  }
  std::unique_ptr<quvhost::Session> fresh_session() {
    auto s = std::make_unique<quvhost::Session>();
    s->log.set_stderr(false);
    s->make_current();
    s->librefs["WORK"] = db_;
    return s;
  }

  // Forks a child that replaces WORK.BIG with 10 rows, committed two at a
  // time, and pauses after 4 rows (or 5: inside the third batch) until the
  // parent says go. Its exit status is 0 when every call succeeded.
  void start_writer(Pause pause) {
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ != 0) {
      ASSERT_TRUE(Channel::wait(ch_.to_parent[0])) << "the writer did not start";
      return;
    }
    int status = 1;
    {
      quvhost::Session s;
      s.log.set_stderr(false);
      s.make_current();
      s.librefs["WORK"] = db_;
      s.datasets->batch_rows = 2;
      const quv_dataset_routines *r = quvhost::DatasetStore::routines();
      quv_dataset *ds = nullptr;
      bool ok = quvhost::ds_open(s, "big", QUV_DS_OUTPUT, &ds) == 0 &&
                quvhost::ds_define(ds, "y", QUV_VAR_NUMERIC, 8) == 0 && r->define_end(ds) == 0;
      int before = pause == Pause::AfterCommittedBatches ? 4 : 5;
      for (int i = 1; ok && i <= 10; ++i) {
        if (i == before + 1) ok = Channel::send(ch_.to_parent[1]) && Channel::wait(ch_.to_child[0]);
        ok = ok && quvhost::ds_put_num(ds, 1, i) == 0 && r->add(ds) == 0;
      }
      ok = ok && r->close(ds, QUV_DS_CLOSE_KEEP) == 0;
      status = ok ? 0 : 1;
    }
    ::_exit(status);
  }
  // Lets the child go on and answers its exit status.
  int finish_writer() {
    Channel::send(ch_.to_child[1]);
    int status = -1;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  // Rows of quv_pending and tables "t<n>" in the file, read directly.
  int64_t count(const std::string &sql) {
    sqlite3 *db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt *st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
  }
  int64_t pending() { return count("SELECT count(*) FROM quv_pending"); }
  int64_t tables() {
    return count("SELECT count(*) FROM sqlite_master WHERE type='table' AND name GLOB 't[0-9]*'");
  }

  fs::path dir_;
  std::string db_;
  std::unique_ptr<quvhost::Session> s_;
  Channel ch_;
  pid_t child_ = -1;
};

class ReaderDuringAWrite : public TwoProcesses, public ::testing::WithParamInterface<Pause> {};

TEST_P(ReaderDuringAWrite, LeavesTheWritersPendingTableAlone) {
  s_.reset();  // the reader is a new process's session, opened mid-write
  start_writer(GetParam());
  ASSERT_EQ(pending(), 1);
  s_ = fresh_session();
  ::testing::internal::CaptureStdout();
  quvhost::ProgramRunner r(*s_);
  EXPECT_EQ(r.run("proc print data=work.big; run;"), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(pending(), 1) << "the live writer's table was collected";
  EXPECT_EQ(finish_writer(), 0) << "the writer failed after the reader opened the library";
  std::string want;
  for (int i = 1; i <= 10; ++i) want += "y=" + std::to_string(i) + "\n";
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), want);
}

INSTANTIATE_TEST_SUITE_P(Pauses, ReaderDuringAWrite,
                         ::testing::Values(Pause::AfterCommittedBatches, Pause::InsideABatch),
                         [](const auto &info) { return std::string(pause_name(info.param)); });

class KilledWriter : public TwoProcesses, public ::testing::WithParamInterface<Pause> {};

TEST_P(KilledWriter, LeavesATableTheNextOpenCollectsAndTheEarlierDataSet) {
  s_.reset();
  start_writer(GetParam());
  ASSERT_EQ(::kill(child_, SIGKILL), 0);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
  EXPECT_EQ(pending(), 1);
  EXPECT_EQ(tables(), 2) << "the earlier data set's and the killed writer's";
  s_ = fresh_session();
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), "x=1\n");
  s_.reset();
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(tables(), 1);
}

INSTANTIATE_TEST_SUITE_P(Pauses, KilledWriter,
                         ::testing::Values(Pause::AfterCommittedBatches, Pause::InsideABatch),
                         [](const auto &info) { return std::string(pause_name(info.param)); });

TEST_F(TwoProcesses, ASecondWriterIsToldAnotherProcessIsWriting) {
  start_writer(Pause::InsideABatch);
  s_->datasets->busy_ms = 200;
  EXPECT_NE(quvhost::make_dataset(*s_, "other", "z num", {{"5"}}), 0);
  EXPECT_TRUE(s_->log.contains("another process is writing the library WORK (" + db_ + ")"));
  EXPECT_FALSE(s_->log.contains("database is locked"));
  EXPECT_EQ(finish_writer(), 0);
  s_->log.clear();
  EXPECT_EQ(quvhost::make_dataset(*s_, "other", "z num", {{"5"}}), 0) << "once the writer is done";
  EXPECT_EQ(quvhost::dump_dataset(*s_, "other"), "z=5\n");
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big").substr(0, 4), "y=1\n");
}

// Two sessions of one process are two writers: neither takes the other's
// unfinished data set for a dead one's.
TEST_F(TwoProcesses, ASecondSessionOfTheSameProcessLeavesTheFirstsPendingTable) {
  s_->datasets->batch_rows = 1;
  quv_dataset *ds = nullptr;
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  ASSERT_EQ(quvhost::ds_open(*s_, "big", QUV_DS_OUTPUT, &ds), 0);
  ASSERT_EQ(quvhost::ds_define(ds, "y", QUV_VAR_NUMERIC, 8), 0);
  ASSERT_EQ(r->define_end(ds), 0);
  ASSERT_EQ(quvhost::ds_put_num(ds, 1, 7), 0);
  ASSERT_EQ(r->add(ds), 0);
  {
    auto other = fresh_session();
    EXPECT_EQ(quvhost::dump_dataset(*other, "big"), "x=1\n");
  }
  s_->make_current();
  EXPECT_EQ(pending(), 1);
  ASSERT_EQ(quvhost::ds_put_num(ds, 1, 8), 0);
  ASSERT_EQ(r->add(ds), 0);
  ASSERT_EQ(r->close(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), "y=7\ny=8\n");
}

// A reader in one session, a writer replacing its data set in another (two
// connections, as two processes are): the reader goes on with the data set
// it opened, whole, from its first read to a rewind and a read by number;
// the replaced table goes once the reader is done.
TEST_F(TwoProcesses, AReaderKeepsTheDataSetItOpenedWhileAnotherReplacesIt) {
  std::vector<std::vector<std::string>> rows;
  std::string want;
  for (int i = 1; i <= 50; ++i) {
    rows.push_back({std::to_string(i)});
    want += "x=" + std::to_string(i) + "\n";
  }
  ASSERT_EQ(quvhost::make_dataset(*s_, "big", "x num", rows), 0);
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "big", QUV_DS_INPUT, &ds), 0);
  auto read_all = [&] {
    std::string got;
    int32_t rc;
    while ((rc = r->read_next(ds)) == 0) got += "x=" + quvhost::format_number(*s_, quvhost::ds_get_num(ds, 1)) + "\n";
    if (rc != QUV_DS_EOF) got += "<rc " + std::to_string(rc) + ">";
    return got;
  };
  for (int round = 0; round < 2; ++round) {
    auto other = fresh_session();
    ASSERT_EQ(quvhost::make_dataset(*other, "big", "y num", {{std::to_string(100 + round)}}), 0);
    EXPECT_EQ(quvhost::dump_dataset(*other, "big"), "y=" + std::to_string(100 + round) + "\n");
  }
  s_->make_current();
  EXPECT_EQ(tables(), 2) << "the reader's table and the newest, none between";
  EXPECT_EQ(read_all(), want);
  ASSERT_EQ(r->rewind(ds), 0);
  EXPECT_EQ(read_all(), want) << "after a rewind";
  ASSERT_EQ(r->read_obs(ds, 7), 0);
  EXPECT_EQ(quvhost::ds_get_num(ds, 1), 7);
  int64_t nobs = 0;
  r->info(ds, QUV_DSI_NOBS, &nobs, nullptr, 0);
  EXPECT_EQ(nobs, 50);
  EXPECT_FALSE(s_->log.contains("no such table"));
  ASSERT_EQ(r->close(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(tables(), 1) << "the replaced table outlived its reader";
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), "y=101\n");
}

// A reader killed while it reads: the kernel drops its hold, and the next
// collection takes the table it held.
TEST_F(TwoProcesses, AKilledReadersTableIsCollectedAfterwards) {
  child_ = ::fork();
  ASSERT_GE(child_, 0);
  if (child_ == 0) {
    quvhost::Session s;
    s.log.set_stderr(false);
    s.make_current();
    s.librefs["WORK"] = db_;
    quv_dataset *ds = nullptr;
    bool ok = quvhost::ds_open(s, "big", QUV_DS_INPUT, &ds) == 0;
    ok = ok && Channel::send(ch_.to_parent[1]) && Channel::wait(ch_.to_child[0]);
    ::_exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(Channel::wait(ch_.to_parent[0])) << "the reader did not start";
  ASSERT_EQ(quvhost::make_dataset(*s_, "big", "y num", {{"2"}}), 0);
  EXPECT_EQ(tables(), 2) << "the table read in the child went while it was open";
  ASSERT_EQ(::kill(child_, SIGKILL), 0);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
  ASSERT_EQ(quvhost::make_dataset(*s_, "other", "z num", {{"3"}}), 0);
  EXPECT_EQ(tables(), 2) << "BIG's and OTHER's";
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), "y=2\n");
}

// A new library that another connection holds (another run opening it at
// the same moment): the switch to WAL and the making of the tables wait for
// it, as a writer waits, instead of finding the library unusable.
TEST_F(TwoProcesses, ANewLibraryHeldByAnotherConnectionIsWaitedFor) {
  s_.reset();
  const std::string fresh = (dir_ / "fresh.db").string();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(fresh.c_str(), &db), SQLITE_OK);
  // Its write lock, as a run switching the new file to WAL holds it.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread other([db] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  s_ = fresh_session();
  s_->librefs["NEW"] = fresh;
  EXPECT_EQ(quvhost::make_dataset(*s_, "new.d", "x num", {{"1"}}), 0);
  other.join();
  sqlite3_close(db);
  EXPECT_FALSE(s_->log.contains("is not a usable database"));
  EXPECT_EQ(quvhost::dump_dataset(*s_, "new.d"), "x=1\n");
}

}  // namespace

namespace {

// A library written before pending tables recorded their writer: the open
// adds the column and takes the unowned pending table for a dead writer's.
TEST_F(TwoProcesses, ALibraryFromBeforeWriterSlotsIsUpgraded) {
  s_.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TABLE quv_pending; CREATE TABLE quv_pending(tab INTEGER PRIMARY KEY);"
                         "CREATE TABLE t9(c1); INSERT INTO quv_pending VALUES(9);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  s_ = fresh_session();
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), "x=1\n");
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(tables(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM pragma_table_info('quv_pending') WHERE name='owner'"), 1);
  EXPECT_EQ(quvhost::make_dataset(*s_, "big", "x num", {{"2"}}), 0);
  EXPECT_EQ(quvhost::dump_dataset(*s_, "big"), "x=2\n");
}

}  // namespace
