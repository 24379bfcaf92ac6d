#include "segment/c_mdic.h"

#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_dir_4.h"
#include "segment/segment_common.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize/u_classifier.h"

namespace {

constexpr int32_t kAbsent = 100000000;

void bad_stream() { pup_exeption(KX_LEVEL_ERROR, "Bad c_mdic in file."); }

void free_infos(c_mdic *dic) {
  for (int32_t i = 0; i < dic->nb_infos; ++i) free_d_ustring(dic->infos[i]);
  kx_free(dic->infos);
  dic->infos = nullptr;
  dic->nb_infos = 0;
}

// One information line: big-endian units up to U+000A (a byte-order mark
// switches the order for the rest of the stream and is skipped). Empty
// lines are lines: each string ends at its own line feed, so an empty one
// keeps its place. False when the stream ends before the line feed.
bool read_info_line(FILE *stream, d_ustring *out, int32_t *order) {
  clear_d_ustring(out);
  for (;;) {
    int a = fgetc(stream);
    if (a == EOF) return false;
    int b = fgetc(stream);
    if (b == EOF) return false;
    uint32_t unit = *order == 1 ? static_cast<uint32_t>(a | (b << 8)) : static_cast<uint32_t>((a << 8) | b);
    if (unit == 0xFEFF) continue;
    if (unit == 0xFFFE) {
      *order = *order == 1 ? 0 : 1;
      continue;
    }
    if (unit == 0x000A) break;
    d_ustring_add_char(out, static_cast<uint16_t>(unit));
  }
  if (out->length > 0 && out->units[out->length - 1] == 0x000D) {
    out->units[--out->length] = 0;
  }
  return true;
}

void put_unit_be(FILE *stream, uint16_t unit) {
  fputc(unit >> 8, stream);
  fputc(unit & 0xFF, stream);
}

void release_cls(u_classifier **slot, int32_t tag) {
  if (*slot != nullptr) rm_u_classifier(*slot, tag);
  *slot = nullptr;
}

void store_cls(u_classifier **slot, u_classifier *cls, int32_t tag) {
  if (cls == *slot) return;
  if (cls != nullptr) cls->ref_count++;
  release_cls(slot, tag);
  *slot = cls;
}

}  // namespace

c_mdic *init_c_mdic() { return static_cast<c_mdic *>(kx_alloc0(sizeof(c_mdic))); }

c_mdic *build_c_mdic(FSOBJECT *dic, const uint16_t *const *infos, int32_t n) {
  c_mdic *rec = init_c_mdic();
  if (rec == nullptr) return nullptr;
  rec->dic_fso = dic;
  if (dic != nullptr) dic->ref_count++;
  if (n > 0) {
    rec->infos = static_cast<d_ustring **>(kx_alloc0(sizeof(d_ustring *) * static_cast<uint32_t>(n)));
    for (int32_t i = 0; i < n; ++i) {
      rec->infos[i] = init_d_ustring(16);
      strcpy_d_ustring(rec->infos[i], infos[i]);
    }
    rec->nb_infos = n;
  }
  return rec;
}

void add_freq_info_c_mdic(c_mdic *dic, u_classifier *cls) { store_cls(&dic->freq_cls, cls, dic->owner); }
void add_comp_info_c_mdic(c_mdic *dic, u_classifier *cls) { store_cls(&dic->compound_cls, cls, dic->owner); }
void add_norm_info_c_mdic(c_mdic *dic, u_classifier *cls) { store_cls(&dic->norm_cls, cls, dic->owner); }

void add_engl_info_c_mdic(c_mdic *dic, tokenizer_o *tkzo) {
  if (tkzo == dic->ascii_tkzo) return;
  if (tkzo != nullptr) tkzo->ref_count++;
  if (dic->ascii_tkzo != nullptr) rm_tokenizer_o(dic->ascii_tkzo, 0);
  dic->ascii_tkzo = tkzo;
}

void write_c_mdic(FILE *stream, const c_mdic *dic) {
  write_fsobject(dic->dic_fso, stream);
  kx_write_int32_t(stream, dic->nb_infos);
  for (int32_t i = 0; i < dic->nb_infos; ++i) {
    const d_ustring *info = dic->infos[i];
    for (uint32_t k = 0; info != nullptr && k < info->length; ++k) put_unit_be(stream, info->units[k]);
    put_unit_be(stream, 0x000A);
  }
  for (const u_classifier *cls : {dic->freq_cls, dic->compound_cls, dic->norm_cls}) {
    if (cls == nullptr) {
      kx_write_int32_t(stream, kAbsent);
    } else {
      kx_write_int32_t(stream, CMDIC_CLS_MARK);
      write_u_classifier(stream, cls);
    }
  }
  if (dic->ascii_tkzo == nullptr) {
    kx_write_int32_t(stream, kAbsent);
  } else {
    kx_write_int32_t(stream, CMDIC_TKZ_MARK);
    write_tokenizer_o(dic->ascii_tkzo, stream);
  }
}

