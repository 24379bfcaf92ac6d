// Debian's copyright files (/usr/share/doc/*/copyright) as test text: real
// licences, names and addresses, long enough to be parsed window by window.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace quv_test {

// The copyright files' paths in path order; empty when there are none.
inline std::vector<std::string> copyrightPaths() {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/usr/share/doc", ec)) {
    const fs::path p = e.path() / "copyright";
    if (fs::is_regular_file(p, ec)) paths.push_back(p.string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Cuts `text` to at most `bytes`, back to the start of a UTF-8 character so
// no character is left half.
inline void cutAtCharacter(std::string &text, size_t bytes) {
  if (text.size() <= bytes) return;
  size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

// The copyright files one after another, blank lines between, up to
// `bytes` (cut at a character boundary); empty when there are none.
inline std::string copyrightText(size_t bytes) {
  std::string text;
  for (const std::string &p : copyrightPaths()) {
    std::ifstream in(p, std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    text += "\n\n";
    if (text.size() >= bytes) break;
  }
  cutAtCharacter(text, bytes);
  return text;
}

}  // namespace quv_test
