// bit_vector: the growable bit array that every code word lives in.
//
// Bit p lies in byte p / 8 under the mask 128 >> (p % 8); multi-bit numbers
// go most significant bit first at increasing positions. Writers are given
// the position of their first bit and answer the bits written; readers are
// given the first position and report the bits consumed. Nothing keeps a
// cursor.
//
// Reads never leave the storage: a bit beyond the last byte reads 0, so a
// decoder over damaged or short bits answers some value but never touches
// memory it does not own.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

struct plmr;

struct bit_vector {
  uint32_t nb_bits;      // one more than the highest bit written (0 when new)
  unsigned char *bytes;  // zero-filled storage
  uint32_t byte_size;    // bytes of storage
};

// New vector with room for n bits: n / 8 + 1 zero bytes, bit count 0.
bit_vector *init_bit_vector(uint32_t n);
// A record over the caller's bytes (not copied); release it with
// free_without_array_bit_vector.
bit_vector *init_from_array_bit_vector(unsigned char *bytes, int32_t size);
uint32_t byte_size_bit_vector(const bit_vector *bv);
unsigned char *get_buff_bit_vector(const bit_vector *bv);
// Zeroes the storage and the bit count; the size stays.
void clear_bit_vector(bit_vector *bv);
void free_bit_vector(bit_vector *bv);
void free_without_array_bit_vector(bit_vector *bv);
int assert_struct_bit_vector(const bit_vector *bv);

// Sets (v's low byte nonzero) or clears bit p, growing the storage by at
// least 30 % when byte p / 8 is missing; raises the bit count to p + 1.
void set_bit_at_bv(bit_vector *bv, uint32_t p, unsigned char v);
// 1 when bit p is set; 0 when clear or beyond the storage.
inline int bit_at_bv(const bit_vector *bv, uint32_t p) {
  const uint32_t byte = p >> 3;
  if (byte >= bv->byte_size) return 0;
  return (bv->bytes[byte] >> (7 - (p & 7))) & 1;
}

// Replaces the storage by exactly size bytes, old bytes first. A size below
// the current one is refused with "the new size %d is smaller than the
// original size %d" (level 0) and changes nothing.
void adjust_size_bv(bit_vector *bv, uint32_t size);
// Keeps only the first size bytes when size is smaller; the bit count stays.
void cut_size_bv(bit_vector *bv, uint32_t size);

// The 64 bits from byte b on, first byte highest; the caller makes sure the
// eight bytes lie in the storage.
inline uint64_t load_word_bv(const unsigned char *bytes) {
  uint64_t w;
  memcpy(&w, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}
inline void store_word_bv(unsigned char *bytes, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  memcpy(bytes, &w, 8);
}

// n <= 32 throughout; n = 0 writes or reads nothing.
void encode_ulong_binary_bv_slow(bit_vector *bv, uint32_t p, uint32_t n, int32_t v);
uint32_t decode_ulong_binary_bv_slow(const bit_vector *bv, uint32_t p, uint32_t n);
// Away from the end of the storage the n bits are read or written as one
// 64-bit word (they span at most five bytes); near it, bit by bit.
inline void encode_ulong_binary_bv(bit_vector *bv, uint32_t p, uint32_t n, int32_t v) {
  const uint32_t byte = p >> 3;
  if (n == 0 || static_cast<uint64_t>(byte) + 8 > bv->byte_size) {
    encode_ulong_binary_bv_slow(bv, p, n, v);
    return;
  }
  const uint32_t shift = 64 - (p & 7) - n;
  const uint64_t mask = ((n == 32 ? 0xFFFFFFFFull : (1ull << n) - 1)) << shift;
  const uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(v)) << shift;
  store_word_bv(bv->bytes + byte, (load_word_bv(bv->bytes + byte) & ~mask) | (bits & mask));
  if (bv->nb_bits < p + n) bv->nb_bits = p + n;
}
inline uint32_t decode_ulong_binary_bv(const bit_vector *bv, uint32_t p, uint32_t n) {
  const uint32_t byte = p >> 3;
  if (n == 0) return 0;
  if (static_cast<uint64_t>(byte) + 8 > bv->byte_size) return decode_ulong_binary_bv_slow(bv, p, n);
  return static_cast<uint32_t>((load_word_bv(bv->bytes + byte) << (p & 7)) >> (64 - n));
}
// Signed: a sign bit (1 = negative) then n - 1 magnitude bits.
int32_t decode_long_binary_bv(const bit_vector *bv, uint32_t p, uint32_t n, int32_t is_signed);
// Writes the n high-order bits of v.
void encode_rev_long_binary_bv(bit_vector *bv, uint32_t p, uint32_t n, int32_t v);
// k - 1 one bits then a zero bit (k >= 1); answers k.
uint32_t encode_long_unary_bv(bit_vector *bv, uint32_t p, uint32_t k);
// Bits up to and including the first zero; k = that count, stored and
// answered. A run that reaches the end of the storage stops there (the bits
// beyond read as the closing zero).
uint32_t decode_long_unary_bv_slow(const bit_vector *bv, uint32_t p, uint32_t *k);
inline uint32_t decode_long_unary_bv(const bit_vector *bv, uint32_t p, uint32_t *k) {
  const uint32_t byte = p >> 3;
  if (static_cast<uint64_t>(byte) + 8 <= bv->byte_size) {
    // A run that closes within the word's 57 to 64 bits is counted at once.
    const uint64_t w = load_word_bv(bv->bytes + byte) << (p & 7);
    const auto ones = static_cast<uint32_t>(std::countl_one(w));
    if (ones < 64 - (p & 7)) {
      *k = ones + 1;
      return ones + 1;
    }
  }
  return decode_long_unary_bv_slow(bv, p, k);
}
// A zero bit then k - 1 one bits; answers k.
uint32_t encode_rev_long_unary_bv(bit_vector *bv, uint32_t p, uint32_t k);
// floor(log2 v) for v >= 1, 0 for 0; v is taken as unsigned (negative: 31).
int32_t my_log_2_floor_long(int32_t v);

