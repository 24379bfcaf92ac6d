// Connections, readiness probes, writers and typed values of the socket
// layer.
#include "foundation/sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/sockets_internal.h"

namespace kx_skt {

int64_t read_all(int fd, void *buffer, uint64_t n) {
  auto *p = static_cast<unsigned char *>(buffer);
  uint64_t got = 0;
  while (got < n) {
    size_t ask = static_cast<size_t>(std::min<uint64_t>(n - got, CHUNK));
    ssize_t r = ::read(fd, p + got, ask);
    if (r > 0) {
      got += static_cast<uint64_t>(r);
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Repeat once data can come instead of spinning on the descriptor.
      wait_for(fd, POLLIN, 0, true);
      continue;
    }
    return -1;
  }
  return static_cast<int64_t>(got);
}

int64_t write_all(int fd, const void *data, uint64_t n) {
  auto *p = static_cast<const unsigned char *>(data);
  uint64_t sent = 0;
  while (sent < n) {
    size_t ask = static_cast<size_t>(std::min<uint64_t>(n - sent, CHUNK));
    // MSG_NOSIGNAL keeps a closed peer from ending the process even when
    // skt_init was not called; descriptors that are not sockets fall back
    // to write().
    ssize_t r = ::send(fd, p + sent, ask, MSG_NOSIGNAL);
    if (r < 0 && errno == ENOTSOCK) r = ::write(fd, p + sent, ask);
    if (r > 0) {
      sent += static_cast<uint64_t>(r);
      continue;
    }
    if (r == 0) continue;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_for(fd, POLLOUT, 0, true);
      continue;
    }
    return -1;
  }
  return static_cast<int64_t>(sent);
}

int read_byte(int fd, unsigned char *c) {
  int64_t r = read_all(fd, c, 1);
  return r < 0 ? -1 : static_cast<int>(r);
}

int wait_for(int fd, short events, uint32_t t, bool forever) {
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  struct pollfd p {};
  p.fd = fd;
  p.events = events;
  struct timespec limit {};
  limit.tv_sec = static_cast<time_t>(t / 1000000);
  limit.tv_nsec = static_cast<long>(t % 1000000) * 1000;
  int r = ppoll(&p, 1, forever ? nullptr : &limit, nullptr);
  if (r < 0) return -1;
  return r > 0 ? 1 : 0;
}

}  // namespace kx_skt

using namespace kx_skt;

namespace {

std::atomic<int32_t> g_max_length{KX_SKT_DEFAULT_MAX_LENGTH};
std::atomic<uint32_t> g_listen_address{INADDR_ANY};

void set_nodelay(int fd, int on) {
  int v = on ? 1 : 0;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

void nodelay_when_connected(int fd) {
  if (skt_is_connected(fd)) set_nodelay(fd, 1);
}

// Blocking connect; an interrupted connect goes on in the background, so
// its outcome is taken from the socket once it is writable.
int plain_connect(int fd, const struct sockaddr *address, socklen_t length) {
  if (connect(fd, address, length) == 0) return 1;
  if (errno != EINTR) return 0;
  while (wait_for(fd, POLLOUT, 0, true) < 0 && errno == EINTR) {
  }
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 1 : 0;
}

// A readiness wait for the typed values: t = 0 means none. False only when
// the wait ended with nothing ready.
bool typed_wait(int fd, short events, uint32_t t) {
  return t == 0 || wait_for(fd, events, t, false) != 0;
}

int accept_on(int fd, uint32_t *client) {
  for (;;) {
    struct sockaddr_in peer {};
    socklen_t size = sizeof peer;
    int s = accept4(fd, reinterpret_cast<struct sockaddr *>(&peer), &size, SOCK_CLOEXEC);
    if (s >= 0) {
      if (client != nullptr) *client = peer.sin_addr.s_addr;
      nodelay_when_connected(s);
      return s;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_for(fd, POLLIN, 0, true);
      continue;
    }
    return -1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and connections

void skt_init() {
  signal(SIGALRM, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

void skt_term() {}

void set_skt_listen_address(uint32_t address) { g_listen_address = address; }
uint32_t get_skt_listen_address() { return g_listen_address; }

int skt_gethostbyname(const char *name, struct hostent *result, char *buffer, size_t length,
                      int *error) {
  int local = 0;
  int *code = error != nullptr ? error : &local;
  struct hostent *answer = nullptr;
  if (name == nullptr || result == nullptr || buffer == nullptr) return -1;
  int rc = gethostbyname_r(name, result, buffer, length, &answer, code);
  return rc == 0 && answer != nullptr ? 0 : -1;
}

int skt_open_with_timeout(const char *host, uint16_t port, uint32_t t) {
  int fd = -1;
  if (host != nullptr) {
    struct hostent entry {};
    char work[9216];
    int code = 0;
    if (skt_gethostbyname(host, &entry, work, sizeof work, &code) != 0 ||
        entry.h_addrtype != AF_INET || entry.h_length != 4 || entry.h_addr_list == nullptr ||
        entry.h_addr_list[0] == nullptr) {
      d_string *text = init_sprintf_d_string("Socket error: %s:%d\n", host, port);
      pup_exeption(KX_LEVEL_WARNING, text != nullptr ? text->buffer : "Socket error");
      free_d_string(text);
      return -1;
    }
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    memcpy(&address.sin_addr, entry.h_addr_list[0], 4);
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    auto *a = reinterpret_cast<const struct sockaddr *>(&address);
    if (t == 0) {
      if (!plain_connect(fd, a, sizeof address)) {
        close(fd);
        return -1;
      }
    } else if (!skt_connect(fd, a, sizeof address, t)) {
      return -1;  // skt_connect closed it
    }
  } else {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = g_listen_address;
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 128) != 0) {
      close(fd);
      return -1;
    }
  }
  nodelay_when_connected(fd);
  return fd;
}

int skt_open(const char *host, uint16_t port) { return skt_open_with_timeout(host, port, 0); }

int open_socket(const char *host, uint16_t port) { return open_socket_with_timeout(host, port, 0); }

int open_socket_with_timeout(const char *host, uint16_t port, uint32_t t) {
  int fd = skt_open_with_timeout(host, port, t);
  return fd == 0 ? -1 : fd;
}

int skt_connect(int fd, const struct sockaddr *address, uint32_t address_length, uint32_t t) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    close(fd);
    return 0;
  }
  int rc = connect(fd, address, static_cast<socklen_t>(address_length));
  int error = errno;
  fcntl(fd, F_SETFL, flags);
  if (rc == 0) return 1;
  // A refusal reported at once is final: the pending error it leaves on the
  // socket may already be cleared, so it must not be read as success.
  if (error != EINPROGRESS && error != EINTR && error != EAGAIN) {
    close(fd);
    return 0;
  }
  int ready;
  while ((ready = wait_for(fd, POLLOUT, t, false)) < 0 && errno == EINTR) {
  }
  // A connect still under way when the time runs out has not succeeded.
  if (ready == 0) {
    close(fd);
    return 0;
  }
  int pending = 0;
  socklen_t size = sizeof pending;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) != 0 || pending != 0) {
    close(fd);
    return 0;
  }
  return 1;
}

