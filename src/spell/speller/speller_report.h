// Error reports of the speller readers and writers: one formatted text at
// level 0 through the error hook.
#pragma once

#include <cstdint>
#include <cstdio>

int32_t speller_report(const char *format, ...) __attribute__((format(printf, 1, 2)));

// One little-endian int32; false when the stream ends inside it.
bool speller_get_i32(FILE *stream, int32_t *value);
