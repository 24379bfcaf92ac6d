#include "encodings/unicode/case_mapping.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "encodings/unicode/hex_fields.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"

namespace {

// Code-point tables hold at most one slot per Unicode code point; a count
// beyond that is a damaged file, not a table.
constexpr uint32_t kMaxSlots = 0x110000;
// Every conversion indexes slots 0 to 0xFFFF, so a table read from a file
// always has at least that many.
constexpr uint32_t kMinSlots = 0x10000;

void report(const char *format, const char *text) {
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string(format, text));
}

// A table in the dl_tab stream form, checked against the stream.
dl_tab *read_table(FILE *stream) {
  int32_t n;
  if (!enc_io::read_i32(stream, &n) || n < 0 || static_cast<uint32_t>(n) > kMaxSlots)
    return nullptr;
  const uint32_t count = static_cast<uint32_t>(n);
  dl_tab *table = init_dl_tab(count < kMinSlots ? kMinSlots : count);
  if (table == nullptr) return nullptr;
  if (!enc_io::read_i32_cells(stream, table->cells, count)) {
    free_dl_tab(table);
    return nullptr;
  }
  return table;
}

inline uint32_t slot(const dl_tab *table, uint32_t code) {
  if (table == nullptr || code >= table->size) return 0;
  return static_cast<uint32_t>(table->cells[code]) & 0xFFFF;
}

// Field `index` of a ';'-separated line; false when the line has fewer fields.
bool field_of(const char *line, int index, std::string *out) {
  const char *p = line;
  for (int i = 0; i < index; ++i) {
    p = strchr(p, ';');
    if (p == nullptr) return false;
    ++p;
  }
  const char *end = strchr(p, ';');
  out->assign(p, end != nullptr ? static_cast<size_t>(end - p) : strlen(p));
  return true;
}

int convert_case(d_string *out, const char *text, const dl_tab *table) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const size_t n = strlen(text);
  clear_d_string(out);
  // A character grows at most threefold (a stray byte becomes up to 3 bytes).
  if (out->capacity < 3 * n + 1 && !d_string_adjust_size(out, 3 * n + 1)) return 1;
  auto *dst = reinterpret_cast<unsigned char *>(out->buffer);
  size_t i = 0, o = 0;
  while (i < n) {
    int32_t length;
    const uint32_t code = utf8_uni(&length, text + i);
    // Characters beyond the Basic Multilingual Plane keep their case: the
    // mappings are of single units.
    const uint32_t mapped = code > 0xFFFF ? 0 : slot(table, code);
    if (mapped != 0) {
      o += static_cast<size_t>(uni2utf8(reinterpret_cast<char *>(dst + o), mapped));
    } else {
      memcpy(dst + o, p + i, static_cast<size_t>(length));
      o += static_cast<size_t>(length);
    }
    i += static_cast<size_t>(length);
  }
  dst[o] = 0;
  out->length = o;
  return 1;
}

template <typename T>
T *new_header(plmr *region) {
  void *p = region != nullptr ? plmr_alloc(region, sizeof(T)) : kx_alloc(sizeof(T));
  return static_cast<T *>(p);
}

// Relocates one table pointer of an image header; null in *ok = 0 when the
// moved record or its copy is refused.
dl_tab *relocate_table(dl_tab *stored, uint64_t delta, int sign, plmr *region, int *ok) {
  if (stored == nullptr) return nullptr;
  int fine = 1;
  void *moved = offset_pointer_checked(stored, delta, sign, 32, &fine);
  if (!fine || moved == nullptr) {
    *ok = 0;
    return nullptr;
  }
  dl_tab *copy = offset_pointers_dl_tab_with_plmr(static_cast<const dl_tab *>(moved), delta,
                                                  sign, region);
  if (copy == nullptr) *ok = 0;
  return copy;
}

void free_relocated(dl_tab *table, plmr *region) {
  if (table != nullptr && region == nullptr) kx_free(table);
}

uint64_t ftell64(FILE *stream) {
  long at = ftell(stream);
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

}  // namespace

// --- Case mappings ----------------------------------------------------------

case_mapping *init_case_mapping() {
  auto *mapping = static_cast<case_mapping *>(kx_alloc0(sizeof(case_mapping)));
  if (mapping == nullptr) return nullptr;
  mapping->lower = init_dl_tab(CASE_MAPPING_SLOTS);
  mapping->upper = init_dl_tab(CASE_MAPPING_SLOTS);
  if (mapping->lower == nullptr || mapping->upper == nullptr) {
    free_dl_tab(mapping->lower);
    free_dl_tab(mapping->upper);
    kx_free(mapping);
    return nullptr;
  }
  return mapping;
}

