#include "quvhost/code_point_classes.h"

#include <algorithm>

namespace quvhost {

int32_t code_point_class(uint32_t code_point) {
  const CodePointRange *end = kCodePointRanges + kCodePointRangeCount;
  // The first range that ends at or after the code point.
  const CodePointRange *r = std::lower_bound(
      kCodePointRanges, end, code_point,
      [](const CodePointRange &range, uint32_t cp) { return range.last < cp; });
  return r != end && r->first <= code_point ? r->bit : 0;
}

}  // namespace quvhost
