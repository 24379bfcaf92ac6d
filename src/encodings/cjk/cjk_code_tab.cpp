#include "encodings/cjk/cjk_code_tab.h"

#include <cstring>
#include <vector>

#include "encodings/checked_read.h"
#include "encodings/cjk/cjk_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

// What tells the three encodings apart.
struct Family {
  uint32_t lead_min;     // lowest lead byte
  uint32_t text_offset;  // added to the code column of the mapping text
  const char *bad;       // message for a cut or damaged file
  int32_t file_type, count_type, u2c_type, c2u_type;  // typed file (0: none)
};

constexpr Family kBig5{0xA0, 0, KX_BAD_BIG5_TAB, BIG5_MAPTB_FILE_TYPE, BIG5_COUNT_BLOCK_TYPE,
                       BIG5_UNI2CODE_BLOCK_TYPE, BIG5_CODE2UNI_BLOCK_TYPE};
constexpr Family kGb{0x81, 0x8080, KX_BAD_GB_TAB, GB_MAPTB_FILE_TYPE, GB_COUNT_BLOCK_TYPE,
                     GB_UNI2CODE_BLOCK_TYPE, GB_CODE2UNI_BLOCK_TYPE};
constexpr Family kKsc{0xA1, 0, KX_BAD_KSC_TAB, 0, 0, 0, 0};

cjk_code_tab *init_tab(uint32_t count) {
  auto *tab = static_cast<cjk_code_tab *>(kx_alloc0(sizeof(cjk_code_tab)));
  if (tab == nullptr) return nullptr;
  tab->count = count;
  tab->uni_to_code = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (count ? count : 1)));
  tab->code_to_uni = static_cast<uint16_t *>(kx_alloc0(sizeof(uint16_t) * (count ? count : 1)));
  if (tab->uni_to_code == nullptr || tab->code_to_uni == nullptr) {
    kx_free(tab->uni_to_code);
    kx_free(tab->code_to_uni);
    kx_free(tab);
    return nullptr;
  }
  return tab;
}

void rm_tab(cjk_code_tab *tab) {
  // A header over a memory image goes with its mapping or region.
  if (tab == nullptr || tab->mark == -1) return;
  kx_free(tab->uni_to_code);
  kx_free(tab->code_to_uni);
  kx_free(tab);
}


cjk_code_tab *build_tab(FILE *text, const Family &family) {
  if (text == nullptr) return nullptr;
  cjk_code_tab *tab = init_tab(CJK_CODE_TAB_COUNT);
  if (tab == nullptr) return nullptr;
  for (uint32_t i = 0; i < CJK_CODE_TAB_COUNT; ++i) {
    tab->code_to_uni[i] = static_cast<uint16_t>(i);
    tab->uni_to_code[i] = static_cast<int32_t>(i);
  }
  std::string body;
  if (!cjk::read_stream_text(text, &body)) {
    rm_tab(tab);
    return nullptr;
  }
  // Lines of at most 199 characters: "0x", four digits, one character, "0x",
  // four digits.
  cjk::for_each_line(body, 199, [&](const char *line, size_t length) {
    if (length < 13) return true;
    const int32_t code = cjk::four_hex_digits(line, 2), unit = cjk::four_hex_digits(line, 9);
    if (code >= 0 && unit >= 0) {
      const uint32_t c = (static_cast<uint32_t>(code) + family.text_offset) & 0xFFFF;
      tab->code_to_uni[c] = static_cast<uint16_t>(unit);
      tab->uni_to_code[unit] = static_cast<int32_t>(c);
    }
    return true;
  });
  return tab;
}

cjk_code_tab *read_tab(FILE *stream, const Family &family) {
  cjk_code_tab *tab = init_tab(CJK_CODE_TAB_COUNT);
  if (tab == nullptr) return nullptr;
  std::vector<int32_t> cells(2 * 4096);
  for (uint32_t done = 0; done < CJK_CODE_TAB_COUNT; done += 4096) {
    if (!enc_io::read_i32_cells(stream, cells.data(), 2 * 4096)) {
      rm_tab(tab);
      pup_exeption(0, family.bad);
      return nullptr;
    }
    for (uint32_t k = 0; k < 4096; ++k) {
      const int32_t unit = cells[2 * k], code = cells[2 * k + 1];
      if (unit < 0 || unit > 0xFFFF || code < 0 || code > 0xFFFF) {
        rm_tab(tab);
        pup_exeption(0, family.bad);
        return nullptr;
      }
      tab->code_to_uni[done + k] = static_cast<uint16_t>(unit);
      tab->uni_to_code[done + k] = code;
    }
  }
  return tab;
}

