#include "encodings/case_semantic_ext.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "encodings/chmap_conv.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"

namespace {

using Units = std::vector<uint16_t>;

void set_text(d_string *out, const char *text) { memcpy_d_string(out, text, strlen(text)); }

// Scratch of one lowercasing: conversions into and out of UCS-2.
struct Converter {
  const chmap *map;
  d_ustring *units = init_d_ustring(64);
  d_string *bytes = init_d_string(64);
  ~Converter() {
    free_d_ustring(units);
    free_d_string(bytes);
  }
  bool ready() const { return units != nullptr && bytes != nullptr; }
  bool to_units(const char *text, uint64_t length, int32_t id, Units *out) {
    if (length == 0 || touni_chmap(units, text, length, static_cast<kx_encoding>(id), map) == 0)
      return false;
    out->assign(units->units, units->units + units->length);
    return true;
  }
  bool to_bytes(const uint16_t *u, uint64_t count, int32_t id, std::string *out) {
    if (count == 0 ||
        fromuni_map_chmap_with_len(bytes, nullptr, u, count, static_cast<kx_encoding>(id), map) == 0)
      return false;
    out->assign(bytes->buffer, bytes->length);
    return true;
  }
  // The bytes of one unit in an encoding, when they read back as that unit.
  bool holds(uint16_t unit, int32_t id, std::string *out) {
    Units back;
    return to_bytes(&unit, 1, id, out) && to_units(out->data(), out->size(), id, &back) &&
           back.size() == 1 && back[0] == unit;
  }
};

// The lowercase of one unit through the accent table, or the unit itself
// when either encoding cannot carry it there and back.
uint16_t lower_unit(Converter &c, uint16_t unit, int32_t cs_encoding, int32_t text_encoding,
                    const accentuated_char *accents, d_string *scratch) {
  std::string bytes, again;
  if (!c.holds(unit, cs_encoding, &bytes)) return unit;
  tolower_all_brute_acc_char(scratch, bytes.c_str(), accents);
  Units lowered;
  if (!c.to_units(scratch->buffer, scratch->length, cs_encoding, &lowered) || lowered.size() != 1)
    return unit;
  return c.holds(lowered[0], text_encoding, &again) ? lowered[0] : unit;
}

}  // namespace

case_semantic_ext *init_case_semantic_ext() {
  return static_cast<case_semantic_ext *>(kx_alloc0(sizeof(case_semantic_ext)));
}

case_semantic_ext *build_case_semantic_ext(case_semantic *cs, chmap *map, int32_t cs_encoding,
                                           int32_t text_encoding) {
  case_semantic_ext *ext = init_case_semantic_ext();
  if (ext == nullptr) return nullptr;
  ext->cs = cs;
  ext->map = map;
  ext->cs_encoding = cs_encoding;
  ext->text_encoding = text_encoding;
  if (cs != nullptr) ++cs->ref_count;
  if (map != nullptr) ++map->ref_count;
  return ext;
}

case_semantic_ext *read_case_semantic_ext(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type) || type != CASE_SEMANTIC_EXT_TYPE) {
    pup_exeption(0, "Incorrect file type");
    return nullptr;
  }
  if (!enc_io::read_i32(stream, &version) || version != CASE_SEMANTIC_EXT_VERSION) {
    pup_exeption(0, "Unknown version");
    return nullptr;
  }
  case_semantic_ext *ext = init_case_semantic_ext();
  if (ext == nullptr) return nullptr;
  ext->cs = read_case_semantic(stream);
  if (ext->cs == nullptr) {
    kx_free(ext);
    return nullptr;
  }
  ++ext->cs->ref_count;
  if (!enc_io::read_i32(stream, &ext->cs_encoding) || !enc_io::read_i32(stream, &ext->text_encoding)) {
    pup_exeption(0, KX_BAD_CASE_SEMANTIC_EXT);
    rm_case_semantic_ext(ext, 0);
    return nullptr;
  }
  ext->map = read_chmap(stream);
  if (ext->map == nullptr) {
    rm_case_semantic_ext(ext, 0);
    return nullptr;
  }
  ++ext->map->ref_count;
  return ext;
}

case_semantic_ext *load_case_semantic_ext(const char *path) {
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) return nullptr;
  case_semantic_ext *ext = read_case_semantic_ext(fp);
  fclose(fp);
  return ext;
}

void write_case_semantic_ext(FILE *stream, const case_semantic_ext *ext) {
  kx_write_int32_t(stream, CASE_SEMANTIC_EXT_TYPE);
  kx_write_int32_t(stream, CASE_SEMANTIC_EXT_VERSION);
  write_case_semantic(stream, ext->cs);
  kx_write_int32_t(stream, ext->cs_encoding);
  kx_write_int32_t(stream, ext->text_encoding);
  if (ext->map != nullptr) {
    write_chmap(stream, ext->map);
    return;
  }
  chmap *empty = init_chmap();
  if (empty == nullptr) return;
  write_chmap(stream, empty);
  rm_chmap(empty, 0);
}

void rm_case_semantic_ext(case_semantic_ext *ext, int32_t owner) {
  if (ext == nullptr || ext->owner != owner) return;
  if (ext->ref_count >= 2) {
    --ext->ref_count;
    return;
  }
  if (ext->cs != nullptr) rm_case_semantic(ext->cs, owner);
  if (ext->map != nullptr) rm_chmap(ext->map, owner);
  kx_free(ext);
}

int tolower_enc_case_semantic_ext(d_string *out, const char *text, int32_t text_encoding,
                                  const case_semantic_ext *ext, d_string *scratch) {
  const accentuated_char *accents = ext->cs != nullptr ? ext->cs->accents : nullptr;
  if (accents == nullptr) {
    set_text(out, text);
    return 0;
  }
  if (text_encoding == ext->cs_encoding) {
    tolower_all_brute_acc_char(out, text, accents);
    return 1;
  }
  const uint64_t length = strlen(text);
  if (length == 0) {
    set_text(out, text);
    return 1;
  }
  Converter c{ext->map};
  Units units;
  std::string same;
  // Only a text that converts faithfully is lowercased.
  if (ext->map == nullptr || !c.ready() || !c.to_units(text, length, text_encoding, &units) ||
      !c.to_bytes(units.data(), units.size(), text_encoding, &same) || same != text) {
    set_text(out, text);
    return 0;
  }
  for (uint16_t &unit : units)
    unit = lower_unit(c, unit, ext->cs_encoding, text_encoding, accents, scratch);
  std::string lowered;
  if (!c.to_bytes(units.data(), units.size(), text_encoding, &lowered)) {
    pup_exeption(0, "unable to map back");
    set_text(out, text);
    return 0;
  }
  memcpy_d_string(out, lowered.data(), lowered.size());
  return 1;
}

int tolower_case_semantic_ext(d_string *out, const char *text, const case_semantic_ext *ext,
                              d_string *scratch) {
  return tolower_enc_case_semantic_ext(out, text, ext->text_encoding, ext, scratch);
}
