// SQLite's default file system with writes that fail as on a full disk
// once armed, for tests of what a failed write leaves behind.
#pragma once

#include <sqlite3.h>

#include <atomic>

// Armed, every write after the first `allowed` ones fails.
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
        // Writes may come from a thread other than the test's.
        int left = allowed_.load();
        while (left > 0 && !allowed_.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 0) return SQLITE_FULL;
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
  static inline std::atomic<int> allowed_{-1};
};
