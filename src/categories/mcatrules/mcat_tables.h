// Growth of the matching records' tables: sizes double from 16 (or the
// current size), new cells read 0, and a failed growth leaves the table as
// it was.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/hooks.h"

namespace mcat_tables {

inline uint32_t next_size(uint32_t have, uint32_t need) {
  uint32_t n = have ? have : 16;
  while (n < need) n *= 2;
  return n;
}

template <typename T>
bool grow(T **table, uint32_t old_size, uint32_t new_size) {
  void *p = kx_realloc(*table, static_cast<uint64_t>(new_size) * sizeof(T));
  if (!p) return false;
  *table = static_cast<T *>(p);
  std::memset(*table + old_size, 0, static_cast<size_t>(new_size - old_size) * sizeof(T));
  return true;
}

}  // namespace mcat_tables
