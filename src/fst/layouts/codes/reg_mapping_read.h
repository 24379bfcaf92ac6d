// Value i of a REG_MAPPING read in place, for the callers that read it
// once a state visit: away from the end of the entries an entry is cut out
// of one 64-bit word; elsewhere (and for i outside 0..n-1) the answer of
// maps_reg_mapping_slow.
#pragma once

#include <cstdint>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/reg_mapping.h"

int32_t maps_reg_mapping_slow(uint32_t i, const reg_mapping *map);

inline int32_t maps_reg_mapping_inline(uint32_t i, const reg_mapping *map) {
  const auto w = static_cast<uint32_t>(map->width);
  const uint32_t bit = i * w;
  const bit_vector *bv = map->entries;
  if (i >= static_cast<uint32_t>(map->n) || w - 1 >= 32 || bv == nullptr ||
      static_cast<uint64_t>(bit >> 3) + 8 > bv->byte_size || (map->is_signed != 0 && w == 1))
    return maps_reg_mapping_slow(i, map);
  const uint64_t word = load_word_bv(bv->bytes + (bit >> 3)) << (bit & 7);
  uint32_t entry = static_cast<uint32_t>(word >> (64 - w));
  if (map->is_signed != 0) {
    const auto magnitude = static_cast<uint32_t>((word << 1) >> (65 - w));
    entry = word >> 63 ? 0u - magnitude : magnitude;
  }
  const int32_t base = map->type == 1 ? line_at_reg_mapping(i, map->params[0]) : 0;
  return static_cast<int32_t>(static_cast<uint32_t>(base) + entry);
}

// Values i and i + 1 (a packed state's first bit and the next one's), both
// entries cut out of one 64-bit word where they fit in it.
inline void maps_pair_reg_mapping_inline(uint32_t i, const reg_mapping *map, uint32_t *first,
                                         uint32_t *second) {
  const auto w = static_cast<uint32_t>(map->width);
  const uint32_t bit = i * w;
  const bit_vector *bv = map->entries;
  if (i + 1 >= static_cast<uint32_t>(map->n) || i + 1 == 0 || w - 1 >= 28 || map->is_signed != 0 ||
      bv == nullptr || static_cast<uint64_t>(bit >> 3) + 8 > bv->byte_size ||
      (bit & 7) + 2 * w > 64) {
    *first = static_cast<uint32_t>(maps_reg_mapping_inline(i, map));
    *second = static_cast<uint32_t>(maps_reg_mapping_inline(i + 1, map));
    return;
  }
  const uint64_t word = load_word_bv(bv->bytes + (bit >> 3)) << (bit & 7);
  const auto a = static_cast<uint32_t>(word >> (64 - w));
  const auto b = static_cast<uint32_t>((word << w) >> (64 - w));
  if (map->type == 1) {
    *first = static_cast<uint32_t>(line_at_reg_mapping(i, map->params[0])) + a;
    *second = static_cast<uint32_t>(line_at_reg_mapping(i + 1, map->params[0])) + b;
  } else {
    *first = a;
    *second = b;
  }
}
