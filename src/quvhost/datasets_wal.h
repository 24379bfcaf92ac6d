// Early writeback of a library's write-ahead log.
//
// SQLite syncs the log only when it copies the log into the database (a
// checkpoint), and it cannot copy frames that a reader's snapshot still
// needs. A long write beside a long read (a LEXORINE step writes OUT= while
// it reads its documents) thus piles up hundreds of megabytes of log that
// the first checkpoint after the read must write to disk at once, at the
// end of the step. This flusher syncs the log's file on a thread of its own
// each time it has grown by a stretch, so that that sync finds little left
// to write. It only adds syncs: what SQLite syncs, and when, is unchanged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace quvhost {

class WalFlusher {
 public:
  // Frames of growth between two syncs (with 64 KiB pages, 32 MiB).
  static constexpr int kStretch = 512;

  // Watches the log of `db` (whose main database is `library_path`): takes
  // over its commit hook, checkpointing as SQLite's own automatic
  // checkpoint does (at `checkpoint_frames` frames).
  WalFlusher(sqlite3 *db, std::string library_path, int checkpoint_frames = 1000);
  // Gives the hook back to SQLite's automatic checkpoint (the connection
  // must still be open) and waits for a sync under way.
  ~WalFlusher();
  WalFlusher(const WalFlusher &) = delete;
  WalFlusher &operator=(const WalFlusher &) = delete;

  // Syncs asked for and done so far (for tests).
  int64_t syncs() const;

 private:
  static int on_commit(void *self, sqlite3 *db, const char *name, int frames);
  void ask();
  void run();

  sqlite3 *db_;
  std::string wal_path_;
  int checkpoint_frames_;
  int last_frames_ = 0;  // the log's frames at the last sync asked for
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool asked_ = false, stopping_ = false;
  int64_t syncs_ = 0;
  std::thread thread_;
};

}  // namespace quvhost
