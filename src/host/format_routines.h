// The format family of the routine table: formats and informats found by
// name and applied to bytes.
//
// A format turns a value into text: the bytes of a character value, or the
// 8 bytes of a double for a numeric format. An informat reads text back
// into bytes. Names are case-blind and written without a width or the
// period ("$HEX"); the width is passed with each call, 0 taking the
// format's default.
#pragma once

#include <cstdint>

#include "host/host_table.h"

struct quv_format;  // a format or informat of the host (opaque)

// Kinds asked of `find`.
enum : int32_t {
  QUV_FMT_FORMAT = 1,
  QUV_FMT_INFORMAT = 2,
};

enum : int32_t {
  QUV_FMT_BAD_WIDTH = static_cast<int32_t>(0x80012001u),  // width outside the format's range
  QUV_FMT_BAD_VALUE = static_cast<int32_t>(0x80012002u),  // text the informat cannot read
  QUV_FMT_NO_ROOM = static_cast<int32_t>(0x80012003u),    // the output does not fit
};

struct quv_format_routines {
  uint32_t size;  // sizeof(quv_format_routines) as the host built it

  // The format or informat of that name, or null when the host has none.
  const quv_format *(*find)(const char *name, int32_t name_len, int32_t kind);
  // Writes `width` characters for the value into out (NUL-terminated, so
  // out_size must exceed the width); *out_len receives the count.
  int32_t (*put)(const quv_format *fmt, int32_t width, int32_t decimals, const void *value,
                 int32_t value_len, char *out, int32_t out_size, int32_t *out_len);
  // Reads `width` characters of text (text_len at least the width) into
  // at most out_size bytes at out; *out_len receives the count.
  int32_t (*input)(const quv_format *fmt, int32_t width, int32_t decimals, const char *text,
                   int32_t text_len, void *out, int32_t out_size, int32_t *out_len);
};

// ---- Call stubs (module side). Without a host or without the family, find
// answers null and the others QUV_RC_NOT_SERVED.
const quv_format *xfmfind(const char *name, int32_t name_len, int32_t kind);
int32_t xfmput(const quv_format *fmt, int32_t width, int32_t decimals, const void *value,
               int32_t value_len, char *out, int32_t out_size, int32_t *out_len);
int32_t xfminp(const quv_format *fmt, int32_t width, int32_t decimals, const char *text,
               int32_t text_len, void *out, int32_t out_size, int32_t *out_len);
