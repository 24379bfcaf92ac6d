#include "categories/mcatrules/mcat_io.h"

#include "foundation/static_hash.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace mcat_io {

bool read_word(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

bool read_float(FILE *stream, float *value) {
  int32_t w;
  if (!read_word(stream, &w)) return false;
  std::memcpy(value, &w, 4);
  return true;
}

bool count_fits(FILE *stream, uint32_t count, uint32_t unit) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (left < 0) return count <= (1u << 26) / (unit ? unit : 1);  // unseekable: a sane bound
  return static_cast<uint64_t>(count) * unit <= static_cast<uint64_t>(left);
}

bool read_count(FILE *stream, uint32_t *count, uint32_t unit) {
  int32_t w;
  if (!read_word(stream, &w) || w < 0 || !count_fits(stream, static_cast<uint32_t>(w), unit))
    return false;
  *count = static_cast<uint32_t>(w);
  return true;
}

bool read_cells(FILE *stream, uint32_t n, int32_t **out, uint32_t extra, int32_t fill) {
  *out = nullptr;
  if (!count_fits(stream, n, 4)) return false;
  const uint64_t total = static_cast<uint64_t>(n) + extra;
  if (total == 0) return true;
  auto *cells = static_cast<int32_t *>(kx_alloc(total * 4));
  if (!cells) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!read_word(stream, &cells[i])) {
      kx_free(cells);
      return false;
    }
  for (uint64_t i = n; i < total; ++i) cells[i] = fill;
  *out = cells;
  return true;
}

bool read_floats(FILE *stream, uint32_t n, float **out) {
  *out = nullptr;
  if (!count_fits(stream, n, 4)) return false;
  if (n == 0) return true;
  auto *cells = static_cast<float *>(kx_alloc(static_cast<uint64_t>(n) * 4));
  if (!cells) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!read_float(stream, &cells[i])) {
      kx_free(cells);
      return false;
    }
  *out = cells;
  return true;
}

bool read_bytes(FILE *stream, uint32_t n, unsigned char **out) {
  *out = nullptr;
  if (!count_fits(stream, n, 1)) return false;
  if (n == 0) return true;
  auto *bytes = static_cast<unsigned char *>(kx_alloc(n));
  if (!bytes) return false;
  if (fread(bytes, 1, n, stream) != n) {
    kx_free(bytes);
    return false;
  }
  *out = bytes;
  return true;
}

void write_cells(FILE *stream, const int32_t *cells, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(stream, cells ? cells[i] : 0);
}

void write_floats(FILE *stream, const float *cells, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_float(stream, cells ? cells[i] : 0.0f);
}

void write_bytes(FILE *stream, const unsigned char *bytes, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) fputc(bytes ? bytes[i] : 0, stream);
}

int32_t *copy_cells(const int32_t *cells, uint32_t n) {
  if (!cells || n == 0) return nullptr;
  auto *out = static_cast<int32_t *>(kx_alloc(static_cast<uint64_t>(n) * 4));
  if (out) std::memcpy(out, cells, static_cast<size_t>(n) * 4);
  return out;
}

bool index_values_below(const static_hash_string *index, uint32_t limit) {
  struct state {
    uint32_t limit;
    bool ok;
  } s{limit, true};
  enumerate_static_hash_string(
      index,
      [](const char *, uint32_t, uint32_t value, void *user) -> int32_t {
        auto *st = static_cast<state *>(user);
        if (value >= st->limit) st->ok = false;
        return st->ok ? 1 : 0;
      },
      &s);
  return s.ok;
}

}  // namespace mcat_io
