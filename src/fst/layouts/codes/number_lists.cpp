#include "fst/layouts/codes/number_lists.h"

#include <cstdlib>

std::vector<int32_t> read_number_lines(FILE *file) {
  std::vector<int32_t> values;
  char line[128];
  while (fgets(line, sizeof line, file) != nullptr) {
    char *end = nullptr;
    const long v = strtol(line, &end, 10);
    if (end != line) values.push_back(static_cast<int32_t>(v));
  }
  return values;
}
