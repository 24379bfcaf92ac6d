// Helpers of the real-data suites: a command's output, its lines, UTF-8 to
// UCS-2 units.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"

namespace real_data {

inline std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// The command's standard output, or "" when it cannot run or fails.
inline std::string run(const std::string &command) {
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  return pclose(p) == 0 ? out : "";
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline std::u16string units_of(const std::string &utf8) {
  d_ustring *u = init_d_ustring(static_cast<uint32_t>(utf8.size()) + 1);
  utf8_to_ucs2_d_ustring(u, utf8.c_str());
  std::u16string s(reinterpret_cast<const char16_t *>(u->units), u->length);
  free_d_ustring(u);
  return s;
}

}  // namespace real_data
