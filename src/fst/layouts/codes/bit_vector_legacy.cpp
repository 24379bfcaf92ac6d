// Single-bit helpers kept from the first bit routines; nothing calls them.
#include "fst/layouts/codes/bit_vector.h"

int old_bit_at_char(unsigned char c, int32_t s) { return (c >> s) & 1; }

void old_set_bit_at_char(unsigned char *p, int32_t s, int32_t v) {
  const unsigned b = *p;
  const unsigned low = b & ~(~0u << s);
  *p = static_cast<unsigned char>((((static_cast<unsigned>(v) & 255) | (b >> s)) << s) | low);
}

int old_bit_at_long(int32_t v, int32_t s) { return (static_cast<uint32_t>(v) >> s) & 1; }

void old_set_bit_at_long(int32_t *p, int32_t s, int32_t v) {
  const uint32_t mask = 128u >> s;
  auto w = static_cast<uint32_t>(*p);
  w = v != 0 ? (w | mask) : (w & ~mask);
  *p = static_cast<int32_t>(w);
}
