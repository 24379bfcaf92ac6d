// Memory image of a code: the 120-byte record (its operation slots stored
// as zeros, rebuilt on relocation), then the inner object's image at 120.
// Every kind has one, so a code built anywhere can be imaged and mapped.
#include <cstring>

#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_o_kinds.h"
#include "fst/layouts/codes/codes_report.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace {

constexpr uint64_t kInnerPointer = 96;
constexpr uint64_t kTypeCode = 104;

void emit_code_o_image(am_image_writer &out, const code_o *code, const code_o_kind &kind) {
  unsigned char record[CODE_O_IMAGE_RECORD] = {};
  kx_put_le32(record, static_cast<uint32_t>(code->ref_count));
  kx_put_le64(record + kInnerPointer, out.address(out.cursor + CODE_O_IMAGE_RECORD));
  kx_put_le32(record + kTypeCode, static_cast<uint32_t>(code->type_code));
  out.bytes(record, sizeof record);
  kind.emit_inner(out, code->inner);
}

// The kind of a code that can be imaged, or null after the report.
const code_o_kind *imageable_kind(const code_o *code) {
  const code_o_kind *kind = code->inner != nullptr ? code_o_kind_of(code->type_code) : nullptr;
  if (kind == nullptr) codes_error("ADD MESSAGE.");
  return kind;
}

// A relocated code releases only what relocation allocated: the inner
// records that stay in the image are not its own.
void rm_relocated_code_o(code_o *code, int32_t) {
  if (!code_o_last_reference(code)) return;
  if (const code_o_kind *kind = code_o_kind_of(code->type_code))
    kind->release_relocated(code->inner);
  free_code_o_surface(code);
}

}  // namespace

uint64_t mem_code_o(const code_o *code) {
  const code_o_kind *kind = code->inner != nullptr ? code_o_kind_of(code->type_code) : nullptr;
  if (kind == nullptr) return 0;
  return CODE_O_IMAGE_RECORD + kind->mem_inner(code->inner);
}

uint32_t serialize_image_code_o(const code_o *code, void *buffer) {
  const code_o_kind *kind = imageable_kind(code);
  if (kind == nullptr) return 0;
  return static_cast<uint32_t>(am_write_image(
      buffer, [code, kind](am_image_writer &out) { emit_code_o_image(out, code, *kind); }));
}

uint32_t serialize_code_o(void *buffer, const code_o *code) {
  if (code->serialize == nullptr) {
    codes_error("ADD MESSAGE.");
    return 0;
  }
  return code->serialize(code, buffer);
}

void serialize_to_file_code_o(FILE *, const code_o *) { codes_error("Function not implemented"); }

uint64_t serialize_image_to_file_code_o(FILE *file, const code_o *code) {
  const code_o_kind *kind = imageable_kind(code);
  if (kind == nullptr) return 0;
  return am_write_image_to_file(
      file, [code, kind](am_image_writer &out) { emit_code_o_image(out, code, *kind); });
}

code_o *offset_pointers_code_o_with_plmr(const void *image, uint64_t delta, int sign, plmr *) {
  if (image == nullptr || !am_in_relocation_window(image, CODE_O_IMAGE_RECORD)) {
    codes_error("ADD MESSAGE.");
    return nullptr;
  }
  const auto *rec = static_cast<const unsigned char *>(image);
  const auto type = static_cast<int32_t>(kx_get_le32(rec + kTypeCode));
  const code_o_kind *kind = code_o_kind_of(type);
  if (kind == nullptr) {
    codes_error("ADD MESSAGE.");
    return nullptr;
  }
  int ok = 1;
  const void *inner_image = offset_pointer_checked(am_pointer(kx_get_le64(rec + kInnerPointer)),
                                                   delta, sign, 8, &ok);
  void *inner = ok && inner_image != nullptr ? kind->relocate_inner(inner_image, delta, sign)
                                             : nullptr;
  if (inner == nullptr) {
    codes_error("ADD MESSAGE.");
    return nullptr;
  }
  // Both forms take the record from the heap: it is released with rmO.
  code_o *code = new_code_o_of_kind(*kind, inner, type);
  if (code == nullptr) {
    kind->release_relocated(inner);
    return nullptr;
  }
  code->rmO = rm_relocated_code_o;
  code->shrinkForDecode = [](code_o *c) { return c; };
  return code;
}

code_o *offset_pointers_code_o(const void *image, uint64_t delta, int sign) {
  return offset_pointers_code_o_with_plmr(image, delta, sign, nullptr);
}
