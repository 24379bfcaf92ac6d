#include "encodings/entity_tables.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

// Entity numbers are positions in this list.
const char *const kEntityNames[ASCII_DEC_ENTITIES] = {
    "cent",   "pound",  "yen",    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",
    "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",
    "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "Oslash",
    "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",
    "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute",
    "ocirc",  "otilde", "ouml",   "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute",
    "thorn",  "yuml"};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int32_t entity_number_ascii_dec(const char *name) {
  for (int32_t i = 0; i < ASCII_DEC_ENTITIES; ++i)
    if (strcmp(name, kEntityNames[i]) == 0) return i;
  return ASCII_DEC_ENTITIES;
}

ascii_dec *load_ascii_dec(FILE *stream) {
  auto *table = static_cast<ascii_dec *>(kx_alloc0(sizeof(ascii_dec)));
  if (table == nullptr) return nullptr;
  table->entity_to_byte = static_cast<unsigned char *>(kx_alloc0(256));
  table->byte_to_entity = static_cast<int32_t *>(kx_alloc(256 * sizeof(int32_t)));
  d_string *line = init_d_string(120);
  if (table->entity_to_byte == nullptr || table->byte_to_entity == nullptr || line == nullptr) {
    free_d_string(line);
    rm_ascii_dec(table);
    return nullptr;
  }
  for (int i = 0; i < 256; ++i) table->byte_to_entity[i] = ASCII_DEC_ENTITIES;
  while (d_string_fgets(line, stream)) {
    const char *text = line->buffer;
    if (text[0] == 0 || text[0] == '#') continue;
    uint32_t value = 0;
    size_t pos = 0;
    bool too_large = false;
    while (text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
      if (value > 255) too_large = true, value = 256;
      ++pos;
    }
    // A byte value beyond one byte names no cell of either table.
    if (too_large) continue;
    while (is_blank(text[pos])) ++pos;
    size_t start = pos;
    while (text[pos] != 0 && !is_blank(text[pos])) ++pos;
    char name[100];
    size_t n = pos - start;
    int32_t entity = ASCII_DEC_ENTITIES;
    if (n < sizeof(name)) {
      memcpy(name, text + start, n);
      name[n] = 0;
      entity = entity_number_ascii_dec(name);
    }
    table->entity_to_byte[entity] = static_cast<unsigned char>(value);
    table->byte_to_entity[value] = entity;
  }
  free_d_string(line);
  return table;
}

void rm_ascii_dec(ascii_dec *table) {
  if (table == nullptr) return;
  kx_free(table->entity_to_byte);
  kx_free(table->byte_to_entity);
  kx_free(table);
}

void build_tr_from_absolute_ascii(unsigned char *translation, const ascii_dec *from,
                                  const ascii_dec *to) {
  memset(translation, 0, 256);
  for (int i = 0; i < 256; ++i) {
    unsigned char a = from->entity_to_byte[i];
    if (a == ASCII_DEC_ENTITIES) continue;
    unsigned char b = to->entity_to_byte[i];
    if (b == ASCII_DEC_ENTITIES) continue;
    translation[a] = b;
  }
}

int apply_tr_ascii(char *text, const unsigned char *translation) {
  for (auto *p = reinterpret_cast<unsigned char *>(text); *p != 0; ++p)
    if (translation[*p] != 0) *p = translation[*p];
  return 0;
}

void apply_n_tr_ascii(char *bytes, uint64_t count, const unsigned char *translation) {
  auto *p = reinterpret_cast<unsigned char *>(bytes);
  for (uint64_t i = 0; i < count; ++i)
    if (translation[p[i]] != 0) p[i] = translation[p[i]];
}
