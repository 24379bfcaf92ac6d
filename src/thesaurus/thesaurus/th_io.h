// Reading helpers shared by the readers of this folder: a 32-bit word that
// tells the end of the file apart from a stored 0, the bytes left behind the
// position, and the level-0 report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace th_io {

inline bool read_word(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

// Bytes between the position and the end; INT64_MAX for a stream that
// cannot seek (its reads then fail at the end instead).
inline int64_t bytes_left(FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  return left < 0 ? INT64_MAX : left;
}

// A count of `width`-byte cells that the rest of the file can hold.
inline bool count_fits(FILE *stream, int32_t count, int64_t width) {
  return count >= 0 && static_cast<int64_t>(count) * width <= bytes_left(stream);
}

inline void report(const std::string &text) { pup_exeption(0, text.c_str()); }

}  // namespace th_io
