#include "categories/mcatobj/category_lines.h"

#include <cstring>
#include <string>

#include "categories/mcatobj/mcatobj_internal.h"
#include "categories/mcatrules/matchpos.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kAbsent = 100000000;
const char kValueStart[] = "\xBC\xBD\x20";
const char kValueEnd[] = "\x20\xBD\xBC";

bool ends_with(const std::string &s, const char *tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

struct term_marks {
  bool case_sensitive = false, literal = false, q = false;
};

term_marks marks_of(const std::string &text) {
  term_marks m;
  m.q = ends_with(text, "_Q");
  const std::string base = m.q ? text.substr(0, text.size() - 2) : text;
  m.case_sensitive = ends_with(base, "_C");
  m.literal = ends_with(base, "_L");
  return m;
}

// The text of a term from just after its opening quote to the next quote.
std::string quoted_text(const std::string &line, size_t from) {
  const size_t q = line.find('"', from);
  return line.substr(from, (q == std::string::npos ? line.size() : q) - from);
}

// One character of 1 to 3 bytes at i; a byte that begins no valid sequence
// is a character of its own value.
uint32_t next_char(const std::string &s, size_t i, size_t end, size_t *length) {
  const auto b = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) {
    return k < end && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
    *length = 2;
    return ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
  }
  if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
    *length = 3;
    return ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
  }
  *length = 1;
  return b;
}

void put_utf8(std::string &out, uint32_t value) {
  char buffer[4];
  const int32_t n = uni2utf8(buffer, value);
  out.append(buffer, static_cast<size_t>(n));
}

// Pass 1 on one term of a boolean line: i is at its opening quote; the end
// of the term (after its closing quote) is returned.
size_t normalise_term(std::string &out, const std::string &line, size_t i,
                      const case_mapping *case_map, const uni_punc_mapping *punctuation) {
  out += '"';
  ++i;
  const std::string text = quoted_text(line, i);
  const term_marks m = marks_of(text);
  if ((!text.empty() && (text[0] == '[' || text[0] == '@')) || m.case_sensitive || m.literal) {
    out += text;
    i += text.size();
    if (i < line.size()) out += line[i++];
    return i;
  }
  size_t end = i;
  while (end < line.size() && !(line[end] == '"' && line[end - 1] != '\\')) ++end;
  const unsigned char *lower = get_std_tolower_tab();
  for (size_t k = i; k < end;) {
    const auto b = static_cast<unsigned char>(line[k]);
    if (m.q && b == 'Q' && k > i && line[k - 1] == '_') {
      out += 'Q';
      ++k;
      continue;
    }
    size_t n = 1;
    const uint32_t code = next_char(line, k, end, &n);
    const int32_t mapped = punctuation && code < 0xFFFF
                               ? get_uni_punc_mapping_value(punctuation, code)
                               : 0;
    if (mapped != 0) {
      put_utf8(out, static_cast<uint32_t>(mapped));
    } else if (b <= 0x80) {
      out += static_cast<char>(lower[b]);
    } else if (case_map) {
      const int32_t to = code < 0xFFFF ? get_at_dl_tab(case_map->lower, code) : 0;
      if (to != 0)
        put_utf8(out, static_cast<uint32_t>(to));
      else
        out.append(line, k, n);
    } else {
      // Without a mapping only the Latin-1 capitals of C3 80 to C3 9F fold.
      for (size_t j = k; j < k + n; ++j) {
        const auto c = static_cast<unsigned char>(line[j]);
        out += c;
        if (c == 0xC3 && j + 1 < end) {
          const auto next = static_cast<unsigned char>(line[j + 1]);
          if (next >= 0x80 && next <= 0x9F) {
            out += static_cast<char>(next + 0x20);
            ++j;
          }
        }
      }
    }
    k += n;
  }
  if (end < line.size()) {
    out += '"';
    ++end;
  }
  return end;
}

