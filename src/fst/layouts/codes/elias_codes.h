// GAMMA and DELTA: Elias codes with options for signed values and for zero.
// A record is fitted to the values it will code (build_gamma, build_delta):
// zero among them shifts every magnitude by one; one shared sign drops the
// sign bit.
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;

struct gamma_code {
  int32_t ref_count;
  int32_t owner;
  unsigned char zero_shift;  // 1: magnitudes are coded plus 1
  unsigned char one_sign;    // 1: no sign bit
  unsigned char sign;        // with one sign: 1 positive, 0 negative, 2 unknown
};

struct delta_code {
  int32_t ref_count;
  int32_t owner;
  unsigned char zero_shift;
  unsigned char one_sign;
  unsigned char sign;
};

// Fitting shared by both kinds: zero shift, one sign and sign of a list.
void fit_elias_options(const int32_t *values, uint32_t count, unsigned char *zero_shift,
                       unsigned char *one_sign, unsigned char *sign);
// Absolute value as unsigned (the most negative value included).
inline uint32_t elias_magnitude(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// GAMMA.
gamma_code *init_gamma();
void set_no_zero_gamma(gamma_code *g);
void set_all_positive_gamma(gamma_code *g);
void set_two_signes_gamma(gamma_code *g);
// Frees at a count below 2; else decrements when the tag is the owner's.
void rm_gamma(gamma_code *g, int32_t tag);
int assert_struct_gamma(const gamma_code *g);
gamma_code *build_gamma(const int32_t *values, uint32_t count);
int32_t encode_long_bv_gamma(bit_vector *bv, const gamma_code *g, uint32_t position,
                             int32_t value);
// Damaged bits (a unary part longer than 32) give 0 with the bits read.
int32_t decode_long_bv_gamma(const bit_vector *bv, const gamma_code *g, uint32_t position,
                             int32_t *bits);
// The plain code of v >= 1 (no sign, no shift).
int32_t encode_sulong_gamma_bv(bit_vector *bv, uint32_t position, uint32_t v);
uint32_t decode_sulong_gamma_bv(const bit_vector *bv, uint32_t position, int32_t *bits);
int32_t length_gamma_ulong(uint32_t v);
int32_t length_gamma_signed_long(int32_t v);
int32_t bitcost_num_gamma(int32_t v, const gamma_code *g);
uint64_t bitcost_gamma(const int32_t *values, uint32_t count);
double gamma_average_length(const int32_t *values, uint32_t count);
double gamma_average_length_file(FILE *file);
int is_exact_on_array_gamma(const int32_t *values, uint32_t count, const gamma_code *g,
                            uint32_t *index);
// Body: int32 106, then zero shift, one sign, sign.
void write_gamma(FILE *file, const gamma_code *g);
// Null after "Unknown object version." for a version below 102, or after
// "Bad GAMMA code in file." for a short or damaged body.
gamma_code *read_gamma(FILE *file);

// DELTA.
delta_code *init_delta();
void set_no_zero_delta(delta_code *d);
void set_all_positive_delta(delta_code *d);
void set_two_signes_delta(delta_code *d);
void rm_delta(delta_code *d, int32_t tag);
int assert_struct_delta(const delta_code *d);
delta_code *build_delta(const int32_t *values, uint32_t count);
int32_t encode_long_bv_delta(bit_vector *bv, const delta_code *d, uint32_t position,
                             int32_t value);
int32_t decode_long_bv_delta(const bit_vector *bv, const delta_code *d, uint32_t position,
                             int32_t *bits);
int32_t encode_sulong_delta_bv(bit_vector *bv, uint32_t position, uint32_t v);
uint32_t decode_sulong_delta_bv(const bit_vector *bv, uint32_t position, int32_t *bits);
int32_t length_delta_ulong(uint32_t v);
int32_t length_delta_signed_long(int32_t v);
int32_t bitcost_num_delta(int32_t v, const delta_code *d);
uint64_t bitcost_delta(const int32_t *values, uint32_t count);
double delta_average_length(const int32_t *values, uint32_t count);
double delta_average_length_file(FILE *file);
int is_exact_on_array_delta(const int32_t *values, uint32_t count, const delta_code *d,
                            uint32_t *index);
// Body: int32 2, then one sign, sign, zero shift.
void write_delta(FILE *file, const delta_code *d);
// Null after "Uknown version." for a version other than 2, or after
// "Bad DELTA code in file." for a short or damaged body.
delta_code *read_delta(FILE *file);
