// Helpers shared by the CJK tables and conversions: whole-stream reads for
// the text builders, little-endian cell arrays for the binary forms, and
// output sinks that write straight into a d_string or d_ustring.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"

namespace cjk {

// The rest of the stream from its position; false on a read error or when
// it goes on beyond `limit` bytes (a device or a pipe that never ends; the
// mapping texts are well under a megabyte).
inline bool read_stream_text(FILE *stream, std::string *text, size_t limit = size_t{64} << 20) {
  text->clear();
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), stream)) > 0) {
    if (text->size() + n > limit) return false;
    text->append(chunk, n);
  }
  return ferror(stream) == 0;
}

// Calls line(begin, length) for each line of the text, the line feed left
// out; a line longer than `longest` is cut to it.
template <class Line>
void for_each_line(const std::string &text, size_t longest, Line line) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - pos < longest ? end - pos : longest;
    if (!line(text.data() + pos, length)) return;
    pos = end + 1;
  }
}

inline void write_u16_cells(FILE *stream, const uint16_t *cells, size_t count) {
  unsigned char buffer[8192];
  size_t done = 0;
  while (done < count) {
    size_t chunk = count - done < sizeof(buffer) / 2 ? count - done : sizeof(buffer) / 2;
    for (size_t i = 0; i < chunk; ++i) {
      buffer[2 * i] = static_cast<unsigned char>(cells[done + i]);
      buffer[2 * i + 1] = static_cast<unsigned char>(cells[done + i] >> 8);
    }
    fwrite(buffer, 2, chunk, stream);
    done += chunk;
  }
}

// False when the stream ends before count cells.
inline bool read_u16_cells(FILE *stream, uint16_t *cells, size_t count) {
  unsigned char buffer[8192];
  size_t done = 0;
  while (done < count) {
    size_t chunk = count - done < sizeof(buffer) / 2 ? count - done : sizeof(buffer) / 2;
    if (fread(buffer, 2, chunk, stream) != chunk) return false;
    for (size_t i = 0; i < chunk; ++i)
      cells[done + i] = static_cast<uint16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
    done += chunk;
  }
  return true;
}

