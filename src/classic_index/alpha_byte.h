// The alpha-byte integer code: an unsigned integer in one to nine bytes,
// the count of leading one-bits of the first byte telling how many bytes
// follow, the value's bits big-endian from the free low bits of the first
// byte on.
//
//   first byte   bytes  value bits  values
//   0xxxxxxx       1        7       0 .. 127
//   10xxxxxx       2       14       .. 2^14 - 1
//   110xxxxx       3       21       .. 2^21 - 1
//   1110xxxx       4       28       .. 2^28 - 1
//   11110xxx       5       35       .. 2^35 - 1   (32-bit code: F0-FF, then 4 bytes)
//   111110xx       6       42       .. 2^42 - 1
//   1111110x       7       49       .. 2^49 - 1
//   0xFE           8       56       .. 2^56 - 1
//   0xFF           9       64       .. 2^64 - 1
//
// The 32-bit code stops at five bytes: 0xF0 and the value's four bytes.
// Both encoders write the same bytes for every value below 2^32, so such
// streams read alike with either decoder. Encoders write the shortest
// form; decoders take any form for the bits it carries.
//
// The single-value operations allocate nothing and check no room: the
// caller provides 9 bytes (5 in the 32-bit code) to write into, and a
// decoder reads exactly the bytes of the form its first byte announces
// (alpha_byte_length gives that count, for readers of outside bytes).
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;

// ---- One value, 64-bit code --------------------------------------------------------
//
// The 32-bit forms below repeat the first four forms of these rather than
// call a shared piece: every encoder and decoder is one chain of tests on
// the value or the first byte, which measured about a tenth faster.

inline int compress_one_long_alpha_byte_64(unsigned char *out, uint64_t v) {
  if (v < (uint64_t{1} << 7)) {
    out[0] = static_cast<unsigned char>(v);
    return 1;
  }
  if (v < (uint64_t{1} << 14)) {
    out[0] = static_cast<unsigned char>(0x80 | (v >> 8));
    out[1] = static_cast<unsigned char>(v);
    return 2;
  }
  if (v < (uint64_t{1} << 21)) {
    out[0] = static_cast<unsigned char>(0xC0 | (v >> 16));
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v);
    return 3;
  }
  if (v < (uint64_t{1} << 28)) {
    out[0] = static_cast<unsigned char>(0xE0 | (v >> 24));
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
    return 4;
  }
  int n;
  unsigned char prefix;
  if (v < (uint64_t{1} << 35)) {
    n = 5, prefix = 0xF0;
  } else if (v < (uint64_t{1} << 42)) {
    n = 6, prefix = 0xF8;
  } else if (v < (uint64_t{1} << 49)) {
    n = 7, prefix = 0xFC;
  } else if (v < (uint64_t{1} << 56)) {
    n = 8, prefix = 0xFE;
  } else {
    n = 9, prefix = 0xFF;
  }
  // The low n - 1 bytes follow the first byte, high to low; the first
  // byte carries the prefix and, below 8 bytes, the value's top bits.
  for (int i = n - 1; i >= 1; --i, v >>= 8) out[i] = static_cast<unsigned char>(v);
  out[0] = static_cast<unsigned char>(n >= 8 ? prefix : (prefix | v));
  return n;
}

