// Checked reading of the rule tagger's streams: every int32 read must be
// there, and a count of 4-byte cells is believed only when the stream still
// holds that many bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace morph_io {

// Reads one int32 into *out; false at the end of the stream.
inline bool read_i32(FILE *stream, int32_t *out) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *out = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

inline bool read_u32(FILE *stream, uint32_t *out) {
  int32_t v = 0;
  if (!read_i32(stream, &v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// True when `count` cells of `width` bytes can still be read.
inline bool fits(FILE *stream, uint64_t count, uint64_t width) {
  int64_t left = kx_stream_bytes_left(stream);
  if (left < 0) return count < (1u << 26);  // an unseekable stream: a sane bound
  return count <= static_cast<uint64_t>(left) / width;
}

// A new array of `count` int32 read from the stream, or null (nothing
// allocated) when they are not all there. A count of 0 gives a 1-cell
// array so that the caller can tell it from a failure.
template <class T>
inline T *read_array(FILE *stream, uint32_t count) {
  static_assert(sizeof(T) == 4);
  if (!fits(stream, count, 4)) return nullptr;
  T *cells = static_cast<T *>(kx_alloc0((static_cast<uint64_t>(count) + 1) * 4));
  if (cells == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t v = 0;
    if (!read_i32(stream, &v)) {
      kx_free(cells);
      return nullptr;
    }
    cells[i] = static_cast<T>(v);
  }
  return cells;
}

template <class T>
inline void write_array(FILE *stream, const T *cells, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) kx_write_int32_t(stream, static_cast<int32_t>(cells[i]));
}

}  // namespace morph_io

// A formatted message through the error hook.
void morph_report(int32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A private temporary file for a builder's working list: its path in `path`,
// the stream open for writing; null when none could be made.
FILE *morph_temp_file(struct d_string *path);
// One line of any length without its line end (CR and LF removed); false
// at the end of the stream.
bool morph_read_line(FILE *in, std::string &line);
// Opens a builder's input and its private working list: both streams, or
// false after "%s: cannot open file\n" (the input) or "<list_name>: cannot
// open file for writing\n" (level 0), with nothing left open.
bool morph_open_build(const char *input, const char *list_name, FILE **in, FILE **list,
                      struct d_string *list_path);
