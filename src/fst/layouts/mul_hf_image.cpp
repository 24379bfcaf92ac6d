// MUL_HF memory images. Every piece starts on a multiple of 8 and every
// reference is the address the piece was written at:
//   record (96 bytes, little-endian):
//     0 int32 reference count (0)   4 int32 owner tag (-1)
//     8 uint64 props                16 int32 reserved
//    20 uint32 states               24 uint32 transitions   28 uint32 bands
//    32 uint64 bit vector           40 uint64 state type code
//    48 uint64 label-code table     56 uint64 offset code
//    64 uint64 state positions      72 int32 source layout type
//    80 uint64 alphabet table (0: none)
//   then props, bit vector, state type code, the label-code table (n
//   addresses) and each band code, offset code, positions, and the
//   alphabet table (n addresses, 0 for none) with each present alphabet.
// A relocated record (owner tag -1) is a heap copy over the image's pieces;
// it frees its own records only, never the image.
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/alph_o.h"
#include "fst/alph_o_image.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "fst/layouts/mul_hf.h"
#include "fst/layouts/mul_hf_walk.h"

namespace {
constexpr uint64_t kRecord = 96;
uint64_t up8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

// Calls piece(size, write) for each piece in image order; write(buffer)
// writes the piece at buffer. Tables are written by the caller.
struct layout_pass {
  const MUL_HF *mul;
  bool has_alphs() const {
    for (uint32_t b = 0; b < mul->nb_bands; ++b)
      if (mul->alphs[b] != nullptr) return true;
    return false;
  }
};
}  // namespace

uint64_t mem_mul_hf(const MUL_HF *mul) {
  layout_pass p{mul};
  uint64_t n = kRecord + up8(mem_props(mul->prop)) + up8(mem_bit_vector(mul->bits)) +
               up8(mem_code_o(mul->stype_code)) + up8(8ull * mul->nb_bands) +
               up8(mem_code_o(mul->offset_code)) + up8(mem_reg_mapping(mul->positions));
  for (uint32_t b = 0; b < mul->nb_bands; ++b) n += up8(mem_code_o(mul->label_codes[b]));
  if (p.has_alphs()) {
    n += up8(8ull * mul->nb_bands);
    for (uint32_t b = 0; b < mul->nb_bands; ++b)
      if (mul->alphs[b] != nullptr) n += up8(mem_alph_o(mul->alphs[b]));
  }
  return n;
}

