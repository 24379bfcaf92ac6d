// Binary form of d_string over C streams and vio handles:
//   int32 capacity, int32 length          (capacity below 100000000)
//   int32 100000000, int64 capacity, int64 length   (otherwise)
// followed by the capacity bytes of the buffer.
#include <algorithm>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_string_internal.h"
#include "foundation/hooks.h"
#include "foundation/vio_handle.h"

using namespace quv_d_string;

namespace {

constexpr uint64_t kChunk = 1 << 16;

// Bytes past the length are written as zeros: they may hold whatever earlier
// content left there, which does not belong in a file.
const unsigned char kZeros[kChunk] = {};

// The length recorded in the file never exceeds the capacity, so the reader's
// consistency check holds for every string written.
uint64_t stored_length(const d_string *s) { return std::min(s->length, s->capacity); }

int encode_header(unsigned char *out, const d_string *s) {
  uint64_t length = stored_length(s);
  if (s->capacity < static_cast<uint64_t>(KX_ABSENT)) {
    write_int32_t_to_buffer(out, static_cast<int32_t>(s->capacity));
    write_int32_t_to_buffer(out + 4, static_cast<int32_t>(length));
    return 8;
  }
  unsigned char *cursor = out;
  kx_mem_write_int32_t(&cursor, KX_ABSENT);
  kx_mem_write_int64_t(&cursor, static_cast<int64_t>(s->capacity));
  kx_mem_write_int64_t(&cursor, static_cast<int64_t>(length));
  return 20;
}

void report_bad_form() {
  pup_throw_exception(KX_LEVEL_ERROR, __FILE__, __LINE__, __func__,
                      init_sprintf_d_string("Bad d_string in file."));
}

// Source of the bytes being read: a C stream or a vio handle.
struct Input {
  FILE *stream = nullptr;
  vio_handle *handle = nullptr;
  uint64_t read(void *buffer, uint64_t n) const {
    return stream ? fread(buffer, 1, n, stream) : read_vio_handle(handle, buffer, n);
  }
};

// Reads the sizes; false when they are truncated or inconsistent.
bool read_header(const Input &in, uint64_t *capacity, uint64_t *length) {
  unsigned char b[16];
  if (in.read(b, 4) != 4) return false;
  int32_t first = read_int32_t_from_buffer(b);
  int64_t c, l;
  if (first == KX_ABSENT) {
    if (in.read(b, 16) != 16) return false;
    const unsigned char *cursor = b;
    c = kx_mem_read_int64_t(&cursor);
    l = kx_mem_read_int64_t(&cursor);
  } else {
    c = first;
    if (in.read(b, 4) != 4) return false;
    l = read_int32_t_from_buffer(b);
  }
  if (c < 0 || l < 0 || l > c || static_cast<uint64_t>(c) == UINT64_MAX) return false;
  *capacity = static_cast<uint64_t>(c);
  *length = static_cast<uint64_t>(l);
  return true;
}

// Reads `capacity` bytes into s, which ends with capacity + 1 bytes or more.
// The buffer grows as the bytes arrive, so a stored capacity larger than
// what the input holds fails on the short read instead of on an allocation.
bool read_payload(const Input &in, d_string *s, uint64_t capacity, uint64_t length) {
  const uint64_t target = capacity + 1;
  uint64_t got = 0;
  while (got < capacity) {
    uint64_t n = std::min(capacity - got, std::max(kChunk, got));
    if (got + n + 1 > s->capacity &&
        !grow(s, std::min(target, std::max(got + n + 1, sat_mul(2, s->capacity)))))
      return false;
    uint64_t r = in.read(s->buffer + got, n);
    got += r;
    if (r != n) return false;
  }
  if (!grow(s, target)) return false;
  s->length = length;
  s->buffer[length] = 0;
  return true;
}

d_string *read_form(const Input &in, d_string *given) {
  uint64_t capacity, length;
  if (!read_header(in, &capacity, &length)) {
    report_bad_form();
    return nullptr;
  }
  d_string *s = given;
  if (s == nullptr) {
    // Starts small; read_payload grows it to capacity + 1.
    s = init_d_string(std::min(capacity, kChunk));
    if (s == nullptr) return nullptr;
  }
  if (!read_payload(in, s, capacity, length)) {
    if (given == nullptr) {
      free_d_string(s);
    } else {
      clear_d_string(s);
    }
    report_bad_form();
    return nullptr;
  }
  return s;
}

}  // namespace

int write_d_string(FILE *stream, const d_string *s) {
  if (stream == nullptr || s == nullptr) return 0;
  uint64_t length = stored_length(s);
  if (s->capacity < static_cast<uint64_t>(KX_ABSENT)) {
    kx_write_int32_t(stream, static_cast<int32_t>(s->capacity));
    kx_write_int32_t(stream, static_cast<int32_t>(length));
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
    kx_write_int64_t(stream, static_cast<int64_t>(s->capacity));
    kx_write_int64_t(stream, static_cast<int64_t>(length));
  }
  bool ok = length == 0 || fwrite(s->buffer, 1, length, stream) == length;
  for (uint64_t left = s->capacity - length; ok && left > 0;) {
    uint64_t n = std::min(left, kChunk);
    ok = fwrite(kZeros, 1, n, stream) == n;
    left -= n;
  }
  return ok && !ferror(stream) ? 1 : 0;
}

d_string *read_d_string(FILE *stream) {
  Input in;
  in.stream = stream;
  if (stream == nullptr) {
    report_bad_form();
    return nullptr;
  }
  return read_form(in, nullptr);
}

int vio_write_d_string(const d_string *s, vio_handle *handle) {
  if (s == nullptr) return 0;
  unsigned char header[20];
  size_t n = static_cast<size_t>(encode_header(header, s));
  if (write_vio_handle(handle, header, n) != n) return 0;
  uint64_t length = stored_length(s);
  if (length > 0 && write_vio_handle(handle, s->buffer, length) != length) return 0;
  for (uint64_t left = s->capacity - length; left > 0;) {
    uint64_t chunk = std::min(left, kChunk);
    if (write_vio_handle(handle, kZeros, chunk) != chunk) return 0;
    left -= chunk;
  }
  return 1;
}

d_string *vio_read_d_string(vio_handle *handle, d_string *s) {
  if (PUP_FAILED(handle != NULL)) return nullptr;
  Input in;
  in.handle = handle;
  return read_form(in, s);
}
