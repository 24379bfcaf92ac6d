// Data sets of more variables than one SQLite table holds: several tables
// under one name, read and written as one by every routine, replaced and
// dropped together; and a data set of one table written before them.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dataset_routines.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/datasets_procs.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/log_text.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using quv_test::log_text;

const quv_dataset_routines *R() { return quvhost::DatasetStore::routines(); }

// Variable k (from 1) of the wide data set: every seventh a character
// variable of 9 bytes, the others numeric; its value in row r.
bool is_text(int k) { return k % 7 == 0; }
double number_of(int r, int k) { return r * 100000.0 + k; }
std::string text_of(int r, int k) { return std::to_string(r) + "t" + std::to_string(k % 1000); }

class WideDataSets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvwide");
    db_ = (dir_ / "work.db").string();
    open_session();
  }
  void TearDown() override {
    s_.reset();
    fs::remove_all(dir_);
  }
  void open_session() {
    s_.reset();
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    s_->librefs["WORK"] = db_;
  }
  // Writes WORK.<name> of `vars` variables x1.. and `rows` rows.
  int32_t write(const std::string &name, int vars, int rows, int32_t close_mode = QUV_DS_CLOSE_KEEP) {
    quv_dataset *ds = nullptr;
    int32_t rc = quvhost::ds_open(*s_, name, QUV_DS_OUTPUT, &ds);
    for (int k = 1; rc == 0 && k <= vars; ++k)
      rc = quvhost::ds_define(ds, "x" + std::to_string(k), is_text(k) ? QUV_VAR_CHARACTER : QUV_VAR_NUMERIC,
                              is_text(k) ? 9 : 8);
    if (rc == 0) rc = R()->define_end(ds);
    for (int r = 1; rc == 0 && r <= rows; ++r) {
      for (int k = 1; rc == 0 && k <= vars; ++k)
        rc = is_text(k) ? quvhost::ds_put_char(ds, k, text_of(r, k)) : quvhost::ds_put_num(ds, k, number_of(r, k));
      if (rc == 0) rc = R()->add(ds);
    }
    if (ds) {
      const int32_t c = R()->close(ds, rc == 0 ? close_mode : QUV_DS_CLOSE_DISCARD);
      if (rc == 0) rc = c;
    }
    return rc;
  }
  // Whether the current observation holds row r's values of the variables
  // named x<k> for each k in `ks` (variable numbers 1.. of the open data set).
  static std::string differs(quv_dataset *ds, int r, const std::vector<int> &ks) {
    for (size_t j = 0; j < ks.size(); ++j) {
      const int32_t vn = static_cast<int32_t>(j + 1);
      const int k = ks[j];
      if (is_text(k) ? quvhost::ds_get_char(ds, vn) != text_of(r, k) : quvhost::ds_get_num(ds, vn) != number_of(r, k))
        return "row " + std::to_string(r) + ", x" + std::to_string(k) + " is " +
               (is_text(k) ? quvhost::ds_get_char(ds, vn) : std::to_string(quvhost::ds_get_num(ds, vn)));
    }
    return "";
  }
  static std::vector<int> upto(int n) {
    std::vector<int> ks;
    for (int k = 1; k <= n; ++k) ks.push_back(k);
    return ks;
  }
  int64_t count(const std::string &sql) {
    sqlite3 *db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt *st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
  }
  int64_t tables() {
    return count("SELECT count(*) FROM sqlite_master WHERE type='table' AND name GLOB 't[0-9]*'");
  }
  fs::path dir_;
  std::string db_;
  std::unique_ptr<quvhost::Session> s_;
};

