// The non-empty lines of the English fortunes (the package's own files, in
// name order, without the "%" separators), for the real-data checks.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morphology/real_text.h"

namespace thesaurus_test {

inline std::vector<std::string> fortune_lines() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir))
    if (real_text::own_fortune_file(e)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const auto &f : files) {
    std::ifstream in(f, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line != "%" && line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace thesaurus_test
