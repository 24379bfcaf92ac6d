// Runs the installed spelltool with arguments (a shell command line) and
// gives its status and its standard output and error streams together.
// The standard input, when given, is printf's output for the text (its
// escapes, no single quote).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace spell_test {

struct run_result {
  int status;
  std::string out;
};

inline run_result run_spelltool(const std::string &args, const std::string &input = "") {
  const std::string tool = std::string(QUV_BUILD_ROOT) + "/bin/spelltool";
  const std::string feed = input.empty() ? std::string() : "printf '" + input + "' | ";
  run_result r{-1, ""};
  FILE *p = popen((feed + tool + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace spell_test
