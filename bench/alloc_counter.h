// Allocations counted through the allocation wrappers: install with
// set_extern_malloc(counting_malloc, counting_realloc, free), read
// `allocations`, then reset_extern_malloc().
#pragma once

#include <cstdint>
#include <cstdlib>

namespace bench_alloc {

inline uint64_t allocations = 0;

inline void *counting_malloc(size_t n) {
  ++allocations;
  return malloc(n);
}

inline void *counting_realloc(void *p, size_t n) {
  ++allocations;
  return realloc(p, n);
}

}  // namespace bench_alloc
