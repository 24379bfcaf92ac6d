// The class bits of code points (QUV_UC_*, host/national_routines.h), from
// a table generated at build time out of the Unicode character database.
#pragma once

#include <cstdint>

#include "host/national_routines.h"

namespace quvhost {

// Ranges of code points of one class, sorted and disjoint.
struct CodePointRange {
  uint32_t first;
  uint32_t last;
  int32_t bit;
};
extern const CodePointRange kCodePointRanges[];
extern const int32_t kCodePointRangeCount;

// The class bit of a code point; 0 when it has none (unassigned, a
// surrogate, private use, beyond U+10FFFF).
int32_t code_point_class(uint32_t code_point);

}  // namespace quvhost
