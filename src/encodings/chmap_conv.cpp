#include "encodings/chmap_conv.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "encodings/cjk/cjk_internal.h"
#include "encodings/cjk/jp_among.h"
#include "encodings/cjk/jp_ucs2.h"
#include "encodings/unicode/ucs2_stream.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

namespace {

enum class Kind { kNone, kByteMap, kAscii, kBig5, kGb, kKsc, kJis, kEuc, kSjis, kUtf8 };

struct Table {
  Kind kind = Kind::kNone;
  const byte_map *bytes = nullptr;
  const cjk_code_tab *cjk = nullptr;
  const jp_maptb *jp = nullptr;
};

const byte_map *iso_part(const chmap *map, uint32_t part) {
  return part < map->iso_count ? map->iso[part] : nullptr;
}

// The table an id selects in one direction; kNone when the id is not
// converted or the map lacks its table.
Table select_table(kx_encoding id, const chmap *map, bool to_uni) {
  Table t;
  if (id == KX_ENC_UTF8) {
    t.kind = Kind::kUtf8;
    return t;
  }
  if (map == nullptr) return t;
  static const struct {
    kx_encoding id;
    uint32_t part;
  } kIso[] = {{3, 1},   {5, 2},   {7, 3},   {8, 4},   {10, 5},  {13, 6},  {16, 7},
              {18, 8},  {20, 9},  {22, 10}, {25, 13}, {26, 14}, {27, 15}};
  if (id == KX_ENC_ASCII) {
    // Towards bytes ASCII keeps only its own characters.
    t.bytes = iso_part(map, 1);
    t.kind = to_uni ? (t.bytes != nullptr ? Kind::kByteMap : Kind::kNone) : Kind::kAscii;
    return t;
  }
  for (const auto &iso : kIso) {
    if (iso.id == id) {
      t.bytes = iso_part(map, iso.part);
      break;
    }
  }
  if (t.bytes == nullptr) {
    const int32_t slot = chmap_code_page_slot(id);
    if (slot >= 0) t.bytes = map->code_pages[slot];
    if (id == KX_ENC_KOI8R) t.bytes = map->koi8r;
  }
  if (t.bytes != nullptr) {
    t.kind = Kind::kByteMap;
    return t;
  }
  switch (id) {
    case 58:
    case 66: t.cjk = map->big5, t.kind = Kind::kBig5; break;
    case 59:
    case 60:
    case 61:
    case 62:
    case 65: t.cjk = map->gb, t.kind = Kind::kGb; break;
    case 79: t.cjk = map->ksc, t.kind = Kind::kKsc; break;
    case 67: t.jp = to_uni ? map->jis_to_uni : map->uni_to_jis, t.kind = Kind::kJis; break;
    case 75: t.jp = to_uni ? map->euc_to_uni : map->uni_to_euc, t.kind = Kind::kEuc; break;
    case 76: t.jp = to_uni ? map->sjs_to_uni : map->uni_to_sjs, t.kind = Kind::kSjis; break;
    default: break;
  }
  if (t.cjk == nullptr && t.jp == nullptr) t.kind = Kind::kNone;
  return t;
}

bool is_japanese(kx_encoding id) { return id == 67 || id == 75 || id == 76; }

// The bytes cp1252 leaves undefined.
bool cp1252_undefined(const char *text, uint64_t length) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  const uint64_t n = length == 0 ? strlen(text) : length;
  for (uint64_t i = 0; i < n; ++i) {
    const unsigned char b = s[i];
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return true;
  }
  return false;
}

uint64_t unit_count(const uint16_t *units, uint64_t count) {
  if (count > 0) return count;
  uint64_t n = 0;
  while (units[n] != 0) ++n;
  return n;
}

// UCS-2 to a single-byte table: a unit no byte maps to (and a whole
// surrogate pair) gives a blank; `ascii` keeps only units below 0x80.
void units_to_single_bytes(d_string *out, dl_tab *positions, const uint16_t *units, uint64_t count,
                           const byte_map *bm, bool ascii) {
  const uint64_t n = unit_count(units, count);
  cjk::ByteSink sink(out, n);
  uint64_t j = 0;
  for (uint64_t i = 0; i < n && sink.reserve(1); ++i, ++j) {
    const uint32_t u = units[i];
    unsigned char b = ' ';
    if (ascii) {
      if (u < 0x80) b = static_cast<unsigned char>(u);
    } else if (u >= bm->first_code && u <= bm->last_code && u - bm->first_code < bm->reverse_length &&
               bm->reverse[u - bm->first_code] != 0) {
      b = bm->reverse[u - bm->first_code];
    }
    if (positions != nullptr) set_at_dl_tab(positions, static_cast<uint32_t>(j), static_cast<int32_t>(i));
    if (cjk::is_high_surrogate(u) && i + 1 < n && cjk::is_low_surrogate(units[i + 1])) ++i;
    sink.put(b);
  }
  sink.finish();
}

