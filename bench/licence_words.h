// The lower-case words of the licences in /usr/share/common-licenses in
// text order (each file once, links passed over), for the spellers'
// benchmarks.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench_text {

inline std::vector<std::string> licence_text_words() {
  namespace fs = std::filesystem;
  std::vector<std::string> words;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator("/usr/share/common-licenses"))
    if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &p : files) {
    std::ifstream in(p, std::ios::binary);
    std::string w;
    char c;
    while (in.get(c)) {
      if (c >= 'a' && c <= 'z') {
        w += c;
        continue;
      }
      if (!w.empty()) words.push_back(w);
      w.clear();
    }
  }
  return words;
}

}  // namespace bench_text