inline uint64_t alpha_byte_be(const unsigned char *p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

inline int decompress_one_long_alpha_byte_64(uint64_t *out, const unsigned char *in) {
  const unsigned b = in[0];
  if (b < 0x80) {
    *out = b;
    return 1;
  }
  if (b < 0xC0) {
    *out = (uint64_t{b & 0x3Fu} << 8) | in[1];
    return 2;
  }
  if (b < 0xE0) {
    *out = (uint64_t{b & 0x1Fu} << 16) | (uint64_t{in[1]} << 8) | in[2];
    return 3;
  }
  if (b < 0xF0) {
    *out = (uint64_t{b & 0x0Fu} << 24) | (uint64_t{in[1]} << 16) | (uint64_t{in[2]} << 8) | in[3];
    return 4;
  }
  if (b < 0xF8) {
    *out = (uint64_t{b & 0x07u} << 32) | alpha_byte_be(in + 1, 4);
    return 5;
  }
  if (b < 0xFC) {
    *out = (uint64_t{b & 0x03u} << 40) | alpha_byte_be(in + 1, 5);
    return 6;
  }
  if (b < 0xFE) {
    *out = (uint64_t{b & 0x01u} << 48) | alpha_byte_be(in + 1, 6);
    return 7;
  }
  if (b == 0xFE) {
    *out = alpha_byte_be(in + 1, 7);
    return 8;
  }
  *out = alpha_byte_be(in + 1, 8);
  return 9;
}

inline int compress_one_long_alpha_byte(unsigned char *out, uint64_t v) {
  return compress_one_long_alpha_byte_64(out, v);
}
inline int decompress_one_long_alpha_byte(uint64_t *out, const unsigned char *in) {
  return decompress_one_long_alpha_byte_64(out, in);
}

// ---- One value, 32-bit code ----------------------------------------------------------

inline int compress_one_long_alpha_byte_32(unsigned char *out, uint32_t v) {
  if (v < (1u << 7)) {
    out[0] = static_cast<unsigned char>(v);
    return 1;
  }
  if (v < (1u << 14)) {
    out[0] = static_cast<unsigned char>(0x80 | (v >> 8));
    out[1] = static_cast<unsigned char>(v);
    return 2;
  }
  if (v < (1u << 21)) {
    out[0] = static_cast<unsigned char>(0xC0 | (v >> 16));
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v);
    return 3;
  }
  if (v < (1u << 28)) {
    out[0] = static_cast<unsigned char>(0xE0 | (v >> 24));
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
    return 4;
  }
  out[0] = 0xF0;
  out[1] = static_cast<unsigned char>(v >> 24);
  out[2] = static_cast<unsigned char>(v >> 16);
  out[3] = static_cast<unsigned char>(v >> 8);
  out[4] = static_cast<unsigned char>(v);
  return 5;
}

inline int decompress_one_long_alpha_byte_32(uint32_t *out, const unsigned char *in) {
  const unsigned b = in[0];
  if (b < 0x80) {
    *out = b;
    return 1;
  }
  if (b < 0xC0) {
    *out = ((b & 0x3Fu) << 8) | in[1];
    return 2;
  }
  if (b < 0xE0) {
    *out = ((b & 0x1Fu) << 16) | (uint32_t{in[1]} << 8) | in[2];
    return 3;
  }
  if (b < 0xF0) {
    *out = ((b & 0x0Fu) << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
    return 4;
  }
  // Every first byte from F0 on is the five-byte form; its low bits do not count.
  *out = static_cast<uint32_t>(alpha_byte_be(in + 1, 4));
  return 5;
}

// Length of a value in the 32-bit code.
inline int size_long_alpha_byte(uint32_t v) {
  return v < (1u << 7) ? 1 : v < (1u << 14) ? 2 : v < (1u << 21) ? 3 : v < (1u << 28) ? 4 : 5;
}

// Bytes of the code that starts with `first` (64-bit and 32-bit code).
inline int alpha_byte_length(unsigned char first) {
  return first < 0x80 ? 1 : first < 0xC0 ? 2 : first < 0xE0 ? 3 : first < 0xF0 ? 4
         : first < 0xF8 ? 5 : first < 0xFC ? 6 : first < 0xFE ? 7 : first == 0xFE ? 8 : 9;
}
inline int alpha_byte_length_32(unsigned char first) {
  return first < 0xF0 ? alpha_byte_length(first) : 5;
}

// The dated entry points of the 32-bit code.
inline int compress_one_long_alpha_byte_8_3_00(unsigned char *out, uint32_t v) {
  return compress_one_long_alpha_byte_32(out, v);
}
inline int compress_one_long_alpha_byte_20050105(unsigned char *out, uint64_t v) {
  return compress_one_long_alpha_byte_32(out, static_cast<uint32_t>(v));
}

// ---- Tables of values ---------------------------------------------------------------

// Decodes `count` values of the 32-bit code into cells 0 .. count - 1 of
// `out`, growing it first when it is smaller. Returns the input bytes
// read; 0 (and nothing read) when the table cannot grow.
uint64_t decompress_alpha_byte(dl_tab *out, uint32_t count, const unsigned char *in);

// Writes the values' codes one after another from the start of the
// string's buffer, after reserving the worst case (5 or 9 bytes a value)
// once. Returns the bytes written; the string's length is left as it was.
// 0 when the room cannot be had.
uint64_t compress_long_alpha_byte_32(d_string *out, const uint32_t *values, uint32_t count);
uint64_t compress_long_alpha_byte_64(d_string *out, const uint64_t *values, uint64_t count);
uint64_t compress_long_alpha_byte(d_string *out, const uint64_t *values, uint64_t count);
uint64_t compress_long_alpha_byte_8_3_00(d_string *out, const uint32_t *values, uint32_t count);
uint64_t compress_long_alpha_byte_20040105(d_string *out, const uint32_t *values, uint32_t count);
