#include "driver/code_point_classes.h"

#include <algorithm>

int32_t kxCodePointClass(uint32_t codePoint) {
  using kxcp::CodePointRange;
  const CodePointRange *end = kxcp::kCodePointRanges + kxcp::kCodePointRangeCount;
  // The first range that ends at or after the code point.
  const CodePointRange *r = std::lower_bound(
      kxcp::kCodePointRanges, end, codePoint,
      [](const CodePointRange &range, uint32_t cp) { return range.last < cp; });
  return r != end && r->first <= codePoint ? r->bit : 0;
}
