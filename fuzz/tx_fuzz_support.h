// What the concept pattern engine's fuzz targets share: hooks that keep the
// reports quiet and let the process go on.
#pragma once

#include <cstdint>

#include "foundation/hooks.h"

namespace tx_fuzz {

inline void ignore_report(int32_t, const char *) {}

inline void quiet() {
  static const bool done = [] {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    return true;
  }();
  (void)done;
}

}  // namespace tx_fuzz
