// The DOCTYPE declaration's internal subset: its entity declarations read
// into a table, parameter entities expanded where they stand, and the
// limits every expansion of an entity keeps (shared by the engine's parser
// and the check made before libxml2 reads a text).
#include <algorithm>
#include <cstring>

#include "readers/nxml_internal.h"

namespace {

using nxml_scan::is_blank;
using nxml_scan::name_at;
using nxml_scan::past;
using nxml_scan::starts;

bool is_predefined(const std::string &name) {
  return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

// Reads declarations of the internal subset, from the DOCTYPE's own text
// (offsets there are source offsets from `at`) or from a parameter
// entity's replacement text (errors there stand at the reference).
class subset_reader {
 public:
  subset_reader(int32_t at, bool standalone, nxml_expansion *budget, nxml_entities *out)
      : at_(at), standalone_(standalone), budget_(budget), out_(out) {}

  std::string message;

  // The whole declaration decl[0..n).
  bool doctype(const char *p, size_t n) {
    size_t i = 9;  // "<!DOCTYPE"
    if (!blanks(p, n, &i, true)) return syntax(i, -1);
    const size_t name = name_at(p, n, i);
    if (name == 0) return syntax(i, -1);
    i += name;
    const size_t after_name = i;
    blanks(p, n, &i, false);
    if (i > after_name && (starts(p, n, i, "SYSTEM") || starts(p, n, i, "PUBLIC"))) {
      if (!external_id(p, n, &i, -1)) return false;
      out_->undeclared_allowed = true;
      blanks(p, n, &i, false);
    }
    if (i < n && p[i] == '[') {
      ++i;
      if (!declarations(p, n, &i, -1)) return false;
      if (i >= n || p[i] != ']') return syntax(i, -1);
      ++i;
      blanks(p, n, &i, false);
    }
    if (i + 1 != n || p[i] != '>') return syntax(i, -1);
    if (standalone_) out_->undeclared_allowed = false;
    return true;
  }

 private:
  // reference: -1 while reading the DOCTYPE's own text, else the source
  // offset of the parameter-entity reference whose text is read.
  bool syntax(size_t i, int32_t reference) {
    const int64_t where = reference >= 0 ? reference : at_ + static_cast<int64_t>(i);
    message = "XML syntax error at byte " + std::to_string(where) + ".\n";
    return false;
  }

  // Passes blanks; with `required`, false when there is none.
  static bool blanks(const char *p, size_t n, size_t *i, bool required) {
    const size_t from = *i;
    while (*i < n && is_blank(p[*i])) ++*i;
    return !required || *i > from;
  }

  // A quoted literal, passed over.
  static bool literal(const char *p, size_t n, size_t *i) {
    if (*i >= n || (p[*i] != '"' && p[*i] != '\'')) return false;
    const void *close = memchr(p + *i + 1, p[*i], n - *i - 1);
    if (close == nullptr) return false;
    *i = static_cast<size_t>(static_cast<const char *>(close) - p) + 1;
    return true;
  }

  // "SYSTEM" literal, or "PUBLIC" literal literal.
  bool external_id(const char *p, size_t n, size_t *i, int32_t reference) {
    const bool is_public = starts(p, n, *i, "PUBLIC");
    *i += 6;
    if (!blanks(p, n, i, true) || !literal(p, n, i)) return syntax(*i, reference);
    if (is_public && (!blanks(p, n, i, true) || !literal(p, n, i))) return syntax(*i, reference);
    return true;
  }

  // Declarations up to the end of the text or a ']' (left unread).
  bool declarations(const char *p, size_t n, size_t *i, int32_t reference) {
    while (*i < n) {
      const char c = p[*i];
      if (is_blank(c)) {
        ++*i;
      } else if (c == ']') {
        return reference < 0 || syntax(*i, reference);
      } else if (c == '%') {
        if (!parameter_reference(p, n, i, reference)) return false;
      } else if (starts(p, n, *i, "<!--")) {
        // "--" may only end the comment.
        const size_t hyphens = past(p, n, *i + 4, "--");
        if (hyphens == 0 || hyphens >= n || p[hyphens] != '>') return syntax(*i, reference);
        *i = hyphens + 1;
      } else if (starts(p, n, *i, "<?")) {
        const size_t target = name_at(p, n, *i + 2);
        const size_t end = past(p, n, *i + 2, "?>");
        if (target == 0 || end == 0) return syntax(*i, reference);
        *i = end;
      } else if (starts(p, n, *i, "<!ENTITY")) {
        if (!entity(p, n, i, reference)) return false;
      } else if (starts(p, n, *i, "<!ELEMENT") || starts(p, n, *i, "<!ATTLIST") ||
                 starts(p, n, *i, "<!NOTATION")) {
        // Read as far as their '>' (a quoted default value may hold one).
        size_t k = *i + 2;
        while (k < n && p[k] != '>') {
          if (p[k] == '"' || p[k] == '\'') {
            if (!literal(p, n, &k)) return syntax(*i, reference);
          } else {
            ++k;
          }
        }
        if (k >= n) return syntax(*i, reference);
        *i = k + 1;
      } else {
        return syntax(*i, reference);
      }
    }
    return true;
  }

  bool parameter_reference(const char *p, size_t n, size_t *i, int32_t reference) {
    const int32_t here = reference >= 0 ? reference : at_ + static_cast<int32_t>(*i);
    const size_t name = name_at(p, n, *i + 1);
    if (name == 0 || *i + 1 + name >= n || p[*i + 1 + name] != ';') return syntax(*i, reference);
    const std::string key(p + *i + 1, name);
    *i += name + 2;
    const auto found = out_->parameter.find(key);
    if (found == out_->parameter.end()) {
      if (standalone_ || !out_->undeclared_allowed) {
        message = "Parameter entity '" + key.substr(0, 200) + "' is not defined.\n";
        return false;
      }
      return true;
    }
    out_->undeclared_allowed = true;
    const nxml_entity &e = found->second;
    if (e.kind != NXML_ENTITY_INTERNAL) return true;
    for (const nxml_entity *open : open_)
      if (open == &e) {
        budget_->refused = true;
        message = recursive_entity_message_nxml("%" + key);
        return false;
      }
    message = enter_entity_nxml(budget_, e.text.size());
    if (!message.empty()) return false;
    open_.push_back(&e);
    size_t k = 0;
    const bool ok = declarations(e.text.data(), e.text.size(), &k, here);
    open_.pop_back();
    --budget_->open;
    return ok;
  }

  // "<!ENTITY" ['%'] name (value | external id [NDATA name]) '>'.
  bool entity(const char *p, size_t n, size_t *i, int32_t reference) {
    size_t k = *i + 8;
    if (!blanks(p, n, &k, true)) return syntax(k, reference);
    bool parameter = false;
    if (k < n && p[k] == '%') {
      parameter = true;
      ++k;
      if (!blanks(p, n, &k, true)) return syntax(k, reference);
    }
    const size_t name = name_at(p, n, k);
    if (name == 0) return syntax(k, reference);
    std::string key(p + k, name);
    k += name;
    if (!blanks(p, n, &k, true)) return syntax(k, reference);
    nxml_entity e;
    if (k < n && (p[k] == '"' || p[k] == '\'')) {
      e.kind = NXML_ENTITY_INTERNAL;
      if (!value(p, n, &k, reference, &e)) return false;
    } else if (starts(p, n, k, "SYSTEM") || starts(p, n, k, "PUBLIC")) {
      e.kind = NXML_ENTITY_EXTERNAL;
      if (!external_id(p, n, &k, reference)) return false;
      const size_t before = k;
      blanks(p, n, &k, false);
      if (k > before && !parameter && starts(p, n, k, "NDATA")) {
        k += 5;
        const size_t notation = blanks(p, n, &k, true) ? name_at(p, n, k) : 0;
        if (notation == 0) return syntax(k, reference);
        k += notation;
        e.kind = NXML_ENTITY_UNPARSED;
      }
    } else {
      return syntax(k, reference);
    }
    blanks(p, n, &k, false);
    if (k >= n || p[k] != '>') return syntax(k, reference);
    *i = k + 1;
    auto &table = parameter ? out_->parameter : out_->general;
    if (!parameter && is_predefined(key)) return true;
    table.emplace(std::move(key), std::move(e));  // the first declaration holds
    return true;
  }

  // The literal value at p[*i] into e's replacement text: character
  // references decoded, line ends LF, entity references kept as written. A
  // parameter-entity reference (inside a declaration of the internal
  // subset) or an '&' that starts no reference is an error.
  bool value(const char *p, size_t n, size_t *i, int32_t reference, nxml_entity *e) {
    const char quote = p[*i];
    size_t k = *i + 1;
    std::string &text = e->text;
    while (k < n && p[k] != quote) {
      const char c = p[k];
      if (c == '%') return syntax(k, reference);
      if (c == '&') {
        const size_t name = name_at(p, n, k + 1);
        if (name > 0) {
          if (k + 1 + name >= n || p[k + 1 + name] != ';') return syntax(k, reference);
          text.append(p + k, name + 2);
          e->markup = true;
          k += name + 2;
          continue;
        }
        const void *semicolon = memchr(p + k, ';', n - k);
        if (k + 1 >= n || p[k + 1] != '#' || semicolon == nullptr) return syntax(k, reference);
        const size_t length = static_cast<size_t>(static_cast<const char *>(semicolon) - (p + k)) + 1;
        char decoded[4];
        const int32_t count = decode_reference_nxml(p + k, length, decoded);
        if (count <= 0) {
          message = "Character reference " + std::string(p + k, std::min<size_t>(length, 200)) +
                    " is not allowed.\n";
          return false;
        }
        text.append(decoded, static_cast<size_t>(count));
        k += length;
      } else if (c == '\r') {
        text.push_back('\n');
        k += k + 1 < n && p[k + 1] == '\n' ? 2 : 1;
      } else {
        text.push_back(c);
        ++k;
      }
    }
    if (k >= n) return syntax(*i, reference);
    *i = k + 1;
    // Markup, references and "]]>" (which text may not hold) are left to
    // the parse of the text where it is referred to.
    if (text.find_first_of("<&") != std::string::npos || text.find("]]>") != std::string::npos)
      e->markup = true;
    if (e->markup) text.push_back(' ');
    return true;
  }

  int32_t at_;
  bool standalone_;
  nxml_expansion *budget_;
  nxml_entities *out_;
  std::vector<const nxml_entity *> open_;
};

}  // namespace

bool name_start_byte_nxml(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         (c >= 0x80 && c <= 0xFC);
}

bool name_byte_nxml(unsigned char c) {
  return name_start_byte_nxml(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int64_t expansion_limit_nxml(size_t length) {
  const int64_t ten_times = 10 * static_cast<int64_t>(length);
  return ten_times > (1 << 20) ? ten_times : (1 << 20);
}

bool standalone_nxml(const char *text, size_t length) {
  size_t i = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  if (!starts(text, length, i, "<?xml")) return false;
  const size_t end = past(text, length, i, "?>");
  if (end == 0) return false;
  const size_t word = past(text, end, i, "standalone");
  if (word == 0) return false;
  i = word;
  while (i < end && is_blank(text[i])) ++i;
  if (i >= end || text[i] != '=') return false;
  ++i;
  while (i < end && is_blank(text[i])) ++i;
  return starts(text, end, i, "\"yes\"") || starts(text, end, i, "'yes'");
}

size_t doctype_length_nxml(const char *p, size_t room) {
  bool subset = false;
  size_t i = 9;
  while (i < room) {
    const char c = p[i];
    if (c == '"' || c == '\'') {
      const void *close = memchr(p + i + 1, c, room - i - 1);
      if (close == nullptr) return 0;
      i = static_cast<size_t>(static_cast<const char *>(close) - p) + 1;
    } else if (!subset) {
      if (c == '>') return i + 1;
      if (c == '[') subset = true;
      ++i;
    } else if (starts(p, room, i, "<!--")) {
      i = past(p, room, i + 4, "-->");
      if (i == 0) return 0;
    } else if (starts(p, room, i, "<?")) {
      i = past(p, room, i + 2, "?>");
      if (i == 0) return 0;
    } else {
      if (c == ']') subset = false;
      ++i;
    }
  }
  return 0;
}

std::string recursive_entity_message_nxml(const std::string &name) {
  return "Entity '" + name.substr(0, 200) + "' refers to itself.\n";
}

std::string deep_entities_message_nxml() {
  return "Entities nested deeper than " + std::to_string(NXML_MAX_ENTITY_DEPTH) + " levels.\n";
}

std::string large_expansion_message_nxml(int64_t limit) {
  return "Entity references expand to more than " + std::to_string(limit) + " bytes.\n";
}

std::string enter_entity_nxml(nxml_expansion *budget, size_t bytes) {
  if (budget->open >= NXML_MAX_ENTITY_DEPTH) {
    budget->refused = true;
    return deep_entities_message_nxml();
  }
  budget->expanded += static_cast<int64_t>(bytes);
  if (budget->expanded > budget->limit) {
    budget->refused = true;
    return large_expansion_message_nxml(budget->limit);
  }
  ++budget->open;
  return "";
}

std::string deep_elements_message_nxml() {
  return "Elements nested deeper than " + std::to_string(NXML_MAX_DEPTH) + " levels.\n";
}

std::string wide_element_message_nxml(const char *name, size_t length) {
  return "Element " + std::string(name, std::min<size_t>(length, 200)) + " has more than " +
         std::to_string(NXML_MAX_ATTRIBUTES) + " attributes.\n";
}

std::string read_doctype_nxml(const char *decl, size_t length, int32_t at, bool standalone,
                              nxml_expansion *budget, nxml_entities *out) {
  out->clear();
  subset_reader reader(at, standalone, budget, out);
  if (!reader.doctype(decl, length)) return reader.message;
  return "";
}
