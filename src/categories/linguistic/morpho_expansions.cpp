// Widening of marked terms in boolean rules, and the case types of words.
#include "categories/linguistic/morpho_expansions.h"

#include <cstring>
#include <initializer_list>

#include "categories/language_services.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/unicode_db.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hash_string.h"
#include "foundation/pools.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

// The scratch strings of one call: from the pool when there is one.
struct scratch {
  ds_engine *pool;
  d_string *term, *prefix, *annotation, *forms, *recased, *before;
  explicit scratch(ds_engine *p) : pool(p) {
    d_string **all[] = {&term, &prefix, &annotation, &forms, &recased, &before};
    for (d_string **s : all) {
      *s = pool != nullptr ? get_ds_ds_engine(pool) : init_d_string(100);
      clear_d_string(*s);
    }
  }
  ~scratch() {
    for (d_string *s : {term, prefix, annotation, forms, recased, before}) {
      if (pool != nullptr)
        release_ds_ds_engine(pool, s);
      else
        free_d_string(s);
    }
  }
};

void append(d_string *out, const char *bytes, uint64_t n) { memcat_d_string(out, bytes, n); }
void append(d_string *out, const d_string *s) { memcat_d_string(out, s->buffer, s->length); }
void append(d_string *out, const char *text) { memcat_d_string(out, text, std::strlen(text)); }

// What a marker says.
struct marker {
  bool found = false;
  char pos = 0;          // 'N', 'V', 'A' or 0
  char code[3] = {0};    // the language code, empty when none
  bool keep_case = false;
};

bool code_byte(char c) { return c != 0 && c != '"' && c != '\\'; }

// The marker whose "@" is at text[at], when the rest up to the closing
// quote has its shape: the offset of that quote, else 0.
uint64_t read_marker(const char *text, uint64_t at, marker *m) {
  uint64_t p = at + 1;
  marker r;
  switch (text[p]) {
    case 'N': case 'n': r.pos = 'N'; ++p; break;
    case 'V': case 'v': r.pos = 'V'; ++p; break;
    case 'A': case 'a': r.pos = 'A'; ++p; break;
    default: break;
  }
  if (text[p] == ':' && code_byte(text[p + 1]) && code_byte(text[p + 2])) {
    r.code[0] = text[p + 1];
    r.code[1] = text[p + 2];
    p += 3;
  }
  if (text[p] == '_' && text[p + 1] == 'C') {
    r.keep_case = true;
    p += 2;
  }
  if (text[p] != '"') return 0;
  r.found = true;
  *m = r;
  return p;
}

// A term annotation after the closing quote at text[q]: ":" and the
// characters up to and including a ':' followed by the end, ',' or ')'. One
// without that closing ':' ends before the next ',' or ')' or at the end, so
// that it never takes the operands after it. The offset after it.
uint64_t read_annotation(const char *text, uint64_t q, d_string *annotation) {
  uint64_t p = q + 1;
  if (text[p] != ':') return p;
  uint64_t e = p + 1;
  for (;; ++e) {
    const char c = text[e];
    if (c == 0 || c == ',' || c == ')') break;
    if (c == ':' && (text[e + 1] == 0 || text[e + 1] == ',' || text[e + 1] == ')')) {
      ++e;
      break;
    }
  }
  append(annotation, text + p, e - p);
  return e;
}

struct resources {
  language_pkg *package = nullptr;
  language_pkg_context *context = nullptr;
  language_pkg_mem_engine *engine = nullptr;
  bool complete() const { return package != nullptr && context != nullptr && engine != nullptr; }
};

resources entries_at(const dp_tab *packages, const dp_tab *contexts, const dp_tab *engines, uint32_t i) {
  resources r;
  if (packages == nullptr || contexts == nullptr || engines == nullptr) return r;
  r.package = static_cast<language_pkg *>(get_at_dp_tab(packages, i));
  r.context = static_cast<language_pkg_context *>(get_at_dp_tab(contexts, i));
  r.engine = static_cast<language_pkg_mem_engine *>(get_at_dp_tab(engines, i));
  return r;
}

int32_t case_class(bool upper, bool lower) { return upper ? 1 : lower ? 0 : 2; }

int32_t type_of(int32_t first, int32_t second) {
  if (first == 1 && second == 1) return 1;
  if (first == 0 && second == 0) return 0;
  return 2;
}

