#include "categories/mcatrules/text_prep.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

// Exact prefix test; strncmp stops at the text's NUL, so nothing past the
// end of the text is read.
bool at(const char *p, const char *word) { return std::strncmp(p, word, std::strlen(word)) == 0; }

bool any_at(const char *p, std::initializer_list<const char *> words) {
  for (const char *w : words)
    if (at(p, w)) return true;
  return false;
}

void blank(char *p, size_t n) { std::memset(p, ' ', n); }

// From the "meta" at p: keeps the content of a keywords or description
// META tag and blanks the rest, up to the NUL or '>' (left for the caller).
char *meta_scan(char *p) {
  blank(p, 4);
  p += 4;
  bool name_seen = false;
  while (*p && *p != '>') {
    if (any_at(p, {"name=\"", "NAME=\"", "Name=\""})) {
      blank(p, 6);
      p += 6;
      if (any_at(p, {"keywords", "KEYWORDS", "Keywords", "KeyWords"})) {
        blank(p, 8);
        p += 8;
        name_seen = true;
      } else if (any_at(p, {"description", "DESCRIPTION", "Description"})) {
        blank(p, 11);
        p += 11;
        name_seen = true;
      }
      if (!*p) break;
      *p++ = ' ';
    } else if (name_seen && any_at(p, {"content=\"", "CONTENT=\"", "Content=\""})) {
      blank(p, 9);
      p += 9;
      while (*p && *p != '"') ++p;
      name_seen = false;
      if (*p) *p++ = ' ';
    } else {
      *p++ = ' ';
    }
  }
  return p;
}

}  // namespace

void cleanup_html_mcatrules(char *text, int32_t keep_meta) {
  bool in_tag = false, in_script = false;
  char *p = text;
  while (*p) {
    if (!in_tag) {
      if (*p == '<') {
        *p = ' ';
        in_tag = true;
        if (any_at(p + 1, {"script", "SCRIPT", "Script"})) in_script = true;
        ++p;
      } else if (*p == '&' && at(p, "&nbsp;")) {
        blank(p, 6);
        p += 6;
      } else if (*p == '&' && at(p, "&amp;")) {
        blank(p, 5);
        p += 5;
      } else {
        ++p;
      }
      continue;
    }
    if (*p == '>' && !in_script) {
      *p++ = ' ';
      in_tag = false;
      continue;
    }
    if (in_script && any_at(p, {"</script>", "</SCRIPT>", "</Script>"})) {
      blank(p, 9);
      p += 9;
      in_script = false;  // still in a tag: blanked up to the next '>'
      continue;
    }
    if (keep_meta && any_at(p, {"meta", "META", "Meta"})) {
      p = meta_scan(p);
      continue;
    }
    *p++ = ' ';
  }
}

void remove_special_xml_characters(d_string *out, const char *text, int32_t keep, dl_tab *map) {
  clear_d_string(out);
  clear_dl_tab(map);
  uint32_t i = 0;
  auto emit = [&](char c, size_t from) {
    d_string_add_char(out, c);
    set_at_dl_tab(map, i++, static_cast<int32_t>(from));
  };
  for (size_t a = 0; text[a];) {
    const char *p = text + a;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '&') {
      switch (p[1]) {
        case 'a':
          if (at(p, "&amp;")) {
            emit('&', a);
            a += 5;
          } else if (at(p, "&apos;")) {
            emit(keep ? '\'' : ' ', a);
            a += 6;
          } else {
            emit('&', a);
            a += 1;
          }
          continue;
        case 'g':
          if (at(p, "&gt;")) emit('>', a), a += 4;
          else a += 1;  // the '&' is dropped
          continue;
        case 'l':
          if (at(p, "&lt;")) emit('<', a), a += 4;
          else a += 1;
          continue;
        case 'q':
          if (at(p, "&quot;")) emit('"', a), a += 6;
          else a += 1;
          continue;
        default:
          emit('&', a);
          a += 1;
          continue;
      }
    }
    if (c == '\'') {
      emit(keep ? '\'' : ' ', a++);
    } else if (c == ',' || c == '/') {
      emit(' ', a++);
    } else if (c == '?') {
      emit(keep ? '?' : '.', a++);
    } else if (c == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
      emit(' ', a);
      emit(' ', a + 1);
      a += 2;
    } else {
      emit(static_cast<char>(c), a++);
    }
  }
}

int32_t is_empty_sentence_mcatrules(const char *text) {
  for (const char *p = text; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) return 0;
  return 1;
}

void normalize_term_mcatrules(const char *text, d_string *out) {
  for (const char *p = text; *p; ++p)
    d_string_add_char(out, static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  d_string_add_char(out, '\0');
}
