// A file's bytes, and a little-endian 32-bit word as bytes, for the suites
// that build or damage binary files.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace quv_test {

inline std::string bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string le32(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((u >> (8 * k)) & 0xff);
  return s;
}

}  // namespace quv_test
