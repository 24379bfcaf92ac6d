// Line readers and bulk readers of the socket layer.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/sockets.h"
#include "foundation/sockets_internal.h"

using namespace kx_skt;

namespace {

// Stores `k` bytes' terminator at k by index write: the C string holds the
// line and the length ends as max(old length, k).
void terminate_at(d_string *d, uint64_t k) { set_at_d_string(d, k, 0); }

// The readers that do not empty the string first: bytes go in by index from
// position 0. 1 when a line feed ended the line, 0 at end of stream or
// error; *stored receives the line's length.
int line_from_zero(d_string *d, int fd, uint64_t *stored) {
  uint64_t k = 0;
  int ended = 0;
  for (;;) {
    unsigned char c;
    if (read_byte(fd, &c) <= 0) break;
    if (c == '\n') {
      ended = 1;
      break;
    }
    if (set_at_d_string(d, k, static_cast<char>(c)) == nullptr) break;
    ++k;
  }
  terminate_at(d, k);
  *stored = k;
  return ended;
}

// One readiness wait before a byte: up to t, or without limit. Interrupted
// waits are repeated; any other failed wait lets the read report the error.
bool byte_wait(int fd, uint32_t t, bool forever) {
  for (;;) {
    int w = wait_for(fd, POLLIN, t, forever);
    if (w > 0) return true;
    if (w == 0) return false;
    if (errno == EINTR || errno == EAGAIN) continue;
    return true;
  }
}

int line_with_wait(d_string *d, int fd, uint32_t t, bool forever) {
  clear_d_string(d);
  for (;;) {
    if (!byte_wait(fd, t, forever)) return 0;
    unsigned char c;
    if (read_byte(fd, &c) <= 0) return 0;
    if (c == '\n') return 1;
    if (!d_string_add_char(d, static_cast<char>(c))) return 0;
  }
}

// Removes the carriage returns at the end of the text; then, when asked
// and the text is not empty, writes a timestamp line and the text to the log.
void log_request_line(d_string *d, int flag, FILE *log) {
  uint64_t n = strlen(d->buffer);
  while (n > 0 && d->buffer[n - 1] == '\r') d->buffer[--n] = 0;
  if (d->length > n) d->length = n;
  if (!flag || log == nullptr || n == 0) return;
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  fprintf(log, "TIME=%.2d/%.2d/%.4d %.2d:%.2d:.%2d\n", local.tm_mon + 1, local.tm_mday,
          local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  fprintf(log, "%s\n", d->buffer);
  fflush(log);
}

// Reads up to n bytes in calls of at most CHUNK, returning early once a
// call brings less than it asked for (nothing more is waiting). The number
// read, 0 at end of stream, -1 after an error.
int64_t read_block(int fd, char *buffer, uint64_t n) {
  uint64_t got = 0;
  while (got < n) {
    uint64_t ask = n - got < CHUNK ? n - got : CHUNK;
    ssize_t r = ::read(fd, buffer + got, ask);
    if (r > 0) {
      got += static_cast<uint64_t>(r);
      if (static_cast<uint64_t>(r) < ask) break;
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (got > 0) break;
      wait_for(fd, POLLIN, 0, true);
      continue;
    }
    return -1;
  }
  return static_cast<int64_t>(got);
}

// The body of the two skt_read_fully forms.
int64_t read_fully(d_string *d, int fd, uint32_t t, bool forever, bool report) {
  uint64_t stored = 0;
  char block[4096];
  for (;;) {
    if (forever) {
      while (wait_for(fd, POLLIN, 0, true) < 0 && errno == EINTR) {
      }
    } else if (t != KX_SKT_NO_WAIT && wait_for(fd, POLLIN, t, false) == 0) {
      break;
    }
    int64_t r = read_block(fd, block, sizeof block);
    if (r < 0) {
      if (report) fprintf(stderr, "select: %s\n", strerror(errno));
      return -1;
    }
    if (r == 0) break;
    uint64_t wanted = stored + static_cast<uint64_t>(r) + 1;
    if (wanted > d->capacity && !d_string_adjust_size(d, 2 * (stored + static_cast<uint64_t>(r))))
      return -1;
    memcpy(d->buffer + stored, block, static_cast<size_t>(r));
    stored += static_cast<uint64_t>(r);
  }
  if (stored + 1 > d->capacity && !d_string_adjust_size(d, stored + 1)) return -1;
  d->buffer[stored] = 0;
  d->length = stored;
  return static_cast<int64_t>(stored);
}

int64_t buffer_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t, bool chomp) {
  auto *p = static_cast<unsigned char *>(buffer);
  memset(p, 0, n);
  uint64_t k = 0;
  while (k < n) {
    if (wait_for(fd, POLLIN, t, false) == 0) break;
    unsigned char c;
    if (read_byte(fd, &c) <= 0) break;
    if (chomp && k == 0 && (c == '\r' || c == '\n')) continue;
    p[k++] = c;
  }
  return static_cast<int64_t>(k);
}

}  // namespace

