#include "fst/layouts/codes/alpha0.h"

#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/number_lists.h"
#include "foundation/binio.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"

alpha0 *init_alpha0() {
  auto *a = static_cast<alpha0 *>(kx_alloc0(sizeof(alpha0)));
  if (a == nullptr) return nullptr;
  a->positive = 1;
  a->most_frequent = KX_ABSENT;
  return a;
}

void free_alpha0(alpha0 *a) { kx_free(a); }
int assert_struct_alpha0(const alpha0 *) { return 1; }

void update_with_num_alpha0(alpha0 *a, int32_t v, uint32_t *max_count, hash_long *counts) {
  if (v < 0 && a->positive) {
    // Earlier values now need a sign bit too.
    a->positive = 0;
    a->width += 1;
  }
  const int32_t sign_bit = a->positive ? 0 : 1;
  int32_t c;
  if (v < 0)
    c = my_log_2_floor_long(static_cast<int32_t>(elias_magnitude(v))) + 2;
  else if (v > 0)
    c = my_log_2_floor_long(v) + 1 + sign_bit;
  else
    c = 1 + sign_bit;
  if (c > a->width) a->width = c;
  uint32_t seen = get_info_hash_long(static_cast<uint32_t>(v), counts);
  seen = seen == static_cast<uint32_t>(KX_ABSENT) ? 1 : seen + 1;
  add_elt_hash_long(counts, static_cast<uint32_t>(v), seen);
  if (seen > *max_count) {
    *max_count = seen;
    a->most_frequent = v;
  }
}

alpha0 *build_code_nb_alpha0(const int32_t *values, uint32_t count) {
  alpha0 *a = init_alpha0();
  if (a == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (values[i] < 0) a->positive = 0;
  hash_long *counts = init_hash_long(count < 1000 ? 1000 : count);
  uint32_t max_count = 0;
  for (uint32_t i = 0; i < count; ++i) update_with_num_alpha0(a, values[i], &max_count, counts);
  free_hash_long(counts);
  return a;
}

alpha0 *build_code_file_alpha0(FILE *file) {
  const std::vector<int32_t> values = read_number_lines(file);
  return build_code_nb_alpha0(values.data(), static_cast<uint32_t>(values.size()));
}

int32_t encode_long_alpha0_bv(bit_vector *bv, const alpha0 *a, uint32_t position, int32_t v) {
  if (v == a->most_frequent) {
    set_bit_at_bv(bv, position, 1);
    return 1;
  }
  set_bit_at_bv(bv, position, 0);
  const auto width = static_cast<uint32_t>(a->width);
  if (a->positive) {
    encode_ulong_binary_bv(bv, position + 1, width, v);
  } else if (width > 0) {
    set_bit_at_bv(bv, position + 1, v < 0 ? 1 : 0);
    encode_ulong_binary_bv(bv, position + 2, width - 1, static_cast<int32_t>(elias_magnitude(v)));
  }
  return a->width + 1;
}

int32_t l_decode_bv_alpha0(const alpha0 *a, const bit_vector *bv, uint32_t position,
                           int32_t *bits) {
  if (bit_at_bv(bv, position)) {
    *bits = 1;
    return a->most_frequent;
  }
  const auto width = static_cast<uint32_t>(a->width);
  *bits = a->width + 1;
  if (a->positive || width == 0)
    return static_cast<int32_t>(decode_ulong_binary_bv(bv, position + 1, width));
  const int negative = bit_at_bv(bv, position + 1);
  const uint32_t m = decode_ulong_binary_bv(bv, position + 2, width - 1);
  return static_cast<int32_t>(negative ? 0u - m : m);
}

int32_t num_cost_alpha0(const alpha0 *a, int32_t v) {
  return v == a->most_frequent ? 1 : a->width + 1;
}

uint64_t cost_encode_nb_alpha0(const int32_t *values, uint32_t count) {
  alpha0 *a = build_code_nb_alpha0(values, count);
  if (a == nullptr) return 0;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) total += static_cast<uint64_t>(num_cost_alpha0(a, values[i]));
  free_alpha0(a);
  return total;
}

double file_cost_alpha0(FILE *file) {
  const std::vector<int32_t> values = read_number_lines(file);
  if (values.empty()) return 0.0;
  return static_cast<double>(cost_encode_nb_alpha0(values.data(), static_cast<uint32_t>(values.size()))) /
         static_cast<double>(values.size());
}

void write_alpha0(FILE *file, const alpha0 *a) {
  kx_write_int32_t(file, a->positive);
  kx_write_int32_t(file, a->most_frequent);
  kx_write_int32_t(file, a->width);
}

bool alpha0_fields_valid(int32_t positive, int32_t width) {
  // A fitted width is at most 32 bits of magnitude, plus a sign bit.
  return (positive == 0 && width >= 0 && width <= 33) || (positive == 1 && width >= 0 && width <= 32);
}

alpha0 *read_alpha0(FILE *file) {
  codes_source in = codes_source::of(file);
  const int32_t positive = in.i32();
  const int32_t most_frequent = in.i32();
  const int32_t width = in.i32();
  if (!in.ok || !alpha0_fields_valid(positive, width)) {
    codes_error("Bad ALPHA0 code in file.");
    return nullptr;
  }
  alpha0 *a = init_alpha0();
  if (a == nullptr) return nullptr;
  a->positive = positive;
  a->most_frequent = most_frequent;
  a->width = width;
  return a;
}