// 2,600 variables (three tables), rows enough for inserts of many rows, a
// committed batch and rows held at the end: every read routine sees them.
TEST_F(WideDataSets, EveryReadSeesEveryVariableOfEveryRow) {
  s_->datasets->batch_rows = 150;
  const int vars = 2600, rows = 340;
  ASSERT_EQ(write("wide", vars, rows), 0);
  EXPECT_EQ(tables(), 3);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "wide", QUV_DS_INPUT, &ds), 0);
  int64_t n = 0;
  R()->info(ds, QUV_DSI_NVARS, &n, nullptr, 0);
  EXPECT_EQ(n, vars);
  R()->info(ds, QUV_DSI_NOBS, &n, nullptr, 0);
  EXPECT_EQ(n, rows);
  EXPECT_EQ(R()->var_find(ds, "X2599", -1), 2599);
  const std::vector<int> all = upto(vars);
  int r = 0;
  std::string bad;
  while (R()->read_next(ds) == 0) {
    ++r;
    if (bad.empty()) bad = differs(ds, r, all);
  }
  EXPECT_EQ(r, rows);
  EXPECT_EQ(bad, "");
  ASSERT_EQ(R()->read_obs(ds, 123), 0);
  EXPECT_EQ(differs(ds, 123, all), "");
  ASSERT_EQ(R()->read_next(ds), 0) << "read_next goes on after a read by number";
  EXPECT_EQ(differs(ds, 124, all), "");
  ASSERT_EQ(R()->rewind(ds), 0);
  ASSERT_EQ(R()->read_next(ds), 0);
  EXPECT_EQ(differs(ds, 1, all), "");
  std::vector<char> byte(9);
  ASSERT_EQ(R()->get_char(ds, 2002, byte.data(), 9), 0);
  EXPECT_EQ(std::string(byte.data(), 9), "1t2      ");
  EXPECT_EQ(R()->read_obs(ds, rows + 1), QUV_DS_EOF);
  R()->close(ds, QUV_DS_CLOSE_KEEP);

  // Options choose variables of any table and rows of all.
  ASSERT_EQ(quvhost::ds_open(*s_, "wide(firstobs=300 obs=301 keep=x2600 x3 x1001 x1008)", QUV_DS_INPUT, &ds), 0);
  r = 299;
  while (R()->read_next(ds) == 0) EXPECT_EQ(differs(ds, ++r, {3, 1001, 1008, 2600}), "");
  EXPECT_EQ(r, 301);
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  ASSERT_EQ(quvhost::ds_open(*s_, "wide(obs=2 keep=x2001 x2002)", QUV_DS_INPUT, &ds), 0);
  r = 0;
  while (R()->read_next(ds) == 0) EXPECT_EQ(differs(ds, ++r, {2001, 2002}), "");
  EXPECT_EQ(r, 2) << "the third table alone";
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  EXPECT_FALSE(s_->log.contains("ERROR")) << log_text(s_->log);
}

// Rows added many at a time from records, read back while the data set is
// still being written (reopen), and values of a later table delivered to a
// bound address.
TEST_F(WideDataSets, RecordsAddedReadBackWhileWrittenAndBoundAddresses) {
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "recs", QUV_DS_OUTPUT, &ds), 0);
  const int vars = 2300;
  for (int k = 1; k <= vars; ++k) ASSERT_EQ(quvhost::ds_define(ds, "n" + std::to_string(k), QUV_VAR_NUMERIC, 8), 0);
  ASSERT_EQ(R()->define_end(ds), 0);
  std::vector<double> records(static_cast<size_t>(vars) * 40);
  for (int r = 0; r < 40; ++r)
    for (int k = 0; k < vars; ++k) records[static_cast<size_t>(r * vars + k)] = number_of(r + 1, k + 1);
  ASSERT_EQ(R()->add_many(ds, records.data(), 40), 0);
  ASSERT_EQ(R()->reopen(ds), 0);
  ASSERT_EQ(R()->read_obs(ds, 39), 0);
  EXPECT_EQ(quvhost::ds_get_num(ds, 2222), number_of(39, 2222));
  ASSERT_EQ(R()->close(ds, QUV_DS_CLOSE_KEEP), 0);
  ASSERT_EQ(quvhost::ds_open(*s_, "recs", QUV_DS_INPUT, &ds), 0);
  double late = 0;
  ASSERT_EQ(R()->bind(ds, 2299, &late), 0);
  int r = 0;
  while (R()->read_next(ds) == 0) EXPECT_EQ(late, number_of(++r, 2299));
  EXPECT_EQ(r, 40);
  R()->close(ds, QUV_DS_CLOSE_KEEP);
}

// A wide data set goes as one: replaced, all its tables are dropped; a
// wide write discarded leaves none behind and the earlier data set.
TEST_F(WideDataSets, ItsTablesAreReplacedAndDiscardedTogether) {
  ASSERT_EQ(write("wide", 2100, 5), 0);
  EXPECT_EQ(tables(), 3);
  ASSERT_EQ(write("wide", 3, 2), 0);
  EXPECT_EQ(tables(), 1);
  ASSERT_EQ(write("wide", 4000, 3, QUV_DS_CLOSE_DISCARD), 0);
  EXPECT_EQ(tables(), 1);
  EXPECT_EQ(quvhost::dump_dataset(*s_, "wide"), "x1=100001 x2=100002 x3=100003\nx1=200001 x2=200002 x3=200003\n");
  EXPECT_EQ(count("SELECT count(*) FROM quv_vars"), 3);
}

