// ALPHA0: the most frequent value in one bit (1), every other value as a 0
// bit and a fixed width (a sign bit first when the list has negatives).
// Also the cost-only ALPHA table used by the code comparison display.
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;
struct hash_long;

struct alpha0 {
  int32_t positive;    // 1: no sign bit
  int32_t most_frequent;  // 100000000 when none
  int32_t width;       // bits after the leading 0 of every other value
};

alpha0 *init_alpha0();
void free_alpha0(alpha0 *a);
int assert_struct_alpha0(const alpha0 *a);
alpha0 *build_code_nb_alpha0(const int32_t *values, uint32_t count);
alpha0 *build_code_file_alpha0(FILE *file);
// Adds one value to a record being built: the caller starts from
// init_alpha0, *max_count 0 and an empty hash_long of its own.
void update_with_num_alpha0(alpha0 *a, int32_t value, uint32_t *max_count, hash_long *counts);
int32_t encode_long_alpha0_bv(bit_vector *bv, const alpha0 *a, uint32_t position, int32_t value);
int32_t l_decode_bv_alpha0(const alpha0 *a, const bit_vector *bv, uint32_t position,
                           int32_t *bits);
int32_t num_cost_alpha0(const alpha0 *a, int32_t value);
uint64_t cost_encode_nb_alpha0(const int32_t *values, uint32_t count);
double file_cost_alpha0(FILE *file);
// Body: int32 positive, most frequent value, width.
void write_alpha0(FILE *file, const alpha0 *a);
// Null after "Bad ALPHA0 code in file." for a short body or fields no
// fitted record has (positive not 0 or 1, width above 33).
alpha0 *read_alpha0(FILE *file);
// True when the fields are ones a fitted record can have.
bool alpha0_fields_valid(int32_t positive, int32_t width);

// ALPHA costs (no coder).
int32_t length_alpha_signed_long(int32_t n);
int32_t length_alpha0_signed_long(int32_t n);
double alpha_average_length(const int32_t *values, uint32_t count);
double alpha_average_length_file(FILE *file);
double alpha0_average_length_file(FILE *file);
