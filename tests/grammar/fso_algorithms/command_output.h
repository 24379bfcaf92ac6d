// What a shell command prints on its standard output, for the checks that
// compare with the system's own text tools.
#pragma once

#include <cstdio>
#include <string>

inline std::string command_output(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}