c_mdic *read_c_mdic(FILE *stream) {
  if (stream == nullptr) return nullptr;
  c_mdic *dic = init_c_mdic();
  if (dic == nullptr) return nullptr;
  auto fail = [&]() -> c_mdic * {
    bad_stream();
    rm_c_mdic(dic, dic->owner);
    return nullptr;
  };
  dic->dic_fso = read_fsobject(stream);
  if (dic->dic_fso == nullptr) return fail();
  hold_once(&dic->dic_fso->ref_count);
  int64_t left = kx_stream_bytes_left(stream);
  if (left < 4) return fail();
  int32_t n = kx_read_int32_t(stream);
  // Every line takes at least its two-byte line feed.
  if (n < 0 || (left >= 0 && static_cast<int64_t>(n) * 2 > left - 4)) return fail();
  if (n > 0) {
    dic->infos = static_cast<d_ustring **>(kx_alloc0(sizeof(d_ustring *) * static_cast<uint32_t>(n)));
    if (dic->infos == nullptr) return fail();
  }
  int32_t order = 0;
  for (int32_t i = 0; i < n; ++i) {
    dic->infos[i] = init_d_ustring(16);
    dic->nb_infos = i + 1;
    if (!read_info_line(stream, dic->infos[i], &order)) return fail();
  }
  u_classifier **slots[] = {&dic->freq_cls, &dic->compound_cls, &dic->norm_cls};
  for (u_classifier **slot : slots) {
    if (kx_stream_bytes_left(stream) < 4) return fail();
    if (kx_read_int32_t(stream) != CMDIC_CLS_MARK) continue;
    *slot = read_u_classifier(stream);
    if (*slot == nullptr) return fail();
    hold_once(&(*slot)->ref_count);
  }
  if (kx_stream_bytes_left(stream) < 4) return fail();
  if (kx_read_int32_t(stream) == CMDIC_TKZ_MARK) {
    dic->ascii_tkzo = read_tokenizer_o(stream);
    if (dic->ascii_tkzo == nullptr) return fail();
    hold_once(&dic->ascii_tkzo->ref_count);
  }
  return dic;
}

c_mdic *load_c_mdic(const char *path) {
  FILE *stream = path != nullptr ? fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    report_path("Unable to open %s.", path);
    return nullptr;
  }
  c_mdic *dic = nullptr;
  if (kx_stream_bytes_left(stream) < 4 || kx_read_int32_t(stream) != CMDIC_FILE_TYPE)
    report_path("Incorrect file type in %s.", path);
  else
    dic = read_c_mdic(stream);
  p_fclose(stream);
  return dic;
}

void rm_c_mdic(c_mdic *dic, int32_t owner) {
  if (dic == nullptr || owner != dic->owner) return;
  if (dic->refcount > 1) {
    dic->refcount--;
    return;
  }
  free_infos(dic);
  if (dic->dic_fso != nullptr) dic->dic_fso->rmO(dic->dic_fso, owner);
  if (dic->speed_fso != nullptr) dic->speed_fso->rmO(dic->speed_fso, owner);
  release_cls(&dic->freq_cls, owner);
  release_cls(&dic->compound_cls, owner);
  release_cls(&dic->norm_cls, owner);
  release_cls(&dic->filter_cls, owner);
  if (dic->ascii_tkzo != nullptr) rm_tokenizer_o(dic->ascii_tkzo, 0);
  kx_free(dic);
}

void display_dicchinese_fso(FILE *stream, FSOBJECT *fso) {
  void *cursor = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    fprintf(stream, "[%d,%d]:", s, fso->stateType(fso, s));
    for (void *t = fso->firstTransX(fso, cursor, s); t != nullptr; t = fso->nextTransX(fso, cursor))
      fprintf(stream, "- %x -> %d,", fso->labelX(fso, cursor, 0), fso->arrStateX(fso, cursor));
    fprintf(stream, "\n");
  }
  fso->freeTransX(fso, cursor);
}

int32_t word_code_c_mdic(const c_mdic *dic, int32_t type) {
  if (type >= 2 && type - 2 < dic->nb_infos) return type;
  return 0;
}

