// Debian's wamerican list (/usr/share/dict/american-english), its non-empty
// lines in file order, read once: the word list of the finite-state
// benchmarks. Empty when the list is not installed.
#pragma once

#include <fstream>
#include <string>
#include <vector>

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
