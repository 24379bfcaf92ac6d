// The cost-only ALPHA table of the code comparison display.
#include <vector>

#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/number_lists.h"

int32_t length_alpha_signed_long(int32_t n) {
  if (n == 1) return 1;
  if (n >= -63 && n <= 63) return 9;
  if (n >= -8191 && n <= 8191) return 17;
  if (n >= -1048576 && n <= 1048576) return 25;
  if (n >= -268435456 && n <= 268435456) return 33;
  codes_error("error cost_offset: n = %d is too big\n", n);
  return 0;
}

int32_t length_alpha0_signed_long(int32_t n) { return n == 1 ? 1 : 17; }

template <class Length>
static double average_of(const int32_t *values, uint32_t count, Length length) {
  if (count == 0) return 0.0;
  double total = 0;
  for (uint32_t i = 0; i < count; ++i) total += length(values[i]);
  return total / count;
}

double alpha_average_length(const int32_t *values, uint32_t count) {
  return average_of(values, count, length_alpha_signed_long);
}

double alpha_average_length_file(FILE *file) {
  const std::vector<int32_t> v = read_number_lines(file);
  return average_of(v.data(), static_cast<uint32_t>(v.size()), length_alpha_signed_long);
}

double alpha0_average_length_file(FILE *file) {
  const std::vector<int32_t> v = read_number_lines(file);
  return average_of(v.data(), static_cast<uint32_t>(v.size()), length_alpha0_signed_long);
}
