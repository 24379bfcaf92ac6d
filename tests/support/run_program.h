// Runs an installed program through the shell, standard error joined to
// standard output, for the suites of the command-line tools.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quv_test {

struct run_result {
  int status;  // the exit status, -1 when the program did not exit
  std::string out;
};

inline run_result run_program(const std::string &program, const std::string &args) {
  run_result r{-1, ""};
  FILE *p = popen((program + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace quv_test
