#include "foundation/process.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"

namespace {

std::mutex g_directories_lock;
std::vector<std::string> g_directories;

constexpr const char *NO_PROGRAM = "Didn't pass any filename to execute";

// Finds the file to execute: an absolute path as it stands, a bare name in
// the program directories. Never the search path, never a path relative to
// whatever the working directory happens to be.
bool resolve_program(const char *name, std::string *path) {
  if (name == nullptr || name[0] == 0) return false;
  if (name[0] == '/') {
    *path = name;
    return true;
  }
  if (strchr(name, '/') != nullptr) return false;
  std::lock_guard<std::mutex> guard(g_directories_lock);
  for (const std::string &dir : g_directories) {
    std::string candidate = dir + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

void close_retry(int fd) {
  if (fd < 0) return;
  // Linux releases the descriptor even when close is interrupted; a retry
  // would then close a descriptor another thread may have just opened.
  close(fd);
}

int dup2_retry(int from, int to) {
  int r;
  do r = dup2(from, to);
  while (r < 0 && errno == EINTR);
  return r;
}

ssize_t read_retry(int fd, void *buffer, size_t n) {
  auto *p = static_cast<unsigned char *>(buffer);
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, p + got, n - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  return static_cast<ssize_t>(got);
}

void write_retry(int fd, const void *data, size_t n) {
  auto *p = static_cast<const unsigned char *>(data);
  size_t sent = 0;
  while (sent < n) {
    ssize_t r = write(fd, p + sent, n - sent);
    if (r > 0) {
      sent += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
}

// Moves a descriptor out of the range 0..2 so that placing the standard
// streams cannot overwrite it. Async-signal-safe.
int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// The program's process, after the second fork: only async-signal-safe
// calls from here on.
[[noreturn]] void run_program(int status, const int program_end[3], const int caller_end[3],
                              const char *path, char *const *argv, char *const *envp,
                              const char *dir) {
  if (dir != nullptr && dir[0] != 0 && chdir(dir) != 0) _exit(255);
  int source[3];
  status = above_standard(status);
  for (int k = 0; k < 3; ++k) {
    if (caller_end[k] >= 0) close(caller_end[k]);
    source[k] = above_standard(program_end[k]);
  }
  for (int k = 0; k < 3; ++k) {
    if (source[k] >= 0) {
      dup2_retry(source[k], k);  // the copy on k is not close-on-exec
      close(source[k]);
    } else {
      close(k);
    }
  }
  int32_t self = static_cast<int32_t>(getpid());
  write_retry(status, &self, sizeof self);
  // The status pipe is close-on-exec: a successful exec shows as end of
  // file to the caller.
  if (envp != nullptr)
    execve(path, argv, envp);
  else
    execv(path, argv);
  char failed = 1;
  write_retry(status, &failed, 1);
  close(status);
  _exit(255);
}

bool vector_is_empty(char *const *argv) { return argv == nullptr || argv[0] == nullptr; }

// The entry points' check of the vector: an empty one is reported.
bool refuse_empty(char *const *argv) {
  if (!vector_is_empty(argv)) return false;
  pup_exeption(KX_LEVEL_ERROR, NO_PROGRAM);
  return true;
}

// Strings of a table in index order, as a null-terminated vector pointing
// into the table.
std::vector<char *> vector_of(const d_strings *t) {
  std::vector<char *> v;
  uint32_t n = get_nb_strings_d_strings(t);
  v.reserve(n + 1);
  for (uint32_t i = 0; i < n; ++i) v.push_back(get_at_d_strings(nullptr, t, i));
  v.push_back(nullptr);
  return v;
}

}  // namespace

void set_kxpopen_program_directories(const char *directories) {
  std::vector<std::string> dirs;
  if (directories != nullptr) {
    std::string all(directories);
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      std::string one = all.substr(start, end - start);
      while (one.size() > 1 && one.back() == '/') one.pop_back();
      if (!one.empty() && one[0] == '/') dirs.push_back(one);
      start = end + 1;
    }
  }
  std::lock_guard<std::mutex> guard(g_directories_lock);
  g_directories.swap(dirs);
}

int32_t _kxpopen_impl(FILE **in, FILE **out, FILE **err, char *const *argv, char *const *envp,
                      const char *dir) {
  if (vector_is_empty(argv)) return 0;
  std::string path;
  if (!resolve_program(argv[0], &path)) return 0;

  // Every pipe is close-on-exec from the start, so no other program
  // started meanwhile by another thread inherits the caller's ends.
  int status[2] = {-1, -1};
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  FILE **places[3] = {in, out, err};
  auto close_all = [&] {
    close_retry(status[0]);
    close_retry(status[1]);
    for (auto &p : pipes) {
      close_retry(p[0]);
      close_retry(p[1]);
    }
  };
  if (pipe2(status, O_CLOEXEC) != 0) return 0;
  for (int k = 0; k < 3; ++k) {
    if (places[k] == nullptr) continue;
    if (pipe2(pipes[k], O_CLOEXEC) != 0) {
      close_all();
      return 0;
    }
  }
  // The program reads its input from the read end, writes its output and
  // errors into the write ends.
  int program_end[3] = {pipes[0][0], pipes[1][1], pipes[2][1]};
  int caller_end[3] = {pipes[0][1], pipes[1][0], pipes[2][0]};

  pid_t first = fork();
  if (first < 0) {
    close_all();
    return 0;
  }
  if (first == 0) {
    pid_t program = fork();
    if (program == 0) run_program(status[1], program_end, caller_end, path.c_str(), argv, envp, dir);
    _exit(0);
  }

  close_retry(status[1]);
  status[1] = -1;
  for (int k = 0; k < 3; ++k) {
    int &end = k == 0 ? pipes[0][0] : pipes[k][1];
    close_retry(end);
    end = -1;
  }
  int wstatus = 0;
  while (waitpid(first, &wstatus, 0) < 0 && errno == EINTR) {
  }
  int32_t started = 0;
  char failed = 0;
  if (read_retry(status[0], &started, sizeof started) != sizeof started || started <= 0 ||
      read_retry(status[0], &failed, 1) != 0) {
    close_all();
    return 0;
  }
  close_retry(status[0]);
  status[0] = -1;

  FILE *streams[3] = {nullptr, nullptr, nullptr};
  const char *modes[3] = {"wb", "rb", "rb"};
  for (int k = 0; k < 3; ++k) {
    if (places[k] == nullptr) continue;
    streams[k] = fdopen(caller_end[k], modes[k]);
    if (streams[k] == nullptr) {
      // Without its streams the caller cannot use the program; closing our
      // ends makes it see end of file and finish.
      for (int j = 0; j < k; ++j)
        if (streams[j] != nullptr) fclose(streams[j]);
      for (int j = k; j < 3; ++j)
        if (places[j] != nullptr) close_retry(caller_end[j]);
      return 0;
    }
  }
  for (int k = 0; k < 3; ++k)
    if (places[k] != nullptr) *places[k] = streams[k];
  return started;
}

int32_t kxpopen_a(FILE **in, FILE **out, FILE **err, char *const *argv) {
  if (refuse_empty(argv)) return 0;
  return _kxpopen_impl(in, out, err, argv, nullptr, nullptr);
}

int32_t kxpopen_a_with_environment_and_pwd(FILE **in, FILE **out, FILE **err, char *const *argv,
                                           char *const *envp, const char *dir) {
  if (refuse_empty(argv)) return 0;
  return _kxpopen_impl(in, out, err, argv, envp, dir);
}

int32_t kxpopen_v(FILE **in, FILE **out, FILE **err, va_list args) {
  std::vector<char *> argv;
  bool complete = true;
  for (;;) {
    const char *a = va_arg(args, const char *);
    if (a == nullptr) break;
    char *copy = kx_strdup(a);
    if (copy == nullptr) {
      complete = false;
      break;
    }
    argv.push_back(copy);
  }
  argv.push_back(nullptr);
  int32_t pid = 0;
  if (complete && !refuse_empty(argv.data()))
    pid = _kxpopen_impl(in, out, err, argv.data(), nullptr, nullptr);
  for (char *a : argv) kx_free(a);
  return pid;
}

int32_t kxpopen(FILE **in, FILE **out, FILE **err, ...) {
  va_list args;
  va_start(args, err);
  int32_t pid = kxpopen_v(in, out, err, args);
  va_end(args);
  return pid;
}

int32_t kxpopen_dss(FILE **in, FILE **out, FILE **err, const d_strings *args) {
  return kxpopen_dss_with_environment_and_pwd(in, out, err, args, nullptr, nullptr);
}

int32_t kxpopen_dss_with_environment_and_pwd(FILE **in, FILE **out, FILE **err,
                                             const d_strings *args, const d_strings *env,
                                             const char *dir) {
  if (args == nullptr) return 0;
  std::vector<char *> argv = vector_of(args);
  if (refuse_empty(argv.data())) return 0;
  std::vector<char *> envp;
  if (env != nullptr && get_nb_strings_d_strings(env) > 0) envp = vector_of(env);
  return _kxpopen_impl(in, out, err, argv.data(), envp.empty() ? nullptr : envp.data(), dir);
}

uint32_t kxpopen_split_command_line(d_strings *args, const char *command_line) {
  if (PUP_FAILED(args != NULL && command_line != NULL)) return 0;
  d_string *work = init_d_string(128);
  if (work == nullptr) return 0;
  enum { BETWEEN, UNQUOTED, QUOTED } state = BETWEEN;
  uint32_t added = 0;
  auto add = [&] {
    d_strings_add_str(args, work->buffer);
    clear_d_string(work);
    ++added;
  };
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (const char *p = command_line; *p != 0; ++p) {
    char c = *p;
    switch (state) {
      case BETWEEN:
        if (is_blank(c)) break;
        if (c == '"') {
          state = QUOTED;
          break;
        }
        state = UNQUOTED;
        // A backslash escapes the next character wherever an argument
        // starts, as it does inside one.
        if (c == '\\' && p[1] != 0) c = *++p;
        d_string_add_char(work, c);
        break;
      case UNQUOTED:
        if (is_blank(c)) {
          add();
          state = BETWEEN;
          break;
        }
        if (c == '\\' && p[1] != 0) c = *++p;
        d_string_add_char(work, c);
        break;
      case QUOTED:
        if (c == '"') {
          add();
          state = BETWEEN;
          break;
        }
        if (c == '\\' && p[1] != 0) c = *++p;
        d_string_add_char(work, c);
        break;
    }
  }
  if (state != BETWEEN && work->length > 0) add();
  free_d_string(work);
  return added;
}

int32_t kxpopen_cl(FILE **in, FILE **out, FILE **err, const char *command_line) {
  return kxpopen_cl_with_pwd(in, out, err, command_line, nullptr);
}

int32_t kxpopen_cl_with_pwd(FILE **in, FILE **out, FILE **err, const char *command_line,
                            const char *dir) {
  if (command_line == nullptr) return 0;
  d_strings *args = init_d_strings(8);
  if (args == nullptr) return 0;
  kxpopen_split_command_line(args, command_line);
  std::vector<char *> argv = vector_of(args);
  int32_t pid = 0;
  if (!refuse_empty(argv.data())) pid = _kxpopen_impl(in, out, err, argv.data(), nullptr, dir);
  rm_d_strings(args, args->owner);
  return pid;
}

void kxpopen_close_pid() {}
