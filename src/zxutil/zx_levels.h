// The stack of filter and search levels. Every level is pushed through
// this one routine, which records its kind, so that the undo operations
// can tell a filter level from a search level.
#pragma once

#include <cstdint>

#include "zxutil/zx_options.h"

struct quv_pool;

// Pushes a level of `kind` (ZXU_LEVEL_FILTER or ZXU_LEVEL_SEARCH): its
// number is the new filterLevel. The stack grows into `pool` when it is
// full. 0, or 800 after 710/800 when it cannot grow (nothing changes).
int32_t pushFilterLevel(filterState *filter, int32_t kind, quv_pool *pool);

// The kind of level n (1 = the lowest), or -1 when there is no such level.
int32_t levelKind(const filterState *filter, int32_t n);
