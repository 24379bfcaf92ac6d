#include "fst/alph_o_image.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"

namespace {

// The alphabet an image is made of: the STATIC_HASH_STRING form of a STRING
// alphabet (to be released by the caller), the alphabet itself otherwise;
// null after an error when the kind has no image.
ALPH_O *imaged_form(ALPH_O *alph, bool *temporary) {
  *temporary = false;
  if (alph->kind == ALPH_KIND_STRING) {
    const alph_kind_row *row = find_alph_kind(ALPH_KIND_STRING);
    ALPH_O *form = row != nullptr && row->image_form != nullptr ? row->image_form(alph) : nullptr;
    *temporary = form != nullptr;
    alph = form;
  }
  if (alph == nullptr || alph->memO == nullptr || alph->serializeO == nullptr) {
    if (alph != nullptr && *temporary) alph->rmO(alph, 0);
    pup_exeption(KX_LEVEL_ERROR, "This alphabet has no memory image.\n");
    return nullptr;
  }
  return alph;
}

}  // namespace

uint64_t mem_alph_o(ALPH_O *alph) {
  if (PUP_FAILED(alph != NULL)) return 0;
  bool temporary;
  ALPH_O *form = imaged_form(alph, &temporary);
  if (form == nullptr) return 0;
  uint64_t size = 8 + form->memO(form);
  if (temporary) form->rmO(form, 0);
  return size;
}

uint64_t serialize_alph_o(void *buffer, ALPH_O *alph) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(alph != NULL)) return 0;
  bool temporary;
  ALPH_O *form = imaged_form(alph, &temporary);
  if (form == nullptr) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  kx_put_le32(out, static_cast<uint32_t>(form->kind));
  memset(out + 4, 0, 4);
  uint64_t size = 8 + form->serializeO(form, out + 8);
  if (temporary) form->rmO(form, 0);
  return amem_size(size);
}

uint64_t serialize_to_file_alph_o(FILE *, ALPH_O *) {
  pup_exeption(KX_LEVEL_ERROR, "NOT IMPLEMENTED");
  return 0;
}

ALPH_O *offset_pointers_alph_o_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, 8)) return nullptr;
  uint32_t kind = kx_get_le32(static_cast<const unsigned char *>(image));
  if (kind == static_cast<uint32_t>(ALPH_KIND_STRING)) {
    pup_exeption(KX_LEVEL_ERROR, "There should be a STATIC_HASH_STRING here.\n");
    return nullptr;
  }
  const alph_kind_row *row = find_alph_kind(static_cast<int32_t>(kind));
  if (row == nullptr || row->relocate == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("Unknown ALPH_O inner object type (%u)\n", kind));
    return nullptr;
  }
  return row->relocate(static_cast<const unsigned char *>(image) + 8, delta, sign, region);
}

ALPH_O *offset_pointers_alph_o(const void *image, uint64_t delta, int sign) {
  return offset_pointers_alph_o_with_plmr(image, delta, sign, nullptr);
}
