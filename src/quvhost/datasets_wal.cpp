#include "quvhost/datasets_wal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <system_error>

namespace quvhost {

WalFlusher::WalFlusher(sqlite3 *db, std::string library_path, int checkpoint_frames)
    : db_(db), wal_path_(std::move(library_path) + "-wal"), checkpoint_frames_(checkpoint_frames) {
  sqlite3_wal_hook(db, &WalFlusher::on_commit, this);
}

WalFlusher::~WalFlusher() {
  sqlite3_wal_autocheckpoint(db_, checkpoint_frames_);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

int64_t WalFlusher::syncs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return syncs_;
}

// Runs on the committing thread, after each commit in WAL mode.
int WalFlusher::on_commit(void *self, sqlite3 *db, const char *name, int frames) {
  auto *f = static_cast<WalFlusher *>(self);
  // A log started over (after a checkpoint) counts from its start again.
  if (frames < f->last_frames_) f->last_frames_ = 0;
  if (frames - f->last_frames_ >= kStretch) {
    f->last_frames_ = frames;
    f->ask();
  }
  // What the hook replaces: SQLite's automatic checkpoint.
  if (f->checkpoint_frames_ > 0 && frames >= f->checkpoint_frames_) {
    sqlite3_wal_checkpoint(db, name);
  }
  return SQLITE_OK;
}

void WalFlusher::ask() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    asked_ = true;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error &) {
        asked_ = false;  // no thread: SQLite's own syncs do it all, later
        return;
      }
    }
  }
  wake_.notify_one();
}

void WalFlusher::run() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    wake_.wait(hold, [this] { return asked_ || stopping_; });
    if (stopping_) return;
    asked_ = false;
    hold.unlock();
    // A descriptor of our own: a sync writes back the file's pages, whoever
    // wrote them. The log is never locked, so closing it drops no lock of
    // SQLite's; a log gone meanwhile needs no sync.
    const int fd = ::open(wal_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fdatasync(fd);
      ::close(fd);
    }
    hold.lock();
    ++syncs_;
  }
}

}  // namespace quvhost