// Labels and formats of variables of a later table are kept; an update
// rewrites the values of every table of the observation.
TEST_F(WideDataSets, DescriptionsAndUpdatesReachEveryTable) {
  ASSERT_EQ(write("wide", 2100, 4), 0);
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "wide", QUV_DS_UPDATE, &ds), 0);
  ASSERT_EQ(R()->set_label(ds, 2050, "late", -1), 0);
  ASSERT_EQ(R()->set_format(ds, 2050, 12, 2), 0);
  ASSERT_EQ(R()->read_obs(ds, 3), 0);
  ASSERT_EQ(quvhost::ds_put_num(ds, 1, -1), 0);
  ASSERT_EQ(quvhost::ds_put_num(ds, 2099, -2099), 0);
  ASSERT_EQ(quvhost::ds_put_char(ds, 2100, "new"), 0);
  ASSERT_EQ(R()->update(ds), 0);
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  open_session();
  ASSERT_EQ(quvhost::ds_open(*s_, "wide", QUV_DS_INPUT, &ds), 0);
  quv_var_info vi{};
  ASSERT_EQ(R()->var_info(ds, 2050, &vi), 0);
  EXPECT_STREQ(vi.name, "x2050");
  EXPECT_STREQ(vi.label, "late");
  EXPECT_EQ(vi.format_width, 12);
  EXPECT_EQ(vi.format_decimals, 2);
  ASSERT_EQ(R()->read_obs(ds, 3), 0);
  EXPECT_EQ(quvhost::ds_get_num(ds, 1), -1);
  EXPECT_EQ(quvhost::ds_get_num(ds, 2), number_of(3, 2));
  EXPECT_EQ(quvhost::ds_get_num(ds, 2099), -2099);
  EXPECT_EQ(quvhost::ds_get_char(ds, 2100), "new");
  ASSERT_EQ(R()->read_obs(ds, 4), 0);
  EXPECT_EQ(differs(ds, 4, upto(2100)), "") << "the next observation is as it was";
  R()->close(ds, QUV_DS_CLOSE_KEEP);
}

// An index on a variable of a later table, and one whose key joins
// variables of two tables: the rows of a key come back whole, in order.
TEST_F(WideDataSets, IndexesOnALaterTableAndAcrossTables) {
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "keyed", QUV_DS_OUTPUT, &ds), 0);
  for (int k = 1; k <= 2100; ++k) ASSERT_EQ(quvhost::ds_define(ds, "v" + std::to_string(k), QUV_VAR_NUMERIC, 8), 0);
  ASSERT_EQ(R()->define_end(ds), 0);
  for (int r = 1; r <= 30; ++r) {
    for (int k = 1; k <= 2100; ++k) quvhost::ds_put_num(ds, k, k * 1000.0 + r);
    quvhost::ds_put_num(ds, 1, r % 3);     // first table
    quvhost::ds_put_num(ds, 2050, r % 5);  // third table
    ASSERT_EQ(R()->add(ds), 0);
  }
  ASSERT_EQ(R()->close(ds, QUV_DS_CLOSE_KEEP), 0);
  auto dkey = [](double d, char *k) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    u = (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
    for (int i = 0; i < 8; ++i) k[i] = static_cast<char>(u >> (56 - 8 * i));
  };
  ASSERT_EQ(quvhost::ds_open(*s_, "keyed(firstobs=2)", QUV_DS_INPUT, &ds), 0);
  int32_t late = 0, across = 0;
  const int32_t one[] = {2050}, two[] = {2050, 1};
  ASSERT_EQ(R()->index_define(ds, "late", 1, one, &late), 0);
  ASSERT_EQ(R()->index_define(ds, "across", 2, two, &across), 0);
  auto rows_of = [&](int32_t id, const char *low, int32_t low_cmp, const char *high, int32_t high_cmp) {
    std::string got;
    EXPECT_EQ(R()->index_point(ds, id, low, low_cmp, high, high_cmp), 0);
    while (R()->index_next(ds) == 0) {
      const int r = static_cast<int>(ds->current);
      got += std::to_string(r) + " ";
      if (quvhost::ds_get_num(ds, 2100) != 2100 * 1000.0 + r || quvhost::ds_get_num(ds, 1) != r % 3)
        got += "(wrong values) ";
    }
    return got;
  };
  char k1[8], k2[16];
  dkey(2, k1);
  EXPECT_EQ(rows_of(late, k1, QUV_IK_EQ, k1, QUV_IK_EQ), "2 7 12 17 22 27 ");
  dkey(4, k1);
  EXPECT_EQ(rows_of(late, k1, QUV_IK_GE, nullptr, QUV_IK_NONE), "4 9 14 19 24 29 ");
  dkey(2, k2);
  dkey(1, k2 + 8);
  EXPECT_EQ(rows_of(across, k2, QUV_IK_EQ, k2, QUV_IK_EQ), "7 22 ");
  dkey(2, k2 + 8);
  EXPECT_EQ(rows_of(across, k2, QUV_IK_GE, nullptr, QUV_IK_NONE), "2 17 3 18 13 28 8 23 9 24 4 19 14 29 ");
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  EXPECT_FALSE(s_->log.contains("ERROR")) << log_text(s_->log);
}

