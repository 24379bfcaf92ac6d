// What GAMMA and DELTA share: the record's life, the sign and zero options
// around the plain code word, and the costs. Each kind supplies its plain
// code (encode, decode, length) through a traits class.
#pragma once

#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/number_lists.h"
#include "foundation/hooks.h"

template <class R>
R *elias_init() {
  return static_cast<R *>(kx_alloc0(sizeof(R)));
}

template <class R>
void elias_rm(R *r, int32_t tag) {
  if (r == nullptr) return;
  if (r->ref_count < 2)
    kx_free(r);
  else if (tag == r->owner)
    --r->ref_count;
}

template <class R>
R *elias_build(const int32_t *values, uint32_t count) {
  R *r = elias_init<R>();
  if (r != nullptr) fit_elias_options(values, count, &r->zero_shift, &r->one_sign, &r->sign);
  return r;
}

// Plain code of m >= 1 preceded by the sign bit when the record has two
// signs; m is the magnitude plus the zero shift.
template <class Plain, class R>
int32_t elias_encode(bit_vector *bv, const R *r, uint32_t position, int32_t value) {
  int32_t bits = 0;
  if (!r->one_sign) {
    set_bit_at_bv(bv, position, value < 0 ? 1 : 0);
    bits = 1;
  }
  const uint32_t m = elias_magnitude(value) + r->zero_shift;
  return bits + Plain::encode(bv, position + bits, m);
}

template <class Plain, class R>
int32_t elias_decode(const bit_vector *bv, const R *r, uint32_t position, int32_t *bits) {
  int negative = 0;
  int32_t used = 0;
  if (!r->one_sign) {
    negative = bit_at_bv(bv, position);
    used = 1;
  } else if (r->sign == 0) {
    negative = 1;
  }
  int32_t plain_bits = 0;
  const uint32_t m = Plain::decode(bv, position + used, &plain_bits);
  *bits = used + plain_bits;
  const uint32_t magnitude = m - r->zero_shift;
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// Cost of one value: rated by its magnitude (0 as 1), plus the sign bit.
template <class Plain>
int32_t elias_cost(int32_t v, bool two_signs) {
  const uint32_t m = v == 0 ? 1 : elias_magnitude(v);
  return Plain::length(m) + (two_signs ? 1 : 0);
}

template <class Plain>
uint64_t elias_bitcost(const int32_t *values, uint32_t count) {
  unsigned char zero_shift, one_sign, sign;
  fit_elias_options(values, count, &zero_shift, &one_sign, &sign);
  uint64_t total = 12;
  for (uint32_t i = 0; i < count; ++i) total += elias_cost<Plain>(values[i], one_sign == 0);
  return total;
}

template <class Plain>
double elias_average(const int32_t *values, uint32_t count) {
  if (count == 0) return 0.0;
  return static_cast<double>(elias_bitcost<Plain>(values, count)) / count;
}

template <class Plain>
double elias_average_file(FILE *file) {
  const std::vector<int32_t> values = read_number_lines(file);
  return elias_average<Plain>(values.data(), static_cast<uint32_t>(values.size()));
}

// Encodes each value at position 0 of a scratch vector and decodes it.
template <class Enc, class Dec, class R>
int is_exact_on_array(const int32_t *values, uint32_t count, const R *r, uint32_t *index,
                      Enc encode, Dec decode) {
  bit_vector *scratch = init_bit_vector(64);
  int exact = 1;
  for (uint32_t i = 0; i < count && exact; ++i) {
    clear_bit_vector(scratch);
    const int32_t written = encode(scratch, r, 0, values[i]);
    int32_t read = 0;
    const int32_t back = decode(scratch, r, 0, &read);
    if (back != values[i] || read != written) {
      exact = 0;
      if (index != nullptr) *index = i;
    }
  }
  free_bit_vector(scratch);
  return exact;
}

// Three option bytes are valid when each holds one of its values.
inline bool elias_options_valid(unsigned char zero_shift, unsigned char one_sign,
                                unsigned char sign) {
  return zero_shift <= 1 && one_sign <= 1 && sign <= 2;
}
