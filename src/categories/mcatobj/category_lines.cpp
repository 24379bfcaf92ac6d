#include "categories/mcatobj/category_lines.h"

#include <algorithm>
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

bool blank(char c) { return c == ' ' || c == '\t'; }

// A term whose text begins with "[" or "@", or carries the case-sensitive
// or the literal marker, is kept as written.
bool kept_as_written(const std::string &text, const term_marks &m) {
  return (!text.empty() && (text[0] == '[' || text[0] == '@')) || m.case_sensitive || m.literal;
}

// The folded form of the term text line[from, end): punctuation mapped,
// case lowered; with the "_Q" marker a "Q" after a "_" stays.
void fold_text(std::string &out, const std::string &line, size_t from, size_t end, bool q,
               const case_mapping *case_map, const uni_punc_mapping *punctuation) {
  const unsigned char *lower = get_std_tolower_tab();
  for (size_t k = from; k < end;) {
    const auto b = static_cast<unsigned char>(line[k]);
    if (q && b == 'Q' && k > from && line[k - 1] == '_') {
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
}

// Pass 1 on one term of a boolean line: i is at its opening quote; the end
// of the term (after its closing quote) is returned.
size_t normalise_term(std::string &out, const std::string &line, size_t i,
                      const case_mapping *case_map, const uni_punc_mapping *punctuation) {
  out += '"';
  ++i;
  const std::string text = quoted_text(line, i);
  const term_marks m = marks_of(text);
  if (kept_as_written(text, m)) {
    out += text;
    i += text.size();
    if (i < line.size()) out += line[i++];
    return i;
  }
  size_t end = i;
  while (end < line.size() && !(line[end] == '"' && line[end - 1] != '\\')) ++end;
  fold_text(out, line, i, end, m.q, case_map, punctuation);
  if (end < line.size()) {
    out += '"';
    ++end;
  }
  return end;
}

// The terms of a term, MIN, NEAR or negative line folded as a boolean
// line's are, so that a category means the same whichever way it is
// written; the terms are found as read_terms finds them (a text ends at
// the next quote) and everything else is copied. Lines that pass 2 does
// not read as such a line come back unchanged.
std::string fold_term_body(const std::string &line, const case_mapping *case_map,
                           const uni_punc_mapping *punctuation) {
  size_t k = 0;
  while (k < line.size() && line[k] >= '0' && line[k] <= '9') ++k;
  if (k >= line.size() || line[k] != ':') return line;
  const size_t colon = line.find(':', k + 1);
  if (colon == std::string::npos) return line;
  const size_t body = colon + 1;
  if (body >= line.size() || line[body] == '(') return line;
  k = body;
  if (line.compare(body, 3, "MIN") == 0 || line.compare(body, 4, "NEAR") == 0) {
    const size_t comma = line.find(',', std::min(body + 4, line.size()));
    if (comma == std::string::npos) return line;
    k = comma + 1;
  }
  const bool negative = line[body] == '-';
  std::string out(line, 0, k);
  while (k < line.size()) {
    const size_t start = k;
    while (k < line.size() && blank(line[k])) ++k;
    if (negative && k < line.size() && line[k] == '-') ++k;
    if (k < line.size() && line[k] == '_') {
      const size_t field = line.find(':', k);
      k = field == std::string::npos ? line.size() : field + 1;
    }
    const size_t close = k < line.size() && line[k] == '"' ? line.find('"', k + 1) : std::string::npos;
    if (close == std::string::npos) {
      out.append(line, start, std::string::npos);
      return out;
    }
    out.append(line, start, k + 1 - start);
    const std::string text = line.substr(k + 1, close - k - 1);
    const term_marks m = marks_of(text);
    if (kept_as_written(text, m))
      out += text;
    else
      fold_text(out, line, k + 1, close, m.q, case_map, punctuation);
    out += '"';
    k = close + 1;
    if (k < line.size() && line[k] == ',') out += line[k++];
  }
  return out;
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

// The length of an empty term at body[k] with the comma before it and any
// blanks after that comma (`,""`, `, ""`), else 0.
size_t empty_term_at(const std::string &body, size_t k) {
  if (body[k] != ',') return 0;
  size_t e = k + 1;
  while (e < body.size() && blank(body[e])) ++e;
  return body.compare(e, 2, "\"\"") == 0 ? e + 2 - k : 0;
}

// The boolean body rewritten into rule; false when an attribute condition
// is malformed. An empty term is dropped with its comma (it could never
// match, and would make an AND fail), and noted in *dropped.
bool rewrite_boolean(std::string &rule, const std::string &body, mcat_concept_info *info,
                     d_string *scratch, bool *dropped) {
  bool ok = true, quoted = false, literal = false;
  for (size_t k = 0; k < body.size();) {
    const char c = body[k];
    const size_t empty = quoted ? 0 : empty_term_at(body, k);
    if (empty != 0) {
      k += empty;
      *dropped = true;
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

// The terms of a term, MIN, NEAR or negative line from body[k] on. Blanks
// may stand before a term; a term with an empty text ("") is dropped and
// noted in *dropped.
bool read_terms(parse_mcatobj_result *r, const std::string &body, size_t k, bool negative,
                bool *dropped) {
  clear_d_string(r->terms);
  std::string term;
  while (k < body.size()) {
    term.clear();
    while (k < body.size() && blank(body[k])) ++k;
    if (k >= body.size()) break;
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
    const bool empty = term.empty() && close == k + 1;
    term.append(body, k, close + 1 - k);
    k = close + 1;
    if (k < body.size() && body[k] == ',') ++k;
    if (empty) {
      *dropped = true;
      continue;
    }
    memcat_d_string(r->terms, term.c_str(), term.size() + 1);
    ++r->nb_terms;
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
  const std::string text =
      fold_term_body(normalise(original, case_map, punctuation), case_map, punctuation);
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

  // Pass 2 notes the empty terms it drops; the line is named once.
  bool dropped = false;
  bool ok;
  if (!body.empty() && body[0] == '(') {
    r->is_boolean = 1;
    std::string rule;
    ok = rewrite_boolean(rule, body, concepts, concept_name, &dropped);
    memcpy_d_string(r->rule, rule.data(), rule.size());
  } else if (body.compare(0, 3, "MIN") == 0) {
    r->is_min = 1;
    ok = read_terms(r, body, argument(r->min_arg, body), false, &dropped);
  } else if (body.compare(0, 4, "NEAR") == 0) {
    r->is_near = 1;
    ok = read_terms(r, body, argument(r->near_arg, body), false, &dropped);
  } else if (!body.empty() && body[0] == '-') {
    r->is_negative = 1;
    ok = read_terms(r, body, 0, true, &dropped);
  } else {
    ok = read_terms(r, body, 0, false, &dropped);
  }
  if (dropped)
    pup_exeption(KX_LEVEL_WARNING, ("Empty term dropped from category line: " + original).c_str());
  return ok ? 1 : 0;
}
