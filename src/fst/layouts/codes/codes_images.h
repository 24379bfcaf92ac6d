// Image pieces shared by the codes whose images nest one another (a
// REG_MAPPING holds a bit_vector image, a code_o an HF_ASCII or ALPHA_N
// image): each lays its image out through the foundation's image writer, so
// the same function makes the buffer image and the file image.
#pragma once

#include <cstdint>

#include "foundation/images.h"

struct bit_vector;
struct hf_ascii;
struct alpha_n;
struct plmr;

void emit_bit_vector_image(am_image_writer &out, const bit_vector *bv);
void emit_hf_ascii_image(am_image_writer &out, const hf_ascii *hf);
void emit_alpha_n_image(am_image_writer &out, const alpha_n *code);

// Record memory from the region when there is one, else the heap.
inline void *codes_record_alloc(plmr *region, uint32_t size);

#include "foundation/plmr.h"
inline void *codes_record_alloc(plmr *region, uint32_t size) {
  return region != nullptr ? plmr_alloc(region, size) : kx_alloc(size);
}
