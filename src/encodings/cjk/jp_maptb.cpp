#include "encodings/cjk/jp_maptb.h"

#include <cstring>
#include <string>

#include "encodings/checked_read.h"
#include "encodings/cjk/cjk_internal.h"
#include "encodings/cjk/hex_digits.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

jp_map_table new_map_table() {
  auto *cells = static_cast<uint16_t *>(kx_alloc0(JP_MAPTABLE_CELLS * sizeof(uint16_t)));
  if (cells == nullptr) return nullptr;
  auto *rows = static_cast<uint16_t **>(kx_alloc(256 * sizeof(uint16_t *)));
  if (rows == nullptr) {
    kx_free(cells);
    return nullptr;
  }
  for (int r = 0; r < 256; ++r) rows[r] = cells + r * 256;
  return rows;
}

bool table_is_zero(const jp_map_table table) {
  if (table == nullptr) return true;
  const uint16_t *cells = table[0];
  for (uint32_t i = 0; i < JP_MAPTABLE_CELLS; ++i)
    if (cells[i] != 0) return false;
  return true;
}

void report(const char *format, uint32_t value) {
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string(format, value));
}

// Which field feeds the key and the value of each kind, and how each is
// converted (true: Cal_jis_euc, false: Cal_hex_general).
struct KindFields {
  int key_field;
  bool key_euc;
  int value_field;
  bool value_euc;
};

bool kind_fields(int32_t kind, KindFields *f) {
  switch (kind) {
    case SJS_TO_EUC: *f = {1, false, 2, true}; return true;
    case SJS_TO_JIS: *f = {1, false, 2, false}; return true;
    case SJS_TO_UNI: *f = {1, false, 2, false}; return true;
    case EUC_TO_SJS: *f = {2, true, 1, false}; return true;
    case EUC_TO_JIS: *f = {2, true, 2, false}; return true;
    case EUC_TO_UNI: *f = {2, true, 3, false}; return true;
    case JIS_TO_EUC: *f = {2, false, 2, true}; return true;
    case JIS_TO_SJS: *f = {2, false, 1, false}; return true;
    case JIS_TO_UNI: *f = {2, false, 3, false}; return true;
    case UNI_TO_SJS: *f = {2, false, 1, false}; return true;
    case UNI_TO_EUC: *f = {3, false, 2, true}; return true;
    case UNI_TO_JIS: *f = {3, false, 2, false}; return true;
    default: return false;
  }
}

bool field_end(char c) { return c == '\t' || c == '\n' || c == '\r' || c == 0; }

// Walks the lines of a mapping text and stores each data line's value in
// the cell of its key.
void fill_from_text(jp_map_table table, const std::string &text, const KindFields &f) {
  const char *p = text.c_str();
  const char *end = p + text.size();
  uint16_t *cells = table[0];
  while (p < end) {
    const char *eol = static_cast<const char *>(memchr(p, '\n', end - p));
    if (eol == nullptr) eol = end;
    if (*p != '#' && p < eol) {
      const char *start[3] = {nullptr, nullptr, nullptr};
      int32_t length[3] = {0, 0, 0};
      const char *q = p;
      for (int k = 0; k < 3 && q <= eol; ++k) {
        start[k] = q;
        while (q < eol && !field_end(*q)) ++q;
        length[k] = static_cast<int32_t>(q - start[k]);
        while (q < eol && *q == '\t') ++q;
        if (q >= eol) break;
      }
      auto convert = [&](int field, bool euc) -> uint16_t {
        const int k = field - 1;
        if (start[k] == nullptr) return 0;
        return euc ? Cal_jis_euc(length[k], start[k]) : Cal_hex_general(length[k], start[k]);
      };
      const uint16_t key = convert(f.key_field, f.key_euc);
      cells[key] = convert(f.value_field, f.value_euc);
    }
    p = eol + 1;
  }
}

}  // namespace

uint16_t Cal_hex_general(int32_t length, const char *field) {
  if (length == 4)
    return static_cast<uint16_t>(16 * char_to_int(static_cast<unsigned char>(field[2])) +
                                 char_to_int(static_cast<unsigned char>(field[3])));
  if (length == 6) {
    uint32_t v = 0;
    for (int i = 2; i < 6; ++i) v = v * 16 + char_to_int(static_cast<unsigned char>(field[i]));
    return static_cast<uint16_t>(v);
  }
  return 0;
}

uint16_t Cal_jis_euc(int32_t length, const char *field) {
  if (length != 6) return 0;
  return static_cast<uint16_t>(Cal_hex_general(6, field) + 0x8080);
}

bool One_byte_char(uint32_t byte) { return byte < 0x80; }
bool HalfWidthKatakana(uint32_t byte) { return byte >= 0xA1 && byte <= 0xDF; }

void free_jp_map_table(jp_map_table table) {
  if (table == nullptr) return;
  kx_free(table[0]);
  kx_free(table);
}

jp_maptb *init_jp_maptb(int32_t kind) {
  auto *tb = static_cast<jp_maptb *>(kx_alloc0(sizeof(jp_maptb)));
  if (tb == nullptr) return nullptr;
  tb->table = new_map_table();
  if (kind == SJS_TO_UNI) tb->cp932_table = new_map_table();
  if (tb->table == nullptr || (kind == SJS_TO_UNI && tb->cp932_table == nullptr)) {
    rm_jp_maptb(tb);
    return nullptr;
  }
  return tb;
}

void rm_jp_maptb(jp_maptb *tb) {
  if (tb == nullptr) return;
  free_jp_map_table(tb->table);
  free_jp_map_table(tb->cp932_table);
  kx_free(tb);
}

