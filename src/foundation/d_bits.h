// Dynamic bit set `d_bits` over a byte array that grows on demand. Bit b
// lives in byte b / 8 under the mask 0x80 >> (b mod 8): bit 0 is the most
// significant bit of the first byte. The size is both the number of bytes
// held and the number in use.
//
// Stream form: int32 size n (little-endian), then the n bytes.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;

struct d_bits {
  unsigned char *bytes;
  uint32_t size;
};

// Masks 0x80 >> k and their complements, k = 0..7.
extern const unsigned char d_bits_masks[8];
extern const unsigned char d_bits_unmasks[8];
// Number of one bits of each byte value.
extern const unsigned char one_in_char[256];

// nbits / 8 + 1 zero bytes.
d_bits *init_d_bits(uint32_t nbits);
void free_d_bits(d_bits *s);
void clear_d_bits(d_bits *s);
// Grows to nbits / 8 + 1 bytes when that is more than the size.
void adjust_size_d_bits(d_bits *s, uint32_t nbits);
// Grows to (2b) / 8 + 1 bytes first when b / 8 >= size; v == 1 sets bit b,
// any other v clears it. The byte's new value, or -1 when the set could not
// grow (memory hook returned).
int32_t set_at_d_bits(d_bits *s, uint32_t b, int32_t v);
// 1 when set; 0 when clear or beyond the bytes (no growth).
int32_t get_at_d_bits(const d_bits *s, uint32_t b);
// Copies n bytes to the start (growing to n + 1 bytes when smaller) and
// makes the size n.
void set_buff_d_bits(d_bits *s, const unsigned char *bytes, uint32_t n);
void or_d_bits(d_bits *s, const d_bits *t);
void and_d_bits(d_bits *s, const d_bits *t);
d_bits *copy_d_bits(const d_bits *s);
unsigned char *get_buff_d_bits(d_bits *s);
// Number of set bits; with a list, also their numbers, ascending, from cell 0.
uint32_t get_set_bits_d_bits(dl_tab *list, const d_bits *s);

// 1, or 0 on a null argument or a write error.
int write_d_bits(FILE *stream, const d_bits *s);
// A set of n + 1 bytes whose first n come from the stream. "Bad d_bits in
// file." (level 0) and null for a negative size or one the rest of a
// seekable stream cannot hold.
d_bits *read_d_bits(FILE *stream);
