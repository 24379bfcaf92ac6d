// The layout file form of MUL_DIR_4.
#include <cstdio>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/labels.h"
#include "fst/layouts/mul_dir_4.h"
#include "fst/layouts/mul_dir_4_internal.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

constexpr uint32_t kVersion = 1;
// Band counts beyond this are taken for damage.
constexpr uint32_t kMaxBands = 1024;

MUL_DIR_4 *bad_body(MUL_DIR_4 *mul) {
  rm_mul_dir_4(mul, mul->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad MUL_DIR_4 in file.");
  return nullptr;
}

bool stream_holds(FILE *stream, uint64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || bytes <= static_cast<uint64_t>(left);
}

void write_cells(FILE *stream, const uint8_t *table, int32_t width, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k) {
    uint32_t v = mul_dir_4_cell(table, width, k);
    for (int32_t b = 0; b < width; ++b) putc(static_cast<int>(v >> (8 * b) & 0xFF), stream);
  }
}

// size cells of width bytes, little-endian in the file and in memory.
uint8_t *read_cells(FILE *stream, int32_t width, uint32_t size) {
  uint64_t bytes = uint64_t{size} * width;
  if (!stream_holds(stream, bytes)) return nullptr;
  auto *t = static_cast<uint8_t *>(kx_alloc(bytes > 0 ? bytes : 1));
  if (t == nullptr) return nullptr;
  if (fread(t, 1, bytes, stream) != bytes) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

}  // namespace

int32_t write_mul_dir_4(FILE *stream, const MUL_DIR_4 *mul) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(mul != NULL)) return 0;
  const int32_t n = mul->nb_bands;
  kx_write_int32_t(stream, static_cast<int32_t>(MUL_DIR_4_TYPE));
  kx_write_int32_t(stream, static_cast<int32_t>(kVersion));
  kx_write_int32_t(stream, n);
  kx_write_int32_t(stream, static_cast<int32_t>(mul->band));
  for (int32_t b = 0; b < n; ++b) {
    if (mul->alphs[b] == nullptr) {
      kx_write_int32_t(stream, static_cast<int32_t>(FSO_ABSENT));
      continue;
    }
    kx_write_int32_t(stream, ALPH_O_FILE_TYPE);
    if (!write_alph_o(stream, mul->alphs[b])) return 0;
  }
  for (int32_t b = 0; b < n; ++b) kx_write_int32_t(stream, mul->max_labels[b]);
  if (!write_props(stream, mul->prop)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_trans));
  kx_write_int32_t(stream, static_cast<int32_t>(mul->empty_label));
  kx_write_int32_t(stream, static_cast<int32_t>(mul->terminal_label));
  kx_write_int32_t(stream, static_cast<int32_t>(mul->size));
  for (int32_t b = 0; b < n; ++b) kx_write_int32_t(stream, mul->widths[b]);
  for (int32_t b = 0; b < n; ++b)
    if (mul->tables[b] != nullptr) write_cells(stream, mul->tables[b], mul->widths[b], mul->size);
  kx_write_int32_t(stream, mul->dest_width);
  if (mul->dest != nullptr) write_cells(stream, mul->dest, mul->dest_width, mul->size);
  return ferror(stream) ? 0 : 1;
}

MUL_DIR_4 *read_mul_dir_4(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type = 0, version = 0, n = 0, band = 0;
  if (!fst_get_u32(stream, &type) || type != MUL_DIR_4_TYPE) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect object type (%u)\n", type));
    return nullptr;
  }
  if (!fst_get_u32(stream, &version) || version != kVersion) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown version (%u)\n", version));
    return nullptr;
  }
  if (!fst_get_u32(stream, &n) || n == 0 || n > kMaxBands || !fst_get_u32(stream, &band)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad MUL_DIR_4 in file.");
    return nullptr;
  }
  MUL_DIR_4 *mul = init_mul_dir_4(n);
  if (mul == nullptr) return nullptr;
  mul->band = band;
  for (uint32_t b = 0; b < n; ++b) {
    uint32_t mark;
    if (!fst_get_u32(stream, &mark)) return bad_body(mul);
    if (mark != static_cast<uint32_t>(ALPH_O_FILE_TYPE)) continue;
    ALPH_O *a = read_alph_o(stream);
    if (a == nullptr) return bad_body(mul);
    if (a->owner_tag == 0) ++a->ref_count;
    mul->alphs[b] = a;
  }
  for (uint32_t b = 0; b < n; ++b) {
    uint32_t v;
    if (!fst_get_u32(stream, &v)) return bad_body(mul);
    mul->max_labels[b] = static_cast<int32_t>(v);
  }
  props *p = read_props(stream);
  if (p == nullptr) return bad_body(mul);
  free_props(mul->prop);
  mul->prop = p;
  if (p->dim != n) return bad_body(mul);
  if (!fst_get_u32(stream, &mul->nb_states) || !fst_get_u32(stream, &mul->nb_trans) ||
      !fst_get_u32(stream, &mul->empty_label) || !fst_get_u32(stream, &mul->terminal_label) ||
      !fst_get_u32(stream, &mul->size))
    return bad_body(mul);
  for (uint32_t b = 0; b < n; ++b) {
    uint32_t w;
    if (!fst_get_u32(stream, &w) || (w != 1 && w != 2 && w != 4)) return bad_body(mul);
    mul->widths[b] = static_cast<int32_t>(w);
  }
  for (uint32_t b = 0; b < n; ++b) {
    mul->tables[b] = read_cells(stream, mul->widths[b], mul->size);
    if (mul->tables[b] == nullptr) return bad_body(mul);
  }
  uint32_t w;
  if (!fst_get_u32(stream, &w) || (w != 2 && w != 4)) return bad_body(mul);
  mul->dest_width = static_cast<int32_t>(w);
  mul->dest = read_cells(stream, mul->dest_width, mul->size);
  if (mul->dest == nullptr || !mul_dir_4_sound(mul)) return bad_body(mul);
  return mul;
}