// Bit stream over an open file, most significant bit first.
// The next bit; reads a byte into *byte when *fill is 0. At the end of the
// file the bits read as 0.
int nextbit_file(FILE *file, unsigned char *byte, uint32_t *fill);
// Appends the n low bits of v to *byte, writing it out when 8 bits are in;
// answers the byte under construction.
unsigned char fput_bit_long(FILE *file, unsigned char *byte, int32_t *fill, int32_t v, int32_t n);

// Legacy single-bit operations on plain bytes and words.
int old_bit_at_char(unsigned char c, int32_t s);
void old_set_bit_at_char(unsigned char *p, int32_t s, int32_t v);
int old_bit_at_long(int32_t v, int32_t s);
void old_set_bit_at_long(int32_t *p, int32_t s, int32_t v);

// Displays.
void display_bit_char(FILE *file, unsigned char c);
void display_bit_char_std(unsigned char c);
void display_len_bit_long(FILE *file, int32_t v, int32_t n);
void display_bit_long(FILE *file, int32_t v);
void display_bit_long_std(int32_t v);
void display_with_bit_length_bv(FILE *file, const bit_vector *bv, uint32_t n);
void display_from_bit_length_bv(FILE *file, const bit_vector *bv, uint32_t start, uint32_t n);
void display_from_bit_length_bv_std(const bit_vector *bv, uint32_t start, uint32_t n);
void display_bv(FILE *file, const bit_vector *bv);
void display_bv_with_length(FILE *file, const bit_vector *bv, uint32_t n);

// File form: int32 bit count, int32 byte size, the bytes.
void write_bit_vector(FILE *file, const bit_vector *bv);
// Null after "Bad bit_vector in file." (level 0) when the body is truncated
// or announces more bytes than the file holds.
bit_vector *read_bit_vector(FILE *file);
// The same from a buffer cursor with `available` bytes left; advances it.
bit_vector *mem_read_n_bit_vector(const unsigned char **cursor, uint64_t available);

// Memory image: the 24-byte record (bit count, pointer, byte size), then the
// bytes padded to 8.
uint64_t mem_bit_vector(const bit_vector *bv);
uint64_t serialize_bit_vector(void *buffer, const bit_vector *bv);
uint64_t serialize_to_file_bit_vector(FILE *file, const bit_vector *bv);
// A new record (heap or region) over the image's bytes, which stay shared;
// release a heap copy with free_without_array_bit_vector. Null when the
// image's bytes lie outside the relocation window in force.
bit_vector *offset_pointers_bit_vector(const void *image, uint64_t delta, int sign);
bit_vector *offset_pointers_bit_vector_with_plmr(const void *image, uint64_t delta, int sign,
                                                 plmr *region);
