#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/elias_impl.h"
#include "foundation/binio.h"

namespace {
struct GammaPlain {
  static int32_t encode(bit_vector *bv, uint32_t p, uint32_t m) {
    return encode_sulong_gamma_bv(bv, p, m);
  }
  static uint32_t decode(const bit_vector *bv, uint32_t p, int32_t *bits) {
    return decode_sulong_gamma_bv(bv, p, bits);
  }
  static int32_t length(uint32_t m) { return length_gamma_ulong(m); }
};
}  // namespace

gamma_code *init_gamma() { return elias_init<gamma_code>(); }
void set_no_zero_gamma(gamma_code *g) { g->zero_shift = 0; }
void set_all_positive_gamma(gamma_code *g) {
  g->one_sign = 1;
  g->sign = 1;
}
void set_two_signes_gamma(gamma_code *g) { g->one_sign = 0; }
void rm_gamma(gamma_code *g, int32_t tag) { elias_rm(g, tag); }
int assert_struct_gamma(const gamma_code *) { return 1; }

gamma_code *build_gamma(const int32_t *values, uint32_t count) {
  return elias_build<gamma_code>(values, count);
}

int32_t encode_sulong_gamma_bv(bit_vector *bv, uint32_t position, uint32_t v) {
  const auto f = static_cast<uint32_t>(my_log_2_floor_long(static_cast<int32_t>(v)));
  if (f <= 15 && static_cast<uint64_t>(position >> 3) + 8 <= bv->byte_size) {
    // f ones, the zero and v's f low bits as one number, where no growth is due.
    const uint32_t low = v & ((1u << f) - 1);
    encode_ulong_binary_bv(bv, position, 2 * f + 1,
                           static_cast<int32_t>(((1u << f) - 1) << (f + 1) | low));
    return static_cast<int32_t>(2 * f + 1);
  }
  encode_long_unary_bv(bv, position, f + 1);
  encode_ulong_binary_bv(bv, position + f + 1, f, static_cast<int32_t>(v));
  return static_cast<int32_t>(2 * f + 1);
}

uint32_t decode_sulong_gamma_bv(const bit_vector *bv, uint32_t position, int32_t *bits) {
  uint32_t k = 0;
  decode_long_unary_bv(bv, position, &k);
  if (k > 32) {
    // No 32-bit value has so long a prefix: damaged bits.
    *bits = static_cast<int32_t>(k);
    return 0;
  }
  const uint32_t b = decode_ulong_binary_bv(bv, position + k, k - 1);
  *bits = static_cast<int32_t>(2 * k - 1);
  return (1u << (k - 1)) + b;
}

int32_t length_gamma_ulong(uint32_t v) {
  return 2 * my_log_2_floor_long(static_cast<int32_t>(v)) + 1;
}

int32_t length_gamma_signed_long(int32_t v) {
  return 2 * my_log_2_floor_long(static_cast<int32_t>(elias_magnitude(v))) + 2;
}

int32_t encode_long_bv_gamma(bit_vector *bv, const gamma_code *g, uint32_t position,
                             int32_t value) {
  return elias_encode<GammaPlain>(bv, g, position, value);
}

int32_t decode_long_bv_gamma(const bit_vector *bv, const gamma_code *g, uint32_t position,
                             int32_t *bits) {
  return elias_decode<GammaPlain>(bv, g, position, bits);
}

int32_t bitcost_num_gamma(int32_t v, const gamma_code *g) {
  return elias_cost<GammaPlain>(v, g->one_sign == 0);
}

uint64_t bitcost_gamma(const int32_t *values, uint32_t count) {
  return elias_bitcost<GammaPlain>(values, count);
}

double gamma_average_length(const int32_t *values, uint32_t count) {
  return elias_average<GammaPlain>(values, count);
}

double gamma_average_length_file(FILE *file) { return elias_average_file<GammaPlain>(file); }

int is_exact_on_array_gamma(const int32_t *values, uint32_t count, const gamma_code *g,
                            uint32_t *index) {
  return is_exact_on_array(values, count, g, index, encode_long_bv_gamma, decode_long_bv_gamma);
}

void write_gamma(FILE *file, const gamma_code *g) {
  kx_write_int32_t(file, 106);
  kx_write_int8_t(file, g->zero_shift);
  kx_write_int8_t(file, g->one_sign);
  kx_write_int8_t(file, g->sign);
}

gamma_code *read_gamma(FILE *file) {
  codes_source in = codes_source::of(file);
  const int32_t version = in.i32();
  if (in.ok && version < 102) {
    codes_error("Unknown object version.");
    return nullptr;
  }
  unsigned char fields[3] = {};
  in.bytes(fields, 3);
  if (!in.ok || !elias_options_valid(fields[0], fields[1], fields[2])) {
    codes_error("Bad GAMMA code in file.");
    return nullptr;
  }
  gamma_code *g = init_gamma();
  if (g == nullptr) return nullptr;
  g->zero_shift = fields[0];
  g->one_sign = fields[1];
  g->sign = fields[2];
  return g;
}
