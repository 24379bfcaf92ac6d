// code_o: the generic integer code. One record with a table of operations
// over an inner object of one of five kinds (HF_ASCII, ALPHA0, DELTA, GAMMA,
// ALPHA_N). Callers go through the table only.
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;
struct plmr;
struct code_o;

constexpr int32_t CODE_O_HF_ASCII = 181818;
constexpr int32_t CODE_O_ALPHA0 = 99993;
constexpr int32_t CODE_O_DELTA = 38344;
constexpr int32_t CODE_O_GAMMA = 38384344;
constexpr int32_t CODE_O_ALPHA_N = 99994;

// Size of the record part of a code image; the inner image follows.
constexpr uint32_t CODE_O_IMAGE_RECORD = 120;

using code_o_writeO = void (*)(code_o *code, FILE *file);
using code_o_readO = void *(*)(code_o *code, FILE *file);
using code_o_cost = uint32_t (*)(const code_o *code);
using code_o_encode = int32_t (*)(const code_o *code, bit_vector *bv, uint32_t position,
                                  int32_t value);
using code_o_decode = int32_t (*)(const code_o *code, const bit_vector *bv, uint32_t position,
                                  int32_t *bits);
using code_o_rm = void (*)(code_o *code, int32_t tag);
using code_o_shrink = code_o *(*)(code_o *code);
using code_o_assert = int (*)(const code_o *code);
using code_o_serialize = uint32_t (*)(const code_o *code, void *buffer);

struct code_o {
  int32_t ref_count;
  code_o_writeO writeO;
  code_o_readO readO;
  code_o_cost byteModelCost;
  code_o_cost bitModelCost;
  code_o_encode ul_encode_bv;
  code_o_decode ul_decode_bvO;
  code_o_encode l_encode_bv;
  code_o_decode l_decode_bvO;
  code_o_rm rmO;
  code_o_shrink shrinkForDecode;
  code_o_assert assertO;
  void *inner;
  int32_t type_code;  // 100000000 until a kind sets it
  code_o_serialize serialize;
};

// Empty records. The DELTA and GAMMA forms carry their type code from the
// start; the others get it from readO.
code_o *init_code_o();
code_o *init_code_o_hf_ascii();
code_o *init_code_o_alpha0();
code_o *init_code_o_alpha_n();
code_o *init_code_o_delta();
code_o *init_code_o_gamma();

struct hf_ascii;
struct alpha0;
struct alpha_n;
struct gamma_code;
struct delta_code;
// Records around a built inner object. DELTA and GAMMA add a reference to
// a record whose owner tag is 0; the others take the object over.
code_o *hf_ascii_to_code_o(hf_ascii *hf);
code_o *alpha0_to_code_o(alpha0 *a);
code_o *alpha_n_to_code_o(alpha_n *a);
code_o *delta_to_code_o(delta_code *d);
code_o *gamma_to_code_o(gamma_code *g);

// int32 type code, then the kind's body. Null after "ADD MESSAGE." (level 0)
// for an unknown type code, or after the kind's own message when its body
// is refused (no record is left behind then).
code_o *read_code_o(FILE *file);

// Releases the code: below a count of 2 the inner object goes with the
// record (DELTA and GAMMA pass the tag on to their own release); otherwise
// the count drops by one. Same as code->rmO(code, tag).
void rm_code_o(code_o *code, int32_t tag);
void free_code_o_surface(code_o *code);
int assert_struct_code_o(const code_o *code);

// Memory image: the 120-byte record, then the inner object's image. Every
// kind has one: ALPHA0 (136 bytes in all), HF_ASCII, ALPHA_N, DELTA and
// GAMMA. 0 on a record without an inner object.
uint32_t serialize_code_o(void *buffer, const code_o *code);
// Bytes serialize_code_o would write.
uint64_t mem_code_o(const code_o *code);
// Reports "Function not implemented" (level 0) and writes nothing.
void serialize_to_file_code_o(FILE *file, const code_o *code);
// The code's image written at the stream's position, its references held as
// file positions (bytes written, 0 when the code has no image or writing
// failed). What an enclosing image written to a stream uses.
uint64_t serialize_image_to_file_code_o(FILE *file, const code_o *code);
// A usable code rebuilt from an image; null after "ADD MESSAGE." (level 0)
// for an unknown type code, or when the image's pointers leave the
// relocation window in force.
code_o *offset_pointers_code_o(const void *image, uint64_t delta, int sign);
code_o *offset_pointers_code_o_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region);
