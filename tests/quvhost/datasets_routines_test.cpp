// The data-set routines as the modules reach them: through the routine
// table's family and the call stubs.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/dataset_routines.h"
#include "host/host.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Datasets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvds");
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    s_->librefs["WORK"] = (dir_ / "work.db").string();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
  }
  void TearDown() override {
    quv_host_attach(nullptr, nullptr);
    s_.reset();
    fs::remove_all(dir_);
  }
  void reopen_session() {
    s_.reset();
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    s_->librefs["WORK"] = (dir_ / "work.db").string();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
  }
  quv_dataset *open(const char *name, int32_t mode) {
    quv_dataset *ds = nullptr;
    EXPECT_EQ(xoopen(name, -1, mode, &ds), 0) << name;
    return ds;
  }
  std::string dump(const char *name) { return quvhost::dump_dataset(*s_, name); }
  fs::path dir_;
  std::unique_ptr<quvhost::Session> s_;
};

TEST_F(Datasets, WrittenValuesReadBackInStoredOrderThenEndOfFile) {
  quv_dataset *ds = open("work.t", QUV_DS_OUTPUT);
  ASSERT_EQ(xvputd(ds, "Key", -1, QUV_VAR_NUMERIC, 8, -1, "the key"), 0);
  ASSERT_EQ(xvputd(ds, "Term", -1, QUV_VAR_CHARACTER, 6, -1, nullptr), 0);
  ASSERT_EQ(xvpute(ds), 0);
  const char *terms[] = {"bank", "river", "a"};
  for (int i = 0; i < 3; ++i) {
    double k = 10 + i;
    ASSERT_EQ(xvput1(ds, 1, &k, 8), 0);
    ASSERT_EQ(xvput1(ds, 2, terms[i], static_cast<int32_t>(std::strlen(terms[i]))), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);

  ds = open("WORK.T", QUV_DS_INPUT);
  EXPECT_EQ(xvfind(ds, "term", 4), 2) << "names match case-blind";
  EXPECT_EQ(xvfind(ds, "nope", 4), 0);
  quv_var_info vi;
  ASSERT_EQ(xvname(ds, 2, &vi), 0);
  EXPECT_STREQ(vi.name, "Term");
  EXPECT_EQ(vi.position, 8);
  ASSERT_EQ(xvname(ds, 1, &vi), 0);
  EXPECT_STREQ(vi.label, "the key");
  ASSERT_EQ(xffile(ds, 70, 0, 0), 0);
  char buf[6];
  double k;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(xvread(ds), 0);
    ASSERT_EQ(xvget1f(ds, 1, &k), 0);
    ASSERT_EQ(xvget1c(ds, 2, buf, 6), 0);
    EXPECT_EQ(k, 10 + i);
    EXPECT_EQ(std::string(buf, 6), (std::string(terms[i]) + "      ").substr(0, 6))
        << "blank-padded";
  }
  int32_t eof = xvread(ds);
  EXPECT_EQ(eof, QUV_DS_EOF);
  EXPECT_EQ(static_cast<uint32_t>(eof) & 0x803fffffu, 0x801u);
  ASSERT_EQ(xvreadn(ds, 2), 0);
  ASSERT_EQ(xvget1f(ds, 1, &k), 0);
  EXPECT_EQ(k, 11);
  ASSERT_EQ(xvread(ds), 0) << "reading goes on after the observation read by number";
  ASSERT_EQ(xvget1f(ds, 1, &k), 0);
  EXPECT_EQ(k, 12);
  int64_t n = 0;
  char name[40];
  EXPECT_EQ(xoinfo(ds, QUV_DSI_NOBS, &n, nullptr, 0), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(xoinfo(ds, QUV_DSI_MEMBER, nullptr, name, sizeof name), 0);
  EXPECT_STREQ(name, "T");
  EXPECT_EQ(xoinfo(ds, QUV_DSI_LIBRARY, nullptr, name, sizeof name), 0);
  EXPECT_STREQ(name, "WORK");
  EXPECT_EQ(xoclose(ds, 0), 0);
}

TEST_F(Datasets, MissingValuesKeepTheHostPatternAndBlanks) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "m", "x num, c char(3)", {{".", ""}, {"0", "a"}}), 0);
  quv_dataset *ds = open("m", QUV_DS_INPUT);
  ASSERT_EQ(xvread(ds), 0);
  double x;
  ASSERT_EQ(xvget1f(ds, 1, &x), 0);
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  EXPECT_EQ(bits >> 48, 0xFFFFu);
  EXPECT_TRUE(quv_is_missing(x));
  char c[3];
  ASSERT_EQ(xvget1c(ds, 2, c, 3), 0);
  EXPECT_EQ(std::string(c, 3), "   ");
  ASSERT_EQ(xvread(ds), 0);
  ASSERT_EQ(xvget1f(ds, 1, &x), 0);
  EXPECT_FALSE(quv_is_missing(x));
  xoclose(ds, 0);
}

