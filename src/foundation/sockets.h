// Socket layer and line transport: IPv4 TCP connections on plain
// descriptors, readiness probes, line readers, bulk readers, typed values on
// the wire and a pooled buffered reader `bsockin`.
//
// Time-outs are unsigned 32-bit counts of microseconds. Every transfer runs
// one loop in which a single system call moves at most 1024 bytes;
// interrupted and would-block calls are repeated.
//
// Wire form: integers ("network longs") are 4 bytes, most significant first;
// floats and doubles are IEEE bytes, least significant first; strings and
// blobs are a network-long count followed by the bytes; lines end with a
// line feed.
#pragma once

#include <netdb.h>

#include <cstdint>
#include <cstdio>

struct d_string;
struct dp_tab;

// A time-out meaning "do not wait" for the readers that take one.
constexpr uint32_t KX_SKT_NO_WAIT = 0xFFFFFFFFu;
// Largest count the string and blob readers accept unless set otherwise.
constexpr int32_t KX_SKT_DEFAULT_MAX_LENGTH = 64 * 1024 * 1024;

// ---------------------------------------------------------------------------
// Set-up and connections

// Ignores SIGALRM and SIGPIPE process-wide, so a write to a closed
// connection fails instead of ending the process.
void skt_init();
void skt_term();

// With a host: resolves it, connects (t = 0: blocking, else within t) and
// answers the descriptor; -1 on failure (a name that does not resolve is
// reported as the warning "Socket error: %s:%d\n"). Without a host (null):
// a listening socket on the port (0 = an ephemeral port), SO_REUSEADDR on,
// backlog 128, bound to the listening address (every local address unless
// set_skt_listen_address chose one).
int skt_open_with_timeout(const char *host, uint16_t port, uint32_t t);
int skt_open(const char *host, uint16_t port);
// The same; a result of 0 is also reported as -1.
int open_socket(const char *host, uint16_t port);
int open_socket_with_timeout(const char *host, uint16_t port, uint32_t t);
// The address listening sockets bind to, in network order; INADDR_ANY
// (0) by default. Servers and tests that must stay on this machine set the
// loopback address.
void set_skt_listen_address(uint32_t address);
uint32_t get_skt_listen_address();

// Connects within t. 1 when connected; otherwise closes fd and answers 0.
int skt_connect(int fd, const struct sockaddr *address, uint32_t address_length, uint32_t t);

int skt_accept(int fd);
int skt_accept_with_timeout(int fd, uint32_t t);
int skt_accept_nonblocking(int fd);
// `client` (may be null) receives the peer's IPv4 address, network order.
int skt_accept_client(int fd, uint32_t *client);
int skt_accept_client_with_timeout(int fd, uint32_t t, uint32_t *client);

void skt_close(int fd);
int skt_shutdown(int fd, int how);

// The one wrapper of the re-entrant resolver. 0 when the name resolved,
// -1 otherwise; `error` (may be null) receives the resolver's error code.
int skt_gethostbyname(const char *name, struct hostent *result, char *buffer, size_t length,
                      int *error);
// "a.b.c.d" of the address as stored in memory (first byte first); at most
// 16 bytes are written. Returns buffer.
char *kx_inet_ntoa(uint32_t address, char *buffer);
void kx_socket_enable_nagles_algorithm(int fd, int on);
void skt_flush(int fd);

// ---------------------------------------------------------------------------
// Readiness: wait at most t (0 = poll). A wait that fails counts as ready,
// so the transfer that follows reports the error.

int skt_is_ready_to_read(int fd, uint32_t t);
int skt_is_ready_to_write(int fd, uint32_t t);
int skt_is_ready_to_close(int fd, uint32_t t);
// 1 when the connection looks usable (nothing to read, or data waiting);
// 0 for a negative descriptor, a closed peer or a socket error.
int skt_is_connected(int fd);

// ---------------------------------------------------------------------------
// Writers

