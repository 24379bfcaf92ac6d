// Helpers shared by the d_string sources; not part of the interface.
#pragma once

#include <cstdint>

#include "foundation/d_string.h"

namespace quv_d_string {

uint64_t sat_add(uint64_t a, uint64_t b);
uint64_t sat_mul(uint64_t a, uint64_t b);
// Reallocation step: grows the buffer to `target` bytes when larger than the
// capacity (zero-filled, old capacity bytes copied). 0 when the allocation
// failed; the string is then unchanged.
int grow(d_string *s, uint64_t target);
// Grows to max(need, rule) when need exceeds the capacity.
int ensure(d_string *s, uint64_t need, uint64_t rule);
// strlen of the buffer, bounded by the capacity.
uint64_t c_length(const d_string *s);
// True when p points into the string's buffer.
bool points_into(const d_string *s, const void *p);

}  // namespace quv_d_string