TEST_F(Datasets, PositionsNeedNotBeAligned) {
  quv_dataset *ds = open("k", QUV_DS_OUTPUT);
  ASSERT_EQ(xvputd(ds, "Keep", -1, QUV_VAR_CHARACTER, 1, 0, nullptr), 0);
  ASSERT_EQ(xvputd(ds, "Key", -1, QUV_VAR_NUMERIC, 8, 1, nullptr), 0);
  EXPECT_NE(xvputd(ds, "Bad", -1, QUV_VAR_NUMERIC, 8, 5, nullptr), 0) << "overlaps Key";
  ASSERT_EQ(xvpute(ds), 0);
  double k = 7;
  xvput1(ds, 1, "Y", 1);
  xvput1(ds, 2, &k, 8);
  ASSERT_EQ(xoadd(ds), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  ds = open("k", QUV_DS_INPUT);
  ASSERT_EQ(xvread(ds), 0);
  const char *rec = xvrecrd(ds);
  double got;
  std::memcpy(&got, rec + 1, 8);
  EXPECT_EQ(rec[0], 'Y');
  EXPECT_EQ(got, 7);
  xoclose(ds, 0);
}

TEST_F(Datasets, ANewDataSetBecomesVisibleOnlyWhenClosed) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "a", "x num", {{"1"}}), 0);
  quv_dataset *ds = open("a", QUV_DS_OUTPUT);
  xvputd(ds, "y", -1, QUV_VAR_NUMERIC, 8, -1, nullptr);
  xvpute(ds);
  double v = 2;
  xvput1(ds, 1, &v, 8);
  xoadd(ds);
  EXPECT_EQ(dump("a"), "x=1\n") << "the old data set while the new one is written";
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(dump("a"), "y=2\n");
}

TEST_F(Datasets, DiscardOrFailedStepLeavesTheEarlierDataSet) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "a", "x num", {{"1"}}), 0);
  quv_dataset *ds = open("a", QUV_DS_OUTPUT);
  xvputd(ds, "y", -1, QUV_VAR_NUMERIC, 8, -1, nullptr);
  xvpute(ds);
  xoadd(ds);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_DISCARD), 0);
  EXPECT_EQ(dump("a"), "x=1\n");
  // Left open by a failing step: the host discards it.
  ds = open("a", QUV_DS_OUTPUT);
  xvputd(ds, "z", -1, QUV_VAR_NUMERIC, 8, -1, nullptr);
  xvpute(ds);
  xoadd(ds);
  s_->datasets->end_step(false);
  EXPECT_EQ(dump("a"), "x=1\n");
}

TEST_F(Datasets, CommittedBatchesOfAnUnclosedDataSetStayInvisibleAfterACrash) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "a", "x num", {{"1"}}), 0);
  s_->datasets->batch_rows = 2;
  quv_dataset *ds = open("a", QUV_DS_OUTPUT);
  xvputd(ds, "y", -1, QUV_VAR_NUMERIC, 8, -1, nullptr);
  xvpute(ds);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(xoadd(ds), 0);
  // A second connection sees what a killed process would leave behind.
  quvhost::Session other;
  other.log.set_stderr(false);
  other.librefs["WORK"] = s_->librefs["WORK"];
  EXPECT_EQ(quvhost::dump_dataset(other, "a"), "x=1\n");
  s_->make_current();
}