// The form recased after the written word's case type, into out.
void recase(d_string *out, const char *word, const char *form, const unicode_db *db) {
  clear_d_string(out);
  if (db != nullptr) {
    d_ustring *w = init_d_ustring(16), *f = init_d_ustring(16), *r = init_d_ustring(16);
    utf8_to_ucs2_d_ustring(w, word);
    utf8_to_ucs2_d_ustring(f, form);
    const int32_t type = get_case_type_unicode_word(get_buff_d_ustring(w), db);
    if (type == 0) {
      strcpy_d_string(out, form);
    } else {
      if (type == 1)
        uni_toupper(r, get_buff_d_ustring(f), db);
      else
        uni_tolower(r, get_buff_d_ustring(f), db);
      if (type == 2 && r->length > 0) {
        const uint32_t up = uni_toupper_char(r->units[0], db);
        if (up != 0) r->units[0] = static_cast<uint16_t>(up);
      }
      ucs2_to_utf8_d_string(out, get_buff_d_ustring(r));
    }
    free_d_ustring(w);
    free_d_ustring(f);
    free_d_ustring(r);
    return;
  }
  const unsigned char *lower = get_std_tolower_tab();
  const unsigned char *upper = get_std_toupper_tab();
  const int32_t type = get_case_type_word(word, lower, upper);
  if (type == 1) {
    toupper_all_brute_std(out, form);
  } else if (type == 0) {
    strcpy_d_string(out, form);
  } else {
    tolower_all_brute_std(out, form);
    if (out->length > 0) out->buffer[0] = static_cast<char>(upper[static_cast<unsigned char>(out->buffer[0])]);
  }
}

// One quoted form: the held prefix, the words before, the form, the case
// mark and the annotation.
void write_form(d_string *out, const scratch &s, const char *form, uint64_t form_length, const marker &m) {
  append(out, ",");
  append(out, s.prefix);
  append(out, "\"");
  if (s.before->length > 0) {
    append(out, s.before);
    append(out, " ");
  }
  append(out, form, form_length);
  if (m.keep_case) append(out, "_C");
  append(out, "\"");
  append(out, s.annotation);
}

void widen(d_string *out, scratch &s, const marker &m, int32_t noun, const resources &r,
           const unicode_db *db) {
  mcat_language_services *services = get_mcat_language_services();
  const char pos = noun ? 'N' : m.pos;
  if (services->set_pos_restriction_language_pkg_context != nullptr)
    services->set_pos_restriction_language_pkg_context(r.context, pos != 0 ? 1 : 0, pos);
  // The word is the part after the last blank; the words before stay as
  // they are in front of each form.
  const char *term = s.term->buffer;
  const char *blank = std::strrchr(term, ' ');
  clear_d_string(s.before);
  if (blank != nullptr) append(s.before, term, static_cast<uint64_t>(blank - term));
  const char *word = blank != nullptr ? blank + 1 : term;
  clear_d_string(s.forms);
  int32_t n = 0;
  if (services->generate_morpho_equivalent_language_pkg != nullptr)
    n = services->generate_morpho_equivalent_language_pkg(s.forms, word, r.context, r.package, r.engine);
  append(out, "(OR");
  // The forms, each ended by a 0 byte, read no further than the string.
  const char *p = s.forms->buffer;
  const char *end = p + s.forms->length;
  int32_t written = 0;
  for (int32_t k = 0; k < n && p < end; ++k) {
    const uint64_t len = strnlen(p, static_cast<size_t>(end - p));
    const char *form = p;
    uint64_t form_length = len;
    if (m.keep_case) {
      d_string *copy = init_d_string(len + 1);
      append(copy, p, len);
      recase(s.recased, word, copy->buffer, db);
      free_d_string(copy);
      form = s.recased->buffer;
      form_length = s.recased->length;
    }
    write_form(out, s, form, form_length, m);
    ++written;
    p += len + 1;
  }
  if (written == 0) write_form(out, s, word, std::strlen(word), m);
  append(out, ")");
}

void write_plain(d_string *out, const scratch &s, const marker &m) {
  append(out, s.prefix);
  append(out, "\"");
  append(out, s.term);
  if (m.keep_case) append(out, "_C");
  append(out, "\"");
  append(out, s.annotation);
}

}  // namespace

int32_t get_case_type_word(const char *word, const unsigned char *lower, const unsigned char *upper) {
  if (word == nullptr || lower == nullptr || upper == nullptr) return 2;
  auto cls = [&](unsigned char c) { return case_class(upper[c] == c, lower[c] == c); };
  const auto *w = reinterpret_cast<const unsigned char *>(word);
  if (w[0] == 0) return 2;
  const int32_t first = cls(w[0]);
  return type_of(first, w[1] != 0 ? cls(w[1]) : first);
}

