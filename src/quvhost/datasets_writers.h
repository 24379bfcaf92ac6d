// Which connections are writing a library, across processes.
//
// Each connection that writes a library holds a lock on one byte of the file
// "<library file>-writers", its slot, for as long as it lives; the kernel
// drops the lock when the process ends, however it ends. A pending table
// records its writer's slot, so one whose slot nobody holds belongs to a
// writer that is gone, and only such a table is collected.
//
// The locks belong to the open file description (not to the process): two
// connections of one process are two writers, and closing some other
// descriptor of the file keeps them.
#pragma once

#include <cstdint>
#include <string>

namespace quvhost {

class WriterSlots {
 public:
  explicit WriterSlots(std::string library_path);
  ~WriterSlots();
  WriterSlots(const WriterSlots &) = delete;
  WriterSlots &operator=(const WriterSlots &) = delete;

  // This connection's slot, taken on first use and kept till the end; -1
  // when the lock file cannot be locked (a pending table of this connection
  // then records -1, which no collector ever takes).
  int64_t claim();
  // The slot claimed so far, -1 if none.
  int64_t own() const { return slot_; }
  // Whether some connection holds `slot` now. This connection's own slot
  // counts as held; so does any slot that cannot be tested.
  bool held(int64_t slot);

 private:
  bool open_file();
  std::string path_;
  int fd_ = -1;
  bool opened_ = false;
  int64_t slot_ = -1;
  bool claimed_ = false;
};

}  // namespace quvhost