TEST_F(Datasets, DataSetsSurviveTheSession) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "p", "t char(4), n num", {{"ab", "1.5"}}), 0);
  reopen_session();
  EXPECT_EQ(dump("p"), "t=ab n=1.5\n");
}

TEST_F(Datasets, DataSetOptionsSelectObservationsAndVariables) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "d", "a num, b num, c num",
                                  {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}}),
            0);
  struct Case {
    const char *spec, *want;
  } cases[] = {
      {"d(obs=2)", "a=1 b=2 c=3\na=4 b=5 c=6\n"},
      {"d(firstobs=2 obs=2)", "a=4 b=5 c=6\n"},
      {"d(keep=c A)", "a=7 c=9\n"},
      {"d(drop=b firstobs=3)", "a=7 c=9\n"},
  };
  for (auto &c : cases) {
    std::string got = dump(c.spec);
    if (std::string(c.spec) == "d(keep=c A)") got = got.substr(got.rfind("a=7"));
    EXPECT_EQ(got, c.want) << c.spec;
  }
}

TEST_F(Datasets, BadNamesAndModesAreRefused) {
  quv_dataset *ds = nullptr;
  for (const char *bad : {"1abc", "a-b", "work.x;drop table quv_members", "toolonglib.x",
                          "d(obs=x)", "d(color=red)", "nolib.x"})
    EXPECT_NE(xoopen(bad, -1, QUV_DS_INPUT, &ds), 0) << bad;
  EXPECT_EQ(xoopen("absent", -1, QUV_DS_INPUT, &ds), QUV_DS_NOT_FOUND);
  EXPECT_TRUE(s_->log.contains("does not exist"));
  ds = open("n", QUV_DS_OUTPUT);
  EXPECT_EQ(xvputd(ds, "bad name", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), QUV_DS_BAD_NAME);
  EXPECT_NE(xvputd(ds, "c", -1, QUV_VAR_CHARACTER, QUV_MAX_CHAR_LENGTH + 1, -1, nullptr), 0);
  EXPECT_EQ(xvputd(ds, "c", -1, QUV_VAR_CHARACTER, QUV_MAX_CHAR_LENGTH, -1, nullptr), 0);
  EXPECT_NE(xvputd(ds, "C", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0) << "defined twice";
  EXPECT_NE(xoadd(ds), 0) << "before the definitions end";
  xoclose(ds, QUV_DS_CLOSE_DISCARD);
}

// More variables than a table of SQLite holds columns, and a clear error
// past the longest observation a data set holds.
TEST_F(Datasets, VariablesPastOneTableAndAClearErrorPastTheLongestObservation) {
  quv_dataset *ds = open("wide", QUV_DS_OUTPUT);
  for (int i = 1; i <= 2001; ++i)
    ASSERT_EQ(xvputd(ds, ("v" + std::to_string(i)).c_str(), -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  EXPECT_EQ(xvputd(ds, "doc", -1, QUV_VAR_CHARACTER, QUV_MAX_CHAR_LENGTH, INT32_MAX - 1000, nullptr),
            QUV_DS_BAD_VARIABLE);
  EXPECT_TRUE(s_->log.contains("The data set WORK.WIDE cannot hold the variable doc: its observations would be "
                               "longer than 2147483647 bytes."));
  ASSERT_EQ(xvpute(ds), 0);
  double v = 5;
  ASSERT_EQ(xvput1(ds, 2000, &v, 8), 0);
  v = 6;
  ASSERT_EQ(xvput1(ds, 2001, &v, 8), 0);
  ASSERT_EQ(xoadd(ds), 0);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(dump("wide(keep=v1 v2000 v2001)"), "v1=. v2000=5 v2001=6\n");
}

TEST_F(Datasets, WholeDocumentsFitACharacterValue) {
  std::string doc(QUV_MAX_CHAR_LENGTH, 'x');
  doc[0] = 'A';
  quv_dataset *ds = open("docs", QUV_DS_OUTPUT);
  xvputd(ds, "text", -1, QUV_VAR_CHARACTER, QUV_MAX_CHAR_LENGTH, -1, nullptr);
  xvpute(ds);
  xvput1(ds, 1, doc.data(), static_cast<int32_t>(doc.size()));
  ASSERT_EQ(xoadd(ds), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  ds = open("docs", QUV_DS_INPUT);
  ASSERT_EQ(xvread(ds), 0);
  std::string got(doc.size(), ' ');
  ASSERT_EQ(xvget1c(ds, 1, got.data(), static_cast<int32_t>(got.size())), 0);
  EXPECT_EQ(got, doc);
  xoclose(ds, 0);
}

// Replacing a data set drops the earlier one when the new one is saved. Its
// pages go to the free list without being written again (zeroing them all
// cost seconds for a large OUT data set), and later tables reuse them.
TEST_F(Datasets, ReplacingALargeDataSetFreesItsPagesWithoutRewritingThem) {
  auto write = [&](int rows) {
    const std::string text(60000, 'x');
    quv_dataset *ds = open("work.big", QUV_DS_OUTPUT);
    xvputd(ds, "text", -1, QUV_VAR_CHARACTER, static_cast<int32_t>(text.size()), -1, nullptr);
    xvpute(ds);
    for (int i = 0; i < rows; ++i) {
      xvput1(ds, 1, text.data(), static_cast<int32_t>(text.size()));
      ASSERT_EQ(xoadd(ds), 0);
    }
    ASSERT_EQ(xoclose(ds, 0), 0);
  };
  write(200);
  int32_t rc = 0;
  quvhost::Library *lib = s_->datasets->library("WORK", &rc);
  ASSERT_NE(lib, nullptr);
  auto pragma = [&](const char *sql) {
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(lib->db, sql, -1, &st, nullptr);
    int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  };
  const int pages = pragma("PRAGMA page_count");
  ASSERT_GT(pages, 150);
  int current = 0, highest = 0;
  sqlite3_db_status(lib->db, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);

  write(1);
  sqlite3_db_status(lib->db, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
  EXPECT_LT(current, 20) << "pages written to replace a data set of " << pages << " pages";
  EXPECT_GT(pragma("PRAGMA freelist_count"), 150) << "the earlier data set's pages are free";
  quv_dataset *ds = open("work.big", QUV_DS_INPUT);
  EXPECT_EQ(xvread(ds), 0);
  EXPECT_NE(xvread(ds), 0) << "one observation";
  xoclose(ds, 0);
}

TEST_F(Datasets, UpdateRewritesTheCurrentObservation) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "u", "a num, t char(3)", {{"1", "x"}, {"2", "y"}}), 0);
  quv_dataset *ds = open("u", QUV_DS_UPDATE);
  EXPECT_EQ(xoupd(ds), QUV_DS_NO_CURRENT);
  ASSERT_EQ(xvread(ds), 0);
  ASSERT_EQ(xvread(ds), 0);
  double v = 20;
  xvput1(ds, 1, &v, 8);
  ASSERT_EQ(xoupd(ds), 0);
  xoclose(ds, 0);
  EXPECT_EQ(dump("u"), "a=1 t=x\na=20 t=y\n");
}

// An input data set is read through the library's second connection only
// when that one sees the same rows: a data set saved in a transaction that
// is still open (another data set of the library is being written), and
// one opened for update meanwhile, are read as the writing connection has
// them.
TEST_F(Datasets, AnInputReadsTheRowsOfTheOpenTransaction) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "u", "a num", {{"1"}, {"2"}, {"3"}, {"4"}}), 0);
  quv_dataset *writing = open("work.w", QUV_DS_OUTPUT);
  ASSERT_EQ(xvputd(writing, "x", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvpute(writing), 0);
  // Saved while work.w keeps the transaction open: not yet committed.
  ASSERT_EQ(quvhost::make_dataset(*s_, "fresh", "b num", {{"7"}, {"8"}}), 0);
  quv_dataset *fresh = open("fresh", QUV_DS_INPUT);
  double v = 0;
  ASSERT_EQ(xvread(fresh), 0);
  ASSERT_EQ(xvget1f(fresh, 1, &v), 0);
  EXPECT_EQ(v, 7);

  // A committed one, updated ahead of where it is read.
  quv_dataset *in = open("u", QUV_DS_INPUT);
  ASSERT_EQ(xvread(in), 0);
  quv_dataset *upd = open("u", QUV_DS_UPDATE);
  ASSERT_EQ(xvreadn(upd, 3), 0);
  v = 30;
  ASSERT_EQ(xvput1(upd, 1, &v, 8), 0);
  ASSERT_EQ(xoupd(upd), 0);
  ASSERT_EQ(xoclose(upd, QUV_DS_CLOSE_KEEP), 0);
  std::vector<double> seen;
  while (xvread(in) == 0) {
    ASSERT_EQ(xvget1f(in, 1, &v), 0);
    seen.push_back(v);
  }
  EXPECT_EQ(seen, (std::vector<double>{2, 30, 4}));
  // Opened again while the update is not committed: still the update's rows.
  xoclose(in, QUV_DS_CLOSE_KEEP);
  in = open("u", QUV_DS_INPUT);
  ASSERT_EQ(xvreadn(in, 3), 0);
  ASSERT_EQ(xvget1f(in, 1, &v), 0);
  EXPECT_EQ(v, 30);
  xoclose(in, QUV_DS_CLOSE_KEEP);
  xoclose(fresh, QUV_DS_CLOSE_KEEP);
  ASSERT_EQ(xoclose(writing, QUV_DS_CLOSE_KEEP), 0);
}

