#include "segment/j_mdic.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "encodings/cjk/euc_table.h"
#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "segment/c_mdic.h"
#include "segment/segment_common.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize/u_classifier.h"

namespace {

void bad_stream() { pup_exeption(KX_LEVEL_ERROR, "Bad j_mdic in file."); }

void report_number(const char *format, int32_t value) {
  char text[200];
  snprintf(text, sizeof text, format, value);
  pup_exeption(KX_LEVEL_ERROR, text);
}

bool have(FILE *stream, int64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || left >= bytes;
}

// A version-1 string: UCS-2 units (big-endian unless a byte-order mark
// switched the order; marks skipped), leading line feeds skipped, up to the
// next CR, LF or the end of the stream.
void read_v1_line(FILE *stream, d_ustring *out, int32_t *order) {
  clear_d_ustring(out);
  bool leading = true;
  for (;;) {
    int a = fgetc(stream);
    if (a == EOF) return;
    int b = fgetc(stream);
    if (b == EOF) return;
    uint32_t unit = *order == 1 ? static_cast<uint32_t>(a | (b << 8)) : static_cast<uint32_t>((a << 8) | b);
    if (unit == 0xFEFF) continue;
    if (unit == 0xFFFE) {
      *order = *order == 1 ? 0 : 1;
      continue;
    }
    if (unit == 0x000A && leading) continue;
    if (unit == 0x000A || unit == 0x000D) return;
    leading = false;
    d_ustring_add_char(out, static_cast<uint16_t>(unit));
  }
}

bool read_counted_string(FILE *stream, d_ustring *out) {
  clear_d_ustring(out);
  if (!have(stream, 4)) return false;
  int32_t length = kx_read_int32_t(stream);
  if (length < 0 || !have(stream, static_cast<int64_t>(length) * 2)) return false;
  for (int32_t k = 0; k < length; ++k) {
    int a = fgetc(stream);
    int b = fgetc(stream);
    if (b == EOF) return false;
    d_ustring_add_char(out, static_cast<uint16_t>(a | (b << 8)));
  }
  return true;
}

// Count and strings; each string takes at least `least` bytes.
bool read_infos(FILE *stream, j_mdic *dic, int32_t version) {
  if (!have(stream, 4)) return false;
  int32_t n = kx_read_int32_t(stream);
  int64_t least = version == 1 ? 0 : 4;
  if (n < 0 || !have(stream, static_cast<int64_t>(n) * least)) return false;
  // A version-1 string may be empty at the end of the stream; still bound
  // the table by the bytes there are (one unit each, bar the last).
  if (version == 1 && !have(stream, (static_cast<int64_t>(n) - 1) * 2)) return false;
  if (n > 0) {
    dic->infos = static_cast<d_ustring **>(kx_alloc0(sizeof(d_ustring *) * static_cast<uint32_t>(n)));
    if (dic->infos == nullptr) return false;
  }
  int32_t order = 0;
  for (int32_t i = 0; i < n; ++i) {
    dic->infos[i] = init_d_ustring(16);
    dic->nb_infos = static_cast<uint32_t>(i) + 1;
    if (version == 1)
      read_v1_line(stream, dic->infos[i], &order);
    else if (!read_counted_string(stream, dic->infos[i]))
      return false;
  }
  return true;
}

bool read_cls_slot(FILE *stream, u_classifier **slot) {
  if (!have(stream, 4)) return false;
  int32_t mark = kx_read_int32_t(stream);
  if (mark == JMDIC_ABSENT) return true;
  if (mark != JMDIC_CLS_MARK) return false;
  *slot = read_u_classifier(stream);
  if (*slot == nullptr) return false;
  hold_once(&(*slot)->ref_count);
  return true;
}

bool read_tkz_slot(FILE *stream, tokenizer_o **slot) {
  if (!have(stream, 4)) return false;
  int32_t mark = kx_read_int32_t(stream);
  if (mark == JMDIC_ABSENT) return true;
  if (mark != JMDIC_TKZ_MARK) return false;
  *slot = read_tokenizer_o(stream);
  if (*slot == nullptr) return false;
  hold_once(&(*slot)->ref_count);
  return true;
}

// EUC table, marker and automaton, strings, then the slots of the version.
// A missing automaton marker is reported and the record dropped.
j_mdic *read_body(FILE *stream, int32_t version) {
  j_mdic *dic = init_j_mdic();
  if (dic == nullptr) return nullptr;
  auto fail = [&]() -> j_mdic * {
    bad_stream();
    rm_j_mdic(dic);
    return nullptr;
  };
  dic->euc = read_euc_table(stream);
  if (dic->euc == nullptr) return fail();
  if (!have(stream, 4)) return fail();
  if (kx_read_int32_t(stream) != JMDIC_FSO_MARK) {
    report_number("This version %d J_MDIC does not contain a dictionary FSOBJECT\n", version);
    rm_j_mdic(dic);
    return nullptr;
  }
  dic->dic_fso = read_fsobject(stream);
  if (dic->dic_fso == nullptr) return fail();
  hold_once(&dic->dic_fso->ref_count);
  if (!read_infos(stream, dic, version)) return fail();
  if (version >= 2) {
    if (!read_cls_slot(stream, &dic->weight_cls) || !read_cls_slot(stream, &dic->compound_cls)) return fail();
  }
  if (version == 3) {
    if (!read_cls_slot(stream, &dic->filter_cls) || !read_cls_slot(stream, &dic->norm_cls)) return fail();
    if (!read_tkz_slot(stream, &dic->ascii_tkzo)) return fail();
  }
  return dic;
}

void write_cls_slot(FILE *stream, const u_classifier *cls) {
  if (cls == nullptr) {
    kx_write_int32_t(stream, JMDIC_ABSENT);
    return;
  }
  kx_write_int32_t(stream, JMDIC_CLS_MARK);
  write_u_classifier(stream, cls);
}

}  // namespace

