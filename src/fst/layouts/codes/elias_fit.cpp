#include "fst/layouts/codes/elias_codes.h"

void fit_elias_options(const int32_t *values, uint32_t count, unsigned char *zero_shift,
                       unsigned char *one_sign, unsigned char *sign) {
  *zero_shift = 0;
  *one_sign = 1;
  *sign = 2;
  bool scanning_signs = true;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t v = values[i];
    if (v == 0) *zero_shift = 1;
    if (!scanning_signs) continue;
    if (*sign == 2) {
      *sign = v < 0 ? 0 : 1;  // zero counts as positive
    } else if ((*sign == 1 && v < 0) || (*sign == 0 && v > 0)) {
      *one_sign = 0;
      scanning_signs = false;
    }
  }
}