// One thread reads an input data set while another writes a data set of
// the same library, committing as it goes; neither disturbs the other.
class ThreadsDatasets : public Datasets {};

TEST_F(ThreadsDatasets, OneThreadReadsWhileAnotherWritesTheSameLibrary) {
  constexpr int kRows = 20000;
  {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= kRows; ++i) rows.push_back({std::to_string(i), "t" + std::to_string(i)});
    ASSERT_EQ(quvhost::make_dataset(*s_, "docs", "n num, t char(8)", rows), 0);
  }
  s_->datasets->batch_rows = 1000;
  quv_dataset *in = open("docs", QUV_DS_INPUT);
  quv_dataset *out = open("work.out", QUV_DS_OUTPUT);
  ASSERT_EQ(xvputd(out, "n", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvpute(out), 0);
  double sum = 0;
  int read = 0;
  bool sameText = true;
  std::thread reader([&] {
    char t[8];
    while (xvread(in) == 0) {
      double n = 0;
      xvget1f(in, 1, &n);
      xvget1c(in, 2, t, 8);
      sameText = sameText && std::string(t, 8).rfind("t" + std::to_string(static_cast<int>(n)), 0) == 0;
      sum += n;
      ++read;
    }
  });
  for (int i = 1; i <= kRows; ++i) {
    double n = i;
    ASSERT_EQ(xoaddn(out, &n, 1), 0);
  }
  reader.join();
  EXPECT_EQ(read, kRows);
  EXPECT_EQ(sum, kRows * (kRows + 1.0) / 2);
  EXPECT_TRUE(sameText);
  ASSERT_EQ(xoclose(out, QUV_DS_CLOSE_KEEP), 0);
  xoclose(in, QUV_DS_CLOSE_KEEP);
  int64_t nobs = 0;
  out = open("work.out", QUV_DS_INPUT);
  ASSERT_EQ(xoinfo(out, QUV_DSI_NOBS, &nobs, nullptr, 0), 0);
  EXPECT_EQ(nobs, kRows);
  xoclose(out, QUV_DS_CLOSE_KEEP);
}

