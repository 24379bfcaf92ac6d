// code_o kind ALPHA_N (99994). Its image is the code_o record followed by
// the ALPHA_N image, so ALPHA_N codes map and relocate like the others.
#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_o_kinds.h"
#include "fst/layouts/codes/codes_images.h"
#include "foundation/binio.h"

namespace {

const alpha_n *alpha_n_of(const code_o *code) { return static_cast<const alpha_n *>(code->inner); }

}  // namespace

void writeO_alpha_n(code_o *code, FILE *file) {
  kx_write_int32_t(file, CODE_O_ALPHA_N);
  write_for_decode_alpha_n(file, alpha_n_of(code));
}

void *readO_alpha_n(code_o *code, FILE *file) {
  alpha_n *a = read_alpha_n(file);
  if (a == nullptr) return nullptr;
  code->inner = a;
  code->type_code = CODE_O_ALPHA_N;
  return a;
}

uint32_t bitModelCost_alpha_n(const code_o *code) { return bitcost_model_alpha_n(alpha_n_of(code)); }
uint32_t byteModelCost_alpha_n(const code_o *code) { return bitModelCost_alpha_n(code) / 8; }

int32_t ul_encode_bv_alpha_n(const code_o *code, bit_vector *bv, uint32_t position, int32_t value) {
  return encode_long_bv_alpha_n(bv, alpha_n_of(code), position, value);
}
int32_t ul_decode_bvO_alpha_n(const code_o *code, const bit_vector *bv, uint32_t position,
                              int32_t *bits) {
  return l_decode_bv_alpha_n(alpha_n_of(code), bv, position, bits);
}
// The sign is a property of the record: the signed pair is the same.
int32_t l_encode_bv_alpha_n(const code_o *code, bit_vector *bv, uint32_t position, int32_t value) {
  return ul_encode_bv_alpha_n(code, bv, position, value);
}
int32_t l_decode_bvO_alpha_n(const code_o *code, const bit_vector *bv, uint32_t position,
                             int32_t *bits) {
  return ul_decode_bvO_alpha_n(code, bv, position, bits);
}

void rmO_alpha_n(code_o *code, int32_t) {
  if (!code_o_last_reference(code)) return;
  free_alpha_n(static_cast<alpha_n *>(code->inner));
  free_code_o_surface(code);
}

code_o *shrinkForDecode_alpha_n(code_o *code) { return code; }
uint32_t serializeO_alpha_n(const code_o *code, void *buffer) {
  return serialize_image_code_o(code, buffer);
}

static void fill_alpha_n(code_o *code) {
  code->writeO = writeO_alpha_n;
  code->readO = readO_alpha_n;
  code->byteModelCost = byteModelCost_alpha_n;
  code->ul_encode_bv = ul_encode_bv_alpha_n;
  code->ul_decode_bvO = ul_decode_bvO_alpha_n;
  code->l_encode_bv = l_encode_bv_alpha_n;
  code->l_decode_bvO = l_decode_bvO_alpha_n;
  code->rmO = rmO_alpha_n;
  code->shrinkForDecode = shrinkForDecode_alpha_n;
  code->serialize = serializeO_alpha_n;
}

constinit const code_o_kind code_o_kind_alpha_n = {
    CODE_O_ALPHA_N,
    fill_alpha_n,
    [](const void *inner) { return mem_alpha_n(static_cast<const alpha_n *>(inner)); },
    [](am_image_writer &out, const void *inner) {
      emit_alpha_n_image(out, static_cast<const alpha_n *>(inner));
    },
    [](const void *image, uint64_t delta, int sign) -> void * {
      return offset_pointers_alpha_n(image, delta, sign);
    },
    [](void *inner) { free_alpha_n(static_cast<alpha_n *>(inner)); },
};

code_o *init_code_o_alpha_n() {
  code_o *code = init_code_o();
  if (code != nullptr) fill_alpha_n(code);
  return code;
}

code_o *alpha_n_to_code_o(alpha_n *a) {
  return new_code_o_of_kind(code_o_kind_alpha_n, a, CODE_O_ALPHA_N);
}