namespace {
// Lays the image out through the writer: in memory each piece is written at
// its address, on a stream at the stream's position, so both forms share
// one order. Positions are planned from the pieces' sizes first, so the
// record and the two tables are written once with their final references.
void emit_mul_hf(am_image_writer &out, const MUL_HF *mul) {
  const uint32_t n = mul->nb_bands;
  const bool alphs = layout_pass{mul}.has_alphs();
  uint64_t at = out.cursor;
  const uint64_t record_at = am_image_writer::plan(&at, kRecord);
  const uint64_t props_at = am_image_writer::plan(&at, mem_props(mul->prop));
  const uint64_t bits_at = am_image_writer::plan(&at, mem_bit_vector(mul->bits));
  const uint64_t stype_at = am_image_writer::plan(&at, mem_code_o(mul->stype_code));
  const uint64_t codes_at = am_image_writer::plan(&at, 8ull * n);
  std::vector<uint64_t> code_at(n), alph_at(n, 0);
  for (uint32_t b = 0; b < n; ++b)
    code_at[b] = am_image_writer::plan(&at, mem_code_o(mul->label_codes[b]));
  const uint64_t offset_at = am_image_writer::plan(&at, mem_code_o(mul->offset_code));
  const uint64_t positions_at = am_image_writer::plan(&at, mem_reg_mapping(mul->positions));
  const uint64_t alphs_at = alphs ? am_image_writer::plan(&at, 8ull * n) : 0;
  for (uint32_t b = 0; alphs && b < n; ++b)
    if (mul->alphs[b] != nullptr) alph_at[b] = am_image_writer::plan(&at, mem_alph_o(mul->alphs[b]));

  unsigned char record[kRecord] = {};
  kx_put_le32(record + 4, static_cast<uint32_t>(-1));
  kx_put_le64(record + 8, out.address(props_at));
  kx_put_le32(record + 20, mul->nb_states);
  kx_put_le32(record + 24, mul->nb_trans);
  kx_put_le32(record + 28, n);
  kx_put_le64(record + 32, out.address(bits_at));
  kx_put_le64(record + 40, out.address(stype_at));
  kx_put_le64(record + 48, out.address(codes_at));
  kx_put_le64(record + 56, out.address(offset_at));
  kx_put_le64(record + 64, out.address(positions_at));
  kx_put_le32(record + 72, static_cast<uint32_t>(mul->source_type));
  if (alphs) kx_put_le64(record + 80, out.address(alphs_at));
  if (out.cursor != record_at) out.ok = false;
  out.bytes(record, kRecord);

  // One piece through its own image writer; a piece that does not land
  // where it was planned (a size its image does not keep) spoils the image.
  auto piece = [&](uint64_t planned, auto in_memory, auto to_file) {
    if (!out.ok || out.cursor != planned) {
      out.ok = false;
      return;
    }
    const uint64_t used = out.mem != nullptr ? in_memory(out.mem + out.cursor) : to_file(out.stream);
    if (used == 0) out.ok = false;
    out.cursor += used;
    out.pad();
  };
  auto table = [&](uint64_t planned, const std::vector<uint64_t> &positions) {
    if (out.cursor != planned) out.ok = false;
    std::vector<uint64_t> refs(n, 0);
    for (uint32_t b = 0; b < n; ++b)
      if (positions[b] != 0) refs[b] = out.address(positions[b]);
    out.quads(refs.data(), n);
    out.pad();
  };
  auto code = [&](uint64_t planned, const code_o *c) {
    piece(planned, [c](void *to) -> uint64_t { return serialize_code_o(to, c); },
          [c](FILE *to) { return serialize_image_to_file_code_o(to, c); });
  };
  piece(props_at, [mul](void *to) { return serialize_props(to, mul->prop); },
        [mul](FILE *to) { return serialize_to_file_props(to, mul->prop); });
  piece(bits_at, [mul](void *to) { return serialize_bit_vector(to, mul->bits); },
        [mul](FILE *to) { return serialize_to_file_bit_vector(to, mul->bits); });
  code(stype_at, mul->stype_code);
  table(codes_at, code_at);
  for (uint32_t b = 0; b < n; ++b) code(code_at[b], mul->label_codes[b]);
  code(offset_at, mul->offset_code);
  piece(positions_at, [mul](void *to) { return serialize_reg_mapping(to, mul->positions); },
        [mul](FILE *to) { return serialize_to_file_reg_mapping(to, mul->positions); });
  if (!alphs) return;
  table(alphs_at, alph_at);
  for (uint32_t b = 0; b < n; ++b)
    if (mul->alphs[b] != nullptr)
      piece(alph_at[b], [&](void *to) { return serialize_alph_o(to, mul->alphs[b]); },
            [&](FILE *to) { return serialize_to_file_alph_o(to, mul->alphs[b]); });
}
}  // namespace

uint64_t serialize_mul_hf(void *buffer, const MUL_HF *mul) {
  memset(buffer, 0, mem_mul_hf(mul));
  return am_write_image(buffer, [mul](am_image_writer &out) { emit_mul_hf(out, mul); });
}

uint64_t serialize_to_file_mul_hf(FILE *stream, const MUL_HF *mul) {
  if (stream == nullptr || mul == nullptr) return 0;
  return am_write_image_to_file(stream, [mul](am_image_writer &out) { emit_mul_hf(out, mul); });
}