inline void write_i32_cells(FILE *stream, const int32_t *cells, size_t count) {
  unsigned char buffer[8192];
  size_t done = 0;
  while (done < count) {
    size_t chunk = count - done < sizeof(buffer) / 4 ? count - done : sizeof(buffer) / 4;
    for (size_t i = 0; i < chunk; ++i) {
      uint32_t v = static_cast<uint32_t>(cells[done + i]);
      for (int k = 0; k < 4; ++k) buffer[4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    fwrite(buffer, 4, chunk, stream);
    done += chunk;
  }
}

// Appends to a d_string (bytes) or d_ustring (units) emptied first; the
// buffer grows by doubling and the text is closed by a 0 in finish(). A
// failed growth (reported by the memory hook) stops the writes: ok() turns
// false and what was written before stays.
template <class Out, class Cell>
struct SinkTraits;
template <>
struct SinkTraits<d_string, char> {
  static char *cells(d_string *s) { return s->buffer; }
  static uint64_t capacity(const d_string *s) { return s->capacity; }
  static void clear(d_string *s) { clear_d_string(s); }
  static bool grow(d_string *s, uint64_t n) { return d_string_adjust_size(s, n) != 0; }
  static void set_length(d_string *s, uint64_t n) { s->length = n; }
};
template <>
struct SinkTraits<d_ustring, uint16_t> {
  static uint16_t *cells(d_ustring *s) { return s->units; }
  static uint64_t capacity(const d_ustring *s) { return s->capacity; }
  static void clear(d_ustring *s) { clear_d_ustring(s); }
  static bool grow(d_ustring *s, uint64_t n) {
    return n <= UINT32_MAX && d_ustring_adjust_size(s, static_cast<uint32_t>(n)) != 0;
  }
  static void set_length(d_ustring *s, uint64_t n) { s->length = static_cast<uint32_t>(n); }
};

template <class Out, class Cell>
class Sink {
  using Traits = SinkTraits<Out, Cell>;

 public:
  explicit Sink(Out *out, uint64_t expected = 0) : out_(out) {
    Traits::clear(out_);
    if (expected + 1 > Traits::capacity(out_)) Traits::grow(out_, expected + 1);
    refresh();
  }
  // Room for `extra` more cells and the closing 0.
  bool reserve(uint64_t extra) {
    if (n_ + extra + 1 <= cap_) return ok_;
    if (!ok_) return false;
    const uint64_t want = cap_ * 2 > n_ + extra + 1 ? cap_ * 2 : n_ + extra + 1;
    if (!Traits::grow(out_, want)) return ok_ = false;
    refresh();
    return ok_;
  }
  void put(uint32_t c) { p_[n_++] = static_cast<Cell>(c); }
  bool put_checked(uint32_t c) {
    if (!reserve(1)) return false;
    put(c);
    return true;
  }
  uint64_t size() const { return n_; }
  bool ok() const { return ok_; }
  // Direct writes for hot loops (byte stores may alias the sink's own
  // fields, which keeps the compiler from holding them in registers):
  // reserve first, write from end(), then commit the count written.
  Cell *end() { return p_ + n_; }
  void commit(uint64_t count) { n_ += count; }
  void finish() {
    if (cap_ > 0) p_[n_] = 0;
    Traits::set_length(out_, n_);
  }

 private:
  void refresh() {
    p_ = Traits::cells(out_);
    cap_ = Traits::capacity(out_);
    if (cap_ == 0) ok_ = false;
  }
  Out *out_;
  Cell *p_ = nullptr;
  uint64_t n_ = 0;
  uint64_t cap_ = 0;
  bool ok_ = true;
};
using ByteSink = Sink<d_string, char>;
using UnitSink = Sink<d_ustring, uint16_t>;

// The byte count a conversion covers: the length, or up to the 0 byte when
// it is 0; nothing for a negative length.
inline size_t text_length(const char *text, int64_t length) {
  if (length < 0 || text == nullptr) return 0;
  return length == 0 ? strlen(text) : static_cast<size_t>(length);
}

// EUC-JP single bytes: below 0x80, and the C1 controls but the single
// shifts 0x8E and 0x8F.
inline bool euc_single(unsigned b) { return b < 0x80 || (b <= 0x9F && b != 0x8E && b != 0x8F); }

// Four hexadecimal digits (either case) at text[at..at+3]; -1 when one is
// not a digit.
inline int32_t four_hex_digits(const char *text, size_t at) {
  int32_t v = 0;
  for (size_t k = 0; k < 4; ++k) {
    const char c = text[at + k];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Japanese byte output: the escape sequences that switch JIS among ASCII
// (ESC ( B, the start), JIS X 0201 Roman (ESC ( J) and the two-byte mode
// (ESC $ B), and the replacement character of each target (the geta mark).
enum class JpTarget { kSjis, kEuc, kJis };
template <JpTarget T>
class JpWriter {
 public:
  explicit JpWriter(ByteSink &sink) : sink_(sink) {}
  void one_byte_mode() { switch_to(kAscii, '(', 'B'); }
  void roman_mode() { switch_to(kRoman, '(', 'J'); }
  void two_byte_mode() { switch_to(kTwo, '$', 'B'); }
  // A mapped value: its high byte when not 0, then its low byte when not 0,
  // in the JIS mode its width asks for.
  void value(uint16_t v) {
    v >= 256 ? two_byte_mode() : one_byte_mode();
    if (v >> 8) sink_.put(v >> 8);
    if (v & 0xFF) sink_.put(v & 0xFF);
  }
  void replacement() {
    switch (T) {
      case JpTarget::kSjis: sink_.put(0x81), sink_.put(0xAC); break;
      case JpTarget::kEuc: sink_.put(0xA2), sink_.put(0xAE); break;
      case JpTarget::kJis:
        two_byte_mode();
        sink_.put(0x22), sink_.put(0x2E);
        break;
    }
  }

 private:
  enum Mode { kAscii, kRoman, kTwo };
  void switch_to(Mode mode, char first, char second) {
    if (T != JpTarget::kJis || mode_ == mode) return;
    sink_.put(0x1B), sink_.put(first), sink_.put(second);
    mode_ = mode;
  }
  ByteSink &sink_;
  Mode mode_ = kAscii;
};

inline bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace cjk
