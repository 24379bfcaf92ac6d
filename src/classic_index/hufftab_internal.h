// Pieces shared by the Huffman table's buffer and word-stream coders.
#pragma once

#include <cstdint>
#include <cstdio>

#include "classic_index/hufftab.h"
#include "foundation/tables.h"

// Hands out the codes per length and fills first_code, nb_codes, codes and
// symbols from the table's lengths. 1, or 0 when memory could not be had.
int huffman_assign_codes(hufftab *t);

// Bits of a byte buffer from bit 7 down. The last bit of the buffer is never
// handed out: a read that would reach it ends the decoding, so a code ending
// exactly there is dropped, as the coder always leaves fill bits.
struct buffer_bits {
  const unsigned char *bytes;
  uint64_t total;  // bits
  uint64_t at = 0;
  buffer_bits(const unsigned char *b, uint64_t n) : bytes(b), total(n * 8) {}
  int next() {
    if (at + 1 >= total) return -1;
    int bit = (bytes[at >> 3] >> (7 - (at & 7))) & 1;
    ++at;
    return bit;
  }
};

// Bits of a stream of int32 words, each from bit 31 down; -1 when no
// further word can be read.
struct word_bits {
  FILE *in;
  uint32_t word = 0;
  int left = 0;
  explicit word_bits(FILE *s) : in(s) {}
  int next() {
    if (left == 0) {
      unsigned char b[4];
      if (std::fread(b, 1, 4, in) != 4) return -1;
      word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
      left = 32;
    }
    --left;
    return static_cast<int>((word >> left) & 1u);
  }
};

// One value by the first-code walk; false at the end of the bits, at a
// length beyond max_length or at a code the table does not hold.
template <class Bits>
bool huffman_next_value(const hufftab *t, Bits &bits, int32_t *value) {
  int b = bits.next();
  if (b < 0) return false;
  uint32_t v = static_cast<uint32_t>(b);
  int32_t l = 1;
  for (;;) {
    if (l > t->max_length) return false;
    if (v >= static_cast<uint32_t>(t->first_code->cells[l])) break;
    b = bits.next();
    if (b < 0) return false;
    v = 2 * v + static_cast<uint32_t>(b);
    ++l;
  }
  const uint32_t c = v - static_cast<uint32_t>(t->first_code->cells[l]);
  if (c >= static_cast<uint32_t>(t->nb_codes->cells[l])) return false;
  *value = t->values->cells[t->symbols[l][c]];
  return true;
}
