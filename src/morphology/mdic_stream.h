// Stream helpers of the dictionary readers and builders: checked int32
// fields, counts the rest of the stream can hold, and text lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/binio.h"

namespace mdic_stream {

// A little-endian int32; false at the end of the stream.
inline bool read_i32(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

// A stored count of `unit`-byte elements the rest of the stream can hold.
inline bool fits(FILE *stream, int64_t count, int64_t unit) {
  if (count < 0) return false;
  const int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || count * unit <= left;
}

// One line without its line end (LF, or CR LF); false at the end.
inline bool read_line(FILE *stream, std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace mdic_stream