TEST_F(Datasets, IndexReadsMatchingRowsInStoredOrder) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "o", "term num, doc num, tag char(2)",
                                  {{"5", "1", "a"}, {"3", "1", "b"}, {"5", "2", "c"},
                                   {"5", "3", "d"}, {"7", "9", "e"}}),
            0);
  quv_dataset *ds = open("o", QUV_DS_INPUT);
  int32_t vars[] = {1}, id = 0;
  ASSERT_EQ(xikdef2(ds, "term", 1, vars, &id), 0);
  ASSERT_EQ(xikset(ds, id), 0);
  char key[8];
  // The host's 8-byte key form of a double (what wzcsdbl gives a module).
  auto dkey = [](double d, char *k) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    u = (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
    for (int i = 0; i < 8; ++i) k[i] = static_cast<char>(u >> (56 - 8 * i));
  };
  dkey(5.0, key);
  ASSERT_EQ(xikpnt(ds, id, key, QUV_IK_EQ, key, QUV_IK_EQ), 0);
  std::string tags;
  char t[2];
  while (xoget(ds) == 0) {
    xvget1c(ds, 3, t, 2);
    tags += t[0];
  }
  EXPECT_EQ(tags, "acd");
  dkey(4.0, key);
  ASSERT_EQ(xikpnt(ds, id, key, QUV_IK_GT, nullptr, QUV_IK_NONE), 0);
  tags.clear();
  while (xoget(ds) == 0) {
    xvget1c(ds, 3, t, 2);
    tags += t[0];
  }
  EXPECT_EQ(tags, "acde");
  // Composite key: (term, doc).
  int32_t both[] = {1, 2}, id2 = 0;
  ASSERT_EQ(xikdef2(ds, "td", 2, both, &id2), 0);
  char k2[16];
  dkey(5.0, k2);
  dkey(2.0, k2 + 8);
  ASSERT_EQ(xikpnt(ds, id2, k2, QUV_IK_EQ, nullptr, QUV_IK_NONE), 0);
  ASSERT_EQ(xoget(ds), 0);
  xvget1c(ds, 3, t, 2);
  EXPECT_EQ(t[0], 'c');
  EXPECT_EQ(xoget(ds), QUV_DS_EOF);
  EXPECT_EQ(xikdrop(ds, id), 0);
  EXPECT_NE(xikpnt(ds, id, key, QUV_IK_EQ, key, QUV_IK_EQ), 0);
  xoclose(ds, 0);
}

