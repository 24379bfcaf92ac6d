#include "tokenize/set_tab_regset.h"

#include <cstring>

namespace {

using uchar = unsigned char;

bool is_class_escape(uchar c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

bool in_class(uchar cls, int b) {
  bool digit = b >= '0' && b <= '9';
  bool space = b == 9 || b == 10 || b == 12 || b == 13 || b == 32;
  bool word = digit || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
  bool inner = b >= 1 && b <= 252;
  switch (cls) {
    case 'd': return digit;
    case 'D': return inner && !digit;
    case 's': return space;
    case 'S': return inner && !space;
    case 'w': return word;
    case 'W': return inner && !word;
    default: return false;
  }
}

int hex_value(uchar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the single value of the escape whose letter is at text[*p] (the
// backslash already consumed); advances *p past it.
int escape_value(const uchar *text, int *p) {
  uchar c = text[(*p)++];
  switch (c) {
    case 'a': return 7;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case '0':
    case '1': {
      // Every decimal digit is taken; the octal conversion stops at 8 or 9.
      unsigned value = c - '0';
      bool stopped = false;
      while (text[*p] >= '0' && text[*p] <= '9') {
        uchar d = text[(*p)++];
        if (d >= '8') stopped = true;
        if (!stopped) value = value * 8 + (d - '0');
      }
      return static_cast<int>(value % 256);
    }
    case 'x': {
      unsigned value = 0;
      int h;
      while ((h = hex_value(text[*p])) >= 0) {
        value = (value * 16 + static_cast<unsigned>(h)) % 256;
        ++*p;
      }
      return static_cast<int>(value);
    }
    default:
      return c;
  }
}

}  // namespace

int32_t set_tab_regset(unsigned char *table, const char *source) {
  std::memset(table, 0, 256);
  const auto *text = reinterpret_cast<const uchar *>(source);
  if (text[0] != '[') {
    table[text[0]] = 1;
    return 1;
  }
  int p = 1;
  bool negated = false;
  if (text[p] == '^') {
    negated = true;
    ++p;
  }
  bool closed_at_once = text[p] == ']' || text[p] == 0;
  bool dash_is_plain = true;  // a '-' first or right after a range is a plain byte
  while (!closed_at_once && text[p] && text[p] != ']') {
    int value;
    if (text[p] == '\\') {
      if (text[p + 1] == 0) break;
      ++p;
      if (is_class_escape(text[p])) {
        uchar cls = text[p++];
        for (int b = 0; b < 256; ++b)
          if (in_class(cls, b)) table[b] = 1;
        if (text[p] == '-') {
          // The dash and the byte or escape after it are swallowed.
          ++p;
          if (text[p] == '\\' && text[p + 1]) {
            ++p;
            escape_value(text, &p);
          } else if (text[p]) {
            ++p;
          }
        }
        dash_is_plain = false;
        continue;
      }
      value = escape_value(text, &p);
    } else {
      value = text[p++];
      if (value == '-' && dash_is_plain) {
        table['-'] = 1;
        dash_is_plain = false;
        continue;
      }
    }
    dash_is_plain = false;
    if (text[p] == '-' && text[p + 1]) {
      ++p;
      int last;
      if (text[p] == '\\') {
        if (text[p + 1] == 0) {
          table[value] = 1;
          break;
        }
        ++p;
        last = escape_value(text, &p);  // class letters read as plain letters
      } else {
        last = text[p++];
      }
      for (int b = value; b <= last; ++b) table[b] = 1;
      dash_is_plain = true;
      continue;
    }
    table[value] = 1;
  }
  if (negated) {
    for (int b = 1; b <= 252; ++b) table[b] = table[b] ? 0 : 1;
    table[0] = table[253] = table[254] = table[255] = 0;
  }
  int32_t count = 0;
  for (int b = 0; b < 256; ++b) count += table[b];
  return count;
}
