// Byte-level helpers for the tests of the frozen tables and their kin:
// streams over temporary files made by the foundation's routine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"

namespace frozen_test {

// A temporary path, removed on destruction.
class TempPath {
 public:
  TempPath() : path_(init_d_string(200)) { kx_tempfile(path_, nullptr, nullptr); }
  ~TempPath() {
    remove(path_->buffer);
    free_d_string(path_);
  }
  TempPath(const TempPath &) = delete;
  TempPath &operator=(const TempPath &) = delete;
  const char *c_str() const { return path_->buffer; }

 private:
  d_string *path_;
};

// A stream for reading and writing over a fresh temporary file, already
// unlinked (it disappears when closed).
inline FILE *scratch_stream() {
  TempPath path;
  return fopen(path.c_str(), "w+b");
}

// The bytes a writer puts on a stream.
inline std::string bytes_written(const std::function<void(FILE *)> &writer) {
  FILE *f = scratch_stream();
  writer(f);
  fflush(f);
  std::string out;
  rewind(f);
  int c;
  while ((c = fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
  fclose(f);
  return out;
}

// A stream positioned at the start of the given bytes.
inline FILE *stream_over(const std::string &bytes) {
  FILE *f = scratch_stream();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fflush(f);
  rewind(f);
  return f;
}

// Little-endian int32 bytes.
inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

inline uint32_t le32_at(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

inline void set_le32(std::string &bytes, size_t at, uint32_t v) { bytes.replace(at, 4, le32(v)); }

}  // namespace frozen_test
