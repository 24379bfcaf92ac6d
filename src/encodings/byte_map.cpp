#include "encodings/byte_map.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"

namespace {

constexpr uint32_t kNoCode = 100000000;

byte_map *new_byte_map() {
  auto *map = static_cast<byte_map *>(kx_alloc0(sizeof(byte_map)));
  if (map == nullptr) return nullptr;
  map->forward = static_cast<uint16_t *>(kx_alloc0(256 * sizeof(uint16_t)));
  if (map->forward == nullptr) {
    kx_free(map);
    return nullptr;
  }
  map->first_code = kNoCode;
  return map;
}

void free_byte_map(byte_map *map) {
  kx_free(map->forward);
  kx_free(map->reverse);
  kx_free(map);
}

bool is_token_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'x';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// Reads "0x" and `digits` hexadecimal digits; -1 when the token has another
// shape (which the caller reports).
int32_t token_value(const std::string &token, size_t digits) {
  if (token.size() != digits + 2 || token[0] != '0' || token[1] != 'x') return -1;
  int32_t value = 0;
  for (size_t i = 2; i < token.size(); ++i) {
    if (token[i] == 'x') return -1;
    value = value * 16 + hex_value(token[i]);
  }
  return value;
}

std::string take_token(const char *line, size_t *pos) {
  size_t start = *pos;
  while (line[*pos] != 0 && is_token_char(line[*pos])) ++*pos;
  return std::string(line + start, *pos - start);
}

void report_format(const std::string &token) {
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Incorrect format in %s.", token.c_str()));
}

void fill_reverse(byte_map *map, const std::vector<int32_t> &byte_of_code, uint32_t low,
                  uint32_t high) {
  if (low > high) {
    map->first_code = kNoCode;
    map->last_code = 0;
    map->reverse_length = 0;
    map->reverse = static_cast<unsigned char *>(kx_alloc0(1));
    return;
  }
  map->first_code = low;
  map->last_code = high;
  map->reverse_length = high - low + 1;
  map->reverse = static_cast<unsigned char *>(kx_alloc0(map->reverse_length));
  if (map->reverse == nullptr) {
    map->reverse_length = 0;
    return;
  }
  for (uint32_t c = low; c <= high; ++c)
    map->reverse[c - low] = static_cast<unsigned char>(byte_of_code[c]);
}

inline unsigned char reverse_byte(const byte_map *map, uint32_t code) {
  if (code < map->first_code || code > map->last_code) return ' ';
  uint32_t at = code - map->first_code;
  if (at >= map->reverse_length) return ' ';
  unsigned char b = map->reverse[at];
  return b != 0 ? b : ' ';
}

}  // namespace

byte_map *load_txt_byte_map(const char *path) {
  FILE *fp = fopen(path, "r");
  if (fp == nullptr) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("%s: cannot open file\n", path));
    return nullptr;
  }
  byte_map *map = new_byte_map();
  d_string *line = init_d_string(200);
  if (map == nullptr || line == nullptr) {
    if (map) free_byte_map(map);
    free_d_string(line);
    p_fclose(fp);
    return nullptr;
  }
  // Codes have four hexadecimal digits, so one cell per code covers them all.
  std::vector<int32_t> byte_of_code(0x10000, 0);
  uint32_t low = UINT32_MAX, high = 0;
  while (d_string_fgets(line, fp)) {
    const char *text = line->buffer;
    if (text[0] != '0') continue;
    size_t pos = 0;
    std::string first = take_token(text, &pos);
    int32_t byte = token_value(first, 2);
    if (byte < 0) {
      report_format(first);
      byte = 0;
    }
    while (text[pos] != 0 && text[pos] != '0' && text[pos] != '#') ++pos;
    if (text[pos] != '0') continue;  // an undefined byte
    std::string second = take_token(text, &pos);
    int32_t code = token_value(second, 4);
    if (code < 0) {
      report_format(second);
      code = 0;
    }
    map->forward[byte] = static_cast<uint16_t>(code);
    byte_of_code[code] = byte;
    if (static_cast<uint32_t>(code) < low) low = static_cast<uint32_t>(code);
    if (static_cast<uint32_t>(code) > high) high = static_cast<uint32_t>(code);
  }
  free_d_string(line);
  p_fclose(fp);
  fill_reverse(map, byte_of_code, low, high);
  return map;
}

