// Little-endian reads that tell a short stream from a value, for the readers
// of this folder's binary files (which must refuse a cut or damaged file).
#pragma once

#include <cstdint>
#include <cstdio>

namespace enc_io {

inline bool read_i32(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) |
                                (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

inline bool read_u16(FILE *stream, uint16_t *value) {
  unsigned char b[2];
  if (fread(b, 1, 2, stream) != 2) return false;
  *value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

// Reads count int32 cells; false when the stream ends first.
inline bool read_i32_cells(FILE *stream, int32_t *cells, uint32_t count) {
  unsigned char buffer[4096];
  uint32_t done = 0;
  while (done < count) {
    uint32_t chunk = count - done;
    if (chunk > sizeof(buffer) / 4) chunk = sizeof(buffer) / 4;
    if (fread(buffer, 4, chunk, stream) != chunk) return false;
    for (uint32_t i = 0; i < chunk; ++i) {
      const unsigned char *b = buffer + 4 * i;
      cells[done + i] = static_cast<int32_t>(
          static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    done += chunk;
  }
  return true;
}

}  // namespace enc_io
