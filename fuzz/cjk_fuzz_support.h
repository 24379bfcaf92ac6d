// Pieces shared by the CJK fuzz targets: hooks that return instead of
// ending the process, streams over the input bytes and scratch files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/hooks.h"

namespace cjk_fuzz {

inline void quiet_hook(int32_t, const char *) {}

// Installs the quiet hooks once.
inline void quiet_hooks() {
  static bool ready = [] {
    set_pcatch(quiet_hook);
    set_pmemcatch(quiet_hook);
    return true;
  }();
  (void)ready;
}

// A read stream over the bytes (an empty one for no bytes, which fmemopen
// refuses).
inline FILE *stream_over(const uint8_t *data, size_t size) {
  if (size == 0) return fopen("/dev/null", "rb");
  return fmemopen(const_cast<uint8_t *>(data), size, "rb");
}

inline void write_file(const std::string &path, const void *bytes, size_t size) {
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return;
  fwrite(bytes, 1, size, fp);
  fclose(fp);
}

}  // namespace cjk_fuzz
