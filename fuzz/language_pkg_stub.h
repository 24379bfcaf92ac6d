// The language-package records the fuzz targets hand the category services:
// opaque to the categories, given a body here for the targets' stand-ins.
#pragma once

#include <cstdint>

struct language_pkg {
  int32_t unused;
};
struct language_pkg_context {
  int32_t on;
  char letter;
};
struct language_pkg_mem_engine {
  int32_t unused;
};
