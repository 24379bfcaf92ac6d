// Output files written beside their name and renamed into place, or written
// through a device or a FIFO (system.h).
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"

namespace {

constexpr const char kFolder[] = "it is a folder";
constexpr const char kOtherKind[] = "it is not a file, a character device or a FIFO";
constexpr int kMaxLinks = 40;

// The temporary files being written. A hook that ends the process inside
// a writer (a command-line tool's) leaves through exit(): they go then.
std::mutex g_mutex;
std::vector<std::string> *g_pending = nullptr;

void remove_pending() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_pending == nullptr) return;
  for (const std::string &name : *g_pending) unlink(name.c_str());
  g_pending->clear();
}

void add_pending(const char *name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_pending == nullptr) {
    g_pending = new std::vector<std::string>;
    atexit(remove_pending);
  }
  g_pending->push_back(name);
}

void drop_pending(const char *name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_pending == nullptr) return;
  for (size_t i = 0; i < g_pending->size(); ++i)
    if ((*g_pending)[i] == name) {
      (*g_pending)[i] = g_pending->back();
      g_pending->pop_back();
      return;
    }
}

// The process's umask, read without changing it (another thread may be
// making a file meanwhile); the classic swap where /proc is not there.
mode_t current_umask() {
  if (FILE *f = fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (!found && fgets(line, sizeof line, f) != nullptr)
      found = sscanf(line, "Umask: %o", &value) == 1;
    fclose(f);
    if (found) return static_cast<mode_t>(value);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

std::string folder_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of links that ends nowhere stands for: each link's text,
// relative to the link's folder. False for a loop (ELOOP).
bool final_name(std::string *path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(path->c_str(), text.data(), text.size() - 1);
    if (n < 0) return true;
    std::string next(text.data(), static_cast<size_t>(n));
    if (next.empty() || next[0] != '/') next = folder_of(*path) + "/" + next;
    *path = next;
  }
  errno = ELOOP;
  return false;
}

char *copy(const std::string &text) { return kx_strdup(text.c_str()); }

void clear(kx_output_file *out) {
  kx_free(out->name);
  kx_free(out->target);
  *out = kx_output_file{nullptr, nullptr, 0, -1, -1};
}

void report(const char *format, const char *path, const char *reason) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, path, reason));
}

void report(const char *format, const char *path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, path));
}

// The error of the last failed call, else EIO (a short write that set none).
int last_error() { return errno != 0 ? errno : EIO; }

// The written name synced (a file: what a crash leaves is the old file or
// the whole new one). A device or a FIFO has nothing to sync.
bool synced(const kx_output_file *out) {
  if (out->target == nullptr) return true;
  const int fd = open(out->name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

}  // namespace

int32_t kx_begin_output_file(const char *path, kx_output_file *out, const char **reason) {
  *out = kx_output_file{nullptr, nullptr, 0, -1, -1};
  *reason = nullptr;
  if (path == nullptr || *path == 0) {
    *reason = std::strerror(ENOENT);
    return 0;
  }
  struct stat st;
  std::string target;
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *reason = kFolder;
      return 0;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // Opened by its own name: the kernel follows the links, /proc's
      // descriptors included.
      out->name = kx_strdup(path);
      return out->name != nullptr ? 1 : (*reason = std::strerror(ENOMEM), 0);
    }
    if (!S_ISREG(st.st_mode)) {
      *reason = kOtherKind;
      return 0;
    }
    char *resolved = realpath(path, nullptr);
    target = resolved != nullptr ? resolved : path;
    free(resolved);
    out->mode = st.st_mode & 07777;
    out->uid = static_cast<int32_t>(st.st_uid);
    out->gid = static_cast<int32_t>(st.st_gid);
  } else if (errno == ENOENT) {
    target = path;
    if (!final_name(&target)) {
      *reason = std::strerror(errno);
      return 0;
    }
    out->mode = 0666 & ~current_umask();
  } else {
    *reason = std::strerror(errno);
    return 0;
  }
  std::string name = target + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *reason = std::strerror(errno);
    return 0;
  }
  close(fd);
  out->name = copy(name);
  out->target = copy(target);
  if (out->name == nullptr || out->target == nullptr) {
    unlink(name.c_str());
    clear(out);
    *reason = std::strerror(ENOMEM);
    return 0;
  }
  add_pending(out->name);
  return 1;
}

int32_t kx_end_output_file(kx_output_file *out, int32_t complete, const char **reason) {
  *reason = nullptr;
  if (out->name == nullptr) return 0;
  bool ok = complete != 0;
  if (ok && out->target != nullptr) {
    if (out->uid >= 0 && chown(out->name, static_cast<uid_t>(out->uid), static_cast<gid_t>(out->gid)) != 0) {
      // Not the owner's to give: the group alone, where the process is in it.
      if (chown(out->name, static_cast<uid_t>(-1), static_cast<gid_t>(out->gid)) != 0) errno = 0;
    }
    ok = chmod(out->name, static_cast<mode_t>(out->mode)) == 0 && synced(out) &&
         rename(out->name, out->target) == 0;
    if (!ok) *reason = std::strerror(errno);
  }
  if (out->target != nullptr) {
    if (!ok) unlink(out->name);
    drop_pending(out->name);
  }
  clear(out);
  return ok ? 1 : 0;
}