// ---------------------------------------------------------------------------
// Line readers

int skt_fgets(d_string *d, int fd) {
  if (PUP_FAILED(d != NULL)) return 0;
  uint64_t k;
  return line_from_zero(d, fd, &k);
}

int64_t skt_fgets_return_size(d_string *d, int fd) {
  if (PUP_FAILED(d != NULL)) return -1;
  uint64_t k;
  return line_from_zero(d, fd, &k) ? static_cast<int64_t>(k) : -1;
}

int skt_fgets_with_log(d_string *d, int fd, FILE *log) {
  if (PUP_FAILED(d != NULL)) return 0;
  uint64_t k;
  int r = line_from_zero(d, fd, &k);
  if (r && k > 0 && log != nullptr) {
    fprintf(log, "%s\n", d->buffer);
    fflush(log);
  }
  return r;
}

int d_string_f_or_s_gets(d_string *d, FILE *stream, int fd) {
  if (stream != nullptr) return d_string_fgets(d, stream);
  if (!skt_is_connected(fd)) return 0;
  return skt_fgets(d, fd);
}

int skt_fgets_chop(d_string *d, int fd) {
  if (PUP_FAILED(d != NULL)) return 0;
  clear_d_string(d);
  bool started = false;
  for (;;) {
    unsigned char c;
    if (read_byte(fd, &c) <= 0) return 0;
    bool end = c == '\n' || c == '\r' || c == 0;
    if (end) {
      if (started) return 1;
      continue;
    }
    started = true;
    if (!d_string_add_char(d, static_cast<char>(c))) return 0;
  }
}

int skt_fgets_with_timeout(d_string *d, int fd, uint32_t t) {
  if (PUP_FAILED(d != NULL)) return 0;
  return line_with_wait(d, fd, t, false);
}

int skt_fgets_without_timeout(d_string *d, int fd) {
  if (PUP_FAILED(d != NULL)) return 0;
  return line_with_wait(d, fd, 0, true);
}

int skt_fgets_with_timeout_chomp(d_string *d, int fd, uint32_t t) {
  if (PUP_FAILED(d != NULL)) return 0;
  clear_d_string(d);
  for (;;) {
    if (wait_for(fd, POLLIN, t, false) == 0) return 0;
    unsigned char c;
    if (read_byte(fd, &c) <= 0) return 0;
    if (c == '\n' || c == '\r') {
      if (d->length > 0) return 1;
      continue;  // an empty line is skipped
    }
    if (!d_string_add_char(d, static_cast<char>(c))) return 0;
  }
}

int d_string_f_or_s_gets_with_timeout_chomp(d_string *d, int fd, uint32_t t, FILE *stream) {
  if (stream != nullptr) return d_string_fgets_chomp(d, stream);
  return skt_fgets_with_timeout_chomp(d, fd, t);
}

int skt_fgets_with_timeout_with_timestamp_log(d_string *d, int fd, uint32_t t, int flag,
                                              FILE *log) {
  if (PUP_FAILED(d != NULL)) return 0;
  int r = skt_fgets_with_timeout(d, fd, t);
  log_request_line(d, flag, log);
  return r;
}

int skt_fgets_without_timeout_with_timestamp_log(d_string *d, int fd, int flag, FILE *log) {
  if (PUP_FAILED(d != NULL)) return 0;
  int r = skt_fgets_without_timeout(d, fd);
  log_request_line(d, flag, log);
  return r;
}

int fast_skt_fgets_with_timeout_with_timestamp_log(d_string *d, bsockin *reader, uint32_t t,
                                                   int flag, FILE *log) {
  if (PUP_FAILED(d != NULL && reader != NULL)) return 0;
  int r = read_line_with_timeout_bsockin(reader, d, t);
  log_request_line(d, flag, log);
  return r + 1;
}

