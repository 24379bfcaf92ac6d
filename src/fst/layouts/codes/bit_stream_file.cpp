// Bits over an open file, for the whole-file Huffman tools.
#include "fst/layouts/codes/bit_vector.h"

int nextbit_file(FILE *file, unsigned char *byte, uint32_t *fill) {
  if (*fill == 0) {
    const int c = getc(file);
    *byte = c == EOF ? 0 : static_cast<unsigned char>(c);
  }
  const int bit = (*byte & (128u >> *fill)) != 0 ? 1 : 0;
  *fill = (*fill + 1) & 7;
  return bit;
}

unsigned char fput_bit_long(FILE *file, unsigned char *byte, int32_t *fill, int32_t v, int32_t n) {
  const auto u = static_cast<uint32_t>(v);
  for (int32_t i = n - 1; i >= 0; --i) {
    if ((u >> i) & 1) *byte = static_cast<unsigned char>(*byte | (128u >> *fill));
    if (++*fill == 8) {
      putc(*byte, file);
      *byte = 0;
      *fill = 0;
    }
  }
  return *byte;
}
