// classictool of the ready tree run with arguments: its exit status and
// its standard output and error together.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace classic_test {

struct ToolRun {
  int status;
  std::string out;
};

inline ToolRun run_classictool(const std::string &args) {
  const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/classictool " + args + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  ToolRun r{-1, ""};
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace classic_test