// UTF-8 length of one character of UCS-2 text: a surrogate pair is one
// four-byte character spanning two units.
int utf8_length_at(const uint16_t *units, size_t i, size_t *span) {
  const uint32_t u = units[i];
  *span = 1;
  if (u < 0x80) return 1;
  if (u < 0x800) return 2;
  if (cjk::is_high_surrogate(u) && cjk::is_low_surrogate(units[i + 1])) {
    *span = 2;
    return 4;
  }
  return 3;
}

// --- Lines of files ------------------------------------------------------------

// One line with its line feed; false at the end of input. 0 bytes are kept.
bool read_byte_line(FILE *in, std::string *line) {
  line->clear();
  int c;
  while ((c = getc(in)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line->empty();
}

// One line of UCS-2 units with its line feed unit; false at the end.
bool read_unit_line(FILE *in, int32_t *order, std::u16string *line) {
  line->clear();
  for (;;) {
    const uint16_t u = getunic(in, order);
    if (u == 0xFFFF) break;
    line->push_back(static_cast<char16_t>(u));
    if (u == 0x000A) break;
  }
  return !line->empty();
}

bool write_bytes(FILE *out, const d_string *bytes) {
  return bytes->length == 0 || fwrite(bytes->buffer, 1, bytes->length, out) == bytes->length;
}

// The UCS-2 lines of `in` converted to `target` and written out; the
// result of the last conversion, 0 at the first that fails.
int units_file_to(FILE *out, FILE *in, kx_encoding target, const chmap *map) {
  d_string *bytes = init_d_string(256);
  if (bytes == nullptr) return 0;
  std::u16string line;
  int32_t order = 0;
  int result = 0;
  while (read_unit_line(in, &order, &line)) {
    result = fromuni_map_chmap_with_len(bytes, nullptr, reinterpret_cast<const uint16_t *>(line.data()),
                                        line.size(), target, map);
    if (result == 0 || !write_bytes(out, bytes)) {
      result = 0;
      break;
    }
  }
  free_d_string(bytes);
  return result;
}

// A text file to UCS-2 in a temporary file, then to `target`; the
// temporary file is removed on every path.
int through_ucs2_file(FILE *out, FILE *in, kx_encoding source, kx_encoding target,
                      const chmap *map) {
  d_string *path = init_d_string(256);
  if (path == nullptr) return 0;
  FILE *scratch = nullptr;
  if (kx_tempfile(path, &scratch, nullptr) != 0) {
    free_d_string(path);
    return 0;
  }
  int result = touni_file_chmap(scratch, in, source, map);
  if (fclose(scratch) != 0) result = 0;
  if (result != 0) {
    FILE *units = fopen(path->buffer, "rb");
    result = units != nullptr ? units_file_to(out, units, target, map) : 0;
    if (units != nullptr) fclose(units);
  }
  unlink(path->buffer);
  free_d_string(path);
  return result;
}

}  // namespace

int touni_map_chmap(d_ustring *out, dl_tab *source_positions, const char *text, uint64_t length,
                    kx_encoding id, const chmap *map) {
  if (source_positions != nullptr && id != KX_ENC_UTF8)
    PUP_THROW_EXCEPTION(1, init_sprintf_d_string(
                               "Positions can only be returned for UTF-8. Source encoding is '%s'",
                               id_to_iso_char_kx_encoding(id)));
  const Table t = select_table(id, map, true);
  if (t.kind == Kind::kNone || text == nullptr) return 0;
  if (id == KX_ENC_CP1252 && cp1252_undefined(text, length)) return 0;
  switch (t.kind) {
    case Kind::kByteMap: return touni_d_ustring_byte_map_with_len(out, text, length, t.bytes);
    case Kind::kBig5: return big52uni_string(out, text, length, t.cjk);
    case Kind::kGb: return gb2uni_string(out, text, length, t.cjk);
    case Kind::kKsc: return ksc2uni_string(out, text, length, t.cjk);
    case Kind::kJis: return jp_jis_to_uni_with_len(out, text, static_cast<int64_t>(length), t.jp);
    case Kind::kEuc: return jp_euc_to_uni_with_len(out, text, static_cast<int64_t>(length), t.jp);
    case Kind::kSjis: return jp_sjs_to_uni_with_len(out, text, static_cast<int64_t>(length), t.jp);
    case Kind::kUtf8:
      utf8_to_ucs2_map_d_ustring_with_len(out, source_positions, text, length);
      return 1;
    default: return 0;
  }
}

int touni_chmap(d_ustring *out, const char *text, uint64_t length, kx_encoding id,
                const chmap *map) {
  return touni_map_chmap(out, nullptr, text, length, id, map);
}

int fromuni_map_chmap_with_len(d_string *out, dl_tab *target_positions, const uint16_t *units,
                               uint64_t count, kx_encoding id, const chmap *map) {
  const Table t = select_table(id, map, false);
  if (t.kind == Kind::kNone || units == nullptr) return 0;
  const auto n = static_cast<int64_t>(count);
  switch (t.kind) {
    case Kind::kByteMap:
    case Kind::kAscii:
      units_to_single_bytes(out, target_positions, units, count, t.bytes, t.kind == Kind::kAscii);
      return 1;
    case Kind::kBig5: uni2big5_string_with_len(out, units, count, t.cjk); return 1;
    case Kind::kGb: uni2gb_string_with_len(out, units, count, t.cjk); return 1;
    case Kind::kKsc: uni2ksc_string_with_len(out, units, count, t.cjk); return 1;
    case Kind::kJis: jp_uni_to_jis_with_len(out, units, n, t.jp); return 1;
    case Kind::kEuc: jp_uni_to_euc_with_len(out, units, n, t.jp); return 1;
    case Kind::kSjis: jp_uni_to_sjs_with_len(out, units, n, t.jp); return 1;
    case Kind::kUtf8:
      if (target_positions != nullptr)
        ucs2_to_utf8_map_d_string_with_len(target_positions, out, units, count);
      else
        ucs2_to_utf8_d_string_with_len(out, units, count);
      return 1;
    default: return 0;
  }
}

int fromuni_map_chmap(d_string *out, dl_tab *target_positions, const uint16_t *units,
                      kx_encoding id, const chmap *map) {
  return fromuni_map_chmap_with_len(out, target_positions, units, 0, id, map);
}

int fromuni_chmap(d_string *out, const uint16_t *units, kx_encoding id, const chmap *map) {
  return fromuni_map_chmap_with_len(out, nullptr, units, 0, id, map);
}

int map_map_chmap_with_len(d_string *out, dl_tab *combined, dl_tab *unit_ends, const char *text,
                           uint64_t length, kx_encoding target, kx_encoding source,
                           const chmap *map, dl_tab *source_positions, dl_tab *target_positions) {
  if (text == nullptr) return 0;
  if (length == 0 && text[0] == 0) {
    clear_d_string(out);
    return 1;
  }
  if (target == source) pup_exeption(1, "Source and target encodings are the same");
  if (unit_ends == nullptr) {
    if (source == KX_ENC_ISO8859_1 && target == KX_ENC_UTF8) {
      iso_8859_1_to_utf8_map_d_string_with_len(out, combined, text, length);
      return 1;
    }
    if (source == KX_ENC_UTF8 && target == KX_ENC_ISO8859_1) {
      utf8_to_iso_8859_1_map_d_string_with_len(out, combined, text, length);
      return 1;
    }
  }
  if (map == nullptr) return 0;
  if (is_japanese(source) && is_japanese(target) && source != target) {
    static const struct {
      kx_encoding source, target;
      int32_t kind;
      jp_maptb *chmap::*table;
    } kDirect[] = {{67, 75, JIS_TO_EUC, &chmap::jis_to_euc}, {67, 76, JIS_TO_SJS, &chmap::jis_to_sjs},
                   {75, 67, EUC_TO_JIS, &chmap::euc_to_jis}, {75, 76, EUC_TO_SJS, &chmap::euc_to_sjs},
                   {76, 75, SJS_TO_EUC, &chmap::sjs_to_euc}, {76, 67, SJS_TO_JIS, &chmap::sjs_to_jis}};
    for (const auto &d : kDirect) {
      if (d.source != source || d.target != target) continue;
      const jp_maptb *tb = map->*d.table;
      if (tb == nullptr) return 0;
      jp_conv_among_jpencoding_with_len(out, text, static_cast<int64_t>(length), d.kind, tb);
      return 1;
    }
  }
  if (length == 0) length = strlen(text);
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(length < 0xFFFFFFF0u ? length + 1 : 1));
  if (units == nullptr) return 0;
  int result = touni_map_chmap(units, source_positions, text, length, source, map);
  if (result != 0)
    result = fromuni_map_chmap_with_len(out, target_positions, units->units, units->length, target,
                                        map);
  if (result != 0 && combined != nullptr && source_positions != nullptr &&
      target_positions != nullptr && source == KX_ENC_UTF8) {
    const Table t = select_table(target, map, false);
    if (t.kind == Kind::kByteMap || t.kind == Kind::kAscii || t.kind == Kind::kUtf8) {
      for (uint64_t j = 0; j < out->length && out->buffer[j] != 0; ++j)
        set_at_dl_tab(combined, static_cast<uint32_t>(j),
                      get_at_dl_tab(source_positions,
                                    static_cast<uint32_t>(get_at_dl_tab(target_positions,
                                                                        static_cast<uint32_t>(j)))));
    }
  }
  if (result != 0 && unit_ends != nullptr && source == KX_ENC_UTF8) {
    int64_t sum = 0;
    const uint16_t *u = units->units;
    for (size_t i = 0; i < units->length && u[i] != 0;) {
      size_t span = 1;
      const int n = utf8_length_at(u, i, &span);
      sum += n;
      for (int k = 0; k < n; ++k)
        set_at_dl_tab(unit_ends, static_cast<uint32_t>(i + k), static_cast<int32_t>(sum - 1));
      i += span;
    }
  }
  free_d_ustring(units);
  return result;
}