j_mdic *init_j_mdic() {
  static std::atomic<uint32_t> last_serial{0};
  auto *dic = static_cast<j_mdic *>(kx_alloc0(sizeof(j_mdic)));
  if (dic != nullptr) dic->serial = last_serial.fetch_add(1, std::memory_order_relaxed) + 1;
  return dic;
}

j_mdic *build_j_mdic(FSOBJECT *fso, const uint16_t *const *infos, uint32_t n, euc_table *euc) {
  j_mdic *dic = init_j_mdic();
  if (dic == nullptr) return nullptr;
  dic->dic_fso = fso;
  if (fso != nullptr) fso->ref_count++;
  dic->euc = euc;
  if (euc != nullptr) euc->ref_count++;
  if (n > 0) {
    dic->infos = static_cast<d_ustring **>(kx_alloc0(sizeof(d_ustring *) * n));
    for (uint32_t i = 0; i < n; ++i) {
      dic->infos[i] = init_d_ustring(16);
      strcpy_d_ustring(dic->infos[i], infos[i]);
    }
    dic->nb_infos = n;
  }
  return dic;
}

void write_j_mdic(FILE *stream, const j_mdic *dic) {
  kx_write_int32_t(stream, JMDIC_FILE_TYPE);
  kx_write_int32_t(stream, JMDIC_VERSION);
  write_euc_table(stream, dic->euc);
  kx_write_int32_t(stream, JMDIC_FSO_MARK);
  write_fsobject(dic->dic_fso, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(dic->nb_infos));
  for (uint32_t i = 0; i < dic->nb_infos; ++i) {
    const d_ustring *info = dic->infos[i];
    kx_write_int32_t(stream, static_cast<int32_t>(info->length));
    for (uint32_t k = 0; k < info->length; ++k) {
      fputc(info->units[k] & 0xFF, stream);
      fputc(info->units[k] >> 8, stream);
    }
  }
  for (const u_classifier *cls : {dic->weight_cls, dic->compound_cls, dic->filter_cls, dic->norm_cls})
    write_cls_slot(stream, cls);
  if (dic->ascii_tkzo == nullptr) {
    kx_write_int32_t(stream, JMDIC_ABSENT);
  } else {
    kx_write_int32_t(stream, JMDIC_TKZ_MARK);
    write_tokenizer_o(dic->ascii_tkzo, stream);
  }
}

