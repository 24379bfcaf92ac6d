// Runs a script that sets our noun groups beside Lingua::EN::Tagger's noun
// phrases and reads its figures: lines "NAME FOUND TOTAL", then lines of
// misses. Status 77 means a tool or the data is missing (the first line
// says which).
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>

namespace quv_test {

struct LinguaFigures {
  int status = -1;
  std::string output;
  std::map<std::string, std::pair<long, long>> figures;

  double percent(const std::string &name) const {
    auto f = figures.find(name);
    return f == figures.end() || f->second.second == 0 ? -1.0 : 100.0 * f->second.first / f->second.second;
  }
  // The figure and the first misses, for a failure message.
  std::string report(const std::string &name, size_t misses = 40) const {
    std::ostringstream out;
    auto f = figures.find(name);
    if (f != figures.end()) out << name << ": " << f->second.first << " of " << f->second.second << "\n";
    std::istringstream in(output);
    for (std::string line; misses && std::getline(in, line);)
      if (line.rfind("miss", 0) == 0) {
        out << line << "\n";
        --misses;
      }
    return out.str();
  }
};

inline LinguaFigures run_lingua_script(const std::string &command) {
  LinguaFigures r;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buffer[65536];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, got);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    long found = 0, total = 0;
    if (line.rfind("miss", 0) != 0 && fields >> name >> found >> total) r.figures[name] = {found, total};
  }
  return r;
}

}  // namespace quv_test
