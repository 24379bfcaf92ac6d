// Checked little-endian reads and bulk writes of the index's files. A
// reader of outside bytes asks `need` before it allocates for a count, so a
// count the stream cannot hold fails before any memory is taken; every read
// past the end marks the stream bad, and the caller gives its message once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"

struct kix_in {
  FILE *stream;
  uint64_t left;  // bytes from the position to the end (UINT64_MAX: not seekable)
  bool bad = false;

  explicit kix_in(FILE *s) : stream(s) {
    int64_t n = s != nullptr ? kx_stream_bytes_left(s) : 0;
    left = n < 0 ? UINT64_MAX : static_cast<uint64_t>(n);
    if (s == nullptr) bad = true;
  }
  // After a nested reader took bytes from the stream itself.
  void resync() {
    int64_t n = stream != nullptr ? kx_stream_bytes_left(stream) : 0;
    left = n < 0 ? UINT64_MAX : static_cast<uint64_t>(n);
  }
  // True when n more bytes may be read.
  bool need(uint64_t n) {
    if (bad || n > left) bad = true;
    return !bad;
  }
  bool bytes(void *to, uint64_t n) {
    if (!need(n)) return false;
    if (n != 0 && fread(to, 1, n, stream) != n) bad = true;
    if (left != UINT64_MAX) left -= n;
    return !bad;
  }
  int32_t i32() {
    unsigned char b[4] = {};
    bytes(b, 4);
    return static_cast<int32_t>(kx_get_le32(b));
  }
  int64_t i64() {
    unsigned char b[8] = {};
    bytes(b, 8);
    return static_cast<int64_t>(kx_get_le64(b));
  }
  // count values into `to` (room for count); false on a short stream.
  bool i32s(int32_t *to, uint64_t count) {
    if (!need(count * 4) || !bytes(to, count * 4)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      unsigned char b[4];
      memcpy(b, to + i, 4);
      to[i] = static_cast<int32_t>(kx_get_le32(b));
    }
    return true;
  }
  bool u64s(uint64_t *to, uint64_t count) {
    if (count > UINT64_MAX / 8 || !need(count * 8) || !bytes(to, count * 8)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      unsigned char b[8];
      memcpy(b, to + i, 8);
      to[i] = kx_get_le64(b);
    }
    return true;
  }
  // A non-negative int32 count whose `width`-byte entries the stream can hold.
  bool count(uint32_t *out, uint64_t width) {
    int32_t n = i32();
    if (bad || n < 0 || !need(static_cast<uint64_t>(n) * width)) {
      bad = true;
      return false;
    }
    *out = static_cast<uint32_t>(n);
    return true;
  }
};

// Arrays written in one pass each, little-endian whatever the host: `put`
// lays one value's `width` bytes, a buffer of them goes out at a time.
template <uint64_t width, class T, class Put>
inline bool kix_write_les(FILE *stream, const T *values, uint64_t count, Put put) {
  unsigned char buffer[4096];
  constexpr uint64_t per_buffer = sizeof buffer / width;
  uint64_t i = 0;
  while (i < count) {
    uint64_t n = count - i < per_buffer ? count - i : per_buffer;
    for (uint64_t k = 0; k < n; ++k) put(buffer + width * k, values[i + k]);
    if (fwrite(buffer, width, n, stream) != n) return false;
    i += n;
  }
  return true;
}
inline bool kix_write_i32s(FILE *stream, const int32_t *values, uint64_t count) {
  return kix_write_les<4>(stream, values, count,
                          [](unsigned char *at, int32_t v) { kx_put_le32(at, static_cast<uint32_t>(v)); });
}
inline bool kix_write_u64s(FILE *stream, const uint64_t *values, uint64_t count) {
  return kix_write_les<8>(stream, values, count, [](unsigned char *at, uint64_t v) { kx_put_le64(at, v); });
}

// A whole file written beside its path and renamed over it
// (kx_begin_output_file), so that a failed write leaves the old file as it
// was. Reports nothing: the caller gives its own message. 1 when the file
// is in place.
#include "foundation/system.h"
#include "foundation/file_cookies.h"

template <class Write>
int32_t kix_write_file(const char *path, Write &&write) {
  kx_output_file out{};
  const char *reason = nullptr;
  if (path == nullptr || !kx_begin_output_file(path, &out, &reason)) return 0;
  FILE *stream = fopen(out.name, "w+b");
  bool ok = stream != nullptr && write(stream);
  if (stream != nullptr) {
    if (fflush(stream) != 0 || ferror(stream)) ok = false;
    if (p_fclose(stream) != 0) ok = false;
  }
  return kx_end_output_file(&out, ok ? 1 : 0, &reason);
}
