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

namespace {

namespace fs = std::filesystem;

// The default file system of SQLite with writes that fail as on a full disk
// once armed: every write after the first `allowed` ones.
class FullDisk {
 public:
  static void install() {
    if (!real_) {
      real_ = sqlite3_vfs_find(nullptr);
      vfs_ = *real_;
      vfs_.zName = "quv_full_disk";
      vfs_.szOsFile = static_cast<int>(sizeof(Shim)) + real_->szOsFile;
      vfs_.xOpen = open;
    }
    sqlite3_vfs_register(&vfs_, 1);
  }
  static void uninstall() {
    allowed_ = -1;
    sqlite3_vfs_register(real_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  static void arm(int allowed) { allowed_ = allowed; }
  static void disarm() { allowed_ = -1; }

 private:
  struct Shim {
    sqlite3_file base;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
  };
  static sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<Shim *>(f)->real(); }

  static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out) {
    sqlite3_file *r = inner(f);
    int rc = real_->xOpen(real_, name, r, flags, out);
    f->pMethods = r->pMethods ? methods(r->pMethods) : nullptr;
    return rc;
  }
  static const sqlite3_io_methods *methods(const sqlite3_io_methods *real) {
    static sqlite3_io_methods m = [real] {
      sqlite3_io_methods x{};
      x.iVersion = real->iVersion;
      x.xClose = [](sqlite3_file *f) { return inner(f)->pMethods->xClose(inner(f)); };
      x.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return inner(f)->pMethods->xRead(inner(f), b, n, o);
      };
      x.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        if (allowed_ == 0) return SQLITE_FULL;
        if (allowed_ > 0) --allowed_;
        return inner(f)->pMethods->xWrite(inner(f), b, n, o);
      };
      x.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) {
        return inner(f)->pMethods->xTruncate(inner(f), n);
      };
      x.xSync = [](sqlite3_file *f, int g) { return inner(f)->pMethods->xSync(inner(f), g); };
      x.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) {
        return inner(f)->pMethods->xFileSize(inner(f), n);
      };
      x.xLock = [](sqlite3_file *f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
      x.xUnlock = [](sqlite3_file *f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
      x.xCheckReservedLock = [](sqlite3_file *f, int *o) {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), o);
      };
      x.xFileControl = [](sqlite3_file *f, int op, void *a) {
        return inner(f)->pMethods->xFileControl(inner(f), op, a);
      };
      x.xSectorSize = [](sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
      x.xDeviceCharacteristics = [](sqlite3_file *f) {
        return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
      };
      x.xShmMap = [](sqlite3_file *f, int pg, int sz, int e, void volatile **p) {
        return inner(f)->pMethods->xShmMap(inner(f), pg, sz, e, p);
      };
      x.xShmLock = [](sqlite3_file *f, int o, int n, int fl) {
        return inner(f)->pMethods->xShmLock(inner(f), o, n, fl);
      };
      x.xShmBarrier = [](sqlite3_file *f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
      x.xShmUnmap = [](sqlite3_file *f, int d) { return inner(f)->pMethods->xShmUnmap(inner(f), d); };
      x.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        return inner(f)->pMethods->xFetch(inner(f), o, n, p);
      };
      x.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
        return inner(f)->pMethods->xUnfetch(inner(f), o, p);
      };
      return x;
    }();
    return &m;
  }

  static inline sqlite3_vfs *real_ = nullptr;
  static inline sqlite3_vfs vfs_{};
  static inline int allowed_ = -1;
};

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