int map_map_chmap(d_string *out, dl_tab *combined, dl_tab *unit_ends, const char *text,
                  kx_encoding target, kx_encoding source, const chmap *map,
                  dl_tab *source_positions, dl_tab *target_positions) {
  return map_map_chmap_with_len(out, combined, unit_ends, text, 0, target, source, map,
                                source_positions, target_positions);
}

int map_chmap(d_string *out, const char *text, kx_encoding target, kx_encoding source,
              const chmap *map) {
  return map_map_chmap_with_len(out, nullptr, nullptr, text, 0, target, source, map, nullptr,
                                nullptr);
}

int map_chmap_with_len(d_string *out, const char *text, uint64_t length, kx_encoding target,
                       kx_encoding source, const chmap *map) {
  return map_map_chmap_with_len(out, nullptr, nullptr, text, length, target, source, map, nullptr,
                                nullptr);
}

void touni_file_chmap_cb(const uint16_t *units, uint64_t count, FILE *out) {
  unsigned char buffer[4096];
  uint64_t done = 0;
  while (done < count) {
    const uint64_t chunk = count - done < 2048 ? count - done : 2048;
    for (uint64_t i = 0; i < chunk; ++i) {
      buffer[2 * i] = static_cast<unsigned char>(units[done + i] >> 8);
      buffer[2 * i + 1] = static_cast<unsigned char>(units[done + i]);
    }
    fwrite(buffer, 2, chunk, out);
    done += chunk;
  }
}

