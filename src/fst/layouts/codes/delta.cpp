#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/elias_impl.h"
#include "foundation/binio.h"

namespace {
struct DeltaPlain {
  static int32_t encode(bit_vector *bv, uint32_t p, uint32_t m) {
    return encode_sulong_delta_bv(bv, p, m);
  }
  static uint32_t decode(const bit_vector *bv, uint32_t p, int32_t *bits) {
    return decode_sulong_delta_bv(bv, p, bits);
  }
  static int32_t length(uint32_t m) { return length_delta_ulong(m); }
};
}  // namespace

delta_code *init_delta() { return elias_init<delta_code>(); }
void set_no_zero_delta(delta_code *d) { d->zero_shift = 0; }
void set_all_positive_delta(delta_code *d) {
  d->one_sign = 1;
  d->sign = 1;
}
void set_two_signes_delta(delta_code *d) { d->one_sign = 0; }
void rm_delta(delta_code *d, int32_t tag) { elias_rm(d, tag); }
int assert_struct_delta(const delta_code *) { return 1; }

delta_code *build_delta(const int32_t *values, uint32_t count) {
  return elias_build<delta_code>(values, count);
}

// The gamma code of e + 1, then the e bits of v below its leading one.
int32_t encode_sulong_delta_bv(bit_vector *bv, uint32_t position, uint32_t v) {
  const auto e = static_cast<uint32_t>(my_log_2_floor_long(static_cast<int32_t>(v)));
  const int32_t g = encode_sulong_gamma_bv(bv, position, e + 1);
  encode_ulong_binary_bv(bv, position + static_cast<uint32_t>(g), e, static_cast<int32_t>(v));
  return g + static_cast<int32_t>(e);
}

uint32_t decode_sulong_delta_bv(const bit_vector *bv, uint32_t position, int32_t *bits) {
  int32_t g = 0;
  const uint32_t f = decode_sulong_gamma_bv(bv, position, &g);
  if (f == 0 || f > 32) {
    // Damaged bits: no 32-bit value has that many binary digits.
    *bits = g;
    return 0;
  }
  const uint32_t b = decode_ulong_binary_bv(bv, position + static_cast<uint32_t>(g), f - 1);
  *bits = g + static_cast<int32_t>(f) - 1;
  return (1u << (f - 1)) + b;
}

int32_t length_delta_ulong(uint32_t v) {
  const int32_t e = my_log_2_floor_long(static_cast<int32_t>(v));
  return e + length_gamma_ulong(static_cast<uint32_t>(e) + 1);
}

int32_t length_delta_signed_long(int32_t v) { return length_delta_ulong(elias_magnitude(v)) + 1; }

int32_t encode_long_bv_delta(bit_vector *bv, const delta_code *d, uint32_t position,
                             int32_t value) {
  return elias_encode<DeltaPlain>(bv, d, position, value);
}

int32_t decode_long_bv_delta(const bit_vector *bv, const delta_code *d, uint32_t position,
                             int32_t *bits) {
  return elias_decode<DeltaPlain>(bv, d, position, bits);
}

int32_t bitcost_num_delta(int32_t v, const delta_code *d) {
  return elias_cost<DeltaPlain>(v, d->one_sign == 0);
}

uint64_t bitcost_delta(const int32_t *values, uint32_t count) {
  return elias_bitcost<DeltaPlain>(values, count);
}

double delta_average_length(const int32_t *values, uint32_t count) {
  return elias_average<DeltaPlain>(values, count);
}

double delta_average_length_file(FILE *file) { return elias_average_file<DeltaPlain>(file); }

int is_exact_on_array_delta(const int32_t *values, uint32_t count, const delta_code *d,
                            uint32_t *index) {
  return is_exact_on_array(values, count, d, index, encode_long_bv_delta, decode_long_bv_delta);
}

void write_delta(FILE *file, const delta_code *d) {
  kx_write_int32_t(file, 2);
  kx_write_int8_t(file, d->one_sign);
  kx_write_int8_t(file, d->sign);
  kx_write_int8_t(file, d->zero_shift);
}

delta_code *read_delta(FILE *file) {
  codes_source in = codes_source::of(file);
  const int32_t version = in.i32();
  if (in.ok && version != 2) {
    codes_error("Uknown version.");
    return nullptr;
  }
  unsigned char fields[3] = {};
  in.bytes(fields, 3);
  if (!in.ok || !elias_options_valid(fields[2], fields[0], fields[1])) {
    codes_error("Bad DELTA code in file.");
    return nullptr;
  }
  delta_code *d = init_delta();
  if (d == nullptr) return nullptr;
  d->one_sign = fields[0];
  d->sign = fields[1];
  d->zero_shift = fields[2];
  return d;
}
