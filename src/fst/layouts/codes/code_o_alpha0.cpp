// code_o kind ALPHA0 (99993). Its image record is the three fields padded
// to 16 bytes, so a whole ALPHA0 code image is 136 bytes; a relocated code
// reads the record where it lies in the image.
#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_o_kinds.h"
#include "foundation/binio.h"

namespace {

const alpha0 *alpha0_of(const code_o *code) { return static_cast<const alpha0 *>(code->inner); }
constexpr uint64_t kAlpha0Image = 16;

}  // namespace

void writeO_alpha0(code_o *code, FILE *file) {
  kx_write_int32_t(file, CODE_O_ALPHA0);
  write_alpha0(file, alpha0_of(code));
}

void *readO_alpha0(code_o *code, FILE *file) {
  alpha0 *a = read_alpha0(file);
  if (a == nullptr) return nullptr;
  code->inner = a;
  code->type_code = CODE_O_ALPHA0;
  return a;
}

uint32_t byteModelCost_alpha0(const code_o *) { return CODE_O_IMAGE_RECORD + kAlpha0Image; }
uint32_t bitModelCost_alpha0(const code_o *code) { return 8 * byteModelCost_alpha0(code); }

int32_t ul_encode_bv_alpha0(const code_o *code, bit_vector *bv, uint32_t position, int32_t value) {
  return encode_long_alpha0_bv(bv, alpha0_of(code), position, value);
}
int32_t ul_decode_bvO_alpha0(const code_o *code, const bit_vector *bv, uint32_t position,
                             int32_t *bits) {
  return l_decode_bv_alpha0(alpha0_of(code), bv, position, bits);
}
// The sign is a property of the record: the signed pair is the same.
int32_t l_encode_bv_alpha0(const code_o *code, bit_vector *bv, uint32_t position, int32_t value) {
  return ul_encode_bv_alpha0(code, bv, position, value);
}
int32_t l_decode_bvO_alpha0(const code_o *code, const bit_vector *bv, uint32_t position,
                            int32_t *bits) {
  return ul_decode_bvO_alpha0(code, bv, position, bits);
}

void rmO_alpha0(code_o *code, int32_t) {
  if (!code_o_last_reference(code)) return;
  free_alpha0(static_cast<alpha0 *>(code->inner));
  free_code_o_surface(code);
}

code_o *shrinkForDecode_alpha0(code_o *code) { return code; }
int assertO_alpha0(const code_o *code) { return assert_struct_alpha0(alpha0_of(code)); }
uint32_t serialize_alpha0_code_o(const code_o *code, void *buffer) {
  return serialize_image_code_o(code, buffer);
}

static void fill_alpha0(code_o *code) {
  code->writeO = writeO_alpha0;
  code->readO = readO_alpha0;
  code->byteModelCost = byteModelCost_alpha0;
  code->ul_encode_bv = ul_encode_bv_alpha0;
  code->ul_decode_bvO = ul_decode_bvO_alpha0;
  code->l_encode_bv = l_encode_bv_alpha0;
  code->l_decode_bvO = l_decode_bvO_alpha0;
  code->rmO = rmO_alpha0;
  code->shrinkForDecode = shrinkForDecode_alpha0;
  code->assertO = assertO_alpha0;
  code->serialize = serialize_alpha0_code_o;
}

static void emit_alpha0_image(am_image_writer &out, const void *inner) {
  const auto *a = static_cast<const alpha0 *>(inner);
  unsigned char record[kAlpha0Image] = {};
  kx_put_le32(record, static_cast<uint32_t>(a->positive));
  kx_put_le32(record + 4, static_cast<uint32_t>(a->most_frequent));
  kx_put_le32(record + 8, static_cast<uint32_t>(a->width));
  out.bytes(record, sizeof record);
}

static void *relocate_alpha0(const void *image, uint64_t, int) {
  if (!am_in_relocation_window(image, kAlpha0Image)) return nullptr;
  const auto *a = static_cast<const alpha0 *>(image);
  if (am_relocation_window_open() && !alpha0_fields_valid(a->positive, a->width)) return nullptr;
  return const_cast<alpha0 *>(a);
}

const code_o_kind code_o_kind_alpha0 = {
    CODE_O_ALPHA0,      fill_alpha0,      [](const void *) -> uint64_t { return kAlpha0Image; },
    emit_alpha0_image,  relocate_alpha0,  [](void *) {},
};

code_o *init_code_o_alpha0() {
  code_o *code = init_code_o();
  if (code != nullptr) fill_alpha0(code);
  return code;
}

code_o *alpha0_to_code_o(alpha0 *a) { return new_code_o_of_kind(code_o_kind_alpha0, a, CODE_O_ALPHA0); }
