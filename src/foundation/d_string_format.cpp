// Formatted output into d_string, and the two reporters built on it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_string_internal.h"
#include "foundation/hooks.h"
#include "foundation/vio_handle.h"

using namespace quv_d_string;

namespace {

enum class Size { Int, Long, LongLong, LongDouble, Wide };

}  // namespace

// Walks the format as printf would, taking each argument with its real type
// so the walk stays in step with the arguments (a conversion it did not know
// would otherwise make the following %s read a number as a pointer).
uint64_t printf_string_upper_bound(const char *format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  uint64_t bound = 1;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(format);
  while (*p) {
    if (*p != '%') {
      bound = sat_add(bound, 1);
      p++;
      continue;
    }
    p++;
    int longs = 0;
    bool after_point = false;    // the digits or '*' that follow give the precision
    bool has_precision = false;  // a precision bounds what %s reads of its text
    uint64_t precision = 0;
    bool long_double = false;
    bool wide = false;  // z, j, t: 64-bit integer arguments
    bool done = false;
    while (*p && !done) {
      unsigned char c = *p;
      switch (c) {
        case '%':
          bound = sat_add(bound, 1);
          done = true;
          p++;
          break;
        case '*': {
          int v = va_arg(ap, int);
          if (v > 0) bound = sat_add(bound, static_cast<uint64_t>(v));
          // A negative precision counts as none.
          if (after_point) {
            has_precision = v >= 0;
            precision = v >= 0 ? static_cast<uint64_t>(v) : 0;
          }
          p++;
          break;
        }
        case '.':
          after_point = true;
          has_precision = true;  // "%.s" is precision 0
          precision = 0;
          p++;
          break;
        case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': case '9': {
          uint64_t v = 0;
          while (*p >= '0' && *p <= '9') {
            v = sat_add(sat_mul(v, 10), static_cast<uint64_t>(*p - '0'));
            p++;
          }
          bound = sat_add(bound, v);
          if (after_point) precision = v;
          break;
        }
        case 'l':
          longs++;
          p++;
          break;
        case 'L':
          long_double = true;
          longs = 2;
          p++;
          break;
        case 'q':
          longs = 2;
          p++;
          break;
        case 'z': case 'j': case 't':
          wide = true;
          p++;
          break;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
          if (longs >= 2)
            (void)va_arg(ap, long long);
          else if (longs == 1)
            (void)va_arg(ap, long);
          else if (wide)
            (void)va_arg(ap, intmax_t);
          else
            (void)va_arg(ap, int);
          bound = sat_add(bound, longs >= 2 ? 64 : 32);
          done = true;
          p++;
          break;
        case 'D': case 'O': case 'U':
          if (longs >= 1 || wide)
            (void)va_arg(ap, long);
          else
            (void)va_arg(ap, int);
          bound = sat_add(bound, 32);
          done = true;
          p++;
          break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
          if (long_double)
            (void)va_arg(ap, long double);
          else
            (void)va_arg(ap, double);
          bound = sat_add(bound, longs >= 2 ? 64 : 32);
          done = true;
          p++;
          break;
        case 'c':
          (void)va_arg(ap, int);
          bound = sat_add(bound, 1);
          done = true;
          p++;
          break;
        case 'n': case 'p':
          (void)va_arg(ap, void *);
          bound = sat_add(bound, 32);
          done = true;
          p++;
          break;
        case 's': {
          const char *text = va_arg(ap, const char *);
          // With a precision the text may end without a NUL: read no further.
          uint64_t length = 16;
          if (text != nullptr && has_precision)
            length = strnlen(text, static_cast<size_t>(std::min<uint64_t>(precision, SIZE_MAX)));
          else if (text != nullptr)
            length = strlen(text);
          bound = sat_add(bound, length);
          done = true;
          p++;
          break;
        }
        case 'm':  // the text of errno; no argument
          bound = sat_add(bound, 64);
          done = true;
          p++;
          break;
        default:  // flags, the precision point, h
          p++;
          break;
      }
    }
  }
  va_end(ap);
  return bound;
}

namespace {

// The formatting step. The string is pre-sized from the estimate; the
// output is then written with a bounded call, and when the estimate fell
// short (large floating-point values, conversions it does not know) the
// string grows to the real size and the output is formatted again.
int32_t format_at_length(d_string *s, const char *format, va_list args) {
  const uint64_t L = s->length;
  uint64_t estimate = printf_string_upper_bound(format, args);
  uint64_t need = sat_add(sat_add(estimate, L), 2);
  if (L > 0) {
    if (s->capacity < need) d_string_adapt_size(s, sat_mul(2, need));
  } else {
    d_string_adapt_size(s, sat_add(estimate, 2));
  }
  if (s->buffer == nullptr || s->capacity <= L) return -1;
  for (int attempt = 0; attempt < 2; attempt++) {
    uint64_t room = s->capacity - L;
    va_list ap;
    va_copy(ap, args);
    int n = vsnprintf(s->buffer + L, std::min<uint64_t>(room, INT_MAX), format, ap);
    va_end(ap);
    if (n < 0) break;
    if (static_cast<uint64_t>(n) < room) {
      s->length = L + static_cast<uint64_t>(n);
      return n;
    }
    if (attempt == 0 && !d_string_adapt_size(s, L + static_cast<uint64_t>(n) + 1)) break;
  }
  // Encoding error or no memory for the output: nothing is appended.
  s->buffer[L] = 0;
  return -1;
}

}  // namespace

int32_t vsprintf_d_string(d_string *s, const char *format, va_list args) {
  clear_d_string(s);
  return format_at_length(s, format, args);
}

int32_t sprintf_d_string(d_string *s, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = vsprintf_d_string(s, format, ap);
  va_end(ap);
  return n;
}

int32_t append_vsprintf_d_string(d_string *s, const char *format, va_list args) {
  return format_at_length(s, format, args);
}

int32_t append_sprintf_d_string(d_string *s, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = format_at_length(s, format, ap);
  va_end(ap);
  return n;
}

d_string *init_vsprintf_d_string(const char *format, va_list args) {
  d_string *s = init_d_string(100);
  if (s == nullptr) return nullptr;
  vsprintf_d_string(s, format, args);
  return s;
}

d_string *init_sprintf_d_string(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  d_string *s = init_vsprintf_d_string(format, ap);
  va_end(ap);
  return s;
}

int pup_throw_exception(int32_t level, const char *, int, const char *, d_string *message) {
  // The message is freed also when the hook leaves by an exception.
  struct Release {
    d_string *m;
    ~Release() { free_d_string(m); }
  } release{message};
  pup_catch(level, message && message->buffer ? message->buffer : "");
  return 1;
}

size_t printf_vio_handle(vio_handle *handle, const char *format, ...) {
  d_string *text = init_d_string(100);
  if (text == nullptr) return 0;
  va_list ap;
  va_start(ap, format);
  int32_t n = vsprintf_d_string(text, format, ap);
  va_end(ap);
  size_t written = n < 0 ? 0 : write_vio_handle(handle, text->buffer, text->length);
  free_d_string(text);
  return written;
}