std::string normalise(const std::string &line, const case_mapping *case_map,
                      const uni_punc_mapping *punctuation) {
  std::string out;
  bool in_body = false, in_field = false;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (c == ':') {
      out += c;
      ++i;
      if (next == '(') {
        in_body = true;
      } else if (next == '"' || (in_body && (next == '0' || next == '1'))) {
        in_field = !in_field;
      }
    } else if (c == '(') {
      const size_t comma = line.find(',', i);
      const size_t end = comma == std::string::npos ? line.size() : comma + 1;
      out.append(line, i, end - i);
      i = end;
    } else if (c == '_') {
      out += c;
      in_field = !in_field;
      ++i;
    } else if (c == '\\' && in_field) {
      size_t k = i + 1;
      while (k < line.size() && line[k] != ':' && line[k] != '=') ++k;
      if (k < line.size()) {
        const bool equals = line[k] == '=';
        ++k;
        if (equals && k < line.size() && line[k] == '"') {
          const size_t q = line.find('"', k + 1);
          k = q == std::string::npos ? line.size() : q + 1;
        }
      }
      out.append(line, i, k - i);
      i = k;
    } else if (c == '"' && in_body) {
      i = normalise_term(out, line, i, case_map, punctuation);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

int32_t concept_number(const std::string &name, mcat_concept_info *info, d_string *scratch) {
  if (scratch) strcpy_d_string(scratch, name.c_str());
  if (!info || !info->name_hash || name.empty()) return kAbsent;
  const uint32_t known = get_info_hash_string(name.c_str(), info->name_hash);
  if (known != static_cast<uint32_t>(kAbsent)) return static_cast<int32_t>(known);
  const int32_t number = info->next_number;
  set_at_dl_tab(info->numbers, static_cast<uint32_t>(info->count), number);
  set_at_d_strings(info->names, static_cast<uint32_t>(info->count), name.c_str());
  add_elt_hash_string(info->name_hash, name.c_str(), static_cast<uint32_t>(number));
  ++info->count;
  ++info->next_number;
  return number;
}

// A concept reference at body[k] (its opening ':'): the ':', the concept's
// number, the closing ':' when there is one. The position after it.
size_t concept_reference(std::string &rule, const std::string &body, size_t k,
                         mcat_concept_info *info, d_string *scratch) {
  rule += ':';
  ++k;
  const size_t colon = body.find(':', k);
  const size_t end = colon == std::string::npos ? body.size() : colon;
  rule += std::to_string(concept_number(body.substr(k, end - k), info, scratch));
  if (colon != std::string::npos) {
    rule += ':';
    return colon + 1;
  }
  return end;
}

// The boolean body rewritten into rule; false when an attribute condition
// is malformed.
bool rewrite_boolean(std::string &rule, const std::string &body, mcat_concept_info *info,
                     d_string *scratch) {
  bool ok = true, quoted = false, literal = false;
  for (size_t k = 0; k < body.size();) {
    const char c = body[k];
    if (!quoted && body.compare(k, 3, ",\"\"") == 0) {
      k += 3;
    } else if (c == '"') {
      rule += c;
      quoted = !quoted;
      ++k;
      if (quoted) {
        literal = marks_of(quoted_text(body, k)).literal;
      } else if (k < body.size() && body[k] == ':') {
        k = concept_reference(rule, body, k, info, scratch);
      }
    } else if (c == ')' && !quoted) {
      rule += c;
      ++k;
      if (k < body.size() && body[k] == ':') k = concept_reference(rule, body, k, info, scratch);
    } else if (quoted && c == '^' && k > 0 && body[k - 1] == '"' && !literal) {
      rule += kValueStart;
      ++k;
    } else if (quoted && c == '$' && k + 1 < body.size() && body[k + 1] == '"' && !literal) {
      rule += kValueEnd;
      ++k;
    } else if (c == '\\' && !quoted) {
      size_t e = k + 1;
      while (e < body.size() && body[e] != ':' && body[e] != '<' && body[e] != '>' && body[e] != '=')
        ++e;
      rule.append(body, k, e - k);
      k = e;
      if (k < body.size() && body[k] == '=') {
        rule += '=';
        ++k;
        if (k >= body.size() || body[k] != '"') {
          ok = false;
          continue;
        }
        const size_t q = body.find('"', k + 1);
        if (q == std::string::npos) {
          rule.append(body, k, std::string::npos);
          return false;
        }
        rule.append(body, k, q + 1 - k);
        k = q + 1;
      }
    } else {
      rule += c;
      ++k;
    }
  }
  return ok;
}

// The terms of a term, MIN, NEAR or negative line from body[k] on.
bool read_terms(parse_mcatobj_result *r, const std::string &body, size_t k, bool negative) {
  clear_d_string(r->terms);
  std::string term;
  while (k < body.size()) {
    term.clear();
    if (negative && body[k] == '-') ++k;
    if (k < body.size() && body[k] == '_') {
      const size_t colon = body.find(':', k);
      if (colon == std::string::npos) return false;
      term.append(body, k, colon + 1 - k);
      k = colon + 1;
    }
    if (k >= body.size() || body[k] != '"') return false;
    const size_t close = body.find('"', k + 1);
    if (close == std::string::npos) return false;
    term.append(body, k, close + 1 - k);
    k = close + 1;
    memcat_d_string(r->terms, term.c_str(), term.size() + 1);
    ++r->nb_terms;
    if (k < body.size() && body[k] == ',') ++k;
  }
  return true;
}

// The argument of a MIN or NEAR line, from the body's fifth character up to
// the first ','; the position after that ','.
size_t argument(d_string *out, const std::string &body) {
  const size_t from = body.size() < 4 ? body.size() : 4;
  const size_t comma = body.find(',', from);
  const size_t end = comma == std::string::npos ? body.size() : comma;
  strcpy_d_string(out, body.substr(from, end - from).c_str());
  return comma == std::string::npos ? end : comma + 1;
}

}  // namespace

parse_mcatobj_result *init_parse_mcatobj_result() {
  auto *r = static_cast<parse_mcatobj_result *>(kx_alloc0(sizeof(parse_mcatobj_result)));
  if (!r) return nullptr;
  r->rule = init_d_string(256);
  r->min_arg = init_d_string(16);
  r->near_arg = init_d_string(16);
  r->name = init_d_string(64);
  r->terms = init_d_string(256);
  if (!r->rule || !r->min_arg || !r->near_arg || !r->name || !r->terms) {
    free_parse_mcatobj_result(r);
    return nullptr;
  }
  return r;
}

void free_parse_mcatobj_result(parse_mcatobj_result *r) {
  if (!r) return;
  for (d_string *s : {r->rule, r->min_arg, r->near_arg, r->name, r->terms})
    if (s) free_d_string(s);
  kx_free(r);
}

int32_t parse_mcatobj_line(parse_mcatobj_result *r, d_string *line, d_string *digits,
                           const case_mapping *case_map, mcat_concept_info *concepts,
                           d_string *concept_name, const uni_punc_mapping *punctuation) {
  r->is_boolean = r->is_negative = r->is_min = r->is_near = r->has_threshold = 0;
  r->nb_terms = 0;
  const std::string original(line->buffer, line->length);
  if (original.find(MCATOBJ_THRESHOLD_MARKER) != std::string::npos) r->has_threshold = 1;
  const std::string text = normalise(original, case_map, punctuation);
  memcpy_d_string(line, text.data(), text.size());

  // The number: digits up to the first ':'.
  size_t k = 0;
  uint32_t number = 0;
  if (digits) clear_d_string(digits);
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
    number = number * 10 + static_cast<uint32_t>(text[k] - '0');
    if (digits) d_string_add_char(digits, text[k]);
    ++k;
  }
  if (k >= text.size() || text[k] != ':') return 0;
  r->number = static_cast<int32_t>(number);
  ++k;
  // The name, up to the next ':'.
  const size_t colon = text.find(':', k);
  if (colon == std::string::npos) return 0;
  const std::string name = colons_restored_mcatobj(text.data() + k, text.data() + colon);
  strcpy_d_string(r->name, name.c_str());
  const std::string body = text.substr(colon + 1);

  if (!body.empty() && body[0] == '(') {
    r->is_boolean = 1;
    std::string rule;
    const bool ok = rewrite_boolean(rule, body, concepts, concept_name);
    memcpy_d_string(r->rule, rule.data(), rule.size());
    return ok ? 1 : 0;
  }
  if (body.compare(0, 3, "MIN") == 0) {
    r->is_min = 1;
    return read_terms(r, body, argument(r->min_arg, body), false) ? 1 : 0;
  }
  if (body.compare(0, 4, "NEAR") == 0) {
    r->is_near = 1;
    return read_terms(r, body, argument(r->near_arg, body), false) ? 1 : 0;
  }
  if (!body.empty() && body[0] == '-') {
    r->is_negative = 1;
    return read_terms(r, body, 0, true) ? 1 : 0;
  }
  return read_terms(r, body, 0, false) ? 1 : 0;
}
