// code_o kind HF_ASCII (181818): byte values through the canonical Huffman
// code; only the unsigned pair of coders.
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_o_kinds.h"
#include "fst/layouts/codes/codes_images.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"

namespace {

const hf_ascii *hf_of(const code_o *code) { return static_cast<const hf_ascii *>(code->inner); }

}  // namespace

// The type code, then the full form while the code can encode, else the
// decode form.
void writeO_hf_ascii(code_o *code, FILE *file) {
  kx_write_int32_t(file, CODE_O_HF_ASCII);
  write_hf_ascii(file, hf_of(code));
}

// Either file version; null after read_hf_ascii's report.
void *readO_hf_ascii(code_o *code, FILE *file) {
  hf_ascii *hf = read_hf_ascii(file);
  if (hf == nullptr) return nullptr;
  code->inner = hf;
  code->type_code = CODE_O_HF_ASCII;
  return hf;
}

uint32_t byteModelCost_hf_ascii(const code_o *code) {
  return byte_model_cost_hf_ascii(hf_of(code)) + CODE_O_IMAGE_RECORD;
}

uint32_t bitModelCost_hf_ascii(const code_o *code) { return bit_model_cost_hf_ascii(hf_of(code)); }

// The code word of the value's low byte.
int32_t ul_encode_bv_hf_ascii(const code_o *code, bit_vector *bv, uint32_t position,
                              int32_t value) {
  return encode_bv_hf_ascii(bv, position, value & 0xFF, hf_of(code));
}

int32_t ul_decode_bvO_hf_ascii(const code_o *code, const bit_vector *bv, uint32_t position,
                               int32_t *bits) {
  return decode_bv_hf_ascii(hf_of(code), bv, position, bits);
}

void rm_hf_ascii(code_o *code, int32_t) {
  if (!code_o_last_reference(code)) return;
  if (code->inner != nullptr) free_hf_ascii(static_cast<hf_ascii *>(code->inner));
  free_code_o_surface(code);
}

// A second code over a decode-only copy; the same code when it is one
// already. The caller then holds both.
code_o *shrinkForDecode_hf_ascii(code_o *code) {
  const hf_ascii *hf = hf_of(code);
  if (hf == nullptr || hf->codes == nullptr) return code;
  hf_ascii *slim = cpy_for_decode_hf_ascii(hf);
  if (slim == nullptr) return nullptr;
  return hf_ascii_to_code_o(slim);
}

uint32_t serialize_hf_ascii0(const code_o *code, void *buffer) {
  return serialize_image_code_o(code, buffer);
}

static void fill_hf_ascii(code_o *code) {
  code->writeO = writeO_hf_ascii;
  code->readO = readO_hf_ascii;
  code->byteModelCost = byteModelCost_hf_ascii;
  code->bitModelCost = bitModelCost_hf_ascii;
  code->ul_encode_bv = ul_encode_bv_hf_ascii;
  code->ul_decode_bvO = ul_decode_bvO_hf_ascii;
  code->rmO = rm_hf_ascii;
  code->shrinkForDecode = shrinkForDecode_hf_ascii;
  code->serialize = serialize_hf_ascii0;
}

const code_o_kind code_o_kind_hf_ascii = {
    CODE_O_HF_ASCII,
    fill_hf_ascii,
    [](const void *inner) { return mem_hf_ascii(static_cast<const hf_ascii *>(inner)); },
    [](am_image_writer &out, const void *inner) {
      emit_hf_ascii_image(out, static_cast<const hf_ascii *>(inner));
    },
    [](const void *image, uint64_t delta, int sign) -> void * {
      return offset_pointers_hf_ascii(image, delta, sign);
    },
    [](void *inner) { free_hf_ascii(static_cast<hf_ascii *>(inner)); },
};

code_o *init_code_o_hf_ascii() {
  code_o *code = init_code_o();
  if (code != nullptr) fill_hf_ascii(code);
  return code;
}

code_o *hf_ascii_to_code_o(hf_ascii *hf) {
  return new_code_o_of_kind(code_o_kind_hf_ascii, hf, CODE_O_HF_ASCII);
}
