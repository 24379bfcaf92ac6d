// The line forms of the combiners: how a source line is cut and rewritten,
// and where a grouped regular-expression line ends its expression.
#include <cstdio>
#include <cstring>
#include <string>

#include "concepts/tx/tx_combine.h"
#include "foundation/d_string.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when bytes [from, end) are one item "digits:text" (no comma).
bool is_item(const char *line, uint64_t from, uint64_t end) {
  uint64_t i = from;
  while (i < end && is_digit(line[i])) ++i;
  return i > from && i < end && line[i] == ':';
}

// Appends the decimal number and ':'.
void append_number(std::string &out, int32_t n) {
  char digits[16];
  int k = snprintf(digits, sizeof digits, "%d:", n);
  out.append(digits, static_cast<size_t>(k));
}

}  // namespace

int64_t split_grouped_regex_line_tx(const char *line, uint64_t length) {
  // Items hold no comma: walk the commas from the back while the piece after
  // each is an item; the last one reached ends the expression.
  int64_t found = -1;
  uint64_t end = length;
  for (uint64_t j = length; j > 1; --j) {
    if (line[j - 1] != ',') continue;
    if (!is_item(line, j, end)) break;
    found = static_cast<int64_t>(j - 1);
    end = j - 1;
  }
  return found;
}

int64_t split_source_regex_line_tx(const char *line, uint64_t length) {
  for (uint64_t i = length; i > 1; --i)
    if (line[i - 1] == ',') return static_cast<int64_t>(i - 1);
  return -1;
}

int32_t rewrite_info_classifier_tx(std::string &out, std::string &rule, const char *information,
                                   uint64_t length, int32_t pattern, int32_t condition) {
  static const char kIf[] = "__KXIF:{";
  static const char kUnless[] = "__KXUNLESS:{";
  const char *mark = nullptr;
  uint64_t mark_length = 0;
  const char *op = nullptr;
  if (length >= sizeof kIf - 1 && memcmp(information, kIf, sizeof kIf - 1) == 0) {
    mark_length = sizeof kIf - 1;
    mark = kIf;
    op = "__KXOP1:";
  } else if (length >= sizeof kUnless - 1 &&
             memcmp(information, kUnless, sizeof kUnless - 1) == 0) {
    mark_length = sizeof kUnless - 1;
    mark = kUnless;
    op = "__KXOP2:";
  }
  if (mark == nullptr) {
    append_number(out, pattern);
    out.append(information, length);
    return 1;
  }
  const char *close = static_cast<const char *>(
      memchr(information + mark_length, '}', length - mark_length));
  // A condition without its "}" keeps nothing; one whose "}" is not
  // followed by ":" keeps the rest from the "}" on, without pattern number.
  if (close == nullptr) return 1;
  uint64_t at = static_cast<uint64_t>(close - information);
  if (at + 1 >= length || information[at + 1] != ':') {
    out.append(close, length - at);
    return 1;
  }
  append_number(out, pattern);
  out.append(op);
  append_number(out, condition);
  out.append(information + at + 2, length - at - 2);
  rule.assign(information + mark_length, at - mark_length);
  return 2;
}

int32_t next_condition_rules_file_tx(const char *rules_path) {
  FILE *stream = rules_path ? fopen(rules_path, "r") : nullptr;
  if (stream == nullptr) return 0;
  d_string *line = init_d_string(128);
  int64_t next = 0;
  while (d_string_fgets(line, stream)) {
    int64_t n = 0;
    uint64_t i = 0;
    for (; i < line->length && is_digit(line->buffer[i]) && n < 100000000; ++i)
      n = n * 10 + (line->buffer[i] - '0');
    if (i == 0 || i >= line->length || line->buffer[i] != ':') continue;
    if (n + 1 > next) next = n + 1;
  }
  free_d_string(line);
  fclose(stream);
  return static_cast<int32_t>(next);
}
