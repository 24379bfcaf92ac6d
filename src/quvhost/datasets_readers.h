// Which tables of a library are being read, across processes.
//
// A connection that reads a committed data set holds a shared lock on one
// byte of the file "<library file>-readers", the byte at the table's
// number, for as long as the data set is open; the kernel drops the lock
// when the process ends, however it ends. A replaced table is dropped only
// when nobody holds its byte, so a reader (in another process, or another
// session of this one) reads the data set it opened to its end, rows and
// count as they were, while a writer replaces it.
//
// The reader looks the name up, takes the lock, then looks the name up
// again until it finds the table it holds: a name still on that table
// means it was not yet replaced when the lock was taken, so any collector
// that finds it replaced finds it held too.
//
// The locks belong to the open file description: two connections of one
// process are two readers; readers of one connection are counted here.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quvhost {

class TableReaders {
 public:
  explicit TableReaders(std::string library_path);
  ~TableReaders();
  TableReaders(const TableReaders &) = delete;
  TableReaders &operator=(const TableReaders &) = delete;

  // One more reader of `tab` on this connection. False when the lock file
  // cannot be locked: the table is then read without protection, as a
  // library on a file system without locks is.
  bool hold(int64_t tab);
  // One reader fewer; the lock goes with the last one.
  void release(int64_t tab);
  // Whether some reader, of this connection or another, holds `tab`. A
  // table whose lock cannot be tested counts as held.
  bool held(int64_t tab);

 private:
  bool open_file();
  std::string path_;
  int fd_ = -1;
  bool opened_ = false;
  std::map<int64_t, int> mine_;  // table -> readers of this connection
};

}  // namespace quvhost
