#include "segment/j_segment.h"

#include <cstdlib>

#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "segment/j_mdic.h"
#include "segment/jp_tokenizer.h"
#include "segment/segment_common.h"

uint32_t j_segment_ustring(dl_tab *table, const d_ustring *text, const j_mdic *dic) {
  if (text == nullptr) return 0;
  const uint16_t *u = text->units;
  const uint32_t n = text->length;
  uint32_t count = 0;
  for (uint32_t i = 0; i < n && u[i] != 0;) {
    const uint16_t ch = u[i];
    int32_t code = 0;
    uint32_t c = dic->dic_fso != nullptr ? j_longest_prefixes_ustring_fso(u + i, dic, &code) : 0;
    if (c > 0 && inside_pair(u + i, c - 1)) c = 0;  // no word ends inside a character
    if (c == 0) code = 0;
    uint32_t length = c;
    int32_t value = code;
    uint32_t run = 0;
    if (is_jp_katakana(ch)) {
      while (i + run < n && is_jp_katakana(u[i + run])) ++run;
    } else if (ch < 0xFF) {
      while (i + run < n && u[i + run] != 0 && u[i + run] < 0x100) ++run;
    }
    if (run > c) {
      length = run;
      value = 0;
    } else if (length == 0) {
      length = character_units(u + i);
    }
    const uint32_t at = 4 * count;
    set_at_dl_tab(table, at, static_cast<int32_t>(length));
    set_at_dl_tab(table, at + 1, value);
    set_at_dl_tab(table, at + 2, static_cast<int32_t>(i));
    set_at_dl_tab(table, at + 3, static_cast<int32_t>(i + length - 1));
    ++count;
    i += length;
  }
  return count;
}

int32_t get_wdlen_j_segment_ustring(const dl_tab *t, uint32_t k) { return get_at_dl_tab(t, 4 * k); }
int32_t get_wdspos_j_segment_ustring(const dl_tab *t, uint32_t k) { return get_at_dl_tab(t, 4 * k + 2); }
int32_t get_wdepos_j_segment_ustring(const dl_tab *t, uint32_t k) { return get_at_dl_tab(t, 4 * k + 3); }

namespace {

uint32_t word_offset(const dl_tab *t, uint32_t k) {
  uint32_t offset = 0;
  for (uint32_t q = 0; q < k; ++q) offset += static_cast<uint32_t>(get_wdlen_j_segment_ustring(t, q));
  return offset;
}

}  // namespace

void get_wdstr_j_segment_ustring(d_ustring *out, const d_ustring *text, const dl_tab *t, uint32_t k) {
  const uint32_t from = word_offset(t, k), length = static_cast<uint32_t>(get_wdlen_j_segment_ustring(t, k));
  for (uint32_t q = from; q < from + length && q < text->length; ++q) d_ustring_add_char(out, text->units[q]);
  set_at_d_ustring(out, out->length, 0);
}

void get_wddicinfo_j_segment_ustring(d_ustring *out, const d_ustring *text, const dl_tab *t, uint32_t k,
                                     const j_mdic *dic) {
  const int32_t code = get_at_dl_tab(t, 4 * k + 1);
  d_ustring *word = init_d_ustring(16);
  get_wdstr_j_segment_ustring(word, text, t, k);
  d_ustring *info = init_d_ustring(16);
  if (code == 0) {
    strcpy_ascii_d_ustring(info, "UNKN");
  } else {
    get_wddicinfo_j_state_ustring(info, word->units, code, dic);
  }
  // Entries are joined by blanks here.
  for (uint32_t q = 0; q < info->length; ++q) d_ustring_add_char(out, info->units[q] == ',' ? ' ' : info->units[q]);
  set_at_d_ustring(out, out->length, 0);
  free_d_ustring(word);
  free_d_ustring(info);
}

void jp_segment_dictionary_path(char *out, size_t size) {
  const char *root = getenv("QUVROOT");
  snprintf(out, size, "%s/misc/zxine/jm.jmd", root != nullptr ? root : "");
}

