// Text displays of bits, for debugging.
#include "fst/layouts/codes/bit_vector.h"

void display_bit_char(FILE *file, unsigned char c) {
  for (int i = 7; i >= 0; --i) fputs((c >> i) & 1 ? "1" : "0", file);
  fputs("\n", file);
}

void display_bit_char_std(unsigned char c) { display_bit_char(stdout, c); }

void display_len_bit_long(FILE *file, int32_t v, int32_t n) {
  const auto u = static_cast<uint32_t>(v);
  for (int32_t i = n - 1; i >= 0; --i) fputs((u >> i) & 1 ? "1" : "0", file);
}

void display_bit_long(FILE *file, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 31; i >= 0; --i) fprintf(file, "%d ", static_cast<int>((u >> i) & 1));
  fputs("\n", file);
}

void display_bit_long_std(int32_t v) { display_bit_long(stdout, v); }

void display_from_bit_length_bv(FILE *file, const bit_vector *bv, uint32_t start, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) fputs(bit_at_bv(bv, start + i) ? "1" : "0", file);
  fputs("\n", file);
}

void display_with_bit_length_bv(FILE *file, const bit_vector *bv, uint32_t n) {
  display_from_bit_length_bv(file, bv, 0, n);
}

void display_from_bit_length_bv_std(const bit_vector *bv, uint32_t start, uint32_t n) {
  display_from_bit_length_bv(stdout, bv, start, n);
}

// Bytes from `top` down to byte 0; never beyond the storage.
static void display_bytes_down(FILE *file, const bit_vector *bv, uint32_t top) {
  if (bv->byte_size == 0) {
    fputs("\n", file);
    return;
  }
  if (top >= bv->byte_size) top = bv->byte_size - 1;
  for (uint32_t b = top + 1; b-- > 0;) {
    display_bit_char(file, bv->bytes[b]);
    fputs(" ", file);
  }
  fputs("\n", file);
}

void display_bv(FILE *file, const bit_vector *bv) { display_bytes_down(file, bv, bv->nb_bits); }

void display_bv_with_length(FILE *file, const bit_vector *bv, uint32_t n) {
  const uint32_t top = n / 8 < bv->nb_bits ? n / 8 : bv->nb_bits;
  display_bytes_down(file, bv, top);
}
