// Well-formed UTF-8 characters, as the Unicode standard defines them: no
// overlong forms, no encoded surrogates, nothing beyond U+10FFFF. The term
// folds, the attributes of terms and the check of documents read text by
// these, so that they agree on which bytes make a character.
#pragma once

#include <cstdint>

// The length (1 to 4) of the well-formed character that starts at p, of at
// most `available` bytes, with its code point in *codePoint; 0 when the bytes
// there start none (a continuation byte, a lead byte without all of its
// continuation bytes, an overlong or out-of-range form, a surrogate).
inline int32_t kxUtf8Char(const unsigned char *p, int64_t available, uint32_t *codePoint) {
  if (available <= 0) return 0;
  const unsigned char c = p[0];
  if (c < 0x80) {
    *codePoint = c;
    return 1;
  }
  auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) {
    if (available < 2 || !cont(p[1])) return 0;
    *codePoint = (uint32_t{c} & 0x1F) << 6 | (p[1] & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (available < 3 || !cont(p[1]) || !cont(p[2])) return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) return 0;
    *codePoint = (uint32_t{c} & 0x0F) << 12 | uint32_t{p[1] & 0x3Fu} << 6 | (p[2] & 0x3F);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (available < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return 0;
    if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) return 0;
    *codePoint = (uint32_t{c} & 0x07) << 18 | uint32_t{p[1] & 0x3Fu} << 12 |
                 uint32_t{p[2] & 0x3Fu} << 6 | (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

// The bytes of a code point's UTF-8 form (1 to 4).
inline int32_t kxUtf8Length(uint32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 form of a code point (at most 4 bytes); its length.
inline int32_t kxPutUtf8(unsigned char *out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | codePoint >> 6);
    out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | codePoint >> 12);
    out[1] = static_cast<unsigned char>(0x80 | (codePoint >> 6 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | codePoint >> 18);
  out[1] = static_cast<unsigned char>(0x80 | (codePoint >> 12 & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (codePoint >> 6 & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
  return 4;
}
