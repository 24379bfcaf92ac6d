// Rule texts for the rule validator written from real words: random rules
// over every operator and term form, with blanks between tokens, and some
// of them spoiled by one edit. The same seed gives the same texts.
#pragma once

#include <random>
#include <string>
#include <vector>

// Writes random rules over the words, then spoils some of them.
class RuleWriter {
 public:
  explicit RuleWriter(const std::vector<std::string> &words) : words_(words) {}

  std::string rule() {
    std::string r = expr(0);
    if (pick(2) == 0) mutate(&r);
    if (pick(8) == 0) mutate(&r);
    return r;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  std::string blank() {
    static const char *const blanks[] = {" ", "\t", "\n", "\r\n", "  "};
    return pick(6) == 0 ? blanks[pick(5)] : "";
  }

  std::string words() {
    std::string w = words_[pick(words_.size())];
    if (pick(4) == 0) w += " " + words_[pick(words_.size())];
    if (pick(20) == 0) w += " \\\"quoted\\\"";
    return w;
  }

  std::string term() {
    static const char *const fields[] = {"title", "body", "author", "f\\lang=\"en\"", "t"};
    const std::string field = fields[pick(5)];
    switch (pick(8)) {
      case 0: case 1: case 2: return "\"" + words() + "\"";
      case 3: return "_" + blank() + field + blank() + ":" + blank() + "\"" + words() + "\"";
      case 4: return "_" + field + "=" + blank() + "\"" + words() + "\"";
      case 5: return "_" + field + ":" + (pick(2) ? "1" : "0");
      case 6: {
        static const char *const numbers[] = {"3", "-2.5", "+4", "10.25", "07"};
        return "_" + field + (pick(2) ? "<" : ">") + blank() + numbers[pick(5)];
      }
      default: return "\"" + words() + "\"";
    }
  }

  std::string operand(int depth) { return depth < 3 && pick(3) == 0 ? expr(depth + 1) : term(); }

  std::string operands(int depth, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += blank() + "," + blank() + operand(depth);
    return out;
  }

  std::string expr(int depth) {
    static const char *const lists[] = {"AND", "OR", "ORD", "SENT", "PAR"};
    static const char *const numbered[] = {"MIN_",  "MINOC_",   "MAXOC_",  "DIST_", "START_",
                                           "END_",  "ORDDIST_", "MAXSENT_", "MAXPAR_", "PARPOS_"};
    static const char *const pairs[] = {"NOTIN", "NOTINSENT", "NOTINPAR"};
    const std::string open = "(" + blank();
    const std::string close = blank() + ")";
    switch (pick(10)) {
      case 0: case 1: case 2: case 3:
        return open + lists[pick(5)] + operands(depth, 1 + pick(4)) + close;
      case 4: case 5:
        return open + numbered[pick(10)] + std::to_string(pick(5)) + operands(depth, 1 + pick(4)) + close;
      case 6:
        return open + "NOT" + operands(depth, pick(8) == 0 ? 2 : 1) + close;
      case 7:
        return open + pairs[pick(3)] + operands(depth, pick(6) == 0 ? 1 + 2 * pick(2) : 2) + close;
      case 8:
        return open + "NOTINDIST_" + std::to_string(pick(9)) + operands(depth, 2) + close;
      default:
        return pick(4) == 0 ? "(OR)" : open + "AND" + operands(depth, 2) + close;
    }
  }

  // One spoiling edit: a byte dropped, added or changed, the end cut off,
  // a weight, a value or an empty text put in.
  void mutate(std::string *r) {
    static const std::string bytes = "(),\"_:<>=[]@\\ 0123456789ANDORTX-+.";
    if (r->empty()) return;
    const size_t at = pick(r->size());
    switch (pick(7)) {
      case 0: r->erase(at, 1); break;
      case 1: r->insert(at, 1, bytes[pick(bytes.size())]); break;
      case 2: (*r)[at] = bytes[pick(bytes.size())]; break;
      case 3: r->resize(at); break;
      case 4: {
        const size_t p = r->find(',');
        if (p != std::string::npos) r->insert(p, "[0.5]");
        break;
      }
      case 5: {
        const size_t p = r->find("\",");
        if (p != std::string::npos) r->insert(p + 1, ":3");
        break;
      }
      default: {
        const size_t p = r->find('"');
        if (p != std::string::npos) {
          const size_t q = r->find('"', p + 1);
          if (q != std::string::npos) r->erase(p + 1, q - p - 1);
        }
        break;
      }
    }
  }

  const std::vector<std::string> &words_;
  std::mt19937 random_{20261220};
};
