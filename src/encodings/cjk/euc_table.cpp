#include "encodings/cjk/euc_table.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "encodings/cjk/cjk_internal.h"
#include "encodings/unicode/ucs2_stream.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"

namespace {


// Sorts the rows by key, keeping the order of equal keys.
void sort_pairs(euc_code_pairs *pairs) {
  std::vector<uint32_t> order(EUC_TABLE_ROWS);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [pairs](uint32_t a, uint32_t b) { return pairs->keys[a] < pairs->keys[b]; });
  euc_code_pairs sorted{};
  for (uint32_t i = 0; i < EUC_TABLE_ROWS; ++i) {
    sorted.keys[i] = pairs->keys[order[i]];
    sorted.values[i] = pairs->values[order[i]];
  }
  memcpy(pairs->keys, sorted.keys, sizeof(sorted.keys));
  memcpy(pairs->values, sorted.values, sizeof(sorted.values));
}

uint32_t lookup(const euc_code_pairs *pairs, uint32_t code) {
  const uint16_t *end = pairs->keys + EUC_TABLE_ROWS;
  const uint16_t *at = std::lower_bound(pairs->keys, end, static_cast<uint16_t>(code));
  if (code <= 0xFFFF && at != end && *at == code) return pairs->values[at - pairs->keys];
  return code;
}

euc_table *new_table() {
  euc_table *table = init_euc_table();
  if (table == nullptr) return nullptr;
  table->euc_to_uni = static_cast<euc_code_pairs *>(kx_alloc0(sizeof(euc_code_pairs)));
  table->uni_to_euc = static_cast<euc_code_pairs *>(kx_alloc0(sizeof(euc_code_pairs)));
  if (table->euc_to_uni == nullptr || table->uni_to_euc == nullptr) {
    rm_euc_table(table);
    return nullptr;
  }
  return table;
}

bool sorted(const euc_code_pairs *pairs) {
  for (uint32_t i = 1; i < EUC_TABLE_ROWS; ++i)
    if (pairs->keys[i] < pairs->keys[i - 1]) return false;
  return true;
}

}  // namespace

euc_table *init_euc_table() {
  return static_cast<euc_table *>(kx_alloc0(sizeof(euc_table)));
}

euc_table *build_euc_table(FILE *text) {
  if (text == nullptr) return nullptr;
  euc_table *table = new_table();
  if (table == nullptr) return nullptr;
  std::string body;
  if (!cjk::read_stream_text(text, &body)) {
    rm_euc_table(table);
    return nullptr;
  }
  // Lines of at most 199 characters, the JIS digits at characters 10-13 and
  // the UCS-2 digits at 17-20; a line "EOF" ends the text.
  uint32_t row = 0;
  cjk::for_each_line(body, 199, [&](const char *line, size_t length) {
    if (row >= EUC_TABLE_ROWS || (length == 3 && memcmp(line, "EOF", 3) == 0)) return false;
    if (length < 20) return true;
    const int32_t jis = cjk::four_hex_digits(line, 9), unit = cjk::four_hex_digits(line, 16);
    if (jis < 0 || unit < 0) return true;
    const uint16_t euc = static_cast<uint16_t>(jis + 0x8080);
    table->euc_to_uni->keys[row] = euc;
    table->euc_to_uni->values[row] = static_cast<uint16_t>(unit);
    table->uni_to_euc->keys[row] = static_cast<uint16_t>(unit);
    table->uni_to_euc->values[row] = euc;
    ++row;
    return true;
  });
  sort_pairs(table->euc_to_uni);
  sort_pairs(table->uni_to_euc);
  return table;
}

void write_euc_table(FILE *stream, const euc_table *table) {
  kx_write_int32_t(stream, EUC_TABLE_TYPE);
  kx_write_int32_t(stream, EUC_TABLE_VERSION);
  std::vector<unsigned char> rows(16 * EUC_TABLE_ROWS);
  for (uint32_t i = 0; i < EUC_TABLE_ROWS; ++i) {
    const uint32_t cells[4] = {table->euc_to_uni->keys[i], table->euc_to_uni->values[i],
                               table->uni_to_euc->keys[i], table->uni_to_euc->values[i]};
    for (int k = 0; k < 4; ++k) kx_put_le32(&rows[16 * i + 4 * k], cells[k]);
  }
  fwrite(rows.data(), 1, rows.size(), stream);
}