int skt_accept(int fd) { return accept_on(fd, nullptr); }

int skt_accept_with_timeout(int fd, uint32_t t) {
  return skt_accept_client_with_timeout(fd, t, nullptr);
}

int skt_accept_nonblocking(int fd) {
  if (wait_for(fd, POLLIN, 0, false) == 0) return -1;
  return accept_on(fd, nullptr);
}

int skt_accept_client(int fd, uint32_t *client) { return accept_on(fd, client); }

int skt_accept_client_with_timeout(int fd, uint32_t t, uint32_t *client) {
  if (!skt_is_ready_to_read(fd, t)) return -1;
  return accept_on(fd, client);
}

void skt_close(int fd) {
  if (fd >= 0) close(fd);
}

int skt_shutdown(int fd, int how) { return shutdown(fd, how); }

char *kx_inet_ntoa(uint32_t address, char *buffer) {
  unsigned char b[4];
  memcpy(b, &address, 4);
  snprintf(buffer, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buffer;
}

void kx_socket_enable_nagles_algorithm(int fd, int on) {
  if (skt_is_connected(fd)) set_nodelay(fd, on ? 0 : 1);
}

void skt_flush(int fd) {
  if (!skt_is_connected(fd)) return;
  set_nodelay(fd, 1);
  ::send(fd, "", 0, MSG_NOSIGNAL);
  set_nodelay(fd, 0);
}

// ---------------------------------------------------------------------------
// Readiness

int skt_is_ready_to_read(int fd, uint32_t t) { return wait_for(fd, POLLIN, t, false) != 0; }
int skt_is_ready_to_write(int fd, uint32_t t) { return wait_for(fd, POLLOUT, t, false) != 0; }
int skt_is_ready_to_close(int fd, uint32_t t) { return wait_for(fd, POLLPRI, t, false) != 0; }

int skt_is_connected(int fd) {
  if (fd < 0) return 0;
  struct pollfd p {};
  p.fd = fd;
  p.events = POLLIN;
  int r = poll(&p, 1, 0);
  if (r < 0) return 0;
  if (r == 0) return 1;
  if (p.revents & POLLNVAL) return 0;
  for (;;) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return 1;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 1;
    // A socket error means the connection is broken, whatever poll said.
    return 0;
  }
}

// ---------------------------------------------------------------------------
// Writers

