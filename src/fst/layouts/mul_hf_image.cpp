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

uint64_t serialize_mul_hf(void *buffer, const MUL_HF *mul) {
  auto *base = static_cast<unsigned char *>(buffer);
  const uint64_t total = mem_mul_hf(mul);
  memset(base, 0, total);
  uint64_t at = kRecord;
  auto address = [&](uint64_t offset) { return reinterpret_cast<uintptr_t>(base + offset); };
  auto put = [&](uint64_t size_written) { at += up8(size_written); };
  kx_put_le32(base + 0, 0);
  kx_put_le32(base + 4, static_cast<uint32_t>(-1));
  kx_put_le32(base + 16, 0);
  kx_put_le32(base + 20, mul->nb_states);
  kx_put_le32(base + 24, mul->nb_trans);
  kx_put_le32(base + 28, mul->nb_bands);
  kx_put_le32(base + 72, static_cast<uint32_t>(mul->source_type));
  kx_put_le64(base + 8, address(at));
  put(serialize_props(base + at, mul->prop));
  kx_put_le64(base + 32, address(at));
  put(serialize_bit_vector(base + at, mul->bits));
  kx_put_le64(base + 40, address(at));
  put(serialize_code_o(base + at, mul->stype_code));
  const uint64_t table = at;
  kx_put_le64(base + 48, address(table));
  put(8ull * mul->nb_bands);
  for (uint32_t b = 0; b < mul->nb_bands; ++b) {
    kx_put_le64(base + table + 8ull * b, address(at));
    put(serialize_code_o(base + at, mul->label_codes[b]));
  }
  kx_put_le64(base + 56, address(at));
  put(serialize_code_o(base + at, mul->offset_code));
  kx_put_le64(base + 64, address(at));
  put(serialize_reg_mapping(base + at, mul->positions));
  if (layout_pass{mul}.has_alphs()) {
    const uint64_t alphs = at;
    kx_put_le64(base + 80, address(alphs));
    put(8ull * mul->nb_bands);
    for (uint32_t b = 0; b < mul->nb_bands; ++b)
      if (mul->alphs[b] != nullptr) {
        kx_put_le64(base + alphs + 8ull * b, address(at));
        put(serialize_alph_o(base + at, mul->alphs[b]));
      }
  }
  return at;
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
  return mul;
}

MUL_HF *offset_pointers_mul_hf(const void *image, uint64_t delta, int sign) {
  return offset_pointers_mul_hf_with_plmr(image, delta, sign, nullptr);
}