void write_tab(FILE *stream, const cjk_code_tab *tab) {
  std::vector<int32_t> cells(2 * 4096);
  const uint32_t count = tab != nullptr ? tab->count : CJK_CODE_TAB_COUNT;
  for (uint32_t done = 0; done < count; done += 4096) {
    const uint32_t chunk = count - done < 4096 ? count - done : 4096;
    for (uint32_t k = 0; k < chunk; ++k) {
      cells[2 * k] = tab != nullptr ? tab->code_to_uni[done + k] : 0;
      cells[2 * k + 1] = tab != nullptr ? tab->uni_to_code[done + k] : 0;
    }
    cjk::write_i32_cells(stream, cells.data(), 2 * chunk);
  }
}

int to_uni(d_ustring *out, const char *text, uint64_t length, const cjk_code_tab *tab,
           const Family &family) {
  const size_t n = text == nullptr ? 0 : length == 0 ? strlen(text) : length;
  cjk::UnitSink sink(out, n);
  if (!sink.ok()) {
    sink.finish();
    return 1;
  }
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  const uint16_t *c2u = tab->code_to_uni;
  size_t i = 0;
  while (i < n) {
    const uint32_t b = s[i];
    if (b < family.lead_min) {
      sink.put(c2u[b]);
      ++i;
    } else {
      if (i + 1 >= n) break;  // a lead byte last in the count
      sink.put(c2u[b << 8 | s[i + 1]]);
      i += 2;
    }
  }
  sink.finish();
  return 1;
}

int from_uni(d_string *out, const uint16_t *units, uint64_t count, const cjk_code_tab *tab,
             const Family &family) {
  uint64_t n = count;
  if (n == 0 && units != nullptr)
    while (units[n] != 0) ++n;
  cjk::ByteSink sink(out, 2 * n);
  const int32_t *u2c = tab->uni_to_code;
  const uint16_t *c2u = tab->code_to_uni;
  // At most two bytes a unit.
  if (!sink.reserve(2 * n)) n = 0;
  unsigned char *w = reinterpret_cast<unsigned char *>(sink.end());
  const unsigned char *const start = w;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t u = units[i];
    const uint32_t v = static_cast<uint32_t>(u2c[u]);
    const bool single = v < family.lead_min;
    // A two-byte code equal to its unit is one the text did not name.
    const bool pair = v <= 0xFFFF && v != u && (v >> 8) >= family.lead_min && (v & 0xFF) != 0;
    if ((single || pair) && c2u[v] == u) {
      if (pair) *w++ = static_cast<unsigned char>(v >> 8);
      *w++ = static_cast<unsigned char>(v);
      continue;
    }
    if (cjk::is_high_surrogate(u) && i + 1 < n && cjk::is_low_surrogate(units[i + 1])) ++i;
    *w++ = '?';
  }
  sink.commit(static_cast<uint64_t>(w - start));
  sink.finish();
  return 0;
}

int32_t get_code(FILE *stream, const int32_t *order, const Family &family) {
  const int first = fgetc(stream);
  if (first == EOF) return -1;
  if (static_cast<uint32_t>(first) < family.lead_min) return first;
  const int second = fgetc(stream);
  if (second == EOF) return -1;
  return order != nullptr && *order != 0 ? first + second * 256 : first * 256 + second;
}

int32_t put_code(FILE *stream, int32_t code, int32_t order) {
  if (code >= 0 && code < 256) return fputc(code, stream) == EOF ? -1 : code;
  const int high = (code >> 8) & 0xFF, low = code & 0xFF;
  const int first = order != 0 ? low : high, second = order != 0 ? high : low;
  if (fputc(first, stream) == EOF || fputc(second, stream) == EOF) return -1;
  return code;
}

