// A scratch file for fuzz targets whose readers take a path: one unique name
// per process, written before each such reader runs and removed after it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"

namespace fuzz_scratch {

inline const std::string &path() {
  static const std::string made = [] {
    d_string *name = init_d_string(64);
    std::string p = kx_tempfile(name, nullptr, nullptr) == 0 ? name->buffer : "";
    free_d_string(name);
    if (!p.empty()) unlink(p.c_str());  // only the unique name is kept
    return p;
  }();
  return made;
}

inline bool write(const uint8_t *data, size_t size) {
  if (path().empty()) return false;
  FILE *fp = fopen(path().c_str(), "wb");
  if (fp == nullptr) return false;
  fwrite(data, 1, size, fp);
  fclose(fp);
  return true;
}

// The bytes in an unnamed temporary stream, at its start; null when none
// can be made. Close it with p_fclose when a reader may leave cookies.
inline FILE *stream(const uint8_t *data, size_t size) {
  FILE *f = std::tmpfile();
  if (f == nullptr) return nullptr;
  fwrite(data, 1, size, f);
  std::rewind(f);
  return f;
}

inline void remove() {
  if (!path().empty()) unlink(path().c_str());
}

}  // namespace fuzz_scratch