int jp_segment_uni_file(d_ustring *out, FILE *file) {
  char path[4096];
  jp_segment_dictionary_path(path, sizeof path);
  j_mdic *dic = load_j_mdic(path);
  // Without its dictionary the tool has nothing to segment with.
  if (dic == nullptr) return 0;
  d_ustring *line = init_d_ustring(256);
  dl_tab *table = init_dl_tab(64);
  int32_t order = 0;
  while (file != nullptr && d_ustring_fgets(line, file, &order)) {
    uint32_t n = 0;
    while (n < line->length && line->units[n] != 0 && line->units[n] != 0x0A && line->units[n] != 0x0D) ++n;
    line->length = n;
    set_at_d_ustring(line, n, 0);
    if (n == 0) continue;
    const uint32_t words = j_segment_ustring(table, line, dic);
    for (uint32_t k = 0; k < words; ++k) {
      get_wdstr_j_segment_ustring(out, line, table, k);
      d_ustring_add_char(out, 0x0A);
      get_wddicinfo_j_segment_ustring(out, line, table, k, dic);
      d_ustring_add_char(out, 0x0A);
    }
  }
  set_at_d_ustring(out, out->length, 0);
  free_dl_tab(table);
  free_d_ustring(line);
  rm_j_mdic(dic);
  return 1;
}

int j_d_ustring_gets(d_ustring *out, const unsigned char *buffer, uint64_t size, uint64_t *position,
                     uint16_t delimiter, int32_t order) {
  auto unit_at = [&](uint64_t p) -> uint32_t {
    if (p + 1 >= size) return 0;  // the end of the buffer reads as a zero unit
    return order == 0 ? static_cast<uint32_t>((buffer[p] << 8) | buffer[p + 1])
                      : static_cast<uint32_t>(buffer[p] | (buffer[p + 1] << 8));
  };
  uint64_t p = *position;
  while (unit_at(p) == 0x0A || unit_at(p) == 0x0D) p += 2;
  *position = p;
  clear_d_ustring(out);
  if (unit_at(p) == 0 || unit_at(p) == delimiter) return 0;
  for (;;) {
    const uint32_t unit = unit_at(p);
    if (unit == 0) break;
    p += 2;
    if (unit != 0x0A) d_ustring_add_char(out, static_cast<uint16_t>(unit));
    if (unit == delimiter) break;
    if (unit == 0xFEFF || unit == 0xFFFE) {
      // A byte-order mark ends the line, taking a delimiter right after it.
      if (unit_at(p) == delimiter && delimiter != 0x0A) {
        d_ustring_add_char(out, delimiter);
        p += 2;
      } else if (unit_at(p) == delimiter) {
        p += 2;
      }
      break;
    }
  }
  set_at_d_ustring(out, out->length, 0);
  *position = p;
  return 1;
}

int if_j_uni_whitespace(const uint16_t *text) {
  for (uint32_t k = 0; text != nullptr && text[k] != 0 && text[k] != 0xFFFF; ++k) {
    const uint16_t c = text[k];
    if (c != 0x09 && c != 0x0A && c != 0x0D && c != 0x20 && c != 0x3000) return 0;
  }
  return 1;
}

void fprintf_jp_ustring(FILE *file, const uint16_t *text, int32_t order) {
  for (uint32_t k = 0; text != nullptr && text[k] != 0; ++k) {
    const int high = text[k] >> 8, low = text[k] & 0xFF;
    if (order == 0)
      fprintf(file, "%c%c", high, low);
    else
      fprintf(file, "%c%c", low, high);
  }
}

void printf_jp_ustring(const uint16_t *text, int32_t order) { fprintf_jp_ustring(stdout, text, order); }

int is_jp_full_width_numeral(uint16_t c) { return is_jp_numeral_kanji(c) || (c >= 0xFF10 && c <= 0xFF19) ? 1 : 0; }