case_mapping *read_case_mapping(FILE *stream) {
  int32_t type;
  if (!enc_io::read_i32(stream, &type) || type != CASE_MAPPING_TYPE) {
    pup_exeption(0, "Incorrect file type.");
    return nullptr;
  }
  dl_tab *lower = read_table(stream);
  dl_tab *upper = lower != nullptr ? read_table(stream) : nullptr;
  if (upper == nullptr) {
    free_dl_tab(lower);
    pup_exeption(0, "Bad case mapping in file.");
    return nullptr;
  }
  auto *mapping = static_cast<case_mapping *>(kx_alloc0(sizeof(case_mapping)));
  if (mapping == nullptr) {
    free_dl_tab(lower);
    free_dl_tab(upper);
    return nullptr;
  }
  mapping->lower = lower;
  mapping->upper = upper;
  return mapping;
}

case_mapping *load_case_mapping(const char *path) {
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) {
    report("Unable to open %s.", path);
    return nullptr;
  }
  int32_t family;
  if (read_file_type(fp, &family) != CASE_MAPPING_TYPE) {
    p_fclose(fp);
    report("Incorrect file type in %s.", path);
    return nullptr;
  }
  case_mapping *mapping = read_case_mapping(fp);
  p_fclose(fp);
  return mapping;
}

void write_case_mapping(FILE *stream, const case_mapping *mapping) {
  kx_write_int32_t(stream, CASE_MAPPING_TYPE);
  write_dl_tab(stream, mapping->lower);
  write_dl_tab(stream, mapping->upper);
}

void rm_case_mapping(case_mapping *mapping, int32_t owner) {
  if (mapping == nullptr || mapping->owner != owner) return;
  if (mapping->ref_count >= 2) {
    --mapping->ref_count;
    return;
  }
  free_dl_tab(mapping->lower);
  free_dl_tab(mapping->upper);
  kx_free(mapping);
}

case_mapping *build_case_mapping(const char *path) {
  FILE *fp = fopen(path, "r");
  if (fp == nullptr) {
    report("Unable to open %s.", path);
    return nullptr;
  }
  case_mapping *mapping = init_case_mapping();
  d_string *line = init_d_string(300);
  d_string *value = init_d_string(20);
  if (mapping != nullptr && line != nullptr && value != nullptr) {
    std::string code;
    while (d_string_fgets(line, fp)) {
      if (line->buffer[0] == 0) continue;
      if (!field_of(line->buffer, 0, &code) || code.size() != 4) continue;
      const uint32_t c = hexa3_to_decimal(code.c_str());
      if (get_lower_case(value, line))
        set_at_dl_tab(mapping->lower, c, static_cast<int32_t>(hexa3_to_decimal(value->buffer)));
      if (get_upper_case(value, line))
        set_at_dl_tab(mapping->upper, c, static_cast<int32_t>(hexa3_to_decimal(value->buffer)));
    }
  }
  free_d_string(line);
  free_d_string(value);
  p_fclose(fp);
  return mapping;
}

static int copy_field(d_string *out, const d_string *line, int index) {
  std::string field;
  if (!field_of(line->buffer, index, &field) || field.empty()) return 0;
  strcpy_d_string(out, field.c_str());
  return 1;
}

int get_lower_case(d_string *out, const d_string *line) { return copy_field(out, line, 13); }

int get_upper_case(d_string *out, const d_string *line) { return copy_field(out, line, 12); }

int tolower_all_utf8_char_case_mapping(d_string *out, const char *text,
                                       const case_mapping *mapping) {
  return convert_case(out, text, mapping->lower);
}

int toupper_all_utf8_char_case_mapping(d_string *out, const char *text,
                                       const case_mapping *mapping) {
  return convert_case(out, text, mapping->upper);
}

// --- Punctuation mappings ---------------------------------------------------

uni_punc_mapping *init_uni_punc_mapping() {
  auto *mapping = static_cast<uni_punc_mapping *>(kx_alloc0(sizeof(uni_punc_mapping)));
  if (mapping == nullptr) return nullptr;
  mapping->table = init_dl_tab(CASE_MAPPING_SLOTS);
  if (mapping->table == nullptr) {
    kx_free(mapping);
    return nullptr;
  }
  return mapping;
}

