// Internal to the HTML converters: the entity table.
#pragma once

#include <cstddef>
#include <cstdint>

struct html_entity {
  const char *name;
  uint32_t value;
};

// The named references, sorted by name (byte order), and their number.
const html_entity *html_entities(int32_t *count);

// A character reference or named entity at p (p[0] == '&'), read as the
// UTF-8 converter reads it: the bytes it takes and its code point in
// *value, or 0 when none is there. p must be zero-terminated.
size_t html_reference_at(const unsigned char *p, uint32_t *value);
