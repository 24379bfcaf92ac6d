// The host's ordered-tree extension "tkbplus": trees of fixed-width,
// string, integer or double keys whose entries' data lives in host pool
// memory at stable addresses (host/tkbplus_routines.h gives the contract).
#pragma once

#include <memory>
#include <set>

#include "host/tkbplus_routines.h"

namespace quvhost {

class Session;

class TkbStore {
 public:
  explicit TkbStore(Session &s) : session_(s) {}
  ~TkbStore();
  TkbStore(const TkbStore &) = delete;
  TkbStore &operator=(const TkbStore &) = delete;

  // Destroys the trees that live in the step's memory (every tree whose pool
  // does not outlive the step); called before the step's pools go.
  void end_step();

  size_t live_trees() const { return trees_.size(); }

  static quv_tkbplus_routines *routines();

  Session &session() { return session_; }
  std::set<quv_tkb_ext *> exts_;
  std::set<quv_tkb_tree *> trees_;
  std::set<quv_tkb_cursor *> cursors_;

 private:
  Session &session_;
};

}  // namespace quvhost
