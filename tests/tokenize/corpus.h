// The real texts of the corpus tests: the licences of base-files and the
// fortunes, read whole; a UTF-8 character file made from UnicodeData.txt.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name[0] == '.' || name.find('.') != std::string::npos) continue;
      out.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::vector<std::string> licence_files() { return files_in("/usr/share/common-licenses"); }
inline std::vector<std::string> fortune_files() { return files_in("/usr/share/games/fortunes"); }

// Texts without NUL bytes (a NUL ends a tokenizer's text).
inline std::vector<std::string> corpus_texts(const std::vector<std::string> &paths) {
  std::vector<std::string> out;
  for (const std::string &p : paths) {
    std::string text = read_whole(p);
    if (!text.empty() && text.find('\0') == std::string::npos) out.push_back(text);
  }
  return out;
}

// Decodes one UTF-8 character at s[i]; -1 for an invalid sequence.
inline long decode_utf8(const std::string &s, size_t i, int *length) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return -1;
  long v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return -1;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  static const long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < minimum[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
  *length = n;
  return v;
}

inline bool valid_utf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    int n;
    if (decode_utf8(s, i, &n) < 0) return false;
    i += n;
  }
  return true;
}