void write_u2c_block(FILE *stream, const cjk_code_tab *tab, const Family &family) {
  kx_write_int32_t(stream, family.u2c_type);
  kx_write_int32_t(stream, 1);
  cjk::write_i32_cells(stream, tab->uni_to_code, tab->count);
}

void write_c2u_block(FILE *stream, const cjk_code_tab *tab, const Family &family) {
  kx_write_int32_t(stream, family.c2u_type);
  kx_write_int32_t(stream, 1);
  cjk::write_u16_cells(stream, tab->code_to_uni, tab->count);
}

void write_typed(FILE *stream, const cjk_code_tab *tab, const Family &family) {
  kx_write_int32_t(stream, family.file_type);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, family.count_type);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, static_cast<int32_t>(tab->count));
  write_u2c_block(stream, tab, family);
  write_c2u_block(stream, tab, family);
}

void report(const char *format, int32_t value) {
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string(format, static_cast<uint32_t>(value)));
}

// The type word and version of a block; false after the message.
bool block_header(FILE *stream, int32_t type, const Family &family) {
  int32_t t = 0, v = 0;
  if (!enc_io::read_i32(stream, &t) || !enc_io::read_i32(stream, &v)) {
    pup_exeption(0, family.bad);
    return false;
  }
  if (t != type) {
    report("Incorrect file type (%u)\n", t);
    return false;
  }
  if (v != 1) {
    report("Unknown version (%u)\n", v);
    return false;
  }
  return true;
}

int32_t *read_u2c(FILE *stream, uint32_t count, const Family &family) {
  if (!block_header(stream, family.u2c_type, family)) return nullptr;
  auto *cells = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * (count ? count : 1)));
  if (cells == nullptr) return nullptr;
  bool good = enc_io::read_i32_cells(stream, cells, count);
  for (uint32_t i = 0; good && i < count; ++i) good = cells[i] >= 0 && cells[i] <= 0xFFFF;
  if (!good) {
    kx_free(cells);
    pup_exeption(0, family.bad);
    return nullptr;
  }
  return cells;
}

uint16_t *read_c2u(FILE *stream, uint32_t count, const Family &family) {
  if (!block_header(stream, family.c2u_type, family)) return nullptr;
  auto *cells = static_cast<uint16_t *>(kx_alloc(sizeof(uint16_t) * (count ? count : 1)));
  if (cells == nullptr) return nullptr;
  if (!cjk::read_u16_cells(stream, cells, count)) {
    kx_free(cells);
    pup_exeption(0, family.bad);
    return nullptr;
  }
  return cells;
}

cjk_code_tab *read_typed(FILE *stream, const Family &family) {
  int32_t type = 0, version = 0, count_type = 0, count_version = 0, count = 0;
  if (!enc_io::read_i32(stream, &type)) {
    pup_exeption(0, family.bad);
    return nullptr;
  }
  if (type != family.file_type) {
    report("Incorrect file type (%u)\n", type);
    return nullptr;
  }
  if (!enc_io::read_i32(stream, &version) || !enc_io::read_i32(stream, &count_type) ||
      !enc_io::read_i32(stream, &count_version) || !enc_io::read_i32(stream, &count)) {
    pup_exeption(0, family.bad);
    return nullptr;
  }
  if (version != 1) {
    report("Unknown version (%u)\n", version);
    return nullptr;
  }
  if (count_type != family.count_type) {
    report("Unknown file type (%u)\n", count_type);
    return nullptr;
  }
  if (count_version != 1) {
    report("Unknown version (%u)\n", count_version);
    return nullptr;
  }
  // The conversions index both arrays by any 16-bit code.
  if (static_cast<uint32_t>(count) != CJK_CODE_TAB_COUNT) {
    pup_exeption(0, family.bad);
    return nullptr;
  }
  auto *tab = static_cast<cjk_code_tab *>(kx_alloc0(sizeof(cjk_code_tab)));
  if (tab == nullptr) return nullptr;
  tab->count = CJK_CODE_TAB_COUNT;
  tab->uni_to_code = read_u2c(stream, tab->count, family);
  tab->code_to_uni = tab->uni_to_code != nullptr ? read_c2u(stream, tab->count, family) : nullptr;
  if (tab->code_to_uni == nullptr) {
    rm_tab(tab);
    return nullptr;
  }
  return tab;
}

}  // namespace

