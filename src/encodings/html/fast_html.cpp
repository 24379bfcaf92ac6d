#include "encodings/html/fast_html.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

struct entity {
  const char *name;
  unsigned char value;
};

// The ISO-8859-1 character entity references of HTML 4.01 and the four
// markup characters. No name is a prefix of another.
const entity kEntities[] = {
    {"nbsp", 0xA0},   {"iexcl", 0xA1},  {"cent", 0xA2},   {"pound", 0xA3},  {"curren", 0xA4},
    {"yen", 0xA5},    {"brvbar", 0xA6}, {"sect", 0xA7},   {"uml", 0xA8},    {"copy", 0xA9},
    {"ordf", 0xAA},   {"laquo", 0xAB},  {"not", 0xAC},    {"shy", 0xAD},    {"reg", 0xAE},
    {"macr", 0xAF},   {"deg", 0xB0},    {"plusmn", 0xB1}, {"sup2", 0xB2},   {"sup3", 0xB3},
    {"acute", 0xB4},  {"micro", 0xB5},  {"para", 0xB6},   {"middot", 0xB7}, {"cedil", 0xB8},
    {"sup1", 0xB9},   {"ordm", 0xBA},   {"raquo", 0xBB},  {"frac14", 0xBC}, {"frac12", 0xBD},
    {"frac34", 0xBE}, {"iquest", 0xBF}, {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2},
    {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Aring", 0xC5},  {"AElig", 0xC6},  {"Ccedil", 0xC7},
    {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Euml", 0xCB},   {"Igrave", 0xCC},
    {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Iuml", 0xCF},   {"ETH", 0xD0},    {"Ntilde", 0xD1},
    {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"times", 0xD7},  {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Uuml", 0xDC},   {"Yacute", 0xDD}, {"THORN", 0xDE},  {"szlig", 0xDF},  {"agrave", 0xE0},
    {"aacute", 0xE1}, {"acirc", 0xE2},  {"atilde", 0xE3}, {"auml", 0xE4},   {"aring", 0xE5},
    {"aelig", 0xE6},  {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},
    {"euml", 0xEB},   {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE},  {"iuml", 0xEF},
    {"eth", 0xF0},    {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4},
    {"otilde", 0xF5}, {"ouml", 0xF6},   {"divide", 0xF7}, {"oslash", 0xF8}, {"ugrave", 0xF9},
    {"uacute", 0xFA}, {"ucirc", 0xFB},  {"uuml", 0xFC},   {"yacute", 0xFD}, {"thorn", 0xFE},
    {"yuml", 0xFF},   {"amp", 0x26},    {"lt", 0x3C},     {"gt", 0x3E},     {"quot", 0x22}};

constexpr int kEntityCount = sizeof(kEntities) / sizeof(kEntities[0]);

// Candidates grouped by initial, so that a reference is compared only with
// the names that begin with its first letter.
struct entity_groups {
  unsigned char first[128];
  unsigned char count[128];
  unsigned char order[kEntityCount];
  entity_groups() : first(), count(), order() {
    int n = 0;
    for (int c = 0; c < 128; ++c) {
      first[c] = static_cast<unsigned char>(n);
      for (int i = 0; i < kEntityCount; ++i)
        if (static_cast<unsigned char>(kEntities[i].name[0]) == c) {
          order[n++] = static_cast<unsigned char>(i);
          ++count[c];
        }
    }
  }
};

const entity_groups &groups() {
  static const entity_groups g;
  return g;
}

// Recognises a reference at p (p[0] == '&'): its value and length, or 0.
int reference_at(const unsigned char *p, unsigned char *value) {
  const unsigned char c = p[1];
  if (c == '#') {
    if (p[2] < '0' || p[2] > '9' || p[3] < '0' || p[3] > '9' || p[4] < '0' || p[4] > '9' ||
        p[5] != ';')
      return 0;
    int v = (p[2] - '0') * 100 + (p[3] - '0') * 10 + (p[4] - '0');
    if (!(v == 9 || v == 10 || v == 13 || (v >= 32 && v <= 255))) return 0;
    *value = static_cast<unsigned char>(v);
    return 6;
  }
  if (c >= 128) return 0;
  const entity_groups &g = groups();
  for (int k = 0; k < g.count[c]; ++k) {
    const entity &e = kEntities[g.order[g.first[c] + k]];
    const size_t n = strlen(e.name);
    if (strncmp(reinterpret_cast<const char *>(p + 1), e.name, n) != 0) continue;
    *value = e.value;
    return static_cast<int>(1 + n + (p[1 + n] == ';' ? 1 : 0));
  }
  return 0;
}

enum class scan { text, tag, comment, script };

}  // namespace

void fast_html_to_text_loc(d_string *out, const char *text, int32_t /*reserved*/,
                           const unsigned char *control) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const size_t n = strlen(text);
  clear_d_string(out);
  if (out->capacity < n + 1000 && !d_string_adjust_size(out, n + 1000)) return;
  auto *dst = reinterpret_cast<unsigned char *>(out->buffer);
  size_t o = 0, i = 0;
  scan state = scan::text;
  while (i < n) {
    const unsigned char c = p[i];
    switch (state) {
      case scan::script:
        if (c == '<' && p[i + 1] == '/' &&
            (strncmp(text + i, "</script>", 9) == 0 || strncmp(text + i, "</SCRIPT>", 9) == 0)) {
          state = scan::text;
          i += 9;
        } else {
          ++i;
        }
        break;
      case scan::comment:
        if (strncmp(text + i, "-->", 3) == 0) {
          state = scan::text;
          i += 3;
        } else {
          ++i;
        }
        break;
      case scan::tag:
        ++i;
        if (c == '>') state = scan::text;
        break;
      case scan::text:
        if (c == '<') {
          if ((p[i + 1] == 's' || p[i + 1] == 'S') &&
              (strncmp(text + i, "<script", 7) == 0 || strncmp(text + i, "<SCRIPT", 7) == 0)) {
            state = scan::script;
            i += 7;
          } else if (p[i + 1] == '!' && strncmp(text + i, "<!--", 4) == 0) {
            state = scan::comment;
            i += 4;
          } else {
            state = scan::tag;
            ++i;
          }
        } else if (c == '&') {
          unsigned char value;
          int length = reference_at(p + i, &value);
          if (length > 0) {
            dst[o++] = control[value] != 0 ? ' ' : value;
            i += static_cast<size_t>(length);
          } else {
            dst[o++] = '&';
            ++i;
          }
        } else {
          dst[o++] = c;
          ++i;
        }
        break;
    }
  }
  dst[o] = 0;
  out->length = o;
}

unsigned char *create_control_char_loc() {
  auto *table = static_cast<unsigned char *>(kx_alloc(256));
  if (table == nullptr) return nullptr;
  memset(table, 0, 256);
  table[0xA0] = 1;
  return table;
}
