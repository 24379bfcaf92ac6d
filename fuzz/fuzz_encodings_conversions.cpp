// Conversions of the character layer over arbitrary bytes: UTF-8, UCS-2 and
// Latin-1 in every form, the escaped form, case mapping and HTML to text.
// Valid UTF-8 must survive the trip through UCS-2 byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/html/fast_html.h"
#include "encodings/html/unihtml.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/ucs2_stream.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

void recording_hook(int32_t, const char *) {}

bool valid_utf8(const unsigned char *p, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    size_t len = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (p[i + k] & 0x3Fu);
    if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || b == 0)
      return false;
    i += len;
  }
  return true;
}

struct State {
  d_string *bytes = init_d_string(16);
  d_string *other = init_d_string(16);
  d_ustring *units = init_d_ustring(16);
  d_ustring *units2 = init_d_ustring(16);
  dl_tab *map = init_dl_tab(16);
  case_mapping *cases = init_case_mapping();
  unsigned char ones[256];
  State() {
    set_pcatch(recording_hook);
    set_pmemcatch(recording_hook);
    memset(ones, 1, sizeof(ones));
    for (uint32_t c = 'A'; c <= 'Z'; ++c) set_at_dl_tab(cases->lower, c, static_cast<int32_t>(c + 32));
    set_at_dl_tab(cases->lower, 0xC0, 0xE0);
    set_at_dl_tab(cases->upper, 0xF0, 0xD0);
    set_at_dl_tab(cases->upper, 0xB5, 0x39C);
    set_at_dl_tab(cases->upper, 0x61, 0x2C6F);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static State s;
  // Counted forms get the bytes exactly, without a terminator after them.
  std::vector<char> exact(data, data + size);
  std::string text(reinterpret_cast<const char *>(data), size);  // c_str() stops at a 0
  const char *z = text.c_str();

  utf8_to_ucs2_map_d_ustring(s.units, s.map, z);
  ucs2_to_utf8_map_d_string(s.map, s.bytes, s.units->units);
  const size_t zlen = strlen(z);
  if (valid_utf8(reinterpret_cast<const unsigned char *>(z), zlen) &&
      (s.bytes->length != zlen || memcmp(s.bytes->buffer, z, zlen) != 0))
    abort();
  utf8_to_ucs2_revmap_d_ustring(s.units, s.map, z);
  utf8_to_iso_8859_1_map_d_string(s.bytes, s.map, z);
  if (s.bytes->length > zlen) abort();
  iso_8859_1_to_utf8_map_d_string(s.other, s.map, s.bytes->buffer);
  if (size > 0) {
    utf8_to_ucs2_map_d_ustring_with_len(s.units, s.map, exact.data(), size);
    utf8_to_iso_8859_1_map_d_string_with_len(s.bytes, s.map, exact.data(), size);
    iso_8859_1_to_utf8_map_d_string_with_len(s.bytes, s.map, exact.data(), size);
  }
  if (size >= 2) {
    std::vector<uint16_t> u(size / 2);
    memcpy(u.data(), data, u.size() * 2);
    ucs2_to_utf8_map_d_string_with_len(s.map, s.bytes, u.data(), u.size());
    u.push_back(0);
    ucs2_to_utf8_d_string(s.bytes, u.data());
    utf8_to_ucs2_d_ustring(s.units2, s.bytes->buffer);
    ucs2_to_utfkx1(s.other, u.data());
    utfkx1_to_ucs2(s.units2, s.other->buffer);
    fast_unihtml_to_txt(s.units2, u.data());
    clear_d_ustring(s.units);
    for (uint16_t x : u) if (x != 0) d_ustring_add_char(s.units, x); else break;
    clear_tag_unihtml(s.units2, s.units);
    replace_special_char_unihtml(s.units2, s.units);
  }
  utfkx1_to_ucs2(s.units, z);
  tolower_all_utf8_char_case_mapping(s.bytes, z, s.cases);
  toupper_all_utf8_char_case_mapping(s.other, z, s.cases);
  fast_html_to_text_loc(s.bytes, z, 1, s.ones);
  if (s.bytes->length > zlen) abort();
  return 0;
}