int touni_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map) {
  d_ustring *units = init_d_ustring(256);
  if (units == nullptr) return 0;
  std::string line;
  int result = 0;
  while (read_byte_line(in, &line)) {
    result = touni_map_chmap(units, nullptr, line.data(), line.size(), id, map);
    if (result == 0) break;
    touni_file_chmap_cb(units->units, units->length, out);
    if (ferror(out)) {
      result = 0;
      break;
    }
  }
  free_d_ustring(units);
  return result;
}

int toutf_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map) {
  return through_ucs2_file(out, in, id, KX_ENC_UTF8, map);
}

int fromuni_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map) {
  return units_file_to(out, in, id, map);
}

int fromutf_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map) {
  return through_ucs2_file(out, in, KX_ENC_UTF8, id, map);
}

int map_file_chmap(FILE *out, FILE *in, kx_encoding target, kx_encoding source,
                   const chmap *map) {
  std::string text;
  if (!cjk::read_stream_text(in, &text, SIZE_MAX)) return 0;
  d_string *bytes = init_d_string(text.size() + 16);
  if (bytes == nullptr) return 0;
  int result = map_map_chmap_with_len(bytes, nullptr, nullptr, text.c_str(), text.size(), target,
                                      source, map, nullptr, nullptr);
  if (result != 0 && !write_bytes(out, bytes)) result = 0;
  free_d_string(bytes);
  return result;
}
