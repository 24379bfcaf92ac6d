// Reverse alpha-byte codes: the forward alpha-byte code of a value
// (classic_index/alpha_byte.h) with its bytes in the opposite order, so that
// a reader standing just behind a code reads it backwards. The payload
// comes first, least significant byte first, and the tag byte last:
//
//   value below   bytes  tag (last byte)
//   2^7             1    the value itself
//   2^14            2    0x80 | bits 13..8
//   2^21            3    0xC0 | bits 20..16
//   2^28            4    0xE0 | bits 27..24
//   2^35            5    0xF0 | bits 34..32
//   2^42            6    0xF8 | bits 41..40
//   2^49            7    0xFC | bit 48
//   2^56            8    0xFE
//   2^64            9    0xFF
//
// A value has the same length in both codes. The 32-bit form writes five
// bytes, the tag 0xF0 last, for every value from 2^28 on, and reads every
// tag from 0xF0 on as that form; below 2^32 both forms write the same bytes.
//
// The encoders need room for 9 bytes (5 in the 32-bit form); the decoders
// read only the bytes of the one code that ends at `end`: a reader of
// outside bytes checks reverse_alpha_byte_length(end[-1]) first.
#pragma once

#include <cstdint>

inline int reverse_compress_one_long_alpha_byte_64(unsigned char *out, uint64_t v) {
  int n;
  unsigned char prefix;
  if (v < (uint64_t{1} << 7)) {
    out[0] = static_cast<unsigned char>(v);
    return 1;
  }
  if (v < (uint64_t{1} << 14)) n = 2, prefix = 0x80;
  else if (v < (uint64_t{1} << 21)) n = 3, prefix = 0xC0;
  else if (v < (uint64_t{1} << 28)) n = 4, prefix = 0xE0;
  else if (v < (uint64_t{1} << 35)) n = 5, prefix = 0xF0;
  else if (v < (uint64_t{1} << 42)) n = 6, prefix = 0xF8;
  else if (v < (uint64_t{1} << 49)) n = 7, prefix = 0xFC;
  else if (v < (uint64_t{1} << 56)) n = 8, prefix = 0xFE;
  else n = 9, prefix = 0xFF;
  for (int i = 0; i < n - 1; ++i, v >>= 8) out[i] = static_cast<unsigned char>(v);
  // Below 8 bytes the tag carries the value's top bits.
  out[n - 1] = static_cast<unsigned char>(n >= 8 ? prefix : (prefix | v));
  return n;
}

// Bytes of the reverse code whose tag (last byte) is `tag`.
inline int reverse_alpha_byte_length(unsigned char tag) {
  return tag < 0x80 ? 1 : tag < 0xC0 ? 2 : tag < 0xE0 ? 3 : tag < 0xF0 ? 4
         : tag < 0xF8 ? 5 : tag < 0xFC ? 6 : tag < 0xFE ? 7 : tag == 0xFE ? 8 : 9;
}
inline int reverse_alpha_byte_length_32(unsigned char tag) {
  return tag < 0xF0 ? reverse_alpha_byte_length(tag) : 5;
}

inline int reverse_decompress_one_long_alpha_byte_64(uint64_t *out, const unsigned char *end) {
  const unsigned t = end[-1];
  const int n = reverse_alpha_byte_length(static_cast<unsigned char>(t));
  uint64_t high;
  switch (n) {
    case 1: *out = t; return 1;
    case 2: high = t & 0x3Fu; break;
    case 3: high = t & 0x1Fu; break;
    case 4: high = t & 0x0Fu; break;
    case 5: high = t & 0x07u; break;
    case 6: high = t & 0x03u; break;
    case 7: high = t & 0x01u; break;
    default: high = 0; break;
  }
  // The byte just before the tag is the most significant payload byte.
  uint64_t v = high;
  for (int i = 2; i <= n; ++i) v = (v << 8) | end[-i];
  *out = v;
  return n;
}

inline int reverse_compress_one_long_alpha_byte(unsigned char *out, uint64_t v) {
  return reverse_compress_one_long_alpha_byte_64(out, v);
}
inline int reverse_decompress_one_long_alpha_byte(uint64_t *out, const unsigned char *end) {
  return reverse_decompress_one_long_alpha_byte_64(out, end);
}

inline int reverse_compress_one_long_alpha_byte_32(unsigned char *out, uint32_t v) {
  if (v < (1u << 28)) return reverse_compress_one_long_alpha_byte_64(out, v);
  for (int i = 0; i < 4; ++i, v >>= 8) out[i] = static_cast<unsigned char>(v);
  out[4] = 0xF0;
  return 5;
}

inline int reverse_decompress_one_long_alpha_byte_32(uint32_t *out, const unsigned char *end) {
  if (end[-1] >= 0xF0) {
    *out = static_cast<uint32_t>(end[-2]) << 24 | static_cast<uint32_t>(end[-3]) << 16 |
           static_cast<uint32_t>(end[-4]) << 8 | end[-5];
    return 5;
  }
  uint64_t v = 0;
  int n = reverse_decompress_one_long_alpha_byte_64(&v, end);
  *out = static_cast<uint32_t>(v);
  return n;
}
