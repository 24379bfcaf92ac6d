#include "zxutil/zx_levels.h"

#include <cstring>

#include "host/host.h"

int32_t pushFilterLevel(filterState *filter, int32_t kind, quv_pool *pool) {
  if (!filter->levelKinds) {
    filter->levelKinds = filter->levelRoom;
    filter->levelCapacity = ZXU_LEVEL_ROOM;
  }
  if (filter->filterLevel >= filter->levelCapacity) {
    int64_t wanted = static_cast<int64_t>(filter->levelCapacity) * 2;
    if (wanted > INT32_MAX / static_cast<int64_t>(sizeof(int32_t))) {
      xpmlog(710, 800);
      return 800;
    }
    auto *grown = static_cast<int32_t *>(
        xmpalloc(pool, static_cast<size_t>(wanted) * sizeof(int32_t), QUV_ALLOC_ZERO));
    if (!grown) {
      xpmlog(710, 800);
      return 800;
    }
    std::memcpy(grown, filter->levelKinds,
                static_cast<size_t>(filter->filterLevel) * sizeof(int32_t));
    if (filter->levelKinds != filter->levelRoom) xmpfree(pool, filter->levelKinds);
    filter->levelKinds = grown;
    filter->levelCapacity = static_cast<int32_t>(wanted);
  }
  filter->levelKinds[filter->filterLevel] = kind;
  ++filter->filterLevel;
  return 0;
}

int32_t levelKind(const filterState *filter, int32_t n) {
  if (!filter->levelKinds || n < 1 || n > filter->filterLevel) return -1;
  return filter->levelKinds[n - 1];
}
