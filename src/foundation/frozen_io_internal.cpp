#include "foundation/frozen_io_internal.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"

namespace fz_internal {

namespace {
// Cells or bytes read per step: a damaged count cannot make a large buffer
// before the stream has shown that the bytes exist.
constexpr uint64_t kChunk = 1u << 16;

bool read_chunked(FILE *stream, uint64_t n, unsigned char **out) {
  *out = nullptr;
  if (n == 0) return true;
  unsigned char *buffer = nullptr;
  uint64_t have = 0;
  while (have < n) {
    uint64_t step = n - have < kChunk ? n - have : kChunk;
    // Grow geometrically while the bytes keep coming.
    uint64_t capacity = have + step;
    if (have > 0 && capacity < n) capacity = have * 2 < n ? have * 2 : n;
    auto *grown = static_cast<unsigned char *>(kx_realloc(buffer, capacity));
    if (grown == nullptr) {
      kx_free(buffer);
      return false;
    }
    buffer = grown;
    step = capacity - have;
    if (fread(buffer + have, 1, step, stream) != step) {
      kx_free(buffer);
      return false;
    }
    have += step;
  }
  *out = buffer;
  return true;
}
}  // namespace

bool read_u32(FILE *stream, uint32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool read_u32_array(FILE *stream, uint32_t n, uint32_t **out) {
  unsigned char *bytes;
  *out = nullptr;
  if (!read_chunked(stream, 4ull * n, &bytes)) return false;
  if (bytes == nullptr) return true;
  // Cells are decoded in place from their little-endian bytes.
  auto *cells = reinterpret_cast<uint32_t *>(bytes);
  for (uint32_t i = 0; i < n; ++i) {
    const unsigned char *b = bytes + 4ull * i;
    uint32_t v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    memcpy(cells + i, &v, 4);
  }
  *out = cells;
  return true;
}

bool read_bytes(FILE *stream, uint32_t n, char **out) {
  unsigned char *bytes;
  *out = nullptr;
  if (!read_chunked(stream, n, &bytes)) return false;
  *out = reinterpret_cast<char *>(bytes);
  return true;
}

bool write_u32_array(FILE *stream, const uint32_t *cells, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(stream, static_cast<int32_t>(cells[i]));
  return ferror(stream) == 0;
}


void report(const char *format, ...) {
  va_list args;
  va_start(args, format);
  d_string *message = init_vsprintf_d_string(format, args);
  va_end(args);
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, message);
}

uint64_t write_image_piece(FILE *stream, const void *bytes, uint64_t n) {
  long at = ftell(stream);
  if (at < 0) return UINT64_MAX;
  if (n > 0 && fwrite(bytes, 1, n, stream) != n) return UINT64_MAX;
  am_align_filep(stream);
  return ferror(stream) ? UINT64_MAX : static_cast<uint64_t>(at);
}

}  // namespace fz_internal
