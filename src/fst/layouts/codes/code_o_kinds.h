// What code_o needs to know of each kind beyond its operation table: how
// the inner object is laid out in an image and found again in one. Private
// to the code_o files.
#pragma once

#include <cstdint>

#include "fst/layouts/codes/code_o.h"
#include "foundation/images.h"

struct code_o_kind {
  int32_t type_code;
  // Fills the operation table (not the type code, nor the inner object).
  void (*fill)(code_o *code);
  uint64_t (*mem_inner)(const void *inner);
  void (*emit_inner)(am_image_writer &out, const void *inner);
  // The inner object of an image whose inner part lies at `image`, moved by
  // the delta; null when it leaves the relocation window or, inside a
  // window, holds fields no built object has.
  void *(*relocate_inner)(const void *image, uint64_t delta, int sign);
  // Releases an inner object obtained by relocate_inner (nothing for the
  // kinds whose inner record stays in the image).
  void (*release_relocated)(void *inner);
};

// The kind of a type code; null for a code no kind has.
const code_o_kind *code_o_kind_of(int32_t type_code);

extern const code_o_kind code_o_kind_hf_ascii;
extern const code_o_kind code_o_kind_alpha0;
extern const code_o_kind code_o_kind_delta;
extern const code_o_kind code_o_kind_gamma;
extern const code_o_kind code_o_kind_alpha_n;

// A new record with the kind's operations and the given inner object and
// type code; reference count 0.
code_o *new_code_o_of_kind(const code_o_kind &kind, void *inner, int32_t type_code);
// The serialize operation every kind places in its table.
uint32_t serialize_image_code_o(const code_o *code, void *buffer);

// Drops one reference of a shared code and answers false; answers true when
// this was the last one, for rmO to release the code.
inline bool code_o_last_reference(code_o *code) {
  if (code->ref_count < 2) return true;
  --code->ref_count;
  return false;
}
