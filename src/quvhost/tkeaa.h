// The host's associative-array extension "tkeaa": text keys to text values
// over the string trees of the ordered-tree extension
// (host/tkeaa_routines.h gives the contract).
#pragma once

#include <set>

#include "host/tkeaa_routines.h"

namespace quvhost {

class Session;

class TkeaaStore {
 public:
  explicit TkeaaStore(Session &s) : session_(s) {}
  ~TkeaaStore();
  TkeaaStore(const TkeaaStore &) = delete;
  TkeaaStore &operator=(const TkeaaStore &) = delete;

  // Forgets the arrays that live in the step's memory; called before the
  // ordered trees of the step go.
  void end_step();

  size_t live_arrays() const { return arrays_.size(); }

  static quv_tkeaa_routines *routines();

  Session &session() { return session_; }
  std::set<quv_tkeaa_ext *> exts_;
  std::set<quv_tkeaa *> arrays_;

 private:
  Session &session_;
};

}  // namespace quvhost