bool is_empty_jp_maptb(const jp_maptb *tb) {
  return tb == nullptr || (table_is_zero(tb->table) && table_is_zero(tb->cp932_table));
}

jp_maptb *read_jp_maptb(int32_t kind, FILE *text, FILE *second) {
  KindFields fields;
  if (!kind_fields(kind, &fields) || text == nullptr) {
    fputs("Unknown contype.\n", stderr);
    return nullptr;
  }
  if (kind == SJS_TO_UNI && second == nullptr) {
    fputs("Can't open mapping table.\n", stderr);
    return nullptr;
  }
  std::string body;
  if (!cjk::read_stream_text(text, &body)) return nullptr;
  jp_maptb *tb = init_jp_maptb(kind);
  if (tb == nullptr) return nullptr;
  fill_from_text(tb->table, body, fields);
  if (kind == SJS_TO_UNI) {
    if (!cjk::read_stream_text(second, &body)) {
      rm_jp_maptb(tb);
      return nullptr;
    }
    fill_from_text(tb->cp932_table, body, fields);
  }
  return tb;
}

jp_maptb *load_jp_maptb(const char *directory, int32_t kind) {
  const char *name = nullptr;
  if (kind == SJS_TO_UNI || kind == UNI_TO_SJS)
    name = "jpconv_sjs.tab";
  else if (kind >= 0 && kind <= 12 && kind != 9)
    name = "jpconv_jis2.tab";
  if (name == nullptr) {
    fputs("Unknown contype.\n", stderr);
    return nullptr;
  }
  auto path_of = [directory](const char *file) {
    std::string path = directory != nullptr ? directory : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + file;
  };
  const std::string first_path = path_of(name);
  FILE *first = fopen(first_path.c_str(), "r");
  if (first == nullptr) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("%s: cannot open file\n", first_path.c_str()));
    return nullptr;
  }
  FILE *second = nullptr;
  if (kind == SJS_TO_UNI) {
    const std::string second_path = path_of("cp932.tab");
    second = fopen(second_path.c_str(), "r");
    if (second == nullptr) {
      PUP_THROW_EXCEPTION(0, init_sprintf_d_string("%s: cannot open file\n", second_path.c_str()));
      fclose(first);
      return nullptr;
    }
  }
  jp_maptb *tb = read_jp_maptb(kind, first, second);
  fclose(first);
  if (second != nullptr) fclose(second);
  return tb;
}

void write_bin_maptable(FILE *stream, const jp_map_table table) {
  kx_write_int32_t(stream, JP_MAPTABLE_BLOCK_TYPE);
  kx_write_int32_t(stream, JP_MAPTABLE_BLOCK_VERSION);
  if (table != nullptr) {
    cjk::write_u16_cells(stream, table[0], JP_MAPTABLE_CELLS);
  } else {
    static const uint16_t zeros[4096] = {};
    for (uint32_t done = 0; done < JP_MAPTABLE_CELLS; done += 4096)
      cjk::write_u16_cells(stream, zeros, 4096);
  }
}

void write_bin_jp_maptb(FILE *stream, const jp_maptb *tb) {
  kx_write_int32_t(stream, JP_MAPTB_FILE_TYPE);
  kx_write_int32_t(stream, JP_MAPTB_VERSION);
  write_bin_maptable(stream, tb != nullptr ? tb->table : nullptr);
  const bool second = tb != nullptr && tb->cp932_table != nullptr;
  kx_write_int32_t(stream, second ? 1 : 0);
  if (second) write_bin_maptable(stream, tb->cp932_table);
}

jp_map_table read_bin_maptable(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type) || !enc_io::read_i32(stream, &version)) {
    pup_exeption(0, KX_BAD_JP_MAPTB);
    return nullptr;
  }
  if (type != JP_MAPTABLE_BLOCK_TYPE) {
    report("incorrect file type (%u)\n", static_cast<uint32_t>(type));
    return nullptr;
  }
  if (version != JP_MAPTABLE_BLOCK_VERSION) {
    report("unknown version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  jp_map_table table = new_map_table();
  if (table == nullptr) return nullptr;
  if (!cjk::read_u16_cells(stream, table[0], JP_MAPTABLE_CELLS)) {
    free_jp_map_table(table);
    pup_exeption(0, KX_BAD_JP_MAPTB);
    return nullptr;
  }
  return table;
}

jp_maptb *read_bin_jp_maptb(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type) || !enc_io::read_i32(stream, &version)) {
    pup_exeption(0, KX_BAD_JP_MAPTB);
    return nullptr;
  }
  if (type != JP_MAPTB_FILE_TYPE) {
    report("unknown file type (%u)\n", static_cast<uint32_t>(type));
    return nullptr;
  }
  if (version != JP_MAPTB_VERSION) {
    report("unknown version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  auto *tb = static_cast<jp_maptb *>(kx_alloc0(sizeof(jp_maptb)));
  if (tb == nullptr) return nullptr;
  tb->table = read_bin_maptable(stream);
  if (tb->table == nullptr) {
    rm_jp_maptb(tb);
    return nullptr;
  }
  int32_t flag = 0;
  if (!enc_io::read_i32(stream, &flag) || (flag != 0 && flag != 1)) {
    rm_jp_maptb(tb);
    pup_exeption(0, KX_BAD_JP_MAPTB);
    return nullptr;
  }
  if (flag == 1) {
    tb->cp932_table = read_bin_maptable(stream);
    if (tb->cp932_table == nullptr) {
      rm_jp_maptb(tb);
      return nullptr;
    }
  }
  return tb;
}