namespace {
const void *moved(const unsigned char *at, uint64_t delta, int sign, uint64_t extent, int *ok) {
  return offset_pointer_checked(am_pointer(kx_get_le64(at)), delta, sign, extent, ok);
}
}  // namespace

MUL_HF *offset_pointers_mul_hf_with_plmr(const void *image, uint64_t delta, int sign, plmr *) {
  if (image == nullptr || !am_in_relocation_window(image, kRecord)) return nullptr;
  const auto *rec = static_cast<const unsigned char *>(image);
  const uint32_t bands = kx_get_le32(rec + 28);
  if (bands == 0 || bands > 1024) return nullptr;
  MUL_HF *mul = init_mul_hf(bands);
  if (mul == nullptr) return nullptr;
  free_props(mul->prop);
  mul->prop = nullptr;
  mul->owner_tag = -1;
  mul->nb_states = kx_get_le32(rec + 20);
  mul->nb_trans = kx_get_le32(rec + 24);
  mul->source_type = static_cast<int32_t>(kx_get_le32(rec + 72));
  int ok = 1;
  auto code_at = [&](const unsigned char *field) -> code_o * {
    const void *piece = moved(field, delta, sign, CODE_O_IMAGE_RECORD, &ok);
    if (!ok || piece == nullptr) return ok = 0, nullptr;
    code_o *c = offset_pointers_code_o(piece, delta, sign);
    if (c == nullptr) ok = 0;
    else ++c->ref_count;
    return c;
  };
  if (const void *p = moved(rec + 8, delta, sign, 8, &ok); ok && p != nullptr)
    mul->prop = offset_pointers_props(p, delta, sign);
  if (const void *p = moved(rec + 32, delta, sign, 8, &ok); ok && p != nullptr)
    mul->bits = offset_pointers_bit_vector(p, delta, sign);
  if (ok) mul->stype_code = code_at(rec + 40);
  const void *table = ok ? moved(rec + 48, delta, sign, 8ull * bands, &ok) : nullptr;
  for (uint32_t b = 0; ok && table != nullptr && b < bands; ++b)
    mul->label_codes[b] = code_at(static_cast<const unsigned char *>(table) + 8ull * b);
  if (ok) mul->offset_code = code_at(rec + 56);
  if (const void *p = ok ? moved(rec + 64, delta, sign, 8, &ok) : nullptr; ok && p != nullptr)
    mul->positions = offset_pointers_reg_mapping(p, delta, sign);
  if (ok && kx_get_le64(rec + 80) != 0) {
    const void *alphs = moved(rec + 80, delta, sign, 8ull * bands, &ok);
    for (uint32_t b = 0; ok && alphs != nullptr && b < bands; ++b) {
      const auto *field = static_cast<const unsigned char *>(alphs) + 8ull * b;
      if (kx_get_le64(field) == 0) continue;
      const void *piece = moved(field, delta, sign, 8, &ok);
      if (ok && piece != nullptr) mul->alphs[b] = offset_pointers_alph_o(piece, delta, sign);
      if (mul->alphs[b] == nullptr) ok = 0;
    }
  }
  bool whole = ok && mul->prop != nullptr && mul->bits != nullptr && mul->positions != nullptr &&
               mul->stype_code != nullptr && mul->offset_code != nullptr;
  for (uint32_t b = 0; whole && b < bands; ++b) whole = mul->label_codes[b] != nullptr;
  if (whole) mul_hf_prepare(mul);
  if (!whole || !mul_hf_walk::check(mul)) {
    free_mul_hf(mul);
    return nullptr;
  }
  mul_hf_index_labels(mul);
  return mul;
}

MUL_HF *offset_pointers_mul_hf(const void *image, uint64_t delta, int sign) {
  return offset_pointers_mul_hf_with_plmr(image, delta, sign, nullptr);
}
