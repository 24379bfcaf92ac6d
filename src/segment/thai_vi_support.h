// Small helpers the Thai, unitok and Vietnamese tokenizers share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

// Reports a message with one unsigned number at level 0.
inline void report_number_thai_vi(const char *format, uint32_t value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  pup_exeption(KX_LEVEL_ERROR, text);
}

// The lines of a UTF-8 file without their line ends (a leading byte-order
// mark dropped); empty ones too unless skip_empty. False when it cannot be
// opened.
inline bool read_lines_thai_vi(const char *path, std::vector<std::string> *lines, bool skip_empty) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  d_string *line = init_d_string(256);
  while (d_string_utf8_fgets(line, f))
    if (!skip_empty || line->length > 0) lines->emplace_back(line->buffer, line->length);
  free_d_string(line);
  std::fclose(f);
  return true;
}
