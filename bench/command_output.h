// The standard output of a shell command, for the benchmarks that gather
// their corpus or time a peer through one; empty when the command fails.
#pragma once

#include <cstdio>
#include <string>

inline std::string command_output(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    if (pclose(p) != 0) out.clear();
  }
  return out;
}
