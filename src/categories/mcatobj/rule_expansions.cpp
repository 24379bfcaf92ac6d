#include "categories/mcatobj/rule_expansions.h"

#include <cstring>
#include <string>

#include "categories/language_services.h"
#include "categories/mcatrules/work_files.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
const char kValueStart[] = "\xBC\xBD\x20";
const char kValueEnd[] = "\x20\xBD\xBC";

bool is_end_of_value(char c) { return c == '"' || c == ')' || c == ',' || c == '\0'; }

// The flags a quoted value carries.
void value_flags(const std::string &v, int32_t *widening, int32_t *anchors) {
  bool literal = false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '^' || v[i] == '$') *anchors = 1;
    if (v[i] == '_' && i + 1 < v.size() && v[i + 1] == 'L') literal = true;
    if (v[i] == '@') {
      const char next = i + 1 < v.size() ? v[i + 1] : '\0';
      const bool whole = v == "\"@\"";
      if (!whole && (next == 'N' || next == 'V' || next == ' ' || next == '"')) *widening = 1;
    }
  }
  if (literal) *widening = *anchors = 0;
}

}  // namespace

int32_t read_field_string_mcatobj(d_string *field, d_string *value, int32_t *widening,
                                  int32_t *anchors, int32_t *comparison, const char **position) {
  *widening = *anchors = *comparison = 0;
  clear_d_string(field);
  clear_d_string(value);
  const char *p = *position;
  std::string name;
  // The field name, with an attribute condition inside it.
  while (*p && *p != ':' && *p != '=' && *p != '<' && *p != '>') {
    if (*p == '\\') {
      while (*p && *p != ':' && *p != '=') name += *p++;
      if (*p == '=') {
        name += *p++;
        if (*p != '"') {
          *position = p;
          strcpy_d_string(field, name.c_str());
          return 0;
        }
        const char *close = std::strchr(p + 1, '"');
        const char *end = close ? close + 1 : p + std::strlen(p);
        name.append(p, end);
        p = end;
      }
      break;
    }
    name += *p++;
  }
  strcpy_d_string(field, name.c_str());
  std::string v;
  if (*p == ':') {
    ++p;
    if (*p == '1') {
      v = "1";
      while (!is_end_of_value(*p)) ++p;
    } else if (*p == '"') {
      const char *q = p + 1;
      while (*q && !(*q == '"' && q[-1] != '\\')) ++q;
      v.assign(p, *q ? q + 1 : q);
      p = *q ? q + 1 : q;
      value_flags(v, widening, anchors);
    }
  } else if (*p == '=') {
    ++p;
    if (*p == '"') {
      const char *q = p + 1;
      while (!is_end_of_value(*q)) ++q;
      v = std::string("\"") + kValueStart + std::string(p + 1, q) + kValueEnd;
      if (*q == '"') {
        v += '"';
        ++q;
      }
      p = q;
    }
  } else if (*p == '<' || *p == '>') {
    const bool less = *p == '<';
    ++p;
    const bool equal = *p == '=';
    if (equal) ++p;
    *comparison = less ? (equal ? 1 : 2) : (equal ? 3 : 4);
    const char *q = p;
    while (*q && *q != ')' && *q != ',') ++q;
    v.assign(p, q);
    p = q;
  }
  strcpy_d_string(value, v.c_str());
  *position = p;
  return 1;
}

int32_t expand_boundaries_mcatobj(d_string *out, const char *value) {
  clear_d_string(out);
  if (!value || *value != '"') return 1;
  std::string s = "\"";
  const char *p = value + 1;
  if (*p == '^') {
    s += kValueStart;
    ++p;
  }
  for (; *p && *p != '"'; ++p) {
    if (*p == '$' && (p[1] == '"' || p[1] == '_'))
      s += kValueEnd;
    else
      s += *p;
  }
  if (*p == '"') s += '"';
  strcpy_d_string(out, s.c_str());
  return 1;
}

int32_t expand_stemming_mcatobj(d_strings *variants, const char *value, language_pkg *package,
                                language_pkg_context *context, language_pkg_mem_engine *memory,
                                dt_engine *pool) {
  const mcat_language_services *s = get_mcat_language_services();
  const std::string v = value ? value : "";
  const size_t at = v.find('@');
  if (at == std::string::npos || !package || !s->generate_morpho_equivalent_language_pkg) return 1;
  size_t d = std::string::npos;
  for (size_t i = 0; i < at; ++i)
    if (v[i] == ' ' || v[i] == '"') d = i;
  size_t tag_end = at + 1;
  while (tag_end < v.size() && v[tag_end] != '"' && v[tag_end] != ' ' && v[tag_end] != '_' &&
         v[tag_end] != '$')
    ++tag_end;
  const char tag = at + 1 < tag_end ? v[at + 1] : '\0';
  const size_t word_from = d == std::string::npos ? 0 : d + 1;
  const std::string word = v.substr(word_from, at - word_from);
  if (s->set_pos_restriction_language_pkg_context)
    s->set_pos_restriction_language_pkg_context(context, tag == 'N' || tag == 'V' ? 1 : 0, tag);
  d_string *forms = pool ? get_ds_dt_engine(pool) : init_d_string(100);
  if (!forms) return 1;
  clear_d_string(forms);
  const int32_t n = s->generate_morpho_equivalent_language_pkg(forms, word.c_str(), context, package, memory);
  int32_t result = 1;
  if (n >= 2) {
    const std::string head = v.substr(0, word_from), tail = v.substr(tag_end);
    const char *f = forms->buffer;
    const char *end = forms->buffer + forms->length;
    for (int32_t k = 0; k < n && f < end; ++k) {
      set_at_d_strings(variants, static_cast<uint32_t>(k), (head + f + tail).c_str());
      f += std::strlen(f) + 1;
    }
    result = n;
  }
  if (pool)
    release_ds_dt_engine(pool, forms);
  else
    free_d_string(forms);
  return result;
}

