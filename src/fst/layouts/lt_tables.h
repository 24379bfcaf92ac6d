// Growth of the plain tables of the compact acceptors (AT_LT44, AT_LT14).
// Internal to the layouts.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/hooks.h"

namespace lt_tables {

// A zero-filled table of n entries holding the first `keep` of the old one,
// which is freed. False (the old one kept) when memory failed.
template <class T>
bool regrow(T **table, uint64_t keep, uint64_t n) {
  auto *fresh = static_cast<T *>(kx_alloc0(n * sizeof(T)));
  if (fresh == nullptr) return false;
  if (*table != nullptr && keep > 0) memcpy(fresh, *table, keep * sizeof(T));
  kx_free(*table);
  *table = fresh;
  return true;
}

}  // namespace lt_tables
