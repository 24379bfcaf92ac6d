// The limits of the engine's parser, checked over a text before libxml2
// reads it: the walk meets tags, attributes and references in document
// order, expands entities as the engine's parser does (the same budget, the
// same order of checks), and so refuses what that parser refuses for a
// limit, with the same message. It does not check the rest of the syntax:
// where the text is not well-formed the walk stops and libxml2 refuses it.
#include <cstring>

#include "readers/nxml_internal.h"

namespace {

using nxml_scan::is_blank;
using nxml_scan::name_at;
using nxml_scan::past;
using nxml_scan::starts;

class limits_walk {
 public:
  limits_walk(const nxml_entities &entities, const nxml_expansion &budget)
      : entities_(entities), budget_(budget) {}

  std::string message;
  int32_t deepest = 0;       // the deepest element nesting met
  size_t longest_name = 0;   // of an element or an attribute
  bool expanded = false;     // an internal entity was read in place of a reference

  // Walks content p[from..n): false when a limit is passed (message set)
  // or the text stops making sense (message empty).
  bool content(const char *p, size_t n, size_t from) {
    size_t i = from;
    while (i < n) {
      const void *next = nullptr;
      for (size_t k = i; k < n; ++k)
        if (p[k] == '<' || p[k] == '&') {
          next = p + k;
          break;
        }
      if (next == nullptr) return true;
      i = static_cast<size_t>(static_cast<const char *>(next) - p);
      if (p[i] == '&') {
        if (!reference(p, n, &i, false)) return false;
      } else if (starts(p, n, i, "<!--")) {
        if ((i = past(p, n, i + 4, "-->")) == 0) return false;
      } else if (starts(p, n, i, "<![CDATA[")) {
        if ((i = past(p, n, i + 9, "]]>")) == 0) return false;
      } else if (starts(p, n, i, "<?")) {
        if ((i = past(p, n, i + 2, "?>")) == 0) return false;
      } else if (starts(p, n, i, "</")) {
        --depth_;
        if ((i = past(p, n, i, ">")) == 0) return false;
      } else if (!start_tag(p, n, &i)) {
        return false;
      }
    }
    return true;
  }

 private:
  // A start tag at p[*i] ('<'): its depth, then its attributes in turn.
  bool start_tag(const char *p, size_t n, size_t *i) {
    const size_t name = name_at(p, n, *i + 1);
    if (name == 0) return false;
    if (name > longest_name) longest_name = name;
    if (depth_ >= NXML_MAX_DEPTH) {
      message = deep_elements_message_nxml();
      return false;
    }
    ++depth_;
    if (depth_ > deepest) deepest = depth_;
    const char *element = p + *i + 1;
    size_t k = *i + 1 + name;
    int32_t count = 0;
    for (;;) {
      while (k < n && is_blank(p[k])) ++k;
      if (k >= n) return false;
      if (p[k] == '>') break;
      if (starts(p, n, k, "/>")) {
        --depth_;
        ++k;
        break;
      }
      const size_t attribute = name_at(p, n, k);
      if (attribute == 0) return false;
      if (attribute > longest_name) longest_name = attribute;
      k += attribute;
      while (k < n && is_blank(p[k])) ++k;
      if (k >= n || p[k] != '=') return false;
      ++k;
      while (k < n && is_blank(p[k])) ++k;
      if (k >= n || (p[k] != '"' && p[k] != '\'')) return false;
      const void *close = memchr(p + k + 1, p[k], n - k - 1);
      if (close == nullptr) return false;
      if (++count > NXML_MAX_ATTRIBUTES) {
        message = wide_element_message_nxml(element, name);
        return false;
      }
      const size_t end = static_cast<size_t>(static_cast<const char *>(close) - p);
      if (!attribute_value(p, end, k + 1)) return false;
      k = end + 1;
    }
    *i = k + 1;
    return true;
  }

  bool attribute_value(const char *p, size_t n, size_t from) {
    for (size_t i = from; i < n;) {
      if (p[i] != '&') {
        ++i;
        continue;
      }
      if (!reference(p, n, &i, true)) return false;
    }
    return true;
  }

  // The reference at p[*i] ('&'): an internal entity's text walked in its
  // place.
  bool reference(const char *p, size_t n, size_t *i, bool in_attribute) {
    if (*i + 1 < n && p[*i + 1] == '#') {
      const void *semicolon = memchr(p + *i, ';', n - *i);
      if (semicolon == nullptr) return false;
      *i = static_cast<size_t>(static_cast<const char *>(semicolon) - p) + 1;
      return true;
    }
    const size_t name = name_at(p, n, *i + 1);
    if (name == 0 || *i + 1 + name >= n || p[*i + 1 + name] != ';') return false;
    const std::string key(p + *i + 1, name);
    *i += name + 2;
    const auto found = entities_.general.find(key);
    if (found == entities_.general.end() || found->second.kind != NXML_ENTITY_INTERNAL) return true;
    const nxml_entity &e = found->second;
    for (const nxml_entity *open : open_)
      if (open == &e) {
        message = recursive_entity_message_nxml(key);
        return false;
      }
    message = enter_entity_nxml(&budget_, e.length());
    if (!message.empty()) return false;
    expanded = true;
    open_.push_back(&e);
    const bool ok = in_attribute ? attribute_value(e.text.data(), e.length(), 0)
                                 : content(e.text.data(), e.length(), 0);
    open_.pop_back();
    --budget_.open;
    return ok;
  }

  const nxml_entities &entities_;
  nxml_expansion budget_;
  std::vector<const nxml_entity *> open_;
  int32_t depth_ = 0;
};

// libxml2's own limits that the engine's parser does not keep, lifted by
// XML_PARSE_HUGE: a depth of 256, 10,000,000 bytes in a text node, a value
// or a look-ahead, 50,000 in a name; and its amplification check, which
// counts entity references its own way.
bool needs_huge(const limits_walk &walk, size_t length) {
  return walk.deepest > 256 || length > 10000000 || walk.longest_name > 50000 || walk.expanded;
}

}  // namespace

std::string check_limits_xml(const char *text, size_t length, bool *huge) {
  *huge = false;
  size_t i = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  nxml_entities entities;
  nxml_expansion budget;
  budget.limit = expansion_limit_nxml(length);
  // The prolog: the declaration, comments, processing instructions and the
  // DOCTYPE, whose entities the walk of the rest expands.
  for (;;) {
    while (i < length && is_blank(text[i])) ++i;
    if (starts(text, length, i, "<?")) {
      if ((i = past(text, length, i + 2, "?>")) == 0) return "";
    } else if (starts(text, length, i, "<!--")) {
      if ((i = past(text, length, i + 4, "-->")) == 0) return "";
    } else if (starts(text, length, i, "<!DOCTYPE")) {
      const size_t n = doctype_length_nxml(text + i, length - i);
      if (n == 0) return "";
      // Parameter entities spend the budget the document's references share.
      const std::string refused = read_doctype_nxml(
          text + i, n, static_cast<int32_t>(i), standalone_nxml(text, length), &budget, &entities);
      if (!refused.empty()) return budget.refused ? refused : "";
      i += n;
      break;
    } else {
      break;
    }
  }
  limits_walk walk(entities, budget);
  const bool ok = walk.content(text, length, i);
  // A walk that stopped short has not checked the rest: libxml2 then keeps
  // its own limits.
  *huge = ok && needs_huge(walk, length);
  return ok ? "" : walk.message;
}
