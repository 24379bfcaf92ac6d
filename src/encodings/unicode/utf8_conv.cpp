#include "encodings/unicode/utf8_conv.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

using uchar = unsigned char;

constexpr uint64_t kUnbounded = UINT64_MAX;

inline bool is_cont(uchar b) { return (b & 0xC0) == 0x80; }

// One character of UTF-8 over at most `avail` bytes: its value and byte
// length. A valid sequence of two or three bytes gives a unit of the Basic
// Multilingual Plane (overlong forms and encoded surrogates included), a valid
// four-byte sequence a code point from U+10000 to U+10FFFF; any other byte is
// the character of its own value, length 1. A continuation byte is looked at
// only when those before it passed, so a terminating 0 stops the step (which
// lets NUL-terminated text be walked with an unbounded count).
inline uint32_t decode_char(const uchar *p, uint64_t avail, int *length) {
  const uchar b0 = p[0];
  if (b0 >= 0xC0 && b0 <= 0xDF) {
    if (avail >= 2 && is_cont(p[1])) {
      *length = 2;
      return ((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    }
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (avail >= 3 && is_cont(p[1]) && is_cont(p[2])) {
      *length = 3;
      return ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (avail >= 4 && is_cont(p[1]) && is_cont(p[2]) && is_cont(p[3])) {
      const uint32_t c = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                         (p[3] & 0x3Fu);
      if (c >= 0x10000 && c <= 0x10FFFF) {
        *length = 4;
        return c;
      }
    }
  }
  *length = 1;
  return b0;
}

// Values above U+10FFFF are no character: only their low 16 bits count.
inline uint32_t as_character(uint32_t value) { return value > 0x10FFFF ? value & 0xFFFF : value; }

// The UCS-2 form of a character: one unit, or a surrogate pair beyond U+FFFF.
inline int to_units(uint16_t *out, uint32_t c) {
  if (c <= 0xFFFF) {
    out[0] = static_cast<uint16_t>(c);
    return 1;
  }
  c -= 0x10000;
  out[0] = static_cast<uint16_t>(0xD800 | (c >> 10));
  out[1] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
  return 2;
}

// Length of a valid UTF-8 sequence at p (2 to 4 bytes, value beyond ASCII),
// or 0 when none starts there.
inline int valid_sequence(const uchar *p, uint64_t avail) {
  int n;
  decode_char(p, avail, &n);
  return n > 1 ? n : 0;
}

// Bytes of the malformed sequence at p: the lead and the continuation bytes
// that follow it, short of a whole sequence; 1 for a byte that leads nothing.
inline int malformed_span(const uchar *p, uint64_t avail) {
  const uchar b0 = p[0];
  int want = 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) want = 2;
  else if (b0 >= 0xF0 && b0 <= 0xF4) want = 3;
  int n = 1;
  while (n <= want && static_cast<uint64_t>(n) < avail && is_cont(p[n])) ++n;
  return n > want ? 1 : n;
}

// One Latin-1 step over at most `avail` bytes: the byte and its input length,
// or length 0 when no Latin-1 character starts here.
inline uchar latin1_step(const uchar *p, uint64_t avail, int *length) {
  int n;
  const uint32_t value = decode_char(p, avail, &n);
  if ((n == 1 && value >= 0x80) || value > 0xFF) {
    *length = 0;
    return 0x20;
  }
  *length = n;
  return static_cast<uchar>(value);
}

// Bytes to skip after a Latin-1 step of length 0: a valid character beyond
// Latin-1 gives one blank per byte (its continuation bytes come back as
// bytes that lead nothing), a malformed sequence one blank in all.
inline int latin1_skip(const uchar *p, uint64_t avail) {
  if (valid_sequence(p, avail) != 0) return 1;
  return malformed_span(p, avail);
}

// The UTF-8 form of a character (a unit of the Basic Multilingual Plane, a
// lone surrogate included, or a code point beyond it): 1 to 4 bytes.
inline int encode_char(uchar *out, uint32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<uchar>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<uchar>(0xC0 | (c >> 6));
    out[1] = static_cast<uchar>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c <= 0xFFFF) {
    out[0] = static_cast<uchar>(0xE0 | (c >> 12));
    out[1] = static_cast<uchar>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uchar>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<uchar>(0xF0 | (c >> 18));
  out[1] = static_cast<uchar>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<uchar>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<uchar>(0x80 | (c & 0x3F));
  return 4;
}

inline bool is_lead(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_trail(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Cells of a map with room for at least n cells, or null (the map is then
// left as it was and the conversion goes on without it).
int32_t *map_room(dl_tab *map, uint64_t n) {
  if (map == nullptr || n > UINT32_MAX) return nullptr;
  if (map->size < n && !adjust_size_dl_tab(map, static_cast<uint32_t>(n))) return nullptr;
  return map->cells;
}

// Empties the string and makes room for n bytes; its buffer, or null.
uchar *string_room(d_string *out, uint64_t n) {
  clear_d_string(out);
  if (out->capacity < n && !d_string_adjust_size(out, n)) return nullptr;
  return reinterpret_cast<uchar *>(out->buffer);
}

void close_string(d_string *out, uint64_t n) {
  out->buffer[n] = 0;
  out->length = n;
}

uint16_t *ustring_room(d_ustring *out, uint64_t n) {
  clear_d_ustring(out);
  if (n > UINT32_MAX) return nullptr;
  if (out->capacity < n && !d_ustring_adjust_size(out, static_cast<uint32_t>(n))) return nullptr;
  return out->units;
}

void close_ustring(d_ustring *out, uint64_t n) {
  out->units[n] = 0;
  out->length = static_cast<uint32_t>(n);
}

uint64_t ulen(const uint16_t *units) {
  uint64_t n = 0;
  while (units[n] != 0) ++n;
  return n;
}

// UTF-8 to UCS-2 into `dst` (room for count + 1 units). unit_map and
// byte_map (each optional) receive the two map shapes. Returns the units.
uint64_t utf8_to_ucs2_core(uint16_t *dst, const uchar *src, uint64_t count, int32_t *unit_map,
                           int32_t *byte_map) {
  uint64_t i = 0, k = 0;
  const bool plain = unit_map == nullptr && byte_map == nullptr;
  while (i < count) {
    // Runs of ASCII, eight bytes at a time.
    if (plain && count - i >= 8) {
      uint64_t word;
      memcpy(&word, src + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        for (int j = 0; j < 8; ++j) dst[k + j] = src[i + j];
        i += 8;
        k += 8;
        continue;
      }
    }
    const uchar b = src[i];
    if (b < 0x80 && plain) {
      dst[k++] = b;
      ++i;
      continue;
    }
    int n;
    const int units = to_units(dst + k, decode_char(src + i, count - i, &n));
    if (unit_map != nullptr)
      for (int j = 0; j < units; ++j) unit_map[k + j] = static_cast<int32_t>(i);
    if (byte_map != nullptr)
      for (int j = 0; j < n; ++j) byte_map[i + j] = static_cast<int32_t>(k);
    k += units;
    i += n;
  }
  if (unit_map != nullptr) unit_map[k] = static_cast<int32_t>(i);
  if (byte_map != nullptr) byte_map[i] = static_cast<int32_t>(k);
  dst[k] = 0;
  return k;
}

void utf8_to_ucs2_any(d_ustring *out, dl_tab *unit_map, dl_tab *byte_map, const char *text,
                      uint64_t count) {
  const auto *src = reinterpret_cast<const uchar *>(text);
  if (count == 0) count = strlen(text);
  uint16_t *dst = ustring_room(out, count + 1);
  if (dst == nullptr) return;
  int32_t *um = unit_map ? map_room(unit_map, count + 1) : nullptr;
  int32_t *bm = byte_map ? map_room(byte_map, count + 1) : nullptr;
  close_ustring(out, utf8_to_ucs2_core(dst, src, count, um, bm));
}

// UCS-2 to UTF-8 into `dst` (room for 3 x count + 1 bytes). Returns the bytes.
uint64_t ucs2_to_utf8_core(uchar *dst, const uint16_t *src, uint64_t count, int32_t *map) {
  uint64_t o = 0;
  for (uint64_t k = 0; k < count; ++k) {
    if (map == nullptr && count - k >= 4) {
      uint64_t word;
      memcpy(&word, src + k, 8);
      if ((word & 0xFF80FF80FF80FF80ull) == 0) {
        for (int j = 0; j < 4; ++j) dst[o + j] = static_cast<uchar>(src[k + j]);
        o += 4;
        k += 3;
        continue;
      }
    }
    uint32_t c = src[k];
    const bool pair = is_lead(c) && k + 1 < count && is_trail(src[k + 1]);
    if (pair) c = 0x10000 + (((c & 0x3FF) << 10) | (src[k + 1] & 0x3FFu));
    const int n = encode_char(dst + o, c);
    if (map)
      for (int j = 0; j < n; ++j) map[o + j] = static_cast<int32_t>(k);
    o += n;
    if (pair) ++k;
  }
  dst[o] = 0;
  return o;
}

void ucs2_to_utf8_any(d_string *out, dl_tab *map, const uint16_t *units, uint64_t count) {
  if (count == 0) count = ulen(units);
  uchar *dst = string_room(out, 3 * count + 1);
  if (dst == nullptr) return;
  int32_t *m = map ? map_room(map, 3 * count + 1) : nullptr;
  close_string(out, ucs2_to_utf8_core(dst, units, count, m));
}

// UTF-8 to Latin-1 into `dst` (room for count + 1 bytes); the map gets the
// output-byte-to-input-offset shape. Returns the bytes written.
uint64_t utf8_to_latin1_core(uchar *dst, const uchar *src, uint64_t count, int32_t *map) {
  uint64_t i = 0, o = 0;
  while (i < count) {
    if (map) map[o] = static_cast<int32_t>(i);
    int n;
    dst[o++] = latin1_step(src + i, count - i, &n);
    i += n != 0 ? n : latin1_skip(src + i, count - i);
  }
  if (map) map[o] = static_cast<int32_t>(i);
  dst[o] = 0;
  return o;
}

void utf8_to_latin1_any(d_string *out, dl_tab *map, const char *text, uint64_t count) {
  if (count == 0) count = strlen(text);
  uchar *dst = string_room(out, count + 1);
  if (dst == nullptr) return;
  int32_t *m = map ? map_room(map, count + 1) : nullptr;
  close_string(out, utf8_to_latin1_core(dst, reinterpret_cast<const uchar *>(text), count, m));
}

uint64_t latin1_to_utf8_core(uchar *dst, const uchar *src, uint64_t count, int32_t *map) {
  uint64_t o = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uchar b = src[i];
    if (b < 0x80) {
      if (map) map[o] = static_cast<int32_t>(i);
      dst[o++] = b;
    } else {
      if (map) map[o] = map[o + 1] = static_cast<int32_t>(i);
      dst[o++] = static_cast<uchar>(0xC0 | (b >> 6));
      dst[o++] = static_cast<uchar>(0x80 | (b & 0x3F));
    }
  }
  dst[o] = 0;
  return o;
}

void latin1_to_utf8_any(d_string *out, dl_tab *map, const char *text, uint64_t count) {
  if (count == 0) count = strlen(text);
  uchar *dst = string_room(out, 2 * count + 1);
  if (dst == nullptr) return;
  int32_t *m = map ? map_room(map, 2 * count + 1) : nullptr;
  close_string(out, latin1_to_utf8_core(dst, reinterpret_cast<const uchar *>(text), count, m));
}

}  // namespace

uint32_t utf8_uni(int32_t *length, const char *text) {
  int n;
  const uint32_t c = decode_char(reinterpret_cast<const uchar *>(text), kUnbounded, &n);
  *length = n;
  return c;
}

int32_t uni_utf8_len(uint32_t value) {
  const uint32_t c = as_character(value);
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  // A pair's four bytes are counted at its lead, as the position maps give
  // them to the lead.
  if (is_lead(c) || c > 0xFFFF) return 4;
  if (is_trail(c)) return 0;
  return 3;
}

int32_t uni2utf8(char *buffer, uint32_t value) {
  return encode_char(reinterpret_cast<uchar *>(buffer), as_character(value));
}

int32_t iso88591toutf8(char *buffer, uint32_t value) { return uni2utf8(buffer, value); }

int32_t uni2ucs2(uint16_t *units, uint32_t value) { return to_units(units, as_character(value)); }

unsigned char utf8_iso_8859_1(int32_t *length, const char *text) {
  int n;
  uchar b = latin1_step(reinterpret_cast<const uchar *>(text), kUnbounded, &n);
  *length = n;
  return b;
}

void utf8_to_ucs2_string(uint16_t *out, const char *text) {
  utf8_to_ucs2_core(out, reinterpret_cast<const uchar *>(text), strlen(text), nullptr, nullptr);
}

void utf8_to_ucs2_d_ustring(d_ustring *out, const char *text) {
  utf8_to_ucs2_any(out, nullptr, nullptr, text, 0);
}

void utf8_to_ucs2_map_d_ustring(d_ustring *out, dl_tab *map, const char *text) {
  utf8_to_ucs2_any(out, map, nullptr, text, 0);
}

void utf8_to_ucs2_map_d_ustring_with_len(d_ustring *out, dl_tab *map, const char *text,
                                         uint64_t count) {
  utf8_to_ucs2_any(out, map, nullptr, text, count);
}

void utf8_to_ucs2_revmap_d_ustring(d_ustring *out, dl_tab *map, const char *text) {
  utf8_to_ucs2_any(out, nullptr, map, text, 0);
}

void ucs2_to_utf8_string(char *out, const uint16_t *units) {
  ucs2_to_utf8_core(reinterpret_cast<uchar *>(out), units, ulen(units), nullptr);
}

void ucs2_to_utf8_d_string(d_string *out, const uint16_t *units) {
  ucs2_to_utf8_any(out, nullptr, units, 0);
}

void ucs2_to_utf8_d_string_with_len(d_string *out, const uint16_t *units, uint64_t count) {
  ucs2_to_utf8_any(out, nullptr, units, count);
}

void ucs2_to_utf8_map_d_string(dl_tab *map, d_string *out, const uint16_t *units) {
  if (PUP_FAILED(map != NULL)) return;
  ucs2_to_utf8_any(out, map, units, 0);
}

void ucs2_to_utf8_map_d_string_with_len(dl_tab *map, d_string *out, const uint16_t *units,
                                        uint64_t count) {
  if (PUP_FAILED(map != NULL)) return;
  ucs2_to_utf8_any(out, map, units, count);
}

void utf8_to_iso_8859_1_string(char *out, const char *text) {
  utf8_to_latin1_core(reinterpret_cast<uchar *>(out), reinterpret_cast<const uchar *>(text),
                      strlen(text), nullptr);
}

void utf8_to_iso_8859_1_d_string(d_string *out, const char *text) {
  utf8_to_latin1_any(out, nullptr, text, 0);
}

void utf8_to_iso_8859_1_map_d_string(d_string *out, dl_tab *map, const char *text) {
  utf8_to_latin1_any(out, map, text, 0);
}

void utf8_to_iso_8859_1_map_d_string_with_len(d_string *out, dl_tab *map, const char *text,
                                              uint64_t count) {
  utf8_to_latin1_any(out, map, text, count);
}

void iso_8859_1_to_utf8_string(char *out, const char *text) {
  latin1_to_utf8_core(reinterpret_cast<uchar *>(out), reinterpret_cast<const uchar *>(text),
                      strlen(text), nullptr);
}

void iso_8859_1_to_utf8_d_string(d_string *out, const char *text) {
  latin1_to_utf8_any(out, nullptr, text, 0);
}

void iso_8859_1_to_utf8_map_d_string(d_string *out, dl_tab *map, const char *text) {
  latin1_to_utf8_any(out, map, text, 0);
}

void iso_8859_1_to_utf8_map_d_string_with_len(d_string *out, dl_tab *map, const char *text,
                                              uint64_t count) {
  latin1_to_utf8_any(out, map, text, count);
}