namespace {

// Both one-shot forms: the file readied, `body` run on the name, the file
// put in place; what was made is removed on every way out, a report that
// unwinds through the body included. A stream writer's failure without a
// stream error was the writer's to tell (`writer_tells`); a writer by name
// may have failed where only it could see (a full device), so its failure
// is always told.
template <class Body>
int32_t write_whole(const char *path, bool writer_tells, Body body) {
  kx_output_file out;
  const char *reason = nullptr;
  if (!kx_begin_output_file(path, &out, &reason)) {
    report("%s: cannot open file for writing (%s)\n", path != nullptr ? path : "", reason);
    return 0;
  }
  bool ok = false;
  const char *failure = nullptr;  // a reason for a failure the writer did not report
  try {
    ok = body(out.name, out.target == nullptr, &failure);
  } catch (...) {
    kx_end_output_file(&out, 0, &reason);
    throw;
  }
  if (!ok) {
    kx_end_output_file(&out, 0, &reason);
    if (failure != nullptr) report("%s: cannot write file (%s)\n", path, failure);
    else if (!writer_tells) report("%s: cannot write file\n", path);
    return 0;
  }
  if (!kx_end_output_file(&out, 1, &reason)) {
    report("%s: cannot write file (%s)\n", path, reason);
    return 0;
  }
  return 1;
}

}  // namespace

int32_t kx_write_file(const char *path, int32_t (*write)(FILE *stream, void *context),
                      void *context) {
  return write_whole(path, true, [&](const char *name, bool, const char **failure) {
    FILE *stream = fopen(name, "wb");
    if (stream == nullptr) {
      *failure = std::strerror(errno);
      return false;
    }
    int32_t wrote = 0;
    try {
      wrote = write(stream, context);
    } catch (...) {
      p_fclose(stream);
      throw;
    }
    // A stream error is the stream's to tell, whatever the writer said: a
    // write that failed inside the writer left the stream's error flag (and
    // its reason in errno), a buffered one fails the flush or the close.
    int error = ferror(stream) != 0 ? last_error() : 0;
    errno = 0;
    if (fflush(stream) != 0 && error == 0) error = last_error();
    errno = 0;
    if (p_fclose(stream) != 0 && error == 0) error = last_error();
    if (error != 0) {
      *failure = std::strerror(error);
      return false;
    }
    return wrote != 0;
  });
}

namespace {

// A saver by name may not check its own writes: a device or a FIFO gets
// the saved bytes from a temporary file (kx_tempfile) by checked writes,
// so that a full device is told as such, and a saver that reads back what
// it wrote reads a file.
bool save_through_copy(const char *device, int32_t (*save)(const char *name, void *context),
                       void *context, const char **failure) {
  d_string *name = init_d_string(64);
  if (name == nullptr || kx_tempfile(name, nullptr, nullptr) != 0) {
    free_d_string(name);
    *failure = std::strerror(errno != 0 ? errno : ENOSPC);
    return false;
  }
  const std::string temporary = get_buff_d_string(name);
  free_d_string(name);
  add_pending(temporary.c_str());
  struct cleanup {
    const std::string &path;
    ~cleanup() {
      unlink(path.c_str());
      drop_pending(path.c_str());
    }
  } gone{temporary};
  if (save(temporary.c_str(), context) == 0) return false;
  FILE *in = fopen(temporary.c_str(), "rb");
  if (in == nullptr) {
    *failure = std::strerror(last_error());
    return false;
  }
  FILE *out = fopen(device, "wb");
  if (out == nullptr) {
    *failure = std::strerror(last_error());
    fclose(in);
    return false;
  }
  int error = 0;
  char buffer[65536];
  errno = 0;
  for (size_t n; error == 0 && (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
    if (fwrite(buffer, 1, n, out) != n) error = last_error();
  if (error == 0 && ferror(in) != 0) error = last_error();
  errno = 0;
  if (fflush(out) != 0 && error == 0) error = last_error();
  errno = 0;
  if (fclose(out) != 0 && error == 0) error = last_error();
  fclose(in);
  if (error != 0) *failure = std::strerror(error);
  return error == 0;
}

}  // namespace

int32_t kx_write_file_named(const char *path, int32_t (*save)(const char *name, void *context),
                            void *context) {
  return write_whole(path, false, [&](const char *name, bool direct, const char **failure) {
    return direct ? save_through_copy(name, save, context, failure) : save(name, context) != 0;
  });
}
