#include "segment/jamo.h"

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"

namespace {

struct JamoRange {
  uint16_t first, last;
  uint8_t byte;
};

// Byte 13 stays free (U+110B takes 253) and 0 ends a coded string, so that
// line feeds, commas and digits keep their own values inside a rule text.
constexpr JamoRange kRanges[] = {
    {0x000A, 0x000A, 10},  {0x002C, 0x002C, 44},  {0x0030, 0x0039, 48},
    {0x1100, 0x1108, 1},   {0x1109, 0x110A, 11},  {0x110B, 0x110B, 253},
    {0x110C, 0x1129, 14},  {0x112A, 0x112C, 45},  {0x112D, 0x1159, 58},
    {0x115F, 0x11A2, 103}, {0x11A8, 0x11F9, 171},
};

}  // namespace

void create_jamo_to_byte_map(uint8_t **forward, uint16_t **reverse) {
  auto *f = static_cast<uint8_t *>(kx_alloc0(65536));
  auto *r = static_cast<uint16_t *>(kx_alloc0(256 * sizeof(uint16_t)));
  if (f != nullptr && r != nullptr) {
    for (const JamoRange &range : kRanges)
      for (uint32_t u = range.first; u <= range.last; ++u) {
        uint8_t b = static_cast<uint8_t>(range.byte + (u - range.first));
        f[u] = b;
        r[b] = static_cast<uint16_t>(u);
      }
  }
  if (forward != nullptr) *forward = f; else kx_free(f);
  if (reverse != nullptr) *reverse = r; else kx_free(r);
}

int decompose_character_korean(uint16_t *l, uint16_t *v, uint16_t *t, uint16_t unit) {
  if (unit < 0xAC00 || unit > 0xD7A3) return 0;
  uint32_t x = unit - 0xAC00u;
  *l = static_cast<uint16_t>(0x1100 + x / 588);
  *v = static_cast<uint16_t>(0x1161 + (x % 588) / 28);
  *t = x % 28 != 0 ? static_cast<uint16_t>(0x11A7 + x % 28) : 0;
  return 1;
}

void decompose_str_korean(d_ustring *out, const uint16_t *text) {
  clear_d_ustring(out);
  for (; text != nullptr && *text != 0; ++text) {
    uint16_t l, v, t;
    if (decompose_character_korean(&l, &v, &t, *text)) {
      d_ustring_add_char(out, l);
      d_ustring_add_char(out, v);
      if (t != 0) d_ustring_add_char(out, t);
    } else {
      d_ustring_add_char(out, *text);
    }
  }
  set_at_d_ustring(out, out->length, 0);
}

void compose_str_korean(d_ustring *out, const uint16_t *text) {
  clear_d_ustring(out);
  while (text != nullptr && *text != 0) {
    uint16_t u = text[0], v = text[1];
    if (u >= 0x1100 && u <= 0x1112 && v >= 0x1161 && v <= 0x1175) {
      uint32_t s = 0xAC00 + ((u - 0x1100u) * 21 + (v - 0x1161u)) * 28;
      uint16_t w = text[2];
      if (w >= 0x11A7 && w <= 0x11C2) {
        s += w - 0x11A7u;
        text += 3;
      } else {
        text += 2;
      }
      d_ustring_add_char(out, static_cast<uint16_t>(s));
    } else {
      d_ustring_add_char(out, u);
      ++text;
    }
  }
  set_at_d_ustring(out, out->length, 0);
}

void simplify_onebyte_korean(d_string *out, const uint16_t *text, const uint8_t *forward) {
  clear_d_string(out);
  for (; text != nullptr && *text != 0; ++text) d_string_add_char(out, static_cast<char>(forward[*text]));
  set_at_d_string(out, out->length, 0);
}

void convert_byte2korean(d_ustring *out, const char *bytes, const uint16_t *reverse) {
  clear_d_ustring(out);
  for (; bytes != nullptr && *bytes != 0; ++bytes)
    d_ustring_add_char(out, reverse[static_cast<uint8_t>(*bytes)]);
  set_at_d_ustring(out, out->length, 0);
}