int skt_write(int fd, const char *text) {
  if (PUP_FAILED(text != NULL)) return 0;
  uint64_t n = strlen(text);
  return write_all(fd, text, n) == static_cast<int64_t>(n) ? 1 : 0;
}

int64_t write_skt(int fd, const char *text) {
  if (PUP_FAILED(text != NULL)) return -1;
  uint64_t n = strlen(text);
  return write_all(fd, text, n) == static_cast<int64_t>(n) ? static_cast<int64_t>(n) : -1;
}

int64_t write_n_skt(int fd, const void *data, uint64_t n) {
  if (PUP_FAILED(data != NULL || n == 0)) return -1;
  return write_all(fd, data, n) == static_cast<int64_t>(n) ? static_cast<int64_t>(n) : -1;
}

int skt_write_n_with_timeout(int fd, const void *data, uint64_t n, uint32_t t) {
  if (PUP_FAILED(data != NULL || n == 0)) return 0;
  if (wait_for(fd, POLLOUT, t, false) == 0) return 0;
  return write_all(fd, data, n) == static_cast<int64_t>(n) ? 1 : 0;
}

int skt_write_with_timeout(int fd, const char *text, uint32_t t) {
  if (PUP_FAILED(text != NULL)) return 0;
  return skt_write_n_with_timeout(fd, text, strlen(text), t);
}

int skt_write_with_timeout_with_log(int fd, const char *text, uint32_t t, int flag, FILE *log) {
  int r = skt_write_with_timeout(fd, text, t);
  if (flag && log != nullptr && text != nullptr) {
    fprintf(log, "%s\n", text);
    fflush(log);
  }
  return r;
}

int skt_fputs(int fd, const char *text) {
  if (PUP_FAILED(text != NULL)) return 0;
  d_string *line = init_d_string(256);
  if (line == nullptr) return 0;
  int ok = fast_strcat_d_string(line, text) != nullptr && d_string_add_char(line, '\n');
  if (ok) ok = write_all(fd, line->buffer, line->length) == static_cast<int64_t>(line->length);
  free_d_string(line);
  return ok ? 1 : 0;
}

int32_t skt_printf(int fd, const char *format, ...) {
  if (PUP_FAILED(format != NULL)) return -1;
  va_list args;
  va_start(args, format);
  d_string *text = init_vsprintf_d_string(format, args);
  va_end(args);
  if (text == nullptr) return -1;
  int64_t n = static_cast<int64_t>(text->length);
  int64_t sent = write_all(fd, text->buffer, text->length);
  free_d_string(text);
  return sent == n ? static_cast<int32_t>(n) : -1;
}

// ---------------------------------------------------------------------------
// Typed values

