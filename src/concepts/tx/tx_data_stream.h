// Small stream helpers shared by the engine's readers: one checked int32
// and an error message with a number (and a path).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace tx_stream {

// One little-endian int32; false at the stream's end.
inline bool read_word(FILE *stream, int32_t *value) {
  unsigned char bytes[4];
  if (std::fread(bytes, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(bytes));
  return true;
}

// The formatted message at error level; the format takes the path (when
// given) and then the number.
inline void report(const char *format, const char *path, uint32_t value) {
  std::string text(std::strlen(format) + (path ? std::strlen(path) : 0) + 32, '\0');
  const int n = path ? std::snprintf(text.data(), text.size(), format, path, value)
                     : std::snprintf(text.data(), text.size(), format, value);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  pup_exeption(KX_LEVEL_ERROR, text.c_str());
}

}  // namespace tx_stream