int skt_write(int fd, const char *text);                // 1 / 0
int64_t write_skt(int fd, const char *text);            // length / -1
int64_t write_n_skt(int fd, const void *data, uint64_t n);  // n / -1
int skt_write_n_with_timeout(int fd, const void *data, uint64_t n, uint32_t t);
int skt_write_with_timeout(int fd, const char *text, uint32_t t);
int skt_write_with_timeout_with_log(int fd, const char *text, uint32_t t, int flag, FILE *log);
// The text and one line feed; 1 when all was sent.
int skt_fputs(int fd, const char *text);
int32_t skt_printf(int fd, const char *format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------------------
// Line readers (one read call per byte; nothing past the line end is
// consumed). The line is stored without its end, always zero-terminated.

int skt_fgets(d_string *d, int fd);
int64_t skt_fgets_return_size(d_string *d, int fd);
int skt_fgets_with_log(d_string *d, int fd, FILE *log);
int d_string_f_or_s_gets(d_string *d, FILE *stream, int fd);
int skt_fgets_chop(d_string *d, int fd);
int skt_fgets_with_timeout(d_string *d, int fd, uint32_t t);
int skt_fgets_without_timeout(d_string *d, int fd);
int skt_fgets_with_timeout_chomp(d_string *d, int fd, uint32_t t);
int d_string_f_or_s_gets_with_timeout_chomp(d_string *d, int fd, uint32_t t, FILE *stream);

struct bsockin;
// Request lines of the servers: trailing carriage returns removed, then a
// timestamp line and the text written to the log when asked for.
int skt_fgets_with_timeout_with_timestamp_log(d_string *d, int fd, uint32_t t, int flag,
                                              FILE *log);
int skt_fgets_without_timeout_with_timestamp_log(d_string *d, int fd, int flag, FILE *log);
int fast_skt_fgets_with_timeout_with_timestamp_log(d_string *d, bsockin *reader, uint32_t t,
                                                   int flag, FILE *log);

// Empties d and reads until the delimiter (non-empty) has been read; the
// bytes before its first occurrence form the token. 1 when found, 0 at end
// of stream or error.
int skt_read_token(d_string *d, const char *delimiter, int fd);

// ---------------------------------------------------------------------------
// Bulk readers

int64_t read_skt(int fd, void *buffer, uint64_t n);
int skt_read(d_string *d, int fd);
int skt_buffer_read(d_string *d, uint32_t n, int fd);
int64_t skt_read_fully(d_string *d, int fd, uint32_t t);
int64_t skt_read_fully_blocking(d_string *d, int fd);
int64_t skt_read_fully_with_timeout(d_string *d, int fd, uint32_t t);
int64_t skt_read_buffer(void *buffer, uint64_t n, int fd, uint32_t t);
int64_t skt_read_buffer_blocking(void *buffer, uint64_t n, int fd);
int64_t skt_read_buffer_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t);
int64_t skt_read_buffer_chomp_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t);
int64_t f_or_s_read_buffer_chomp_with_timeout(void *buffer, uint64_t n, int fd, uint32_t t,
                                              FILE *stream);

// ---------------------------------------------------------------------------
// Typed values. In the forms ending in _with_timeout, t = 0 means no
// readiness wait. Readers give 100000000 (network long) or 0.0 when the
// value did not arrive in full.

void skt_write_network_long(int fd, int32_t v);
int skt_write_network_long_with_timeout(int fd, int32_t v, uint32_t t);
int32_t skt_read_network_long(int fd);
int32_t skt_read_network_long_with_timeout(int fd, uint32_t t);
void skt_write_float(int fd, float x);
void skt_write_double(int fd, double x);
int skt_write_float_with_timeout(int fd, uint32_t t, float x);
int skt_write_double_with_timeout(int fd, uint32_t t, double x);
float skt_read_float(int fd);
double skt_read_double(int fd);
float skt_read_float_with_timeout(int fd, uint32_t t);
double skt_read_double_with_timeout(int fd, uint32_t t);

// A null text is sent as the count 0.
int skt_write_string_with_length_with_timeout(int fd, const char *text, uint32_t t);
int skt_write_blob_with_length_with_timeout(int fd, int32_t n, const void *data, uint32_t t);
// d's text, or null when the count or the announced bytes did not arrive in
// full, or the count is negative or above the maximum length (d is left
// empty then).
const char *skt_read_string_with_length_with_timeout(int fd, d_string *d, uint32_t t);
// The count n with the bytes in d; 0 for every failure (as for the string
// reader) and for n = 0.
int32_t skt_read_blob_with_length_with_timeout(int fd, d_string *d, uint32_t t);
int skt_write_string_with_length(int fd, const char *text);
const char *skt_read_string_with_length(int fd, d_string *d);
int skt_write_blob_with_length(int fd, int32_t n, const void *data);
int32_t skt_read_blob_with_length(int fd, d_string *d);
// The largest count the string and blob readers accept (default 64 MiB):
// a peer's announced length never makes them allocate more. Values below 0
// are taken as 0.
void set_skt_max_length_with_length(int32_t n);
int32_t get_skt_max_length_with_length();

// ---------------------------------------------------------------------------
// Buffered reader pool. A pool has no lock: one thread at a time takes and
// returns its readers.

struct bsockin_engine {
  int32_t buffer_size;
  int32_t pooled;   // idle readers in slots 0 .. pooled - 1
  dp_tab *readers;
};

struct bsockin {
  bsockin_engine *pool;
  int32_t socket;    // not owned
  int32_t held;      // bytes the last refill put into the buffer
  int32_t position;  // next unread byte; used up when position >= held
  char *buffer;      // pool's buffer size, kept while pooled
};

bsockin_engine *init_bsockin_engine(int32_t size);
void free_bsockin_engine(bsockin_engine *pool);
bsockin *init_bsockin(bsockin_engine *pool, int fd);
int free_bsockin(bsockin *reader);
int get_skt_bsockin(const bsockin *reader);
// 0 when at least one byte arrived within t, else -1.
int read_from_socket_with_timeout_bsockin(bsockin *reader, uint32_t t);
// The next byte (0..255), or -1 at end of stream or error.
int read_char_bsockin(bsockin *reader);
int read_char_with_timeout_bsockin(bsockin *reader, uint32_t t);
// Carriage returns are dropped wherever they occur; a line feed ends the
// line. 0 for a line (also a last line without a line feed), -1 when the
// stream ended before any byte.
int read_line_bsockin(bsockin *reader, d_string *d);
int read_line_with_timeout_bsockin(bsockin *reader, d_string *d, uint32_t t);
