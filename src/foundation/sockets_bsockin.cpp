// The pooled buffered socket reader: reads up to a whole buffer per call
// and keeps the surplus for the next line.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/sockets.h"
#include "foundation/sockets_internal.h"
#include "foundation/tables.h"

using namespace kx_skt;

bsockin_engine *init_bsockin_engine(int32_t size) {
  if (PUP_FAILED(size > 0)) return nullptr;
  auto *pool = static_cast<bsockin_engine *>(kx_alloc0(sizeof(bsockin_engine)));
  if (pool == nullptr) return nullptr;
  pool->readers = init_dp_tab(16);
  if (pool->readers == nullptr) {
    kx_free(pool);
    return nullptr;
  }
  pool->buffer_size = size;
  return pool;
}

void free_bsockin_engine(bsockin_engine *pool) {
  if (pool == nullptr) return;
  for (int32_t i = 0; i < pool->pooled; ++i) {
    auto *reader = static_cast<bsockin *>(get_at_dp_tab(pool->readers, static_cast<uint32_t>(i)));
    if (reader == nullptr) continue;
    kx_free(reader->buffer);
    kx_free(reader);
  }
  free_dp_tab(pool->readers);
  kx_free(pool);
}

bsockin *init_bsockin(bsockin_engine *pool, int fd) {
  if (PUP_FAILED(pool != NULL)) return nullptr;
  bsockin *reader = nullptr;
  if (pool->pooled > 0) {
    uint32_t slot = static_cast<uint32_t>(pool->pooled - 1);
    reader = static_cast<bsockin *>(get_at_dp_tab(pool->readers, slot));
    set_at_dp_tab(pool->readers, slot, nullptr);
    pool->pooled--;
  }
  if (reader == nullptr) {
    reader = static_cast<bsockin *>(kx_alloc0(sizeof(bsockin)));
    if (reader == nullptr) return nullptr;
    reader->buffer = static_cast<char *>(kx_alloc(static_cast<uint64_t>(pool->buffer_size)));
    if (reader->buffer == nullptr) {
      kx_free(reader);
      return nullptr;
    }
    reader->pool = pool;
  }
  reader->socket = fd;
  reader->held = 0;
  reader->position = 0;
  return reader;
}

int free_bsockin(bsockin *reader) {
  if (reader == nullptr) return 0;
  bsockin_engine *pool = reader->pool;
  if (set_at_dp_tab(pool->readers, static_cast<uint32_t>(pool->pooled), reader) == nullptr) {
    // The pool could not take it back: release it rather than lose it.
    kx_free(reader->buffer);
    kx_free(reader);
    return 0;
  }
  pool->pooled++;
  return 0;
}

int get_skt_bsockin(const bsockin *reader) {
  if (PUP_FAILED(reader != NULL)) return -1;
  return reader->socket;
}

namespace {

// One recv into the buffer. 1 when at least one byte arrived.
int refill(bsockin *reader) {
  ssize_t r;
  for (;;) {
    r = recv(reader->socket, reader->buffer, static_cast<size_t>(reader->pool->buffer_size), 0);
    if (r >= 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_for(reader->socket, POLLIN, 0, true);
      continue;
    }
    break;
  }
  reader->held = r > 0 ? static_cast<int32_t>(r) : 0;
  reader->position = 0;
  return r > 0 ? 1 : 0;
}

template <typename Next>
int read_line(d_string *d, Next next) {
  clear_d_string(d);
  bool taken = false;
  for (;;) {
    int c = next();
    if (c < 0) return taken ? 0 : -1;
    taken = true;
    if (c == '\r') continue;
    if (c == '\n') return 0;
    if (!d_string_add_char(d, static_cast<char>(c))) return 0;
  }
}

}  // namespace

int read_from_socket_with_timeout_bsockin(bsockin *reader, uint32_t t) {
  if (PUP_FAILED(reader != NULL)) return -1;
  if (reader->socket <= 0) return -1;
  if (wait_for(reader->socket, POLLIN, t, false) == 0) return -1;
  ssize_t r;
  do {
    r = recv(reader->socket, reader->buffer, static_cast<size_t>(reader->pool->buffer_size),
             MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  reader->held = r > 0 ? static_cast<int32_t>(r) : 0;
  reader->position = 0;
  return r > 0 ? 0 : -1;
}

int read_char_bsockin(bsockin *reader) {
  if (PUP_FAILED(reader != NULL)) return -1;
  if (reader->position >= reader->held && !refill(reader)) return -1;
  return static_cast<unsigned char>(reader->buffer[reader->position++]);
}

int read_char_with_timeout_bsockin(bsockin *reader, uint32_t t) {
  if (PUP_FAILED(reader != NULL)) return -1;
  if (reader->position >= reader->held && read_from_socket_with_timeout_bsockin(reader, t) != 0)
    return -1;
  return static_cast<unsigned char>(reader->buffer[reader->position++]);
}

int read_line_bsockin(bsockin *reader, d_string *d) {
  if (PUP_FAILED(reader != NULL && d != NULL)) return -1;
  return read_line(d, [reader] { return read_char_bsockin(reader); });
}

int read_line_with_timeout_bsockin(bsockin *reader, d_string *d, uint32_t t) {
  if (PUP_FAILED(reader != NULL && d != NULL)) return -1;
  return read_line(d, [reader, t] { return read_char_with_timeout_bsockin(reader, t); });
}
