#include "quvhost/extfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "quvhost/filerefs.h"
#include "quvhost/session.h"

struct quv_extfile {
  std::string fileref;    // upper case
  bool temporary = false;  // the reference was made for this handle
  std::string path;
  std::FILE *fp = nullptr;
  int32_t mode = 0;
  int32_t record_length = QUV_XF_MAX_RECORD;
  // Record reading: bytes read ahead of the caller.
  std::vector<char> buf;
  size_t pos = 0, end = 0;
  bool at_eof = false;
};

namespace quvhost {

namespace {

constexpr size_t kReadAhead = 65536;

ExtFileStore *store() {
  Session *s = current_session_or_null();
  return s ? s->extfiles.get() : nullptr;
}

bool live(quv_extfile *f) {
  ExtFileStore *st = store();
  return f && st && st->files_.count(f);
}

std::string counted(const char *s, int32_t len) {
  if (!s) return {};
  size_t n = len < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(len));
  std::string r(s, n);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  size_t a = 0;
  while (a < r.size() && r[a] == ' ') ++a;
  r.erase(0, a);
  for (auto &c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

void release(ExtFileStore &st, quv_extfile *f) {
  if (f->fp) std::fclose(f->fp);
  if (f->temporary) fileref_release(st.session(), f->fileref);
  st.files_.erase(f);
  delete f;
}

// Makes at least k bytes available from f->pos when the file has them.
bool ensure(quv_extfile *f, size_t k) {
  while (f->end - f->pos < k && !f->at_eof) {
    if (f->buf.size() < kReadAhead) f->buf.resize(kReadAhead);
    if (f->pos > 0) {
      std::memmove(f->buf.data(), f->buf.data() + f->pos, f->end - f->pos);
      f->end -= f->pos;
      f->pos = 0;
    }
    size_t n = std::fread(f->buf.data() + f->end, 1, f->buf.size() - f->end, f->fp);
    if (n == 0) f->at_eof = true;
    f->end += n;
  }
  return f->end - f->pos >= k;
}

int peek(quv_extfile *f, size_t ahead) {
  return ensure(f, ahead + 1) ? static_cast<unsigned char>(f->buf[f->pos + ahead]) : -1;
}

// One record piece: a line without its end ("\n" or "\r\n"), cut at
// `limit` bytes. A record of exactly `limit` bytes is whole.
int32_t read_record(quv_extfile *f, char *out, int32_t limit, int32_t *length) {
  int32_t n = 0;
  if (peek(f, 0) < 0) return std::ferror(f->fp) ? QUV_XF_IO_ERROR : QUV_XF_EOF;
  for (;;) {
    int c = peek(f, 0);
    if (c < 0) break;  // a last line without a line end
    if (c == '\n') {
      ++f->pos;
      break;
    }
    if (c == '\r' && peek(f, 1) == '\n') {
      f->pos += 2;
      break;
    }
    if (n == limit) {
      *length = n;
      return QUV_XF_CONTINUED;
    }
    out[n++] = static_cast<char>(c);
    ++f->pos;
  }
  *length = n;
  return std::ferror(f->fp) ? QUV_XF_IO_ERROR : 0;
}

// ---- Routines --------------------------------------------------------------

int32_t x_assign(const char *fileref, int32_t fileref_len, const char *device,
                 int32_t device_len, const char *path, int32_t path_len, int32_t,
                 quv_extfile **out) {
  if (out) *out = nullptr;
  ExtFileStore *st = store();
  if (!st || !out) return QUV_XF_BAD_HANDLE;
  std::string dev = counted(device, device_len);
  if (!dev.empty() && dev != "DISK") return QUV_XF_BAD_DEVICE;
  std::string ref = counted(fileref, fileref_len);
  std::string p;
  if (path) p.assign(path, path_len < 0 ? std::strlen(path) : static_cast<size_t>(path_len));
  while (!p.empty() && p.back() == ' ') p.pop_back();
  Session &s = st->session();
  auto f = std::make_unique<quv_extfile>();
  if (p.empty()) {
    // No path: the name must already be assigned.
    const std::string *known = ref.empty() ? nullptr : fileref_path(s, ref);
    if (!known) return QUV_FR_NOT_ASSIGNED;
    f->fileref = ref;
    f->path = *known;
  } else {
    bool fresh = ref.empty() || !fileref_path(s, ref);
    std::string used;
    if (int32_t rc = fileref_assign(s, ref, p, &used)) return rc;
    f->fileref = used;
    f->temporary = fresh;
    f->path = *fileref_path(s, used);
  }
  *out = f.get();
  st->files_.insert(f.release());
  return 0;
}

int32_t x_open(quv_extfile *f, int32_t mode, int32_t record_length) {
  if (!live(f)) return QUV_XF_BAD_HANDLE;
  if (f->fp) return QUV_XF_BAD_MODE;
  bool input = mode & QUV_XF_INPUT, output = mode & QUV_XF_OUTPUT;
  bool binary = mode & QUV_XF_BINARY;
  if (input == output || (output && binary) || (input && (mode & QUV_XF_APPEND)))
    return QUV_XF_BAD_MODE;
  if (record_length < 0) return QUV_XF_BAD_MODE;
  if (record_length == 0) record_length = QUV_XF_MAX_RECORD;
  if (input && !binary && record_length > QUV_XF_MAX_RECORD) record_length = QUV_XF_MAX_RECORD;
  const char *how = input ? "rb" : (mode & QUV_XF_APPEND) ? "ab" : "wb";
  if (input) {
    struct stat sb;
    if (::stat(f->path.c_str(), &sb) != 0) return QUV_XF_NOT_FOUND;
    if (S_ISDIR(sb.st_mode)) return QUV_XF_OPEN_FAILED;
  }
  errno = 0;
  f->fp = std::fopen(f->path.c_str(), how);
  if (!f->fp) return errno == ENOENT || errno == ENOTDIR ? QUV_XF_NOT_FOUND : QUV_XF_OPEN_FAILED;
  f->mode = mode;
  f->record_length = record_length;
  f->pos = f->end = 0;
  f->at_eof = false;
  return 0;
}

int32_t x_read(quv_extfile *f, void *buf, int32_t size, int32_t *length) {
  if (length) *length = 0;
  if (!live(f)) return QUV_XF_BAD_HANDLE;
  if (!f->fp) return QUV_XF_NOT_OPEN;
  if (!(f->mode & QUV_XF_INPUT)) return QUV_XF_BAD_MODE;
  if (!length || size < 0 || (size > 0 && !buf)) return QUV_XF_BAD_MODE;
  if (size == 0) {
    // A reader that sized its buffer to the file asks once more at the end.
    bool at_end;
    if (f->mode & QUV_XF_BINARY) {
      int c = std::fgetc(f->fp);
      at_end = c == EOF;
      if (!at_end) std::ungetc(c, f->fp);
    } else {
      at_end = peek(f, 0) < 0;
    }
    return at_end ? QUV_XF_EOF : QUV_XF_BAD_MODE;
  }
  int32_t limit = size < f->record_length ? size : f->record_length;
  if (!(f->mode & QUV_XF_BINARY)) return read_record(f, static_cast<char *>(buf), limit, length);
  size_t n = std::fread(buf, 1, static_cast<size_t>(limit), f->fp);
  if (n == 0) return std::ferror(f->fp) ? QUV_XF_IO_ERROR : QUV_XF_EOF;
  *length = static_cast<int32_t>(n);
  return 0;
}

int32_t x_info(quv_extfile *f, int32_t item, double *value, char *buf, int32_t size) {
  if (value) *value = 0;
  if (buf && size > 0) buf[0] = 0;
  if (!live(f)) return QUV_XF_BAD_HANDLE;
  switch (item) {
    case QUV_XFI_SIZE: {
      if (f->fp && (f->mode & QUV_XF_OUTPUT)) std::fflush(f->fp);
      struct stat sb;
      if (::stat(f->path.c_str(), &sb) != 0) return QUV_XF_NOT_FOUND;
      if (value) *value = static_cast<double>(sb.st_size);
      return 0;
    }
    case QUV_XFI_PATH:
      if (buf && size > 0) {
        size_t n = std::min(f->path.size(), static_cast<size_t>(size - 1));
        std::memcpy(buf, f->path.data(), n);
        buf[n] = 0;
      }
      if (value) *value = static_cast<double>(f->path.size());
      return 0;
    default:
      return QUV_XF_BAD_MODE;
  }
}

int32_t x_write(quv_extfile *f, const void *buf, int32_t length) {
  if (!live(f)) return QUV_XF_BAD_HANDLE;
  if (!f->fp) return QUV_XF_NOT_OPEN;
  if (!(f->mode & QUV_XF_OUTPUT) || length < 0 || (length > 0 && !buf)) return QUV_XF_BAD_MODE;
  if (length == 0) return 0;
  if (std::fwrite(buf, 1, static_cast<size_t>(length), f->fp) != static_cast<size_t>(length))
    return QUV_XF_IO_ERROR;
  return 0;
}

int32_t x_remove(quv_extfile *f) {
  if (!live(f)) return QUV_XF_BAD_HANDLE;
  if (f->fp) return QUV_XF_BAD_MODE;
  struct stat sb;
  if (::lstat(f->path.c_str(), &sb) != 0) return 0;  // nothing to delete
  if (S_ISDIR(sb.st_mode)) return QUV_XF_IO_ERROR;
  return std::remove(f->path.c_str()) == 0 ? 0 : QUV_XF_IO_ERROR;
}

int32_t x_close(quv_extfile *f) {
  ExtFileStore *st = store();
  if (!live(f)) return QUV_XF_BAD_HANDLE;
  int32_t rc = 0;
  if (f->fp) {
    bool bad = std::ferror(f->fp) != 0;
    if (std::fclose(f->fp) != 0 || bad) rc = QUV_XF_IO_ERROR;
    f->fp = nullptr;
  }
  release(*st, f);
  return rc;
}

}  // namespace

ExtFileStore::~ExtFileStore() {
  for (quv_extfile *f : files_) {
    if (f->fp) std::fclose(f->fp);
    delete f;
  }
}

void ExtFileStore::end_step() {
  for (quv_extfile *f : std::set<quv_extfile *>(files_)) release(*this, f);
}

quv_extfile_routines *ExtFileStore::routines() {
  static quv_extfile_routines r = [] {
    quv_extfile_routines x{};
    x.size = sizeof x;
    x.assign = x_assign;
    x.open = x_open;
    x.read = x_read;
    x.info = x_info;
    x.write = x_write;
    x.remove = x_remove;
    x.close = x_close;
    return x;
  }();
  return &r;
}

}  // namespace quvhost
