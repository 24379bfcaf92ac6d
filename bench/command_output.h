// The standard output of a shell command, for the benchmarks that gather
// their corpus or time a peer through one (empty when the command fails),
// and the translation catalogues' lines those corpora are made of.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// The non-empty message lines of the translations of coreutils, dpkg,
// gettext-tools, findutils, grep, sed and tar present for a locale, read by
// the tests' catalogue reader; empty when none is installed.
inline std::vector<std::string> translation_lines(const std::string &locale, const std::string &source_dir) {
  std::string mos;
  for (const char *d : {"coreutils", "dpkg", "gettext-tools", "findutils", "grep", "sed", "tar"}) {
    std::string mo = "/usr/share/locale/" + locale + "/LC_MESSAGES/" + d + ".mo";
    if (std::filesystem::exists(mo)) mos += " " + mo;
  }
  std::vector<std::string> lines;
  if (mos.empty()) return lines;
  std::istringstream in(command_output("/usr/bin/python3 " + source_dir + "/tests/segment/reference_words.py texts" + mos));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}