uint32_t step_c_mdic_fso(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t unit) {
  // The direct layout is read cell by cell: its transition-by-label slot
  // scans the cells after a missing label, and most steps of a dictionary
  // walk miss.
  if (fso->type == MUL_DIR_4_TYPE && fso->fso_object != nullptr) {
    const auto *mul = static_cast<const MUL_DIR_4 *>(fso->fso_object);
    if (uint64_t{state} + unit >= mul->size) return kAbsent;
    return step_mul_dir_4(mul, state, unit);
  }
  if (fso->firstTransLetX != nullptr) {
    if (fso->firstTransLetX(fso, cursor, state, unit, 0) == nullptr) return kAbsent;
    return fso->arrStateX(fso, cursor);
  }
  for (void *t = fso->firstTransX(fso, cursor, state); t != nullptr; t = fso->nextTransX(fso, cursor))
    if (fso->labelX(fso, cursor, 0) == unit) return fso->arrStateX(fso, cursor);
  return kAbsent;
}

namespace {

// The scanning step: every transition of the state looked at in turn.
uint32_t scan_step(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t unit) {
  for (void *t = fso->firstTransX(fso, cursor, state); t != nullptr; t = fso->nextTransX(fso, cursor))
    if (fso->labelX(fso, cursor, 0) == unit) return fso->arrStateX(fso, cursor);
  return kAbsent;
}

template <typename Step>
uint32_t prefixes_walk(dl_tab *lengths, const uint16_t *text, const c_mdic *dic, dl_tab *codes, Step step) {
  FSOBJECT *fso = dic->dic_fso;
  if (fso == nullptr || text == nullptr) return 0;
  walk_cursor walk(fso);
  void *cursor = walk.get();
  uint32_t state = 0, count = 0;
  for (uint32_t i = 0; text[i] != 0; ++i) {
    state = step(fso, cursor, state, text[i]);
    if (state == kAbsent) break;
    int32_t type = fso->stateType(fso, state);
    if (type != 0) {
      set_at_dl_tab(lengths, count, static_cast<int32_t>(i + 1));
      set_at_dl_tab(codes, count, word_code_c_mdic(dic, type));
      ++count;
    }
  }
  return count;
}

}  // namespace

uint32_t prefixes_in_num_fso(dl_tab *lengths, const uint16_t *text, const c_mdic *dic, dl_tab *codes) {
  return prefixes_walk(lengths, text, dic, codes, scan_step);
}

uint32_t prefixes_in_num_fso_fast(dl_tab *lengths, const uint16_t *text, const c_mdic *dic,
                                  dl_tab *codes) {
  return prefixes_walk(lengths, text, dic, codes, step_c_mdic_fso);
}

uint32_t c_longest_prefixes_ustring_fso(const uint16_t *text, const c_mdic *dic, int32_t *code) {
  FSOBJECT *fso = dic->dic_fso;
  if (fso == nullptr || text == nullptr) return 0;
  walk_cursor walk(fso);
  void *cursor = walk.get();
  uint32_t state = 0, best = 0;
  int32_t best_code = 0;
  for (uint32_t i = 0; text[i] != 0; ++i) {
    state = step_c_mdic_fso(fso, cursor, state, text[i]);
    if (state == kAbsent) break;
    int32_t type = fso->stateType(fso, state);
    if (type != 0) {
      best = i + 1;
      best_code = word_code_c_mdic(dic, type);
    }
  }
  if (best > 0 && code != nullptr) *code = best_code;
  return best;
}

void get_token_info_by_type_c_mdic(d_ustring *out, int32_t code, const c_mdic *dic) {
  clear_d_ustring(out);
  if (code >= 2 && code - 2 < dic->nb_infos) strcpy_d_ustring(out, dic->infos[code - 2]->units);
}

void get_token_info_c_mdic(d_ustring *out, const uint16_t *text, const c_mdic *dic) {
  clear_d_ustring(out);
  int32_t code = 0;
  if (c_longest_prefixes_ustring_fso(text, dic, &code) > 0) get_token_info_by_type_c_mdic(out, code, dic);
}