byte_map *read_byte_map(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type) || type != BYTE_MAP_TYPE) {
    pup_exeption(0, "Incorrect file type.");
    return nullptr;
  }
  if (!enc_io::read_i32(stream, &version) || version != BYTE_MAP_VERSION) {
    pup_exeption(0, "Unknown version");
    return nullptr;
  }
  byte_map *map = new_byte_map();
  if (map == nullptr) return nullptr;
  bool good = true;
  for (int i = 0; i < 256 && good; ++i) good = enc_io::read_u16(stream, &map->forward[i]);
  int32_t first = 0, last = 0, length = 0;
  good = good && enc_io::read_i32(stream, &first) && enc_io::read_i32(stream, &last) &&
         enc_io::read_i32(stream, &length);
  if (good) {
    // The reverse table must cover exactly the stored code range, itself
    // inside the 16-bit codes; an empty map stores the absent range.
    const uint32_t f = static_cast<uint32_t>(first), l = static_cast<uint32_t>(last);
    if (f == kNoCode && l == 0)
      good = length == 0;
    else
      good = f <= l && l <= 0xFFFF && static_cast<uint32_t>(length) == l - f + 1;
  }
  if (good) {
    map->first_code = static_cast<uint32_t>(first);
    map->last_code = static_cast<uint32_t>(last);
    map->reverse_length = static_cast<uint32_t>(length);
    map->reverse = static_cast<unsigned char *>(kx_alloc0(length > 0 ? length : 1));
    good = map->reverse != nullptr &&
           fread(map->reverse, 1, static_cast<size_t>(length), stream) ==
               static_cast<size_t>(length);
  }
  if (!good) {
    free_byte_map(map);
    pup_exeption(0, "Bad byte map in file.");
    return nullptr;
  }
  return map;
}

void write_byte_map(FILE *stream, const byte_map *map) {
  kx_write_int32_t(stream, BYTE_MAP_TYPE);
  kx_write_int32_t(stream, BYTE_MAP_VERSION);
  for (int i = 0; i < 256; ++i) kx_write_int16_t(stream, map->forward[i]);
  kx_write_int32_t(stream, static_cast<int32_t>(map->first_code));
  kx_write_int32_t(stream, static_cast<int32_t>(map->last_code));
  kx_write_int32_t(stream, static_cast<int32_t>(map->reverse_length));
  if (map->reverse_length > 0) fwrite(map->reverse, 1, map->reverse_length, stream);
}

void rm_byte_map(byte_map *map, int32_t owner) {
  // A header over a memory image (tag -1) goes with its mapping or region.
  if (map == nullptr || map->owner != owner || map->owner == -1) return;
  if (map->ref_count >= 2) {
    --map->ref_count;
    return;
  }
  free_byte_map(map);
}

int touni_d_ustring_byte_map(d_ustring *out, const char *text, const byte_map *map) {
  return touni_d_ustring_byte_map_with_len(out, text, 0, map);
}

int touni_d_ustring_byte_map_with_len(d_ustring *out, const char *text, uint64_t length,
                                      const byte_map *map) {
  if (length == 0) length = strlen(text);
  if (length + 1 > UINT32_MAX) return 1;
  clear_d_ustring(out);
  if (out->capacity < length + 1 && !d_ustring_adjust_size(out, static_cast<uint32_t>(length + 1)))
    return 1;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const uint16_t *forward = map->forward;
  uint16_t *units = out->units;
  for (uint64_t i = 0; i < length; ++i) units[i] = forward[p[i]];
  units[length] = 0;
  out->length = static_cast<uint32_t>(length);
  return 1;
}

int fromuni_dstring_byte_map(d_string *out, const uint16_t *units, const byte_map *map) {
  return fromuni_dstring_byte_map_with_len(out, units, 0, map);
}

int fromuni_dstring_byte_map_with_len(d_string *out, const uint16_t *units, uint64_t count,
                                      const byte_map *map) {
  if (count == 0)
    while (units[count] != 0) ++count;
  clear_d_string(out);
  if (out->capacity < count + 1 && !d_string_adjust_size(out, count + 1)) return 1;
  auto *dst = reinterpret_cast<unsigned char *>(out->buffer);
  for (uint64_t i = 0; i < count; ++i) dst[i] = reverse_byte(map, units[i]);
  dst[count] = 0;
  out->length = count;
  return 1;
}