big5_tab *init_big5_tab(uint32_t count) { return init_tab(count); }
gb_tab *init_gb_tab(uint32_t count) { return init_tab(count); }
ksc_tab *init_ksc_tab(uint32_t count) { return init_tab(count); }

big5_tab *build_big5_tab(FILE *text) { return build_tab(text, kBig5); }
gb_tab *build_gb_tab(FILE *text) { return build_tab(text, kGb); }
ksc_tab *build_ksc_tab(FILE *text) { return build_tab(text, kKsc); }

big5_tab *read_big5_tab(FILE *stream) { return read_tab(stream, kBig5); }
gb_tab *read_gb_tab(FILE *stream) { return read_tab(stream, kGb); }
ksc_tab *read_ksc_tab(FILE *stream) { return read_tab(stream, kKsc); }
void write_big5_tab(FILE *stream, const big5_tab *tab) { write_tab(stream, tab); }
void write_gb_tab(FILE *stream, const gb_tab *tab) { write_tab(stream, tab); }
void write_ksc_tab(FILE *stream, const ksc_tab *tab) { write_tab(stream, tab); }

bool is_empty_cjk_code_tab(const cjk_code_tab *tab) {
  if (tab == nullptr) return true;
  for (uint32_t i = 0; i < tab->count; ++i)
    if (tab->uni_to_code[i] != 0 || tab->code_to_uni[i] != 0) return false;
  return true;
}

void rm_big5_tab(big5_tab *tab) { rm_tab(tab); }
void rm_gb_tab(gb_tab *tab) { rm_tab(tab); }
void rm_ksc_tab(ksc_tab *tab) { rm_tab(tab); }

uint32_t big52uni(uint32_t code, const big5_tab *tab) { return tab->code_to_uni[code & 0xFFFF]; }
uint32_t uni2big5(uint32_t unit, const big5_tab *tab) {
  return static_cast<uint32_t>(tab->uni_to_code[unit & 0xFFFF]);
}
uint32_t gb2uni(uint32_t code, const gb_tab *tab) { return big52uni(code, tab); }
uint32_t uni2gb(uint32_t unit, const gb_tab *tab) { return uni2big5(unit, tab); }
uint32_t ksc2uni(uint32_t code, const ksc_tab *tab) { return big52uni(code, tab); }
uint32_t uni2ksc(uint32_t unit, const ksc_tab *tab) { return uni2big5(unit, tab); }

int32_t get_big5c(FILE *stream, const int32_t *order) { return get_code(stream, order, kBig5); }
int32_t put_big5c(FILE *stream, int32_t code, int32_t order) { return put_code(stream, code, order); }
int32_t get_gbc(FILE *stream, const int32_t *order) { return get_code(stream, order, kGb); }
int32_t put_gbc(FILE *stream, int32_t code, int32_t order) { return put_code(stream, code, order); }
int32_t get_kscc(FILE *stream, const int32_t *order) { return get_code(stream, order, kKsc); }
int32_t put_kscc(FILE *stream, int32_t code, int32_t order) { return put_code(stream, code, order); }

int big52uni_string(d_ustring *out, const char *text, uint64_t length, const big5_tab *tab) {
  return to_uni(out, text, length, tab, kBig5);
}
int gb2uni_string(d_ustring *out, const char *text, uint64_t length, const gb_tab *tab) {
  return to_uni(out, text, length, tab, kGb);
}
int ksc2uni_string(d_ustring *out, const char *text, uint64_t length, const ksc_tab *tab) {
  return to_uni(out, text, length, tab, kKsc);
}

