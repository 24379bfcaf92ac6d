// The class bits of code points (QUV_UC_*, host/national_routines.h) as the
// module's own table: generated at build time out of the Unicode character
// database by the generator of the host's table, so that it answers as the
// host's classification does, on any thread and without asking the host.
#pragma once

#include <cstdint>

#include "host/national_routines.h"

namespace kxcp {

// Ranges of code points of one class, sorted and disjoint.
struct CodePointRange {
  uint32_t first;
  uint32_t last;
  int32_t bit;
};
extern const CodePointRange kCodePointRanges[];
extern const int32_t kCodePointRangeCount;

}  // namespace kxcp

// The class bit of a code point; 0 when it has none (unassigned, a
// surrogate, private use, beyond U+10FFFF).
int32_t kxCodePointClass(uint32_t codePoint);
