// The JIS (7-bit, escape-sequence) decoder shared by JIS to UCS-2, JIS to
// EUC-JP or Shift-JIS and the JIS score of the encoding guess. It walks one
// run of bytes without 0 bytes and hands what it decodes to an emitter:
//   single(b, set)  a byte in one-byte mode (line feeds included), with the
//                   one-byte set in force: ASCII (ESC ( B, ESC ( H, and at
//                   the start), JIS X 0201 Roman (ESC ( J: 0x5C is the yen
//                   sign, 0x7E the overline) or JIS X 0201 katakana (ESC ( I)
//   pair(l, t)      two bytes in two-byte mode
//   cut()           a first byte of a pair with nothing after it (the run
//                   ends)
//
// Two-byte designations: ESC $ B, ESC $ @, ESC & @ ESC $ B (JIS X 0208) and
// ESC $ ( D (JIS X 0212); one-byte designations: ESC ( B, ESC ( J, ESC ( H,
// ESC ( I. A designation followed by a line feed gives the line feed in
// one-byte mode. A two-byte designation met in one-byte mode decodes the
// next two bytes at once as a pair, and a one-byte designation met in
// two-byte mode the next byte at once as a single byte, unless that byte
// begins another escape sequence. A designation broken at its third byte or
// later drops the bytes before the one that broke it, which is decoded
// next; in one-byte mode ESC & x (x not @) drops three bytes and ESC x (x
// not $, & or () two; in two-byte mode an unknown or cut escape drops ESC
// and the bytes that matched, and the byte that broke it starts the next
// pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cjk {

constexpr unsigned char kEsc = 0x1B;

enum class JisSet { kAscii, kRoman, kKatakana };

template <class Emitter>
void decode_jis_run(const unsigned char *s, size_t n, Emitter &emit) {
  auto at = [s, n](size_t i) -> unsigned { return i < n ? s[i] : 0u; };
  bool two = false;
  JisSet set = JisSet::kAscii;
  size_t i = 0;
  while (i < n) {
    const unsigned b = s[i];
    if (b != kEsc) {
      if (!two) {
        emit.single(b, set);
        ++i;
      } else if (i + 1 >= n) {
        emit.cut();
        return;
      } else {
        emit.pair(b, s[i + 1]);
        i += 2;
      }
      continue;
    }
    // An escape sequence at i. designation: 1 one-byte, 2 two-byte.
    int designation = 0;
    size_t length = 0;
    size_t broken = 0;  // index of the byte that broke a two-byte designation
    const unsigned c1 = at(i + 1);
    if (c1 == '$') {
      const unsigned c2 = at(i + 2);
      if (c2 == 'B' || c2 == '@') {
        designation = 2, length = 3;
      } else if (c2 == '(') {
        if (at(i + 3) == 'D')
          designation = 2, length = 4;
        else
          broken = i + 3;
      } else {
        broken = i + 2;
      }
    } else if (c1 == '&') {
      if (at(i + 2) != '@') {
        // ESC & x: three bytes in one-byte mode; ESC & in two-byte mode.
        i += two ? 2 : 3;
        continue;
      }
      if (at(i + 3) != kEsc)
        broken = i + 3;
      else if (at(i + 4) != '$')
        broken = i + 4;
      else if (at(i + 5) != 'B')
        broken = i + 5;
      else
        designation = 2, length = 6;
    } else if (c1 == '(') {
      const unsigned c2 = at(i + 2);
      if (c2 == 'B' || c2 == 'J' || c2 == 'H' || c2 == 'I') {
        designation = 1, length = 3;
        set = c2 == 'J' ? JisSet::kRoman : c2 == 'I' ? JisSet::kKatakana : JisSet::kAscii;
      } else {
        i += 2;  // ESC ( dropped; the next byte is read as it stands
        continue;
      }
    } else {
      i += two ? 1 : 2;  // ESC x
      continue;
    }
    if (designation == 0) {
      i = broken;
      continue;
    }
    i += length;
    if (i >= n) return;
    const unsigned next = s[i];
    if (designation == 2) {
      if (next == '\n') {
        emit.single('\n', JisSet::kAscii);
        ++i;
        two = false;
        set = JisSet::kAscii;
        continue;
      }
      const bool was_one = !two;
      two = true;
      if (was_one && next != kEsc) {
        if (i + 1 >= n) {
          emit.cut();
          return;
        }
        emit.pair(next, s[i + 1]);
        i += 2;
      }
    } else if (two) {
      two = false;
      if (next != kEsc) {
        emit.single(next, set);
        ++i;
      }
    }
  }
}

// Calls decode_jis_run on each run of non-zero bytes of [text, text + n)
// and `zero()` for each 0 byte between them; every run starts in one-byte
// mode.
template <class Emitter>
void decode_jis_runs(const unsigned char *text, size_t n, Emitter &emit) {
  size_t start = 0;
  while (start <= n) {
    const void *zero = start < n ? memchr(text + start, 0, n - start) : nullptr;
    const size_t end = zero != nullptr ? static_cast<size_t>(static_cast<const unsigned char *>(zero) - text) : n;
    if (end > start) decode_jis_run(text + start, end - start, emit);
    if (end == n) return;
    emit.zero();
    start = end + 1;
  }
}

}  // namespace cjk