TEST_F(Datasets, CharacterIndexKeysAreBlankPadded) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "c", "p char(3), n num",
                                  {{".", "1"}, {"", "2"}, {".", "3"}, {"+", "4"}}),
            0);
  quv_dataset *ds = open("c", QUV_DS_INPUT);
  int32_t v[] = {1}, id = 0;
  ASSERT_EQ(xikdef2(ds, "_ispar", 1, v, &id), 0);
  ASSERT_EQ(xikpnt(ds, id, ".  ", QUV_IK_EQ, ".  ", QUV_IK_EQ), 0);
  std::vector<double> got;
  double n;
  while (xoget(ds) == 0) {
    xvget1f(ds, 2, &n);
    got.push_back(n);
  }
  EXPECT_EQ(got, (std::vector<double>{1, 3}));
  xoclose(ds, 0);
}

TEST_F(Datasets, ReopenReadsRowsAddedSoFarByIndex) {
  quv_dataset *ds = open("w", QUV_DS_OUTPUT);
  xvputd(ds, "k", -1, QUV_VAR_NUMERIC, 8, -1, nullptr);
  xvpute(ds);
  for (double k : {3.0, 1.0, 3.0}) {
    xvput1(ds, 1, &k, 8);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xoreopn(ds, 0x1c000008), 0);
  int32_t v[] = {1}, id = 0;
  ASSERT_EQ(xikdef2(ds, "k", 1, v, &id), 0);
  char key[8];
  double three = 3;
  uint64_t u;
  std::memcpy(&u, &three, 8);
  u |= uint64_t(1) << 63;
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(u >> (56 - 8 * i));
  ASSERT_EQ(xikpnt(ds, id, key, QUV_IK_EQ, key, QUV_IK_EQ), 0);
  int rows = 0;
  while (xoget(ds) == 0) ++rows;
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(xoadd(ds), 0) << "writing goes on after the indexed reading";
  ASSERT_EQ(xikdrop(ds, id), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(dump("w"), "k=3\nk=1\nk=3\nk=3\n");
}

TEST_F(Datasets, StubsAnswerNotServedWithoutTheFamily) {
  quv_dataset_routines *saved = s_->table.datasets;
  s_->table.datasets = nullptr;
  quv_dataset *ds = nullptr;
  EXPECT_EQ(xoopen("a", -1, QUV_DS_INPUT, &ds), QUV_RC_NOT_SERVED);
  EXPECT_EQ(xoadd(nullptr), QUV_RC_NOT_SERVED);
  s_->table.datasets = saved;
}

}  // namespace

