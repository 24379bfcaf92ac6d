#include "encodings/unicode/ucs2_stream.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

uint16_t getunic(FILE *stream, int32_t *order) {
  for (;;) {
    int first = getc(stream);
    if (first == EOF) return 0xFFFF;
    int second = getc(stream);
    if (second == EOF) return 0xFFFF;
    uint16_t unit = *order != 0 ? static_cast<uint16_t>(first | (second << 8))
                                : static_cast<uint16_t>((first << 8) | second);
    if (unit == 0xFEFF) continue;
    if (unit == 0xFFFE) {
      *order = *order != 0 ? 0 : 1;
      continue;
    }
    return unit;
  }
}

uint16_t putunic(uint16_t unit, FILE *stream, int32_t order) {
  int first = order != 0 ? (unit & 0xFF) : (unit >> 8);
  int second = order != 0 ? (unit >> 8) : (unit & 0xFF);
  if (putc(first, stream) == EOF) return 0xFFFF;
  if (putc(second, stream) == EOF) return 0xFFFF;
  return unit;
}

int putunis(const uint16_t *units, FILE *stream, int32_t order) {
  for (; *units != 0; ++units) putunic(*units, stream, order);
  return 0;
}

uint32_t uni_strlen(const uint16_t *units) {
  uint32_t n = 0;
  while (units[n] != 0) ++n;
  return n;
}

void uni_strcpy(uint16_t *destination, const uint16_t *source) {
  while ((*destination++ = *source++) != 0) {
  }
}

void uni_strcat(uint16_t *destination, const uint16_t *source) {
  uni_strcpy(destination + uni_strlen(destination), source);
}

uint16_t *ascii_to_unicode(const char *text) {
  size_t n = strlen(text);
  auto *units = static_cast<uint16_t *>(kx_alloc((n + 1) * sizeof(uint16_t)));
  if (units == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) units[i] = static_cast<unsigned char>(text[i]);
  units[n] = 0;
  return units;
}

int ctoi(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

void utfkx1_to_ucs2(d_ustring *out, const char *text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  clear_d_ustring(out);
  uint32_t k = 0;
  size_t i = 0;
  while (p[i] != 0) {
    if (p[i] == '\\' && p[i + 1] == 'u') {
      // The writer emits lower-case digits, so both cases must read back.
      uint32_t value = 0;
      int digits = 0;
      size_t j = i + 2;
      while (digits < 4) {
        int d = ctoi(p[j]);
        if (d < 0) break;
        value = value * 16 + static_cast<uint32_t>(d);
        ++digits;
        ++j;
      }
      if (digits == 4) set_at_d_ustring(out, k++, static_cast<uint16_t>(value));
      i = j;
      continue;
    }
    set_at_d_ustring(out, k++, p[i]);
    ++i;
  }
  set_at_d_ustring(out, k, 0);
  out->length = k;
}

void ucs2_to_utfkx1(d_string *out, const uint16_t *units) {
  static const char kHex[] = "0123456789abcdef";
  clear_d_string(out);
  uint64_t k = 0;
  for (; *units != 0; ++units) {
    const uint16_t u = *units;
    if (u < 256) {
      set_at_d_string(out, k++, static_cast<char>(u));
      continue;
    }
    const char escape[6] = {'\\', 'u', kHex[u >> 12], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15],
                            kHex[u & 15]};
    for (char c : escape) set_at_d_string(out, k++, c);
  }
  set_at_d_string(out, k, 0);
  out->length = k;
}
