// Small helpers shared by the finite-state suites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"

namespace fst_test {

inline bool all_zero(const void *p, size_t n) {
  const auto *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

// Every byte of a stream, from its start; the position is left at the end.
inline std::vector<unsigned char> stream_bytes(FILE *f) {
  fflush(f);
  rewind(f);
  std::vector<unsigned char> bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

// The little-endian int32 words of a byte vector (a partial last word is
// left out).
inline std::vector<uint32_t> words_of(const std::vector<unsigned char> &bytes) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    words.push_back(static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                    static_cast<uint32_t>(bytes[i + 2]) << 16 |
                    static_cast<uint32_t>(bytes[i + 3]) << 24);
  return words;
}

// A temporary stream holding the bytes, positioned at its start.
inline FILE *stream_of(const std::vector<unsigned char> &bytes) {
  FILE *f = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

// Little-endian words appended to a byte vector.
inline void put_words(std::vector<unsigned char> &bytes, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words)
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(w >> (8 * k)));
}

// Everything written to a stream by the function, as text.
template <class Write>
std::string text_of(Write write) {
  FILE *f = tmpfile();
  write(f);
  std::vector<unsigned char> bytes = stream_bytes(f);
  p_fclose(f);  // its cookies go with it
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace fst_test

namespace fst_test {

// The bytes a writer puts on a fresh stream.
template <class Write>
std::vector<unsigned char> bytes_of(Write write) {
  FILE *f = tmpfile();
  write(f);
  std::vector<unsigned char> bytes = stream_bytes(f);
  p_fclose(f);  // its cookies go with it
  return bytes;
}

// What a reader makes of the bytes.
template <class Read>
auto read_from(const std::vector<unsigned char> &bytes, Read read) {
  FILE *f = stream_of(bytes);
  auto object = read(f);
  p_fclose(f);  // its cookies go with it
  return object;
}

}  // namespace fst_test