int32_t expand_macros_mcatobj(d_string *out, const char *line, language_pkg *package,
                              language_pkg_context *context, language_pkg_mem_engine *memory,
                              dt_engine *pool) {
  clear_d_string(out);
  const char *first = std::strchr(line, ':');
  const char *second = first ? std::strchr(first + 1, ':') : nullptr;
  if (!second) {
    strcpy_d_string(out, line);
    return 1;
  }
  std::string s(line, second + 1);
  d_string *field = init_d_string(64), *value = init_d_string(64), *bounded = init_d_string(64);
  d_strings *variants = init_d_strings(10);
  for (const char *p = second + 1; *p;) {
    if (*p == '(' || *p == ')' || *p == ',') {
      s += *p++;
    } else if (*p == '_') {
      const char *start = p;
      int32_t widening, anchors, comparison;
      if (!read_field_string_mcatobj(field, value, &widening, &anchors, &comparison, &p)) {
        s.append(start, p);
        continue;
      }
      const char *v = value->buffer;
      if (anchors) {
        expand_boundaries_mcatobj(bounded, value->buffer);
        v = bounded->buffer;
      }
      if (widening) {
        const int32_t n = expand_stemming_mcatobj(variants, v, package, context, memory, pool);
        if (n >= 2) {
          s += "(OR,";
          for (int32_t k = 0; k < n; ++k) {
            if (k) s += ',';
            s += std::string(field->buffer) + ":" + get_at_d_strings(nullptr, variants, static_cast<uint32_t>(k));
          }
          s += ')';
        } else {
          // No variants: the value without its widening marker.
          std::string plain = v;
          const size_t at = plain.find('@');
          size_t tag_end = at + 1;
          while (tag_end < plain.size() && plain[tag_end] != '"' && plain[tag_end] != ' ' &&
                 plain[tag_end] != '_' && plain[tag_end] != '$')
            ++tag_end;
          if (at != std::string::npos) plain.erase(at, tag_end - at);
          s += std::string(field->buffer) + ":" + plain;
        }
      } else if (comparison) {
        s += field->buffer;
        s += comparison <= 2 ? '<' : '>';
        if (comparison == 1 || comparison == 3) s += '=';
        s += v;
      } else {
        s += std::string(field->buffer) + ":" + v;
      }
    } else {
      const char *comma = std::strchr(p, ',');
      const char *end = comma ? comma : p + std::strlen(p);
      s.append(p, end);
      p = end;
    }
  }
  strcpy_d_string(out, s.c_str());
  free_d_string(field);
  free_d_string(value);
  free_d_string(bounded);
  rm_d_strings(variants, 0);
  return 1;
}

int32_t substitute_macros_mcatobj(d_string *out, const char *rule, const hash_string *names,
                                  d_string *scratch) {
  static const char kRef[] = "_tmac:\"@";
  constexpr size_t n = sizeof kRef - 1;
  std::string s;
  for (const char *p = rule; *p;) {
    const char *ref = std::strstr(p, kRef);
    if (!ref) {
      s += p;
      break;
    }
    s.append(p, ref + n);
    const char *name = ref + n;
    const char *close = std::strchr(name, '"');
    if (!close) {
      strcpy_d_string(out, s.c_str());
      return 0;
    }
    const std::string key(name, close);
    if (scratch) strcpy_d_string(scratch, key.c_str());
    const uint32_t c = names ? get_info_hash_string(key.c_str(), names) : kAbsent;
    if (c == kAbsent) {
      mcat_report("Unknown macro name: %s.", key.c_str());
      strcpy_d_string(out, s.c_str());
      return 0;
    }
    s += std::to_string(c);
    s += '"';
    p = close + 1;
  }
  strcpy_d_string(out, s.c_str());
  return 1;
}

int32_t get_expansions_from_rule_mcatobj(d_string *out, const char *rule) {
  std::string s;
  for (const char *p = rule; *p; ++p) {
    if (*p != '"') continue;
    const char *close = std::strchr(p + 1, '"');
    if (!s.empty()) s += ',';
    s.append(p + 1, close ? close : p + std::strlen(p));
    if (!close) break;
    p = close;
  }
  strcpy_d_string(out, s.c_str());
  return 1;
}
