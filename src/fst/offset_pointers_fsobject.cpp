// Relocation of a finite-state image, dispatched on the layout type code of
// its record image through the table of layouts.
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/fso_image.h"
#include "fst/fso_layouts.h"

FSOBJECT *offset_pointers_fsobject_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, FSO_IMAGE_RECORD_SIZE)) return nullptr;
  uint32_t type = fso_image_get32(static_cast<const unsigned char *>(image) + FSO_IMAGE_TYPE_AT);
  const fso_layout_row *row = find_fso_layout(type);
  if (row == nullptr || row->relocate == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown subobject type\n");
    return nullptr;
  }
  return row->relocate(image, delta, sign, region);
}

FSOBJECT *offset_pointers_fsobject(const void *image, uint64_t delta, int sign) {
  return offset_pointers_fsobject_with_plmr(image, delta, sign, nullptr);
}
