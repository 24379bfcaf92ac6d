// HTML to plain text: a pass that marks block tags (and, for the UTF-8
// converter, rewrites references) ahead of the encodings layer's byte-wise
// converter, which then does all the dropping of markup.
//
// The pass needs no scanning state of its own. A blank put before a block
// tag's '<' is copied when the converter is in text there, and skipped with
// the rest when it is inside a tag, a comment or a script block; it adds no
// '<', '>', '-' or "</script>", so every state change happens where it would
// have. A reference is rewritten into UTF-8 bytes (all 0x80 or above, which
// the converter copies and never reads as markup) or, for an ASCII character,
// into the three-digit numeric form the converter decodes itself, so nothing
// is decoded twice and no decoded '<' or '&' is read as markup.
#include "readers/html_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/html/fast_html.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "readers/html_internal.h"

namespace {

const char *const kBlockTags[] = {
    "html", "head", "title", "body", "p", "br", "div", "h1", "h2", "h3", "h4", "h5", "h6",
    "ul", "ol", "li", "dl", "dt", "dd", "table", "tr", "td", "th", "caption", "pre",
    "blockquote", "hr", "form", "option", "address", "center"};

bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_name_char(unsigned char c) {
  return is_alnum(c) || c == '-' || c == ':' || c == '_' || c == '.';
}

// p[0] is '<': a start or end tag of a block element follows.
bool block_tag_at(const unsigned char *p) {
  size_t j = p[1] == '/' ? 2 : 1;
  char name[12];
  size_t k = 0;
  while (k < 11 && is_alnum(p[j + k])) {
    const unsigned char c = p[j + k];
    name[k++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (k == 0 || k > 10 || is_name_char(p[j + k])) return false;
  name[k] = 0;
  for (const char *tag : kBlockTags)
    if (strcmp(tag, name) == 0) return true;
  return false;
}

// Numeric references to 0x80 to 0x9F name the windows-1252 characters of
// those bytes; the five bytes it leaves unassigned stay as they are.
const uint32_t kWindows1252[32] = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
    0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

// The ISO-8859-1 names and the four markup names, which are also read
// without their ';' and as prefixes (none is a prefix of another), grouped
// by initial.
struct legacy_names {
  std::vector<const html_entity *> by_initial[128];
  legacy_names() {
    int32_t n = 0;
    const html_entity *all = html_entities(&n);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = all[i].value;
      if ((v >= 0xA0 && v <= 0xFF) || v == '&' || v == '<' || v == '>' || v == '"')
        by_initial[static_cast<unsigned char>(all[i].name[0])].push_back(&all[i]);
    }
  }
};

const legacy_names &legacy() {
  static const legacy_names names;
  return names;
}

// The entry against a name of n bytes: <0, 0 or >0 as for strcmp.
int compare_name(const char *entry, const char *name, size_t n) {
  const int c = strncmp(entry, name, n);
  if (c != 0) return c;
  return entry[n] == 0 ? 0 : 1;
}

const html_entity *find_entity(const char *name, size_t n) {
  int32_t count = 0;
  const html_entity *all = html_entities(&count);
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const int c = compare_name(all[mid].name, name, n);
    if (c == 0) return &all[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

int digit_value(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A reference at p (p[0] == '&'): the bytes it takes and its character, or
// 0 when there is none.
size_t reference_at(const unsigned char *p, uint32_t *value) {
  if (p[1] == '#') {
    const bool hex = p[2] == 'x' || p[2] == 'X';
    size_t j = hex ? 3 : 2;
    const size_t first = j;
    uint32_t v = 0;
    bool too_big = false;
    for (int d; (d = digit_value(p[j], hex)) >= 0; ++j) {
      if (too_big) continue;
      v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      too_big = v > 0x10FFFF;
    }
    if (j == first) return 0;
    if (p[j] == ';') ++j;
    if (too_big || v == 0 || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    if (v >= 0x80 && v <= 0x9F) v = kWindows1252[v - 0x80];
    *value = v;
    return j;
  }
  size_t j = 1;
  while (j < 40 && is_alnum(p[j])) ++j;
  if (j > 1 && p[j] == ';') {
    if (const html_entity *e = find_entity(reinterpret_cast<const char *>(p + 1), j - 1)) {
      *value = e->value;
      return j + 1;
    }
  }
  if (p[1] >= 128) return 0;
  for (const html_entity *e : legacy().by_initial[p[1]]) {
    const size_t n = strlen(e->name);
    if (strncmp(reinterpret_cast<const char *>(p + 1), e->name, n) != 0) continue;
    *value = e->value;
    return 1 + n + (p[1 + n] == ';' ? 1 : 0);
  }
  return 0;
}

bool is_control(uint32_t v) {
  return (v < 0x20 && v != 9 && v != 10 && v != 13) || v == 0x7F || (v >= 0x80 && v <= 0x9F);
}

void put_character(std::string &out, uint32_t v, const unsigned char *table) {
  if (is_control(v) || (v < 256 && table != nullptr && table[v] != 0)) {
    out.push_back(' ');
  } else if (v < 0x80) {
    // The converter decodes this form to the byte.
    char form[8];
    form[0] = '&';
    form[1] = '#';
    form[2] = static_cast<char>('0' + v / 100);
    form[3] = static_cast<char>('0' + v / 10 % 10);
    form[4] = static_cast<char>('0' + v % 10);
    form[5] = ';';
    out.append(form, 6);
  } else {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(uni2utf8(bytes, v)));
  }
}

// The text the byte-wise converter reads.
void mark_blocks(std::string &out, const char *html, bool references, const unsigned char *table) {
  const auto *p = reinterpret_cast<const unsigned char *>(html);
  const size_t n = strlen(html);
  out.clear();
  out.reserve(n + n / 16 + 16);
  size_t from = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == '<') {
      if (block_tag_at(p + i)) {
        out.append(html + from, i - from);
        out.push_back(' ');
        from = i;
      }
    } else if (c == '&' && references) {
      uint32_t v = 0;
      const size_t length = reference_at(p + i, &v);
      if (length == 0) continue;
      out.append(html + from, i - from);
      put_character(out, v, table);
      i += length - 1;
      from = i + 1;
    }
  }
  out.append(html + from, n - from);
}

}  // namespace

size_t html_reference_at(const unsigned char *p, uint32_t *value) { return reference_at(p, value); }

void fast_html_to_text(d_string *out, const char *html, int32_t, const unsigned char *table,
                       int32_t) {
  if (out == nullptr) return;
  static const unsigned char kNone[256] = {};
  std::string marked;
  mark_blocks(marked, html != nullptr ? html : "", false, nullptr);
  fast_html_to_text_loc(out, marked.c_str(), 1, table != nullptr ? table : kNone);
}

void new_fast_html_to_text_ex(d_string *out, const char *html, int32_t,
                              const unsigned char *table, int32_t, p_engine *, int32_t, int32_t,
                              int32_t) {
  if (out == nullptr) return;
  std::string marked;
  mark_blocks(marked, html != nullptr ? html : "", true, table);
  // Only ASCII characters reach the converter as references; the table's
  // marks for them apply there.
  unsigned char ascii[256];
  for (int v = 0; v < 256; ++v) ascii[v] = v >= 0x80 ? 1 : (table != nullptr ? table[v] : 0);
  fast_html_to_text_loc(out, marked.c_str(), 1, ascii);
}

unsigned char *create_control_char() { return create_control_char_loc(); }
