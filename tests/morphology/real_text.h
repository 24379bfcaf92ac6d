// Helpers of the real-text checks: a command's output, the running text of
// a manual page.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace real_text {

// A fortune file of the folder's own package: a regular file without an
// extension, not a link (fortunes-it links its files into the English
// folder) and not one of the Chinese files that fortunes-zh puts there.
inline bool own_fortune_file(const std::filesystem::directory_entry &e) {
  const std::string name = e.path().filename().string();
  return e.is_regular_file() && !e.is_symlink() && !e.path().has_extension() &&
         name != "chinese" && name != "tang300" && name != "song100";
}

inline std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The running text of a manual page: request lines dropped, font and
// character escapes removed.
inline std::string page_text(const std::string &path) {
  std::istringstream in(run("zcat '" + path + "' 2>/dev/null"));
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '.' || line[0] == '\'') continue;
    std::string clean;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\') {
        clean.push_back(line[i]);
        continue;
      }
      if (i + 1 >= line.size()) break;
      const char c = line[++i];
      if (c == 'f') ++i;                 // \fB
      else if (c == '(') i += 2;         // \(em
      else if (c == '-') clean.push_back('-');
      else if (c == '*') ++i;
    }
    out += clean + "\n";
  }
  return out;
}

}  // namespace real_text