j_mdic *read_j_mdic(FILE *stream) {
  if (stream == nullptr || !have(stream, 4)) {
    bad_stream();
    return nullptr;
  }
  int32_t version = kx_read_int32_t(stream);
  if (version > 99) {
    if (version != JMDIC_FILE_TYPE) {
      report_number("Incorrect file type (%d)\n", version);
      return nullptr;
    }
    if (!have(stream, 4)) {
      bad_stream();
      return nullptr;
    }
    version = kx_read_int32_t(stream);
  }
  if (version < 1 || version > 3) {
    report_number("Unknown version (%d)\n", version);
    return nullptr;
  }
  return read_body(stream, version);
}

j_mdic *read_j_mdic_new(FILE *stream) {
  if (stream == nullptr || !have(stream, 4) || kx_read_int32_t(stream) != 1) return nullptr;
  return read_body(stream, 1);
}

j_mdic *load_j_mdic(const char *path) {
  FILE *stream = path != nullptr ? fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    report_path("Unable to open %s.", path);
    return nullptr;
  }
  j_mdic *dic = nullptr;
  int32_t family = 0;
  if (!have(stream, 8) || read_file_type(stream, &family) != JMDIC_FILE_TYPE)
    report_path("Incorrect file type in %s.", path);
  else
    dic = read_j_mdic(stream);
  p_fclose(stream);
  return dic;
}

void save_j_mdic(const char *path, const j_mdic *dic) {
  FILE *stream = fopen(path, "wb");
  if (stream == nullptr) {
    report_path("Unable to open %s.", path);
    return;
  }
  write_file_type(stream, KX_FAMILY_ENGINE, JMDIC_FILE_TYPE);
  write_j_mdic(stream, dic);
  p_fclose(stream);
}

void rm_j_mdic(j_mdic *dic) {
  if (dic == nullptr) return;
  if (dic->refcount != 0) {
    dic->refcount--;
    return;
  }
  for (uint32_t i = 0; i < dic->nb_infos; ++i) free_d_ustring(dic->infos[i]);
  kx_free(dic->infos);
  if (dic->dic_fso != nullptr) dic->dic_fso->rmO(dic->dic_fso, 0);
  if (dic->euc != nullptr) rm_euc_table(dic->euc);
  for (u_classifier *cls : {dic->weight_cls, dic->compound_cls, dic->filter_cls, dic->norm_cls})
    if (cls != nullptr) rm_u_classifier(cls, 0);
  if (dic->ascii_tkzo != nullptr) rm_tokenizer_o(dic->ascii_tkzo, 0);
  kx_free(dic);
}

