// REG_MAPPING: the three forms, the choice among them, and look-up.
#include "fst/layouts/codes/reg_mapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/reg_mapping_read.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace {

int32_t bit_length(uint32_t x) { return x == 0 ? 1 : my_log_2_floor_long(static_cast<int32_t>(x)) + 1; }

int32_t line_at(uint32_t i, double slope) { return line_at_reg_mapping(i, slope); }

// Deviations from the line, as the 32-bit numbers they are.
std::vector<uint32_t> corrections(const uint32_t *values, uint32_t n, double slope) {
  std::vector<uint32_t> d(n);
  for (uint32_t i = 0; i < n; ++i) d[i] = values[i] - static_cast<uint32_t>(line_at(i, slope));
  return d;
}

int32_t widest(const std::vector<uint32_t> &v) {
  int32_t w = 1;
  for (uint32_t x : v) w = std::max(w, bit_length(x));
  return w;
}

// Signed deviations against the average slope: magnitude width, and
// whether any is negative.
int32_t linear_width(const uint32_t *values, uint32_t n, double slope, bool *negative) {
  *negative = false;
  int32_t w = 1;
  for (uint32_t i = 0; i < n; ++i) {
    const int64_t d = static_cast<int64_t>(values[i]) - line_at(i, slope);
    if (d < 0) *negative = true;
    const uint64_t m = static_cast<uint64_t>(d < 0 ? -d : d);
    w = std::max(w, m > UINT32_MAX ? 33 : bit_length(static_cast<uint32_t>(m)));
  }
  return w + (*negative ? 1 : 0);
}

reg_mapping *make(int32_t type, double slope, uint32_t n, int32_t width, int32_t is_signed) {
  reg_mapping *map = init_reg_mapping();
  if (map == nullptr) return nullptr;
  map->type = type;
  if (type == 1) {
    map->params = static_cast<double *>(kx_alloc(sizeof(double)));
    map->params[0] = slope;
    map->nb_params = 1;
  }
  map->n = static_cast<int32_t>(n);
  map->width = width;
  map->is_signed = is_signed;
  map->entries = init_bit_vector(n * static_cast<uint32_t>(width));
  return map;
}

}  // namespace

reg_mapping *init_reg_mapping() {
  auto *map = static_cast<reg_mapping *>(kx_alloc0(sizeof(reg_mapping)));
  if (map == nullptr) return nullptr;
  map->reserved = KX_ABSENT;
  map->type = KX_ABSENT;
  return map;
}

void free_reg_mapping(reg_mapping *map) {
  if (map == nullptr) return;
  if (map->relocated) {
    if (map->region == nullptr) {
      free_without_array_bit_vector(map->entries);
      kx_free(map);
    }
    return;
  }
  if (map->entries != nullptr) free_bit_vector(map->entries);
  kx_free(map->params);
  kx_free(map);
}

int assert_struct_reg_mapping(const reg_mapping *) { return 1; }

uint64_t cost_from_utab_identity_reg_mapping(const uint32_t *values, uint32_t n) {
  return uint64_t{n} * static_cast<uint64_t>(widest(std::vector<uint32_t>(values, values + n)));
}

uint64_t cost_from_utab_sublinear_reg_mapping(const uint32_t *values, uint32_t n) {
  const double s = find_approx_sub_linear_map(values, n);
  return uint64_t{n} * static_cast<uint64_t>(widest(corrections(values, n, s)));
}

uint64_t cost_from_utab_linear_reg_mapping(const uint32_t *values, uint32_t n) {
  bool negative = false;
  const int32_t w = linear_width(values, n, find_approx_average_linear_map(values, n), &negative);
  return w > 32 ? UINT64_MAX : uint64_t{n} * static_cast<uint64_t>(w);
}

reg_mapping *build_from_utab_identity_reg_mapping(const uint32_t *values, uint32_t n) {
  const int32_t w = widest(std::vector<uint32_t>(values, values + n));
  reg_mapping *map = make(0, 0, n, w, 0);
  for (uint32_t i = 0; map != nullptr && i < n; ++i)
    encode_ulong_binary_bv(map->entries, i * static_cast<uint32_t>(w), static_cast<uint32_t>(w),
                           static_cast<int32_t>(values[i]));
  return map;
}

reg_mapping *build_from_utab_sublinear_reg_mapping(const uint32_t *values, uint32_t n) {
  const double s = find_approx_sub_linear_map(values, n);
  const std::vector<uint32_t> d = corrections(values, n, s);
  const int32_t w = widest(d);
  reg_mapping *map = make(1, s, n, w, 0);
  for (uint32_t i = 0; map != nullptr && i < n; ++i)
    encode_ulong_binary_bv(map->entries, i * static_cast<uint32_t>(w), static_cast<uint32_t>(w),
                           static_cast<int32_t>(d[i]));
  return map;
}

reg_mapping *build_from_utab_linear_reg_mapping(const uint32_t *values, uint32_t n) {
  const double a = find_approx_average_linear_map(values, n);
  bool negative = false;
  const int32_t w = linear_width(values, n, a, &negative);
  if (w > 32) return nullptr;
  reg_mapping *map = make(1, a, n, w, negative ? 1 : 0);
  const auto uw = static_cast<uint32_t>(w);
  for (uint32_t i = 0; map != nullptr && i < n; ++i) {
    const int64_t d = static_cast<int64_t>(values[i]) - line_at(i, a);
    auto word = static_cast<uint32_t>(d < 0 ? -d : d);
    if (d < 0) word |= 1u << (uw - 1);
    encode_ulong_binary_bv(map->entries, i * uw, uw, static_cast<int32_t>(word));
  }
  return map;
}

reg_mapping *build_from_utab_reg_mapping(const uint32_t *values, uint32_t n) {
  const uint64_t id = cost_from_utab_identity_reg_mapping(values, n);
  const uint64_t sub = cost_from_utab_sublinear_reg_mapping(values, n);
  const uint64_t lin = cost_from_utab_linear_reg_mapping(values, n);
  if (lin < id || sub < id)
    return lin < sub ? build_from_utab_linear_reg_mapping(values, n)
                     : build_from_utab_sublinear_reg_mapping(values, n);
  return build_from_utab_identity_reg_mapping(values, n);
}

int32_t maps_reg_mapping(uint32_t i, const reg_mapping *map) { return maps_reg_mapping_inline(i, map); }

int32_t maps_reg_mapping_slow(uint32_t i, const reg_mapping *map) {
  if (i >= static_cast<uint32_t>(map->n)) return KX_ABSENT;
  const int32_t base = map->type == 1 ? line_at(i, map->params[0]) : 0;
  const auto w = static_cast<uint32_t>(map->width);
  return static_cast<int32_t>(static_cast<uint32_t>(base) +
                              static_cast<uint32_t>(decode_long_binary_bv(map->entries, i * w, w,
                                                                          map->is_signed)));
}
