// The host's external files: assigned through a file reference on the
// device "DISK", opened for records, bytes or output, read and written with
// the C library's streams (host/extfile_routines.h gives the contract).
#pragma once

#include <set>

#include "host/extfile_routines.h"

namespace quvhost {

class Session;

class ExtFileStore {
 public:
  explicit ExtFileStore(Session &s) : session_(s) {}
  ~ExtFileStore();
  ExtFileStore(const ExtFileStore &) = delete;
  ExtFileStore &operator=(const ExtFileStore &) = delete;

  // Closes every handle still assigned (end of a step).
  void end_step();
  size_t live_handles() const { return files_.size(); }

  static quv_extfile_routines *routines();

  Session &session() { return session_; }
  std::set<quv_extfile *> files_;

 private:
  Session &session_;
};

}  // namespace quvhost
