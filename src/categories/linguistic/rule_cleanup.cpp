// Clean-up of a rule text before it is stored: boolean rules lose the white
// space outside their quoted terms, line lists their blank lines.
#include <cstring>
#include <string>

#include "categories/linguistic/morpho_expansions.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool line_end(char c) { return c == '\n' || c == '\r'; }

// Prefixes that make a text a boolean rule (a longer keyword passes through
// its shorter one: "(OR" admits "(ORD" and "(ORDDIST").
const char *const kBooleanStarts[] = {"(AND",  "(OR",    "(NOT", "(MIN",  "(DIST",  "(MINOC",
                                      "(START", "(END",  "(ORD", "(SENT", "(PAR",   "(NOTIN",
                                      "(NOTINSENT", "(NOTINPAR", "(ORDDIST"};

bool is_boolean(const char *text) {
  for (const char *k : kBooleanStarts)
    if (std::strncmp(text, k, std::strlen(k)) == 0) return true;
  return false;
}

// The length of an empty term at p with the comma before it and any white
// space after that comma (`,""`, `, ""`), else 0.
size_t empty_term_at(const char *p) {
  if (p[0] != ',') return 0;
  size_t e = 1;
  while (white(p[e])) ++e;
  return p[e] == '"' && p[e + 1] == '"' ? e + 2 : 0;
}

// An empty term is dropped with its comma: it could never match, and an AND
// holding it never would. True when one was.
bool clean_boolean(d_string *out, const char *p) {
  bool inside = false, escaped = false, dropped = false;
  while (*p != 0) {
    // `,""` goes wherever it stands, as it always did; white space after
    // the comma counts only outside quoted terms, where it is not a term's.
    const size_t empty =
        inside ? (p[0] == ',' && p[1] == '"' && p[2] == '"' ? 3 : 0) : empty_term_at(p);
    if (empty != 0) {
      p += empty;
      escaped = false;
      dropped = true;
      continue;
    }
    const char c = *p++;
    if (inside) {
      d_string_add_char(out, line_end(c) ? ' ' : c);
      if (c == '"' && !escaped) inside = false;
    } else if (!white(c)) {
      d_string_add_char(out, c);
      if (c == '"' && !escaped) inside = true;
    }
    escaped = c == '\\' && !escaped;
  }
  return dropped;
}

void clean_lines(d_string *out, const char *p) {
  while (*p != 0) {
    if (!line_end(*p)) {
      d_string_add_char(out, *p++);
      continue;
    }
    while (white(*p)) ++p;
    if (*p != 0) d_string_add_char(out, '\n');
  }
}

}  // namespace

int32_t clean_up_rules(d_string *out, const char *text) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (text == nullptr) return 0;
  while (white(*text)) ++text;
  if (is_boolean(text)) {
    if (clean_boolean(out, text))
      pup_exeption(KX_LEVEL_WARNING, (std::string("Empty term dropped from rule: ") + text).c_str());
  } else {
    clean_lines(out, text);
  }
  return out->length > 0 ? 1 : 0;
}
