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

// Copies n <= 16 bytes in at most two loads and two stores that may
// overlap, reading and writing nothing outside the n bytes.
inline void copy_short_bytes(char *to, const char *from, uint64_t n) {
  if (n >= 8) {
    const uint64_t a = load64(from), b = load64(from + n - 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    const uint32_t a = load32(from), b = load32(from + n - 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (uint64_t k = 0; k < n; ++k) to[k] = from[k];
  }
}