void get_wddicinfo_c_state_ustring(d_ustring *out, const uint16_t *, int32_t code, const c_mdic *dic) {
  clear_d_ustring(out);
  const char *fixed = nullptr;
  switch (code) {
    case CMDIC_CODE_NONE: fixed = "UNKN"; break;
    case CMDIC_CODE_ASCII:
    case CMDIC_CODE_FW_ASCII: fixed = "ASCII"; break;
    case CMDIC_CODE_KATAKANA: fixed = "KATAKANA"; break;
    case CMDIC_CODE_UNKNOWN: fixed = "UNKNOWN"; break;
    case CMDIC_CODE_NUM: fixed = "NUM"; break;
    default: break;
  }
  if (fixed != nullptr) {
    strcpy_ascii_d_ustring(out, fixed);
  } else if (code >= 2 && code - 2 < dic->nb_infos) {
    const d_ustring *info = dic->infos[code - 2];
    uint32_t k = 0, n = info->length;
    const uint16_t *u = info->units;
    while (k < n) {
      if (u[k] == ',') ++k;
      if (k < n && u[k] == 0x0A) ++k;
      while (k < n && u[k] >= '0' && u[k] <= '9') ++k;
      while (k < n) {
        if (u[k] == ',') {
          d_ustring_add_char(out, ' ');
          break;
        }
        if (u[k] == 0x0A) break;
        d_ustring_add_char(out, u[k++]);
      }
    }
  }
  set_at_d_ustring(out, out->length, 0);
}

int32_t lookup_fso_entry(const uint16_t *text, FSOBJECT *fso) {
  if (fso == nullptr || text == nullptr) return 0;
  walk_cursor walk(fso);
  uint32_t state = 0;
  for (uint32_t i = 0; text[i] != 0 && state != kAbsent; ++i) state = step_c_mdic_fso(fso, walk.get(), state, text[i]);
  if (state == kAbsent) return 0;
  int32_t type = fso->stateType(fso, state);
  return type == 0 ? 0 : type - 1;
}

uint32_t c_segment_ustring(dl_tab *out, const uint16_t *text, const c_mdic *dic) {
  uint32_t count = 0;
  for (uint32_t i = 0; text != nullptr && text[i] != 0;) {
    uint32_t length = 0;
    int32_t value = 0;
    if (text[i] < 0x4E00) {
      while (text[i + length] != 0 && text[i + length] < 0x4E00) ++length;
    } else {
      length = c_longest_prefixes_ustring_fso(text + i, dic, &value);
      if (length == 0) {
        length = 1;
        value = 0;
      }
    }
    set_at_dl_tab(out, 2 * count, static_cast<int32_t>(length));
    set_at_dl_tab(out, 2 * count + 1, value);
    ++count;
    i += length;
  }
  return count;
}

// ---------------------------------------------------------------- sentences

namespace {

bool ends_sentence(uint16_t u) {
  switch (u) {
    case 0x3002: case 0xFE52: case 0xFE56: case 0xFE57: case 0xFF01: case 0xFF0E: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint32_t first_sentense_chinese(d_ustring *out, const uint16_t *text) {
  clear_d_ustring(out);
  uint32_t i = 0;
  for (; text != nullptr && text[i] != 0; ++i) {
    uint16_t u = text[i];
    d_ustring_add_char(out, u);
    if (ends_sentence(u)) return i + 1;
    if ((u == '!' || u == '.' || u == '?') && (text[i + 1] == ' ' || text[i + 1] == 0)) return i + 1;
  }
  set_at_d_ustring(out, out->length, 0);
  return i;
}

uint32_t next_sentense_chinese(d_ustring *out, const uint16_t *text) { return first_sentense_chinese(out, text); }

uint64_t first_sentense_chinese_utf8(d_string *out, const char *text) {
  d_ustring *wide = init_d_ustring(text != nullptr ? static_cast<uint32_t>(strlen(text)) + 1 : 1);
  d_ustring *sentence = init_d_ustring(64);
  utf8_to_ucs2_d_ustring(wide, text != nullptr ? text : "");
  first_sentense_chinese(sentence, wide->units);
  ucs2_to_utf8_d_string(out, sentence->units);
  free_d_ustring(wide);
  free_d_ustring(sentence);
  return out->length;
}

uint64_t next_sentense_chinese_utf8(d_string *out, const char *text) { return first_sentense_chinese_utf8(out, text); }

uint64_t first_paragraph_chinese_utf8(d_string *out, const char *text) {
  clear_d_string(out);
  if (text == nullptr) return 0;
  uint64_t i = 0;
  while (text[i] == '\n') ++i;
  uint64_t start = i;
  while (text[i] != 0 && text[i] != '\n') ++i;
  for (uint64_t k = start; k < i; ++k) d_string_add_char(out, text[k]);
  set_at_d_string(out, out->length, 0);
  return i;
}

uint64_t next_paragraph_chinese_utf8(d_string *out, const char *text) { return first_paragraph_chinese_utf8(out, text); }