// A library written before data sets had several tables: its data set of
// 2,000 variables in one table (more than one statement reads) is read
// whole, and the library takes wide data sets afterwards.
TEST_F(WideDataSets, ADataSetOfOneTableFromBeforeIsReadWhole) {
  s_.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
  std::string sql =
      "PRAGMA journal_mode=WAL; BEGIN;"
      "CREATE TABLE quv_members(ukey TEXT PRIMARY KEY, member TEXT NOT NULL, tab INTEGER NOT NULL);"
      "CREATE TABLE quv_vars(tab INTEGER, varnum INTEGER, name TEXT, type INTEGER, length INTEGER, "
      "position INTEGER, label TEXT, fmt_width INTEGER DEFAULT 0, fmt_decimals INTEGER DEFAULT 0, "
      "PRIMARY KEY(tab, varnum));"
      "CREATE TABLE quv_pending(tab INTEGER PRIMARY KEY, owner INTEGER);"
      "CREATE TABLE quv_garbage(tab INTEGER PRIMARY KEY);"
      "INSERT INTO quv_members VALUES('OLD', 'old', 4);";
  std::string cols, row1, row2;
  int position = 0;
  for (int k = 1; k <= 2000; ++k) {
    const std::string c = std::to_string(k);
    cols += (k > 1 ? ", c" : "c") + c;
    row1 += (k > 1 ? ", " : "") + (is_text(k) ? "CAST('" + text_of(1, k) + "' AS BLOB)" : std::to_string(number_of(1, k)));
    row2 += (k > 1 ? ", " : "") + (is_text(k) ? "CAST('" + text_of(2, k) + "' AS BLOB)" : std::to_string(number_of(2, k)));
    sql += "INSERT INTO quv_vars VALUES(4, " + c + ", 'x" + c + "', " + (is_text(k) ? "2, 9, " : "1, 8, ") +
           std::to_string(position) + ", '', 0, 0);";
    position += is_text(k) ? 9 : 8;
  }
  sql += "CREATE TABLE t4(" + cols + "); INSERT INTO t4 VALUES(" + row1 + "); INSERT INTO t4 VALUES(" + row2 + "); COMMIT;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  open_session();
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "old", QUV_DS_INPUT, &ds), 0);
  const std::vector<int> all = upto(2000);
  int r = 0;
  while (R()->read_next(ds) == 0) EXPECT_EQ(differs(ds, ++r, all), "");
  EXPECT_EQ(r, 2);
  ASSERT_EQ(R()->read_obs(ds, 2), 0);
  EXPECT_EQ(differs(ds, 2, all), "");
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  EXPECT_EQ(count("SELECT count(*) FROM pragma_table_info('quv_vars') WHERE name='part'"), 1);
  ASSERT_EQ(write("new", 2001, 2), 0);
  EXPECT_EQ(tables(), 4) << "the old one's and the new one's three";
  ASSERT_EQ(quvhost::ds_open(*s_, "new(keep=x2001)", QUV_DS_INPUT, &ds), 0);
  ASSERT_EQ(R()->read_obs(ds, 2), 0);
  EXPECT_EQ(quvhost::ds_get_num(ds, 1), number_of(2, 2001));
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  EXPECT_FALSE(s_->log.contains("ERROR")) << log_text(s_->log);
}

// 100,000 variables through a data step: every value of every row copied.
TEST_F(WideDataSets, AHundredThousandVariablesRoundTripThroughADataStep) {
  const int vars = 100000, rows = 3;
  ASSERT_EQ(write("wide", vars, rows), 0);
  quvhost::ProgramRunner runner(*s_);
  ASSERT_EQ(runner.run("data work.copy; set work.wide; run;"), 0) << log_text(s_->log);
  EXPECT_TRUE(s_->log.contains("The data set WORK.COPY has 3 observations and 100000 variables."));
  quv_dataset *ds = nullptr;
  ASSERT_EQ(quvhost::ds_open(*s_, "copy", QUV_DS_INPUT, &ds), 0);
  const std::vector<int> all = upto(vars);
  int r = 0;
  while (R()->read_next(ds) == 0) EXPECT_EQ(differs(ds, ++r, all), "");
  EXPECT_EQ(r, rows);
  R()->close(ds, QUV_DS_CLOSE_KEEP);
  EXPECT_EQ(tables(), 200);
}

}  // namespace
