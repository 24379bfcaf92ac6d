#include "foundation/os_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/hooks.h"

namespace {

FILE *g_errlog = nullptr;

// ---------------------------------------------------------------------------
// Locks

int set_lock(int fd, int command, short type) {
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file and beyond
  int result;
  do {
    result = fcntl(fd, command, &lock);
  } while (result == -1 && errno == EINTR);
  return result;
}

// ---------------------------------------------------------------------------
// Directories

// Creates every directory of `path` from the left, ignoring failures (the
// existing ones are the normal case), and the full path last; the result of
// that last mkdir.
int mkdir_recursive(const char *path, mode_t mode) {
  size_t end = strlen(path);
  while (end > 0 && path[end - 1] == '/') --end;  // the last component ends here
  std::string prefix;
  size_t i = 0;
  while (i < end) {
    while (i < end && path[i] == '/') prefix += path[i++];
    while (i < end && path[i] != '/') prefix += path[i++];
    if (i < end) mkdir(prefix.c_str(), mode);
  }
  return mkdir(path, mode);
}

int make_directory(const char *path, mode_t mode, int32_t recursive) {
  return recursive != 0 ? mkdir_recursive(path, mode) : mkdir(path, mode);
}

int open_directory_nofollow(const char *path) {
  return open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes everything inside the open directory `fd` (taken over) and then
// the directory `path` itself.
int remove_tree(int fd, const std::string &path) {
  DIR *dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return -1;
  }
  while (struct dirent *entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    std::string child = path + "/" + entry->d_name;
    struct stat st;
    int child_fd = -1;
    // Only real directories are descended into; a link to one is removed
    // like a file, so nothing outside the tree is touched.
    if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      child_fd = open_directory_nofollow(child.c_str());
    int result = child_fd >= 0 ? remove_tree(child_fd, child) : remove(child.c_str());
    if (result != 0) {
      closedir(dir);
      return result;
    }
  }
  closedir(dir);
  return rmdir(path.c_str()) == 0 ? 0 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// File locks

int kx_lock_fd(int fd, int32_t mode) {
  const int command = (mode & KX_LOCK_NOWAIT) != 0 ? F_SETLK : F_SETLKW;
  const short type = (mode & 0xF) == KX_LOCK_READ ? F_RDLCK : F_WRLCK;
  if (set_lock(fd, command, type) == 0) return 0;
  if (errno == ENOLCK) pup_exeption(KX_LEVEL_ERROR, "No locks available\n");
  return -1;
}

int kx_lock_file(FILE *stream, int32_t mode) {
  return stream != nullptr ? kx_lock_fd(fileno(stream), mode) : -1;
}

int kx_unlock_fd(int fd) { return set_lock(fd, F_SETLKW, F_UNLCK) == 0 ? 0 : -1; }

int kx_unlock_file(FILE *stream) { return stream != nullptr ? kx_unlock_fd(fileno(stream)) : -1; }

// ---------------------------------------------------------------------------
// Directories

int kx_mkdir(const char *path, int32_t mode, int32_t recursive) {
  kx_mkdir2(path, mode, recursive);
  return 0;
}

int kx_mkdir2(const char *path, int32_t mode, int32_t recursive) {
  // The umask is cleared so that callers get exactly the mode they ask for.
  const mode_t saved = umask(0);
  const int result = make_directory(path, static_cast<mode_t>(mode), recursive);
  umask(saved);
  return result == 0 ? 0 : -1;
}

int kx_mkdir3(const char *path, int32_t recursive) {
  return make_directory(path, 0777, recursive) == 0 ? 0 : -1;
}

void kx_mkdir_for_file(const char *path) {
  const char *slash = strrchr(path, '/');
  if (slash == nullptr || slash == path) return;
  kx_mkdir3(std::string(path, static_cast<size_t>(slash - path)).c_str(), 1);
}

int kx_rmdir(const char *path, int32_t recursive) {
  if (recursive == 0) return rmdir(path) == 0 ? 0 : -1;
  int fd = open_directory_nofollow(path);
  if (fd < 0) {
    // A link named as the tree goes itself; its target stays untouched.
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) return unlink(path) == 0 ? 0 : -1;
    return -1;
  }
  return remove_tree(fd, path);
}

// ---------------------------------------------------------------------------
// Error log

int open_errlog(const char *path) {
  if (g_errlog != nullptr) return 1;
  g_errlog = fopen(path, "ab");
  return g_errlog != nullptr ? 1 : 0;
}

void close_errlog() {
  if (g_errlog == nullptr) return;
  fclose(g_errlog);
  g_errlog = nullptr;
}

void write_errlog(const char *text) {
  if (g_errlog == nullptr) return;
  fprintf(g_errlog, "%s\n", text);
  fflush(g_errlog);
}

void write_format_errlog(const char *format, ...) {
  if (g_errlog == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(g_errlog, format, args);
  va_end(args);
  fflush(g_errlog);
}

// ---------------------------------------------------------------------------
// Time

double kx_get_current_time() {
  struct timeval now;
  if (gettimeofday(&now, nullptr) != 0) {
    fprintf(stderr, "gettimeofday(): %s\n", strerror(errno));
    abort();
  }
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int kx_usleep(uint32_t us) {
  struct timeval timeout;
  timeout.tv_sec = static_cast<time_t>(us / 1000000);
  timeout.tv_usec = static_cast<suseconds_t>(us % 1000000);
  return select(0, nullptr, nullptr, nullptr, &timeout);
}

int kx_pause() { return pause(); }

// ---------------------------------------------------------------------------
// Tokenizers

char *kx_strtok_r(char *text, const char *delimiters, char **state) {
  return strtok_r(text, delimiters, state);
}

char *kx_strsep(char **cursor, const char *delimiters) {
  if (cursor == nullptr || *cursor == nullptr) return nullptr;
  char *token = *cursor;
  char *end = token + strcspn(token, delimiters != nullptr ? delimiters : "");
  if (*end == 0) {
    *cursor = nullptr;
  } else {
    *end = 0;
    *cursor = end + 1;
  }
  return token;
}
