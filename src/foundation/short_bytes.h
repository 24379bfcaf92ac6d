// Unaligned loads of a few bytes, for hashing, comparing and copying short
// texts in a few instructions.
#pragma once

#include <cstdint>
#include <cstring>

inline uint64_t load64(const char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint32_t load32(const char *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
