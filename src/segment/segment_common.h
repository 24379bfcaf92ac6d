// Small helpers shared by the segmenters' readers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/hooks.h"

// A freshly read object held once by its reader: count 0 becomes 1, a
// reader that already counted its own holding is left alone.
template <typename Count>
inline void hold_once(Count *count) {
  if (*count < 1) *count = 1;
}

// Reports a message naming a path at level 0.
inline void report_path(const char *format, const char *path) {
  char text[4200];
  snprintf(text, sizeof text, format, path != nullptr ? path : "");
  pup_exeption(KX_LEVEL_ERROR, text);
}