namespace {

void put_network_long(unsigned char *b, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  b[0] = static_cast<unsigned char>(u >> 24);
  b[1] = static_cast<unsigned char>(u >> 16);
  b[2] = static_cast<unsigned char>(u >> 8);
  b[3] = static_cast<unsigned char>(u);
}

int32_t get_network_long(const unsigned char *b) {
  uint32_t u = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
               (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
  return static_cast<int32_t>(u);
}

// Floats and doubles travel least significant byte first.
template <typename Bits>
void put_little(unsigned char *b, Bits bits) {
  for (size_t i = 0; i < sizeof(Bits); ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename Bits>
Bits get_little(const unsigned char *b) {
  Bits bits = 0;
  for (size_t i = 0; i < sizeof(Bits); ++i) bits |= static_cast<Bits>(b[i]) << (8 * i);
  return bits;
}

void send_float(int fd, float x) {
  uint32_t bits;
  memcpy(&bits, &x, 4);
  unsigned char b[4];
  put_little(b, bits);
  write_all(fd, b, 4);
}

void send_double(int fd, double x) {
  uint64_t bits;
  memcpy(&bits, &x, 8);
  unsigned char b[8];
  put_little(b, bits);
  write_all(fd, b, 8);
}

float receive_float(int fd) {
  unsigned char b[4];
  if (read_all(fd, b, 4) != 4) return 0.0f;
  uint32_t bits = get_little<uint32_t>(b);
  float x;
  memcpy(&x, &bits, 4);
  return x;
}

double receive_double(int fd) {
  unsigned char b[8];
  if (read_all(fd, b, 8) != 8) return 0.0;
  uint64_t bits = get_little<uint64_t>(b);
  double x;
  memcpy(&x, &bits, 8);
  return x;
}

int send_counted(int fd, int32_t n, const void *data, uint32_t t) {
  if (!typed_wait(fd, POLLOUT, t)) return 0;
  unsigned char count[4];
  put_network_long(count, n);
  if (write_all(fd, count, 4) != 4) return 1;  // a write error ends it silently
  if (n > 0) {
    if (!typed_wait(fd, POLLOUT, t)) return 0;
    write_all(fd, data, static_cast<uint64_t>(n));
  }
  return 1;
}

// Reads a count and its bytes into d. 1 with *n set, or 0 (d left empty)
// when anything is missing or the count is out of bounds.
int receive_counted(int fd, d_string *d, uint32_t t, int32_t *n) {
  *n = 0;
  clear_d_string(d);
  if (!typed_wait(fd, POLLIN, t)) return 0;
  unsigned char count[4];
  if (read_all(fd, count, 4) != 4) return 0;
  int32_t announced = get_network_long(count);
  // The count comes from the peer: never allocate on its word beyond the
  // configured maximum, and a negative count is not a length.
  if (announced < 0 || announced > g_max_length.load()) return 0;
  if (announced == 0) return 1;
  if (!typed_wait(fd, POLLIN, t)) return 0;
  if (!d_string_adjust_size(d, static_cast<uint64_t>(announced) + 1)) return 0;
  if (read_all(fd, d->buffer, static_cast<uint64_t>(announced)) != announced) {
    // A stream that ends inside the bytes did not deliver the value.
    clear_d_string(d);
    return 0;
  }
  d->buffer[announced] = 0;
  d->length = static_cast<uint64_t>(announced);
  *n = announced;
  return 1;
}

}  // namespace

void skt_write_network_long(int fd, int32_t v) {
  unsigned char b[4];
  put_network_long(b, v);
  write_all(fd, b, 4);
}

int skt_write_network_long_with_timeout(int fd, int32_t v, uint32_t t) {
  if (!typed_wait(fd, POLLOUT, t)) return 0;
  skt_write_network_long(fd, v);
  return 1;
}

int32_t skt_read_network_long(int fd) {
  unsigned char b[4];
  if (read_all(fd, b, 4) != 4) return KX_ABSENT;
  return get_network_long(b);
}

int32_t skt_read_network_long_with_timeout(int fd, uint32_t t) {
  if (!typed_wait(fd, POLLIN, t)) return KX_ABSENT;
  return skt_read_network_long(fd);
}

void skt_write_float(int fd, float x) { send_float(fd, x); }
void skt_write_double(int fd, double x) { send_double(fd, x); }

int skt_write_float_with_timeout(int fd, uint32_t t, float x) {
  if (!typed_wait(fd, POLLOUT, t)) return 0;
  send_float(fd, x);
  return 1;
}

int skt_write_double_with_timeout(int fd, uint32_t t, double x) {
  if (!typed_wait(fd, POLLOUT, t)) return 0;
  send_double(fd, x);
  return 1;
}

float skt_read_float(int fd) { return receive_float(fd); }
double skt_read_double(int fd) { return receive_double(fd); }

float skt_read_float_with_timeout(int fd, uint32_t t) {
  if (!typed_wait(fd, POLLIN, t)) return 0.0f;
  return receive_float(fd);
}

double skt_read_double_with_timeout(int fd, uint32_t t) {
  if (!typed_wait(fd, POLLIN, t)) return 0.0;
  return receive_double(fd);
}

int skt_write_string_with_length_with_timeout(int fd, const char *text, uint32_t t) {
  uint64_t n = text != nullptr ? strlen(text) : 0;
  if (PUP_FAILED(n <= INT32_MAX)) return 0;
  return send_counted(fd, static_cast<int32_t>(n), text, t);
}

int skt_write_blob_with_length_with_timeout(int fd, int32_t n, const void *data, uint32_t t) {
  if (PUP_FAILED(n >= 0 && (data != NULL || n == 0))) return 0;
  return send_counted(fd, n, data, t);
}

const char *skt_read_string_with_length_with_timeout(int fd, d_string *d, uint32_t t) {
  if (PUP_FAILED(d != NULL)) return nullptr;
  int32_t n = 0;
  return receive_counted(fd, d, t, &n) ? d->buffer : nullptr;
}

int32_t skt_read_blob_with_length_with_timeout(int fd, d_string *d, uint32_t t) {
  if (PUP_FAILED(d != NULL)) return 0;
  int32_t n = 0;
  return receive_counted(fd, d, t, &n) ? n : 0;
}

int skt_write_string_with_length(int fd, const char *text) {
  return skt_write_string_with_length_with_timeout(fd, text, 0);
}

const char *skt_read_string_with_length(int fd, d_string *d) {
  return skt_read_string_with_length_with_timeout(fd, d, 0);
}

int skt_write_blob_with_length(int fd, int32_t n, const void *data) {
  return skt_write_blob_with_length_with_timeout(fd, n, data, 0);
}

int32_t skt_read_blob_with_length(int fd, d_string *d) {
  return skt_read_blob_with_length_with_timeout(fd, d, 0);
}

void set_skt_max_length_with_length(int32_t n) { g_max_length = n < 0 ? 0 : n; }
int32_t get_skt_max_length_with_length() { return g_max_length; }
