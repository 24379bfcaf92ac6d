#include "classic_index/alpha_byte.h"

#include <limits>

#include "foundation/d_string.h"
#include "foundation/tables.h"

uint64_t decompress_alpha_byte(dl_tab *out, uint32_t count, const unsigned char *in) {
  if (count == 0) return 0;
  if (out->size < count && !dl_tab_adjust_size(out, count)) return 0;
  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v;
    at += static_cast<uint64_t>(decompress_one_long_alpha_byte_32(&v, in + at));
    out->cells[i] = static_cast<int32_t>(v);
  }
  return at;
}

uint64_t compress_long_alpha_byte_32(d_string *out, const uint32_t *values, uint32_t count) {
  if (count == 0) return 0;
  if (!d_string_adjust_size(out, uint64_t{5} * count)) return 0;
  auto *buf = reinterpret_cast<unsigned char *>(out->buffer);
  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i)
    at += static_cast<uint64_t>(compress_one_long_alpha_byte_32(buf + at, values[i]));
  return at;
}

uint64_t compress_long_alpha_byte_64(d_string *out, const uint64_t *values, uint64_t count) {
  if (count == 0) return 0;
  if (count > std::numeric_limits<uint64_t>::max() / 9 || !d_string_adjust_size(out, 9 * count))
    return 0;
  auto *buf = reinterpret_cast<unsigned char *>(out->buffer);
  uint64_t at = 0;
  for (uint64_t i = 0; i < count; ++i)
    at += static_cast<uint64_t>(compress_one_long_alpha_byte_64(buf + at, values[i]));
  return at;
}

uint64_t compress_long_alpha_byte(d_string *out, const uint64_t *values, uint64_t count) {
  return compress_long_alpha_byte_64(out, values, count);
}

uint64_t compress_long_alpha_byte_8_3_00(d_string *out, const uint32_t *values, uint32_t count) {
  return compress_long_alpha_byte_32(out, values, count);
}

uint64_t compress_long_alpha_byte_20040105(d_string *out, const uint32_t *values,
                                           uint32_t count) {
  return compress_long_alpha_byte_32(out, values, count);
}