int32_t get_case_type_unicode_word(const uint16_t *word, const unicode_db *db) {
  if (word == nullptr || db == nullptr || word[0] == 0) return 2;
  auto cls = [&](uint16_t u) { return case_class(uni_isupper(u, db) != 0, uni_islower(u, db) != 0); };
  const int32_t first = cls(word[0]);
  return type_of(first, word[1] != 0 ? cls(word[1]) : first);
}

int32_t get_boolean_rule_morpho_expansions(d_string *out, const char *rule, const hash_string *codes,
                                           const dp_tab *packages, const dp_tab *contexts,
                                           const dp_tab *engines, ds_engine *strings,
                                           int32_t marked_only, int32_t noun,
                                           language_pkg *default_package,
                                           language_pkg_context *default_context,
                                           language_pkg_mem_engine *default_engine,
                                           const unicode_db *db) {
  if (out == nullptr) return 1;
  clear_d_string(out);
  if (rule == nullptr) return 1;
  scratch s(strings);
  bool holding = false;  // a field prefix waits for the term after it
  uint64_t i = 0;
  while (rule[i] != 0) {
    const char c = rule[i];
    if (c != '"') {
      append(out, &rule[i], 1);
      ++i;
      if (c != ',' || rule[i] != '_') continue;
      // A field prefix: up to and including its ':'. One that reaches a
      // ',' or ')' first (a comparison, an "=" test) is copied as it stands.
      uint64_t e = i;
      while (rule[e] != 0 && rule[e] != ':' && rule[e] != ',' && rule[e] != ')') ++e;
      if (rule[e] != ':') {
        append(out, rule + i, e - i);
        i = e;
        continue;
      }
      ++e;
      if (rule[e] == '0' || rule[e] == '1') {
        append(out, rule + i, e + 1 - i);
        i = e + 1;
        continue;
      }
      // Held only for a quoted term right after it, so that nothing between
      // them changes places.
      if (rule[e] != '"') {
        append(out, rule + i, e - i);
        i = e;
        continue;
      }
      clear_d_string(s.prefix);
      append(s.prefix, rule + i, e - i);
      holding = true;
      i = e;
      continue;
    }
    // A quoted term: its text up to the closing quote (an escaped quote does
    // not close it), a marker right before that quote.
    const uint64_t start = i + 1;
    uint64_t q = start;
    bool has_at = false;
    marker m;
    for (; rule[q] != 0; ++q) {
      const char t = rule[q];
      if (t == '"' && rule[q - 1] != '\\') break;
      if (t == '@' && q > start && !has_at) {
        has_at = true;
        const uint64_t close = read_marker(rule, q, &m);
        if (close != 0) {
          clear_d_string(s.term);
          append(s.term, rule + start, q - start);
          q = close;
          break;
        }
        // An ordinary "@": the rest is taken without looking further.
      }
    }
    if (!m.found) {
      clear_d_string(s.term);
      append(s.term, rule + start, q - start);
    }
    clear_d_string(s.annotation);
    if (rule[q] == '"') {
      i = has_at ? read_annotation(rule, q, s.annotation) : q + 1;
    } else {
      i = q;  // cut off by the end: written with its closing quote
    }
    if (!holding) clear_d_string(s.prefix);
    const bool macro = s.term->buffer[0] == '@';
    resources r;
    if (m.found || !marked_only) {
      bool found_code = false;
      if (m.code[0] != 0 && codes != nullptr) {
        const uint32_t index = get_info_hash_string(m.code, codes);
        if (index != kAbsent) {
          found_code = true;
          r = entries_at(packages, contexts, engines, index);
        }
      }
      if (!found_code) {
        if (default_package != nullptr && default_context != nullptr && default_engine != nullptr) {
          r = {default_package, default_context, default_engine};
        } else if (codes != nullptr) {
          const uint32_t en = get_info_hash_string("en", codes);
          if (en != kAbsent) r = entries_at(packages, contexts, engines, en);
        }
      }
    }
    if (r.complete() && !macro && (m.found || !marked_only))
      widen(out, s, m, noun, r, db);
    else
      write_plain(out, s, m);
    holding = false;
    clear_d_string(s.prefix);
  }
  return 1;
}