euc_table *read_euc_table(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type)) {
    pup_exeption(0, KX_BAD_EUC_TABLE);
    return nullptr;
  }
  if (type != EUC_TABLE_TYPE) {
    pup_exeption(0, KX_EUC_TABLE_WRONG_TYPE);
    return nullptr;
  }
  if (!enc_io::read_i32(stream, &version)) {
    pup_exeption(0, KX_BAD_EUC_TABLE);
    return nullptr;
  }
  if (version != EUC_TABLE_VERSION) return nullptr;
  euc_table *table = new_table();
  if (table == nullptr) return nullptr;
  std::vector<int32_t> cells(4 * EUC_TABLE_ROWS);
  bool good = enc_io::read_i32_cells(stream, cells.data(), 4 * EUC_TABLE_ROWS);
  for (uint32_t i = 0; good && i < 4 * EUC_TABLE_ROWS; ++i)
    good = cells[i] >= 0 && cells[i] <= 0xFFFF;
  if (good) {
    for (uint32_t i = 0; i < EUC_TABLE_ROWS; ++i) {
      table->euc_to_uni->keys[i] = static_cast<uint16_t>(cells[4 * i]);
      table->euc_to_uni->values[i] = static_cast<uint16_t>(cells[4 * i + 1]);
      table->uni_to_euc->keys[i] = static_cast<uint16_t>(cells[4 * i + 2]);
      table->uni_to_euc->values[i] = static_cast<uint16_t>(cells[4 * i + 3]);
    }
    // Bisection needs the keys in order.
    good = sorted(table->euc_to_uni) && sorted(table->uni_to_euc);
  }
  if (!good) {
    rm_euc_table(table);
    pup_exeption(0, KX_BAD_EUC_TABLE);
    return nullptr;
  }
  return table;
}

void rm_euc_table(euc_table *table) {
  if (table == nullptr) return;
  if (table->ref_count > 0) {
    --table->ref_count;
    return;
  }
  kx_free(table->euc_to_uni);
  kx_free(table->uni_to_euc);
  kx_free(table);
}

uint32_t euc2uni(uint32_t code, const euc_table *table) { return lookup(table->euc_to_uni, code); }
uint32_t uni2euc(uint32_t unit, const euc_table *table) { return lookup(table->uni_to_euc, unit); }

uint32_t euc2uni_str(uint16_t *out, const char *text, int32_t order, const euc_table *table) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  uint32_t n = 0;
  size_t i = 0;
  for (;;) {
    uint32_t code = s[i];
    if (code >= 0x80 && s[i + 1] != 0) {
      const uint32_t second = s[i + 1];
      code = order != 0 ? second << 8 | code : code << 8 | second;
      i += 2;
    } else {
      ++i;
    }
    out[n++] = static_cast<uint16_t>(euc2uni(code, table));
    if (code == 0) break;
  }
  out[n] = 0;
  return n;
}

void uni2euc_str(char *out, const uint16_t *units, int32_t order, const euc_table *table) {
  size_t n = 0;
  for (size_t i = 0; units[i] != 0; ++i) {
    const uint32_t v = uni2euc(units[i], table);
    if (v < 256) {
      out[n++] = static_cast<char>(v);
    } else {
      const char high = static_cast<char>(v >> 8), low = static_cast<char>(v);
      out[n++] = order != 0 ? low : high;
      out[n++] = order != 0 ? high : low;
    }
  }
  out[n] = 0;
}

uint32_t geteucc(FILE *stream, int32_t order) {
  const int first = fgetc(stream);
  if (first == EOF) return 0xFFFF;
  if (first < 0x80) return static_cast<uint32_t>(first);
  const int second = fgetc(stream);
  if (second == EOF) return static_cast<uint32_t>(first);
  return order != 0 ? static_cast<uint32_t>(first + second * 256)
                    : static_cast<uint32_t>(first * 256 + second);
}

uint32_t puteucc(uint32_t code, FILE *stream, int32_t order) {
  if (code < 256) return fputc(static_cast<int>(code), stream) == EOF ? 0xFFFF : code;
  return putc16(code, stream, order);
}

uint32_t euc2uni_file(FILE *out, FILE *in, const euc_table *table) {
  for (;;) {
    const uint32_t code = geteucc(in, 0);
    if (code == 0xFFFF) return 0xFFFF;
    putunic(static_cast<uint16_t>(euc2uni(code, table)), out, 0);
  }
}

uint32_t uni2euc_file(FILE *out, FILE *in, const euc_table *table) {
  int32_t order = 0;
  for (;;) {
    const uint16_t unit = getunic(in, &order);
    if (unit == 0xFFFF) return 0xFFFF;
    const uint32_t v = uni2euc(unit, table);
    if (v < 256)
      fputc(static_cast<int>(v), out);
    else
      putc16(v, out, order);
  }
}