int skt_read_token(d_string *d, const char *delimiter, int fd) {
  if (PUP_FAILED(d != NULL && delimiter != NULL && delimiter[0] != 0)) return 0;
  clear_d_string(d);
  uint64_t m = strlen(delimiter);
  // Every byte is kept until the text ends with the delimiter: this finds
  // its first occurrence even when a partial match overlaps it.
  for (;;) {
    unsigned char c;
    if (read_byte(fd, &c) <= 0) return 0;
    if (!d_string_add_char(d, static_cast<char>(c))) return 0;
    if (d->length >= m && memcmp(d->buffer + d->length - m, delimiter, m) == 0) {
      d->length -= m;
      d->buffer[d->length] = 0;
      return 1;
    }
  }
}

// ---------------------------------------------------------------------------
// Bulk readers

int64_t read_skt(int fd, void *buffer, uint64_t n) {
  if (PUP_FAILED(buffer != NULL || n == 0)) return -1;
  return read_all(fd, buffer, n);
}

int skt_read(d_string *d, int fd) {
  if (PUP_FAILED(d != NULL)) return 0;
  clear_d_string(d);
  char block[CHUNK];
  for (;;) {
    int64_t r = read_all(fd, block, sizeof block);
    if (r < 0) return 0;
    if (r > 0 && memcat_d_string(d, block, static_cast<uint64_t>(r)) == nullptr) return 0;
    if (static_cast<uint64_t>(r) < sizeof block) return 1;
  }
}

int skt_buffer_read(d_string *d, uint32_t n, int fd) {
  if (PUP_FAILED(d != NULL && n > 0)) return 0;
  clear_d_string(d);
  auto *scratch = static_cast<char *>(kx_alloc(static_cast<uint64_t>(n) + 1));
  if (scratch == nullptr) return 0;
  int result = 0;
  for (;;) {
    memset(scratch, 0, static_cast<size_t>(n) + 1);
    int64_t r = read_all(fd, scratch, n);
    if (r < 0) break;
    if (r == 0) {
      result = 1;
      break;
    }
    if (strncat_d_string(d, scratch, static_cast<uint64_t>(r)) == nullptr) break;
  }
  kx_free(scratch);
  return result;
}

int64_t skt_read_fully(d_string *d, int fd, uint32_t t) {
  if (PUP_FAILED(d != NULL)) return -1;
  return read_fully(d, fd, t, false, false);
}

int64_t skt_read_fully_blocking(d_string *d, int fd) {
  if (PUP_FAILED(d != NULL)) return -1;
  return read_fully(d, fd, 0, true, true);
}

int64_t skt_read_fully_with_timeout(d_string *d, int fd, uint32_t t) {
  if (PUP_FAILED(d != NULL)) return 0;
  clear_d_string(d);
  int64_t k = 0;
  for (;;) {
    if (wait_for(fd, POLLIN, t, false) == 0) break;
    unsigned char c;
    if (read_byte(fd, &c) <= 0) break;
    if (!d_string_add_char(d, static_cast<char>(c))) break;
    ++k;
  }
  return k;
}

int64_t skt_read_buffer(void *buffer, uint64_t n, int fd, uint32_t t) {
  if (PUP_FAILED(buffer != NULL || n == 0)) return -1;
  if (t != KX_SKT_NO_WAIT && wait_for(fd, POLLIN, t, false) == 0) return 0;
  memset(buffer, 0, n);
  return read_all(fd, buffer, n);
}

int64_t skt_read_buffer_blocking(void *buffer, uint64_t n, int fd) {
  if (PUP_FAILED(buffer != NULL || n == 0)) return -1;
  while (wait_for(fd, POLLIN, 0, true) < 0 && errno == EINTR) {
  }
  memset(buffer, 0, n);
  return read_all(fd, buffer, n);
}

int64_t skt_read_buffer_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t) {
  if (PUP_FAILED(buffer != NULL || n == 0)) return 0;
  return buffer_with_timeout(buffer, n, fd, t, false);
}

int64_t skt_read_buffer_chomp_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t) {
  if (PUP_FAILED(buffer != NULL || n == 0)) return 0;
  return buffer_with_timeout(buffer, n, fd, t, true);
}

int64_t f_or_s_read_buffer_chomp_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t,
                                              FILE *stream) {
  if (PUP_FAILED(buffer != NULL || n == 0)) return 0;
  if (stream != nullptr) return static_cast<int64_t>(fread(buffer, 1, n, stream));
  return buffer_with_timeout(buffer, n, fd, t, true);
}
