// Word-list lines: formats, escapes and numbers.
#include "fst/layouts/dicnum_lines.h"

#include <cstdio>
#include <cstring>

#include "fst/layouts/at_l13.h"
#include "fst/layouts/dicnum.h"

namespace {

int32_t g_no_trace = 0;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes [from, to) with short escapes: \c \n \r.
void short_unescape(const char *from, const char *to, std::string &out) {
  out.clear();
  for (const char *p = from; p < to; ++p) {
    if (*p == '\\' && p + 1 < to) {
      char n = p[1];
      char m = n == 'c' ? ',' : n == 'n' ? '\n' : n == 'r' ? '\r' : 0;
      if (m != 0) {
        out.push_back(m);
        ++p;
        continue;
      }
    }
    out.push_back(*p);
  }
}

// The bytes [from, to) with full escapes: \t \n \r \\ \/ \xHH.
void full_unescape(const char *from, const char *to, std::string &out) {
  out.clear();
  for (const char *p = from; p < to; ++p) {
    if (*p == '\\' && p + 1 < to) {
      char n = p[1];
      char m = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n == '\\' ? '\\' : n == '/' ? '/' : 0;
      if (m != 0) {
        out.push_back(m);
        ++p;
        continue;
      }
      if (n == 'x' && p + 3 < to) {
        int h = hex_digit(p[2]);
        int l = hex_digit(p[3]);
        if (h >= 0 && l >= 0) {
          out.push_back(static_cast<char>(h * 16 + l));
          p += 3;
          continue;
        }
      }
    }
    out.push_back(*p);
  }
}

// A signed decimal at the start of [from, to) (leading blanks skipped; no
// digits read as 0); false when it lies outside 0 to 99999998.
bool read_number(const char *from, const char *to, int32_t *value) {
  const char *p = from;
  while (p < to && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < to && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int64_t v = 0;
  bool any = false;
  for (; p < to && *p >= '0' && *p <= '9'; ++p) {
    any = true;
    v = v * 10 + (*p - '0');
    if (v > DICNUM_MAX_NUMBER) return false;
  }
  if (negative && any && v != 0) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

dicnum_line_status parse_dicnum_line(const char *line, size_t length, int32_t mode, char sep,
                                     int32_t format, std::string &word, int32_t *type) {
  const char *end = line;
  while (end < line + length && *end != '\r' && *end != '\n') ++end;
  word.clear();
  *type = 0;
  if (mode == 0) {
    if (format == 3)
      full_unescape(line, end, word);
    else
      short_unescape(line, end, word);
    *type = AT_L13_FINAL;
    return DICNUM_LINE_OK;
  }
  if (mode != 1) return DICNUM_LINE_OK;
  const char *cut = nullptr;
  if (format == 4) {
    for (const char *p = end; p > line; --p)
      if (p[-1] == sep) {
        cut = p - 1;
        break;
      }
  } else {
    cut = static_cast<const char *>(memchr(line, sep, static_cast<size_t>(end - line)));
  }
  if (cut == nullptr) {
    short_unescape(line, end, word);
    *type = AT_L13_FINAL;
    return DICNUM_LINE_NO_SEPARATOR;
  }
  if (format == 4)
    full_unescape(line, cut, word);
  else
    short_unescape(line, cut, word);
  if (format == 0 || format == 4) {
    int32_t number = 0;
    if (!read_number(cut + 1, end, &number)) return DICNUM_LINE_BAD_NUMBER;
    *type = number + 1;
  } else {
    *type = AT_L13_FINAL;
  }
  return DICNUM_LINE_OK;
}

std::string dicnum_line_message(dicnum_line_status status, char sep, const char *line) {
  std::string text = status == DICNUM_LINE_BAD_NUMBER
                         ? "Input line incorrectly formatted, number outside 0 to 99999998:\n----\n  "
                         : std::string("Input line incorrectly formatted, separator \"") + sep +
                               "\" missing:\n----\n  ";
  return text + line + "\n----\n";
}

void set_no_dicnum_trace(int32_t flag) { g_no_trace = flag; }

void dicnum_progress(const char *text) {
  if (g_no_trace == 0) fputs(text, stderr);
}

void dicnum_progress_count(int64_t total) {
  if (g_no_trace == 0) fprintf(stderr, "%lld...", static_cast<long long>(total));
}
