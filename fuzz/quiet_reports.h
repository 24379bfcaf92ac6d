// Hooks that keep a fuzz target's reports quiet and let the process go on:
// a reader's message is expected output there, not a finding.
#pragma once

#include <cstdint>

#include "foundation/hooks.h"

namespace fuzz_reports {

inline void ignore_report(int32_t, const char *) {}

inline void quiet() {
  static const bool done = [] {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    return true;
  }();
  (void)done;
}

}  // namespace fuzz_reports
