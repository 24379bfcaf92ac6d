// Text-file tools over lists of numbers, and the slopes they share with
// REG_MAPPING.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/number_lists.h"
#include "foundation/binio.h"
#include "foundation/tables.h"

namespace {

// The first two runs of digits of a line: index and value.
bool index_and_value(const char *line, uint32_t *index, uint32_t *value) {
  uint32_t got[2] = {};
  int found = 0;
  for (const char *p = line; *p != '\0' && found < 2;) {
    if (!isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    char *end = nullptr;
    got[found++] = static_cast<uint32_t>(strtoul(p, &end, 10));
    p = end;
  }
  *index = got[0];
  *value = got[1];
  return found == 2;
}

}  // namespace

int32_t histo_log2_file(dl_tab *table, FILE *file) {
  adjust_size_dl_tab(table, 34);
  for (int c = 0; c < 32; ++c) table->cells[c] = 0;
  int32_t greatest = 0;
  for (int32_t v : read_number_lines(file)) {
    const int32_t c = my_log_2_floor_long(static_cast<int32_t>(elias_magnitude(v)));
    ++table->cells[c];
    if (c > greatest) greatest = c;
  }
  return greatest;
}

double find_approx_sub_linear_map_file(FILE *file) {
  double least = KX_ABSENT;
  char line[256];
  while (fgets(line, sizeof line, file) != nullptr) {
    uint32_t i = 0, v = 0;
    if (index_and_value(line, &i, &v) && i != 0 && v != 0) {
      const double r = static_cast<double>(v) / i;
      if (r < least) least = r;
    }
  }
  return least;
}

void linear_deviation_file(FILE *out, FILE *file) {
  std::vector<uint32_t> values;
  char line[201];
  uint32_t greatest = 0;
  while (fgets(line, sizeof line, file) != nullptr) {
    uint32_t i = 0, v = 0;
    if (!index_and_value(line, &i, &v) || i > 10000000) continue;
    if (i >= values.size()) values.resize(i + 1, 0);
    values[i] = v;
    if (i > greatest) greatest = i;
  }
  const double slope = find_approx_sub_linear_map(values.data(), greatest);
  for (uint32_t i = 1; i < greatest; ++i)
    fprintf(out, "%d\t%d\t%f\n", i,
            static_cast<int32_t>(values[i] - static_cast<uint32_t>(static_cast<int64_t>(i * slope))),
            static_cast<double>(values[i]) / i);
}

double find_approx_sub_linear_map(const uint32_t *values, uint32_t count) {
  double least = KX_ABSENT;
  for (uint32_t i = 1; i < count; ++i)
    if (values[i] != 0) {
      const double r = static_cast<double>(values[i]) / i;
      if (r < least) least = r;
    }
  return least;
}

double find_approx_average_linear_map(const uint32_t *values, uint32_t count) {
  double slope = 0;
  bool first = true;
  for (uint32_t i = 1; i < count; ++i)
    if (values[i] != 0) {
      const double r = static_cast<double>(values[i]) / i;
      slope = first ? r : (slope + r) / 2;
      first = false;
    }
  return slope;
}