int uni2big5_string_with_len(d_string *out, const uint16_t *units, uint64_t count,
                             const big5_tab *tab) {
  return from_uni(out, units, count, tab, kBig5);
}
int uni2gb_string_with_len(d_string *out, const uint16_t *units, uint64_t count,
                           const gb_tab *tab) {
  return from_uni(out, units, count, tab, kGb);
}
int uni2ksc_string_with_len(d_string *out, const uint16_t *units, uint64_t count,
                            const ksc_tab *tab) {
  return from_uni(out, units, count, tab, kKsc);
}
int uni2big5_string(d_string *out, const uint16_t *units, const big5_tab *tab) {
  return from_uni(out, units, 0, tab, kBig5);
}
int uni2gb_string(d_string *out, const uint16_t *units, const gb_tab *tab) {
  return from_uni(out, units, 0, tab, kGb);
}
int uni2ksc_string(d_string *out, const uint16_t *units, const ksc_tab *tab) {
  return from_uni(out, units, 0, tab, kKsc);
}

void write_bin_c_big5_maptb(FILE *stream, const big5_tab *tab) { write_typed(stream, tab, kBig5); }
void write_bin_c_uni2big5_maptable(FILE *stream, const big5_tab *tab) {
  write_u2c_block(stream, tab, kBig5);
}
void write_bin_c_big52uni_maptable(FILE *stream, const big5_tab *tab) {
  write_c2u_block(stream, tab, kBig5);
}
big5_tab *read_bin_c_big5_maptb(FILE *stream) { return read_typed(stream, kBig5); }
int32_t *read_bin_c_uni2big5(FILE *stream, uint32_t count) { return read_u2c(stream, count, kBig5); }
uint16_t *read_bin_c_big52uni(FILE *stream, uint32_t count) {
  return read_c2u(stream, count, kBig5);
}
void write_bin_c_gb_maptb(FILE *stream, const gb_tab *tab) { write_typed(stream, tab, kGb); }
void write_bin_c_uni2gb_maptable(FILE *stream, const gb_tab *tab) {
  write_u2c_block(stream, tab, kGb);
}
void write_bin_c_gb2uni_maptable(FILE *stream, const gb_tab *tab) {
  write_c2u_block(stream, tab, kGb);
}
gb_tab *read_bin_c_gb_maptb(FILE *stream) { return read_typed(stream, kGb); }
int32_t *read_bin_c_uni2gb(FILE *stream, uint32_t count) { return read_u2c(stream, count, kGb); }
uint16_t *read_bin_c_gb2uni(FILE *stream, uint32_t count) { return read_c2u(stream, count, kGb); }

gb_big5_tab *build_gb_big5_tab(const big5_tab *big5, const gb_tab *gb) {
  auto *cross = static_cast<gb_big5_tab *>(kx_alloc0(sizeof(gb_big5_tab)));
  if (cross == nullptr) return nullptr;
  cross->big5_to_gb = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * CJK_CODE_TAB_COUNT));
  cross->gb_to_big5 = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * CJK_CODE_TAB_COUNT));
  if (cross->big5_to_gb == nullptr || cross->gb_to_big5 == nullptr) {
    rm_gb_big5_tab(cross);
    return nullptr;
  }
  // The same character on both sides, each code converting back to it (a
  // two-byte code equal to its unit is one the text did not name).
  auto link = [](const cjk_code_tab *from, const cjk_code_tab *to, int32_t *cells) {
    for (uint32_t c = 0x100; c < CJK_CODE_TAB_COUNT; ++c) {
      const uint32_t u = from->code_to_uni[c];
      if (u == c || static_cast<uint32_t>(from->uni_to_code[u]) != c) continue;
      const uint32_t other = static_cast<uint32_t>(to->uni_to_code[u]) & 0xFFFF;
      if (other >= 0x100 && other != u && to->code_to_uni[other] == u)
        cells[c] = static_cast<int32_t>(other);
    }
  };
  link(big5, gb, cross->big5_to_gb);
  link(gb, big5, cross->gb_to_big5);
  return cross;
}

void rm_gb_big5_tab(gb_big5_tab *cross) {
  if (cross == nullptr) return;
  kx_free(cross->big5_to_gb);
  kx_free(cross->gb_to_big5);
  kx_free(cross);
}

int32_t gb2big5(uint32_t code, const gb_big5_tab *cross) { return cross->gb_to_big5[code & 0xFFFF]; }
int32_t big52gb(uint32_t code, const gb_big5_tab *cross) { return cross->big5_to_gb[code & 0xFFFF]; }
