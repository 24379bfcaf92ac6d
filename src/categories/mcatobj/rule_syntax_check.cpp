// The quick scan of a category line and the extended check over it.
#include "categories/mcatobj/rule_syntax_check.h"

#include <cstring>

#include "categories/mcatrules/rule_validator.h"
#include "foundation/d_string.h"
#include "foundation/system.h"

namespace {

// Compared in this order, each as a prefix of its own length: the longer
// keywords that share a start with a shorter one come first.
const char *const kKeywords[] = {"AND",      "MIN_",     "NOTINDIST_", "ORDDIST_", "DIST_",
                                 "SENT",     "START_",   "END_",       "MINOC_",   "MAXOC_",
                                 "MAXPAR_",  "MAXSENT_", "NOTINSENT",  "NOTINPAR", "NOTIN",
                                 "PARPOS_",  "PAR",      "ORD",        "OR",       "NOT"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The scan's state: where it is, and the line-wide flags of attribute
// conditions (once set they stay set).
struct scan {
  const char *p;
  int32_t opened = 0, closed = 0;
  bool backslash_seen = false, equals_seen = false;
  d_string *message = nullptr;

  // Writes the message and fails the scan.
  bool fail(const char *text, const char *rest = nullptr) {
    if (message != nullptr) {
      strcpy_d_string(message, text);
      if (rest != nullptr) strcat_d_string(message, rest);
    }
    return false;
  }

  // After a value or a number: a ',' or ')' must follow; the scan goes on
  // there.
  bool end_check(const char *at) {
    if (*at != ',' && *at != ')') return fail("Syntax error at ", at);
    p = at;
    return true;
  }

  bool value_check(const char *at) {
    if (*at == '0' || *at == '1') return end_check(at + 1);
    if (*at != '"' && !is_digit(*at)) return fail("Missing quote.\n");
    const char *q = at + 1;
    if (*q == '@') ++q;
    for (; *q != 0; ++q)
      if (*q == '"' && q[-1] != '\\') return end_check(q + 1);
    return fail("Missing closing quote.\n");
  }

  bool fielded_term(const char *at) {
    for (const char *q = at;; ++q) {
      switch (*q) {
        case '\\':
          backslash_seen = true;
          break;
        case '=':
          equals_seen = true;
          break;
        case ':':
          return value_check(q + 1);
        case '<':
        case '>': {
          if (q[1] != '"' && !is_digit(q[1])) return fail("Missing quote.\n");
          char *end = nullptr;
          kx_strtod(q + 1, &end);
          if (end == nullptr || end == q + 1) return fail("Missing numeric argument.\n");
          return end_check(end);
        }
        case '"':
          if (backslash_seen && equals_seen) {
            const char *colon = std::strchr(q + 1, ':');
            if (colon == nullptr) return fail("Missing quote.\n");
            return value_check(colon + 1);
          }
          return fail("Error at \n", q);
        case ')':
        case ',':
        case 0:
          return fail("Error at \n", q);
        default:
          break;
      }
    }
  }

  bool operator_node() {
    ++opened;
    const char *at = p + 1;
    for (const char *k : kKeywords) {
      const size_t n = std::strlen(k);
      if (std::strncmp(at, k, n) != 0) continue;
      p = at + n;
      // An argument keyword's number is not examined.
      if (k[n - 1] == '_')
        while (*p != 0 && *p != ',') ++p;
      return true;
    }
    return fail("Unknown operator at", at);
  }

  bool rule_text() {
    for (;;) {
      const char c = *p;
      if (c == 0) return opened == closed ? true : fail("Unbalanced parenthesis.\n");
      if (is_blank(c)) {
        ++p;
      } else if (c == '(') {
        if (!operator_node()) return false;
      } else if (c == ')') {
        ++closed;
        ++p;
      } else if (c == ',') {
        const char next = p[1];
        if (next != '_' && next != '"' && next != '(' && !is_blank(next)) return fail("Syntax error at ", p + 1);
        ++p;
      } else if (c == '"') {
        if (!value_check(p)) return false;
      } else if (c == '_') {
        if (!fielded_term(p + 1)) return false;
      } else {
        return fail("Syntax error at ", p);
      }
    }
  }
};

}  // namespace

int32_t check_rule_syntax_mcatobj(d_string *message, const char *line) {
  scan s{line != nullptr ? line : ""};
  s.message = message;
  const char *p = s.p;
  if (!is_digit(*p)) return s.fail("Rule Id Missing");
  while (is_digit(*p)) ++p;
  if (*p != ':') return s.fail("Rule Id Missing");
  const char *name_end = std::strchr(p + 1, ':');
  if (name_end == nullptr) return s.fail("Rule Id Missing");
  s.p = name_end + 1;
  return s.rule_text() ? 1 : 0;
}

int32_t extended_check_rule_syntax_mcatobj(d_string *message, const char *line,
                                           const mcat_rule_validator *validator,
                                           mcat_rule_validator_engine *engine) {
  if (!check_rule_syntax_mcatobj(message, line)) return 0;
  // The scan has seen both separators; kept as a guard of their own.
  const char *first = std::strchr(line, ':');
  if (first == nullptr) {
    if (message != nullptr) strcpy_d_string(message, "Rule Number Missing");
    return 0;
  }
  const char *second = std::strchr(first + 1, ':');
  if (second == nullptr) {
    if (message != nullptr) strcpy_d_string(message, "Rule Id Missing");
    return 0;
  }
  if (rule_is_valid_mcat_rule_validator(validator, engine, second + 1)) return 1;
  if (message != nullptr) strcpy_d_string(message, "Syntax Error");
  return 0;
}
