// Shared pieces of the socket layer: the chunked transfer loop and the
// readiness wait.
#pragma once

#include <poll.h>

#include <cstdint>

namespace kx_skt {

// Largest number of bytes one system call moves.
constexpr uint64_t CHUNK = 1024;

// Reads until n bytes arrived or the stream ended: the number read
// (below n at end of stream), or -1 after an error.
int64_t read_all(int fd, void *buffer, uint64_t n);
// Writes n bytes: n, or -1 after an error.
int64_t write_all(int fd, const void *data, uint64_t n);
// One read of the next byte: 1, 0 at end of stream, -1 after an error.
int read_byte(int fd, unsigned char *c);

// Waits for `events` on fd: up to t microseconds, or without limit when
// `forever`. 1 when ready, 0 when the time ran out, -1 when the wait itself
// failed (errno tells why).
int wait_for(int fd, short events, uint32_t t, bool forever);

}  // namespace kx_skt