uni_punc_mapping *read_uni_punc_mapping(FILE *stream) {
  int32_t type, count;
  if (!enc_io::read_i32(stream, &type) || type != UNI_PUNC_MAPPING_TYPE) {
    pup_exeption(0, "Incorrect file type.");
    return nullptr;
  }
  dl_tab *table = enc_io::read_i32(stream, &count) ? read_table(stream) : nullptr;
  if (table == nullptr) {
    pup_exeption(0, "Bad punctuation mapping in file.");
    return nullptr;
  }
  auto *mapping = static_cast<uni_punc_mapping *>(kx_alloc0(sizeof(uni_punc_mapping)));
  if (mapping == nullptr) {
    free_dl_tab(table);
    return nullptr;
  }
  mapping->count = count;
  mapping->table = table;
  return mapping;
}

uni_punc_mapping *load_uni_punc_mapping(const char *path) {
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) {
    report("Unable to open %s.", path);
    return nullptr;
  }
  int32_t family;
  if (read_file_type(fp, &family) != UNI_PUNC_MAPPING_TYPE) {
    p_fclose(fp);
    report("Incorrect file type in %s.", path);
    return nullptr;
  }
  uni_punc_mapping *mapping = read_uni_punc_mapping(fp);
  p_fclose(fp);
  return mapping;
}

void write_uni_punc_mapping(FILE *stream, const uni_punc_mapping *mapping) {
  kx_write_int32_t(stream, UNI_PUNC_MAPPING_TYPE);
  kx_write_int32_t(stream, mapping->count);
  write_dl_tab(stream, mapping->table);
}

void rm_uni_punc_mapping(uni_punc_mapping *mapping, int32_t owner) {
  if (mapping == nullptr || mapping->owner != owner) return;
  free_dl_tab(mapping->table);
  kx_free(mapping);
}

uni_punc_mapping *build_uni_punc_mapping(const char *path) {
  FILE *fp = fopen(path, "r");
  if (fp == nullptr) {
    report("Unable to open %s.", path);
    return nullptr;
  }
  uni_punc_mapping *mapping = init_uni_punc_mapping();
  d_string *line = init_d_string(100);
  if (mapping != nullptr && line != nullptr) {
    while (d_string_fgets(line, fp)) {
      const char *text = line->buffer;
      if (text[0] == 0) continue;
      const char *eq = strchr(text, '=');
      std::string key(text, eq != nullptr ? static_cast<size_t>(eq - text) : strlen(text));
      std::string value = (eq != nullptr && eq[1] == '>') ? std::string(eq + 2) : std::string();
      const uint32_t code = hexa3_to_decimal(key.c_str());
      const uint32_t target = hexa3_to_decimal(value.c_str());
      set_at_dl_tab(mapping->table, code, static_cast<int32_t>(target));
      ++mapping->count;
    }
  }
  free_d_string(line);
  p_fclose(fp);
  return mapping;
}

int32_t get_uni_punc_mapping_value(const uni_punc_mapping *mapping, uint32_t code) {
  if (mapping == nullptr || mapping->table == nullptr || code >= mapping->table->size) return 0;
  return mapping->table->cells[code];
}

// --- Memory images ----------------------------------------------------------

uint64_t mem_case_mapping(const case_mapping *mapping) {
  uint64_t size = amem_size(sizeof(case_mapping));
  if (mapping->lower != nullptr) size += mem_dl_tab(mapping->lower);
  if (mapping->upper != nullptr) size += mem_dl_tab(mapping->upper);
  return size;
}

uint64_t serialize_case_mapping(void *buffer, const case_mapping *mapping) {
  auto *base = static_cast<unsigned char *>(buffer);
  case_mapping header = *mapping;
  uint64_t offset = amem_size(sizeof(case_mapping));
  if (mapping->lower != nullptr) {
    header.lower = reinterpret_cast<dl_tab *>(base + offset);
    offset += amem_size(serialize_dl_tab(base + offset, mapping->lower));
  }
  if (mapping->upper != nullptr) {
    header.upper = reinterpret_cast<dl_tab *>(base + offset);
    offset += amem_size(serialize_dl_tab(base + offset, mapping->upper));
  }
  memset(base, 0, amem_size(sizeof(case_mapping)));
  memcpy(base, &header, sizeof(case_mapping));
  return offset;
}