namespace {

const char *reserved_text(int32_t code) {
  switch (code) {
    case JMDIC_CODE_NONE: return "UNKN";
    case JMDIC_CODE_ASCII:
    case JMDIC_CODE_FW_ASCII: return "ASCII";
    case JMDIC_CODE_UNKNOWN: return "UNKNOWN";
    case JMDIC_CODE_KATAKANA: return "KATAKANA";
    case JMDIC_CODE_NUM: return "NUM";
    case JMDIC_CODE_HIRAGANA: return "HIRAGANA";
    default: return nullptr;
  }
}

// Appends n units; the room is made once (a text is built for every token).
void append_units(d_ustring *out, const uint16_t *units, uint32_t n) {
  if (n == 0 || set_at_d_ustring(out, out->length + n, 0) == nullptr) return;
  std::memcpy(out->units + out->length - n, units, n * sizeof(uint16_t));
}

// Appends the entries of `info` for a word of `length` units; the number
// of entries.
int32_t append_entries(d_ustring *out, const d_ustring *info, const uint16_t *word, uint32_t length) {
  const uint16_t *u = info->units;
  const uint32_t n = info->length;
  uint32_t k = 0, cut = 0;
  int32_t entries = 0;
  while (k < n && u[k] != 0x0A) {
    if (u[k] == ',') ++k;
    uint32_t digits = k;
    while (k < n && u[k] >= '0' && u[k] <= '9') ++k;
    if (k - digits == 1) cut = u[digits] - '0';
    if (cut < length) append_units(out, word, length - cut);
    ++entries;
    // The entry's text up to its end, its "," included.
    const uint32_t from = k;
    while (k < n && u[k] != 0x0A && u[k] != ',') ++k;
    if (k < n && u[k] == ',') ++k;
    append_units(out, u + from, k - from);
  }
  return entries;
}

uint32_t ulen(const uint16_t *s) {
  uint32_t n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

}  // namespace

void get_wddicinfo_j_state_ustring(d_ustring *out, const uint16_t *word, int32_t code, const j_mdic *dic) {
  clear_d_ustring(out);
  if (const char *fixed = reserved_text(code)) {
    strcpy_ascii_d_ustring(out, fixed);
  } else if (code >= 2 && static_cast<uint32_t>(code - 2) < dic->nb_infos) {
    append_entries(out, dic->infos[code - 2], word, ulen(word));
  }
  set_at_d_ustring(out, out->length, 0);
}

int32_t morpho_analyze_j_mdic(d_ustring *out, const uint16_t *word, const j_mdic *dic, void *) {
  FSOBJECT *fso = dic->dic_fso;
  if (fso == nullptr || word == nullptr || word[0] == 0) return 0;
  walk_cursor walk(fso);
  void *cursor = walk.get();
  uint32_t state = 0, length = 0;
  for (; word[length] != 0 && state != JMDIC_ABSENT; ++length) state = step_c_mdic_fso(fso, cursor, state, word[length]);
  if (state == JMDIC_ABSENT) return 0;
  int32_t type = fso->stateType(fso, state);
  if (type == 0) return 0;
  clear_d_ustring(out);
  int32_t entries = 0;
  if (type >= 2 && static_cast<uint32_t>(type - 2) < dic->nb_infos)
    entries = append_entries(out, dic->infos[type - 2], word, length);
  set_at_d_ustring(out, out->length, 0);
  return entries;
}

namespace {

// (length, type) of every prefix of the word that ends a dictionary word.
uint32_t prefixes_walk(dl_tab *lengths, const uint16_t *word, const j_mdic *dic, dl_tab *codes) {
  FSOBJECT *fso = dic->dic_fso;
  if (fso == nullptr || word == nullptr) return 0;
  walk_cursor walk(fso);
  void *cursor = walk.get();
  uint32_t state = 0, count = 0;
  for (uint32_t i = 0; word[i] != 0; ++i) {
    state = step_c_mdic_fso(fso, cursor, state, word[i]);
    if (state == JMDIC_ABSENT) break;
    int32_t type = fso->stateType(fso, state);
    if (type != 0) {
      set_at_dl_tab(lengths, count, static_cast<int32_t>(i + 1));
      set_at_dl_tab(codes, count, word_code_j_mdic(dic, type));
      ++count;
    }
  }
  return count;
}

}  // namespace

uint32_t prefixes_in_num_j_mdic_fso_fast(dl_tab *lengths, const uint16_t *word, const j_mdic *dic, dl_tab *codes) {
  return prefixes_walk(lengths, word, dic, codes);
}

uint32_t prefixes_in_num_j_mdic_fso(dl_tab *lengths, const uint16_t *word, const j_mdic *dic, dl_tab *codes) {
  return prefixes_walk(lengths, word, dic, codes);
}

uint32_t j_longest_prefixes_ustring_fso(const uint16_t *word, const j_mdic *dic, int32_t *code) {
  FSOBJECT *fso = dic->dic_fso;
  if (fso == nullptr || word == nullptr) return 0;
  walk_cursor walk(fso);
  void *cursor = walk.get();
  uint32_t state = 0, best = 0;
  int32_t best_code = 0;
  for (uint32_t i = 0; word[i] != 0; ++i) {
    state = step_c_mdic_fso(fso, cursor, state, word[i]);
    if (state == JMDIC_ABSENT) break;
    int32_t type = fso->stateType(fso, state);
    if (type != 0) {
      best = i + 1;
      best_code = word_code_j_mdic(dic, type);
    }
  }
  if (best > 0 && code != nullptr) *code = best_code;
  return best;
}

int32_t word_code_j_mdic(const j_mdic *dic, int32_t type) {
  return type >= 2 && static_cast<uint32_t>(type - 2) < dic->nb_infos ? type : 0;
}

uint16_t jp_char_normalize(uint16_t c) {
  // Compatibility mappings of U+FF66 to U+FF9D.
  static const uint16_t kFull[] = {
      0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2,
      0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9,
      0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE,
      0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6,
      0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3};
  if (c >= 0xFF66 && c <= 0xFF9D) return kFull[c - 0xFF66];
  return c;
}

void display_dicjapanese_fso(FILE *stream, FSOBJECT *fso) { display_dicchinese_fso(stream, fso); }
