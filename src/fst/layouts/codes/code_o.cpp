// The code_o record: creation, reading by type code, release.
#include "fst/layouts/codes/code_o.h"

#include "fst/layouts/codes/code_o_kinds.h"
#include "fst/layouts/codes/codes_report.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"

code_o *init_code_o() {
  auto *code = static_cast<code_o *>(kx_alloc0(sizeof(code_o)));
  if (code == nullptr) return nullptr;
  code->type_code = KX_ABSENT;
  return code;
}

code_o *new_code_o_of_kind(const code_o_kind &kind, void *inner, int32_t type_code) {
  code_o *code = init_code_o();
  if (code == nullptr) return nullptr;
  kind.fill(code);
  code->inner = inner;
  code->type_code = type_code;
  return code;
}

const code_o_kind *code_o_kind_of(int32_t type_code) {
  static const code_o_kind *const kinds[] = {&code_o_kind_hf_ascii, &code_o_kind_alpha0,
                                             &code_o_kind_delta, &code_o_kind_gamma,
                                             &code_o_kind_alpha_n};
  for (const code_o_kind *k : kinds)
    if (k->type_code == type_code) return k;
  return nullptr;
}

code_o *read_code_o(FILE *file) {
  codes_source in = codes_source::of(file);
  const int32_t type = in.i32();
  const code_o_kind *kind = in.ok ? code_o_kind_of(type) : nullptr;
  if (kind == nullptr) {
    codes_error("ADD MESSAGE.");
    return nullptr;
  }
  // The DELTA and GAMMA empty records carry their type code already; the
  // others get it from readO.
  code_o *code = init_code_o();
  if (code == nullptr) return nullptr;
  kind->fill(code);
  if (code->readO(code, file) == nullptr) {
    // The kind has reported why.
    free_code_o_surface(code);
    return nullptr;
  }
  return code;
}

void rm_code_o(code_o *code, int32_t tag) {
  if (code != nullptr && code->rmO != nullptr) code->rmO(code, tag);
}

void free_code_o_surface(code_o *code) { kx_free(code); }

int assert_struct_code_o(const code_o *code) {
  if (code->assertO != nullptr) code->assertO(code);
  return 1;
}