uint64_t serialize_to_file_case_mapping(FILE *stream, const case_mapping *mapping) {
  const uint64_t start = ftell64(stream);
  // Header with null table slots, patched once the tables are written.
  kx_write_int32_t(stream, mapping->owner);
  kx_write_int32_t(stream, mapping->ref_count);
  kx_write_int64_t(stream, 0);
  kx_write_int64_t(stream, 0);
  am_align_filep(stream);
  const dl_tab *tables[2] = {mapping->lower, mapping->upper};
  for (int i = 0; i < 2; ++i) {
    if (tables[i] == nullptr) continue;
    const uint64_t at = ftell64(stream);
    if (serialize_to_file_dl_tab(stream, tables[i]) == 0) return 0;
    am_align_filep(stream);
    if (!patch_pointer_in_stream(stream, start + 8 + 8 * i, at)) return 0;
  }
  return ftell64(stream) - start;
}

case_mapping *offset_pointers_case_mapping_with_plmr(const void *image, uint64_t delta, int sign,
                                                     plmr *region) {
  if (!am_in_relocation_window(image, sizeof(case_mapping))) return nullptr;
  auto *copy = new_header<case_mapping>(region);
  if (copy == nullptr) return nullptr;
  memcpy(copy, image, sizeof(case_mapping));
  int ok = 1;
  copy->owner = -1;
  copy->lower = relocate_table(copy->lower, delta, sign, region, &ok);
  copy->upper = ok ? relocate_table(copy->upper, delta, sign, region, &ok) : nullptr;
  if (!ok) {
    free_relocated(copy->lower, region);
    free_relocated(copy->upper, region);
    if (region == nullptr) kx_free(copy);
    return nullptr;
  }
  return copy;
}

case_mapping *offset_pointers_case_mapping(const void *image, uint64_t delta, int sign) {
  return offset_pointers_case_mapping_with_plmr(image, delta, sign, nullptr);
}

uint64_t mem_uni_punc_mapping(const uni_punc_mapping *mapping) {
  uint64_t size = amem_size(sizeof(uni_punc_mapping));
  if (mapping->table != nullptr) size += mem_dl_tab(mapping->table);
  return size;
}

uint64_t serialize_uni_punc_mapping(void *buffer, const uni_punc_mapping *mapping) {
  auto *base = static_cast<unsigned char *>(buffer);
  uni_punc_mapping header = *mapping;
  uint64_t offset = amem_size(sizeof(uni_punc_mapping));
  if (mapping->table != nullptr) {
    header.table = reinterpret_cast<dl_tab *>(base + offset);
    offset += amem_size(serialize_dl_tab(base + offset, mapping->table));
  }
  memset(base, 0, amem_size(sizeof(uni_punc_mapping)));
  memcpy(base, &header, sizeof(uni_punc_mapping));
  return offset;
}

uint64_t serialize_to_file_uni_punc_mapping(FILE *stream, const uni_punc_mapping *mapping) {
  const uint64_t start = ftell64(stream);
  kx_write_int32_t(stream, mapping->owner);
  kx_write_int32_t(stream, mapping->count);
  kx_write_int64_t(stream, 0);
  am_align_filep(stream);
  if (mapping->table != nullptr) {
    const uint64_t at = ftell64(stream);
    if (serialize_to_file_dl_tab(stream, mapping->table) == 0) return 0;
    am_align_filep(stream);
    if (!patch_pointer_in_stream(stream, start + 8, at)) return 0;
  }
  return ftell64(stream) - start;
}

uni_punc_mapping *offset_pointers_uni_punc_mapping_with_plmr(const void *image, uint64_t delta,
                                                             int sign, plmr *region) {
  if (!am_in_relocation_window(image, sizeof(uni_punc_mapping))) return nullptr;
  auto *copy = new_header<uni_punc_mapping>(region);
  if (copy == nullptr) return nullptr;
  memcpy(copy, image, sizeof(uni_punc_mapping));
  int ok = 1;
  copy->owner = -1;
  copy->table = relocate_table(copy->table, delta, sign, region, &ok);
  if (!ok) {
    if (region == nullptr) kx_free(copy);
    return nullptr;
  }
  return copy;
}

uni_punc_mapping *offset_pointers_uni_punc_mapping(const void *image, uint64_t delta, int sign) {
  return offset_pointers_uni_punc_mapping_with_plmr(image, delta, sign, nullptr);
}
