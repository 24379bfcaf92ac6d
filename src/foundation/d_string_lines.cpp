// Reading lines and whole files into d_string, and writing its content.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_string_internal.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"

using namespace quv_d_string;

namespace {

constexpr char kSentinel = 7;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// fgets fills the buffer from `start`; a sentinel in the last byte of the
// part handed to fgets tells a short line (sentinel untouched) from a full
// buffer (sentinel replaced by the terminator). A full buffer whose last
// byte before the terminator is LF holds a complete line as well.
int d_string_fgets_strip(d_string *s, FILE *stream, int strip) {
  if (feof(stream) || ferror(stream)) return 0;
  clear_d_string(s);
  if (s->capacity < 1024) d_string_adjust_size(s, 1024);
  if (s->buffer == nullptr || s->capacity < 2) return 1;
  uint64_t start = 0;
  for (;;) {
    uint64_t size = std::min<uint64_t>(s->capacity - start, INT_MAX);
    uint64_t last = start + size - 1;
    s->buffer[last] = kSentinel;
    if (fgets(s->buffer + start, static_cast<int>(size), stream) == nullptr) {
      // Nothing more (end of the stream or a read error): the part read
      // before stays; fgets leaves the array undefined on an error.
      s->buffer[start] = 0;
      if (s->buffer[last] == kSentinel) s->buffer[last] = 0;
      // Not a byte of a line: the stream had ended with the line before
      // (its line end), so there is no line here, not an empty one.
      if (start == 0) return 0;
      break;
    }
    if (s->buffer[last] == kSentinel) {
      s->buffer[last] = 0;
      break;
    }
    if (last > start && s->buffer[last - 1] == '\n') break;
    start = last;  // continue from the terminator that ended the part read
    if (last + 1 < s->capacity) continue;  // fgets was given a clamped part
    if (!d_string_double_size_buff(s)) break;
  }
  uint64_t n = c_length(s);
  if (strip) {
    while (n > 0 && is_line_end(s->buffer[n - 1])) s->buffer[--n] = 0;
  }
  s->length = n;
  return 1;
}

int d_string_fgets(d_string *s, FILE *stream) { return d_string_fgets_strip(s, stream, 1); }

int d_string_utf8_fgets(d_string *s, FILE *stream) {
  int r = d_string_fgets(s, stream);
  if (r && s->length >= 3 && memcmp(s->buffer, "\xEF\xBB\xBF", 3) == 0) {
    memmove(s->buffer, s->buffer + 3, s->length - 3);
    s->length -= 3;
    s->buffer[s->length] = 0;
  }
  return r;
}

int d_string_fgets_chomp(d_string *s, FILE *stream) {
  int c;
  do c = fgetc(stream);
  while (c == '\r' || c == '\n');
  if (c == EOF) return 0;
  uint64_t i = 0;
  for (; c != EOF && c != '\r' && c != '\n'; c = fgetc(stream))
    set_at_d_string(s, i++, static_cast<char>(c));
  set_at_d_string(s, i, 0);
  return 1;
}

int d_string_fgets_last_line(d_string *s, FILE *stream) {
  long origin = ftell(stream);
  if (origin < 0) return 0;
  if (fseek(stream, 0, SEEK_END) != 0) return 0;
  long end = ftell(stream);
  if (end < 0) {
    fseek(stream, origin, SEEK_SET);
    return 0;
  }
  d_string_adjust_size(s, 138);
  const long block = s->capacity >= 138 ? 128 : static_cast<long>(s->capacity);
  // The newline that ends the stream does not start a line.
  long hi = end;
  if (end > 0 && block > 0) {
    fseek(stream, end - 1, SEEK_SET);
    if (fgetc(stream) == '\n') hi = end - 1;
  }
  long line_start = 0;
  bool found = false;
  while (hi > 0 && block > 0 && !found) {
    long lo = std::max(0L, hi - block);
    if (fseek(stream, lo, SEEK_SET) != 0) break;
    size_t want = static_cast<size_t>(hi - lo);
    if (fread(s->buffer, 1, want, stream) != want) break;
    for (long i = hi - lo - 1; i >= 0; i--) {
      if (s->buffer[i] == '\n') {
        line_start = lo + i + 1;
        found = true;
        break;
      }
    }
    hi = lo;
  }
  clear_d_string(s);
  if (fseek(stream, line_start, SEEK_SET) == 0) d_string_fgets(s, stream);
  fseek(stream, origin, SEEK_SET);
  return 1;
}

uint64_t d_string_get_line(d_string *s, const char *text) {
  std::string copy;
  if (points_into(s, text)) {  // clearing s would cut the text short
    copy.assign(text);
    text = copy.c_str();
  }
  clear_d_string(s);
  uint64_t i = 0;
  for (; text[i] != 0 && text[i] != '\n'; i++)
    if (text[i] != '\r') d_string_add_char(s, text[i]);
  if (text[i] == '\n') i++;
  return i;
}

// ---------------------------------------------------------------------------
// Whole-file loaders

namespace {

enum class Clear { No, BeforeOpen, OnceSized };

struct LoadResult {
  bool opened = false;
  bool sized = false;
  uint64_t size = 0;  // from fstat
  uint64_t read = 0;  // bytes read
};

void report_unable_to_open(const char *path) {
  pup_throw_exception(KX_LEVEL_ERROR, __FILE__, __LINE__, __func__,
                      init_sprintf_d_string("Unable to open %s.", path));
}

LoadResult load_file(d_string *s, const char *path, const char *mode, Clear clear, bool report) {
  LoadResult r;
  if (clear == Clear::BeforeOpen) clear_d_string(s);
  FILE *fp = fopen(path, mode);
  if (fp == nullptr) {
    if (report) report_unable_to_open(path);
    return r;
  }
  r.opened = true;
  struct stat st;
  if (fstat(fileno(fp), &st) == 0 && st.st_size >= 0) {
    r.sized = true;
    r.size = static_cast<uint64_t>(st.st_size);
    if (clear == Clear::OnceSized) clear_d_string(s);
    if (r.size > 0 && d_string_adjust_size(s, sat_add(r.size, 1))) {
      r.read = fread(s->buffer, 1, r.size, fp);
      s->length = r.read;
      s->buffer[r.read] = 0;
    }
  }
  p_fclose(fp);
  return r;
}

// Applied to whatever the string holds at the end, also after a failed open.
uint64_t remove_carriage_returns(d_string *s) {
  if (s->buffer == nullptr || memchr(s->buffer, '\r', c_length(s)) == nullptr) return 0;
  return replace_d_string(s, "\r", "");
}

}  // namespace

int load_filename_d_string(d_string *s, const char *path) {
  LoadResult r = load_file(s, path, "r", Clear::No, true);
  remove_carriage_returns(s);
  return r.size > 0 && r.read > 0 ? 1 : 0;
}

int load_filename_d_string_2(d_string *s, const char *path) {
  LoadResult r = load_file(s, path, "r", Clear::BeforeOpen, false);
  remove_carriage_returns(s);
  return r.size > 0 && r.read > 0 ? 1 : 0;
}

int load_filename_d_string_3(d_string *s, const char *path) {
  LoadResult r = load_file(s, path, "r", Clear::OnceSized, false);
  remove_carriage_returns(s);
  return r.sized ? 1 : 0;
}

uint64_t load_from_file_d_string(d_string *s, const char *path) {
  LoadResult r = load_file(s, path, "r", Clear::No, false);
  if (remove_carriage_returns(s) > 0) return s->length;
  return r.size;
}

int load_flat_text_d_string(d_string *s, const char *path) {
  LoadResult r = load_file(s, path, "rb", Clear::BeforeOpen, true);
  uint64_t n = std::min(s->length, s->capacity);
  for (uint64_t i = 0; i < n; i++) {
    char c = s->buffer[i];
    if (c == 0 || c == '\n' || c == '\r') s->buffer[i] = ' ';
  }
  return r.size > 0 && r.read > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Streams

uint64_t load_file_pointer_d_string(d_string *s, FILE *stream) {
  clear_d_string(s);
  if (s->capacity < 1024) d_string_adjust_size(s, 1024);
  if (s->buffer == nullptr || s->capacity == 0) return 0;
  for (;;) {
    // Doubling keeps a large stream's read linear; growing by a fixed block
    // copied the whole buffer again for every kilobyte.
    uint64_t want = sat_add(s->length, 1024);
    if (s->capacity < want && !exp_adjust_size_d_string(s, want, 2.0f))
      d_string_adjust_size(s, want);
    uint64_t room = s->capacity - s->length;
    if (room == 0) break;  // no memory for more
    size_t r = fread(s->buffer + s->length, 1, room, stream);
    s->length += r;
    if (r < room) break;
  }
  if (s->length + 1 > s->capacity && !d_string_adjust_size(s, s->length + 1))
    s->length = s->capacity - 1;  // the last byte gives way to the terminator
  s->buffer[s->length] = 0;
  return remove_carriage_returns(s);
}

uint64_t fread_d_string(d_string *s, uint64_t n, FILE *stream) {
  clear_d_string(s);
  if (!d_string_adjust_size(s, sat_add(n, 1))) return 0;
  size_t r = fread(s->buffer, 1, n, stream);
  s->length = r;
  s->buffer[r] = 0;
  return r;
}

size_t fwrite_d_string(FILE *stream, const d_string *s) {
  if (s->length == 0) return 0;
  return fwrite(s->buffer, 1, s->length, stream);
}

int64_t fdfwrite_d_string(int descriptor, const d_string *s) {
  return static_cast<int64_t>(write(descriptor, s->buffer, s->length));
}
