// Runs a program of the ready tree's bin/ the way a user would, with
// TMPDIR pointed at a folder of the test's own. The engine does not honour
// TMPDIR for the super-user, and the super-user may write where no one
// else may: a test run by the super-user runs the program as nobody, so
// that both its temporary files and an unwritable folder behave as for
// anyone else. The folders the program reads and writes must be open to it
// (open_to_all).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tools_test {

constexpr uid_t kNobody = 65534;

struct tool_result {
  int status;       // the exit status, -1 when the program did not exit
  std::string err;  // its standard error
};

inline std::string text_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder made readable and writable by every user (the program may run
// as nobody).
inline void open_to_all(const std::filesystem::path &dir) {
  chmod(dir.c_str(), 0777);
}

// bin/<program> with the arguments, in `cwd`, its standard input empty, its
// standard output dropped and its standard error kept in `err_file`.
inline tool_result run_tool(const std::string &program, const std::vector<std::string> &args,
                            const std::string &tmpdir, const std::string &err_file,
                            const std::string &cwd) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/bin/" + program;
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int none = open("/dev/null", O_RDWR);
    if (err < 0 || none < 0 || dup2(none, 0) < 0 || dup2(none, 1) < 0 || dup2(err, 2) < 0) _exit(120);
    if (chdir(cwd.c_str()) != 0) _exit(121);
    setenv("TMPDIR", tmpdir.c_str(), 1);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(122);
    execv(path.c_str(), argv.data());
    _exit(123);
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return {-1, "the program could not be run"};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text_of(err_file)};
}

}  // namespace tools_test