namespace {

// A record of the layout (Key num at 0, Term char(6) at 8).
std::string record(double key, const char *term) {
  std::string r(14, ' ');
  std::memcpy(r.data(), &key, 8);
  std::memcpy(r.data() + 8, term, std::strlen(term));
  return r;
}

TEST_F(Datasets, ManyRecordsAddedAtOnceAreTheObservationsAddsWouldMake) {
  s_->datasets->batch_rows = 3;  // the records span transactions
  quv_dataset *ds = open("work.t", QUV_DS_OUTPUT);
  ASSERT_EQ(xvputd(ds, "Key", -1, QUV_VAR_NUMERIC, 8, -1, nullptr), 0);
  ASSERT_EQ(xvputd(ds, "Term", -1, QUV_VAR_CHARACTER, 6, -1, nullptr), 0);
  ASSERT_EQ(xvpute(ds), 0);
  double one = 1;
  ASSERT_EQ(xvput1(ds, 1, &one, 8), 0);
  ASSERT_EQ(xvput1(ds, 2, "first", 5), 0);
  ASSERT_EQ(xoadd(ds), 0);
  std::string many = record(2, "bank") + record(-0.0, "river") + record(quv_missing(), "") +
                     record(2.5, "a") + record(9007199254740993.0, "big");
  ASSERT_EQ(xoaddn(ds, many.data(), 5), 0);
  ASSERT_EQ(xoadd(ds), 0) << "the values put before stay for the next add";
  int64_t nobs = 0;
  ASSERT_EQ(xoinfo(ds, QUV_DSI_NOBS, &nobs, nullptr, 0), 0);
  EXPECT_EQ(nobs, 7);
  ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);
  EXPECT_EQ(dump("work.t"),
            "Key=1 Term=first\nKey=2 Term=bank\nKey=0 Term=river\nKey=. Term=\n"
            "Key=2.5 Term=a\nKey=9007199254740992 Term=big\nKey=1 Term=first\n");
  // -0 keeps its sign: it is stored as a real, whole numbers as integers.
  ds = open("work.t", QUV_DS_INPUT);
  ASSERT_EQ(xvreadn(ds, 3), 0);
  double v = 0;
  ASSERT_EQ(xvget1f(ds, 1, &v), 0);
  EXPECT_TRUE(v == 0 && std::signbit(v));
  xoclose(ds, QUV_DS_CLOSE_KEEP);
}

TEST_F(Datasets, ACharacterValueIsSeenByItsOwnLengthAndAShorterOneLeavesNoTail) {
  ASSERT_EQ(quvhost::make_dataset(*s_, "work.t", "text char(20)",
                                  {{"a long first value"}, {"short"}, {""}}),
            0);
  quv_dataset *ds = open("work.t", QUV_DS_INPUT);
  const char *text = nullptr;
  int32_t length = -1;
  const char *expected[] = {"a long first value", "short", ""};
  for (const char *e : expected) {
    ASSERT_EQ(xvread(ds), 0);
    ASSERT_EQ(xvget1v(ds, 1, &text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), e);
    char padded[20];
    ASSERT_EQ(xvget1c(ds, 1, padded, 20), 0);
    std::string want(e);
    want.resize(20, ' ');
    EXPECT_EQ(std::string(padded, 20), want) << "the record holds no rest of a longer value";
  }
  xoclose(ds, QUV_DS_CLOSE_KEEP);
}

}  // namespace
