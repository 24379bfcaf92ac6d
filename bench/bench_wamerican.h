// Debian's wamerican list (/usr/share/dict/american-english), its non-empty
// lines in file order, read once: the word list of the finite-state
// benchmarks. Empty when the list is not installed.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "fst/fsobject.h"

inline const std::vector<std::string> &word_list() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    std::ifstream in("/usr/share/dict/american-english");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) w.push_back(line);
    return w;
  }();
  return words;
}

// How many words of the list a one-band byte automaton accepts, walked from
// state 0 through its slots (`firstTransLetX`, then `stateType`).
inline uint64_t words_found_by_slots(FSOBJECT *fso, void *cursor) {
  uint64_t found = 0;
  for (const std::string &w : word_list()) {
    uint32_t s = 0;
    bool ok = true;
    for (unsigned char c : w) {
      if (fso->firstTransLetX(fso, cursor, s, c, 0) == nullptr) {
        ok = false;
        break;
      }
      s = fso->arrStateX(fso, cursor);
    }
    if (ok && fso->stateType(fso, s) != 0) ++found;
  }
  return found;
}
