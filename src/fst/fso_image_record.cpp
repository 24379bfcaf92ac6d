// The record image that starts every finite-state image, and the checked
// position of the layout image after it.
#include <cstring>

#include "foundation/images.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"

uint64_t serialize_fso_record_image(void *buffer, const FSOBJECT *fso, uint64_t written_at,
                                    uint64_t total) {
  auto *b = static_cast<unsigned char *>(buffer);
  std::memset(b, 0, FSO_IMAGE_RECORD_SIZE);
  fso_image_put32(b + 4, static_cast<uint32_t>(-1));
  fso_image_put32(b + 8, fso->nb_states);
  fso_image_put32(b + 12, fso->nb_transitions);
  fso_image_put64(b + FSO_IMAGE_ADDRESS_AT, written_at);
  fso_image_put64(b + FSO_IMAGE_SIZE_AT, total);
  fso_image_put64(b + FSO_IMAGE_LAYOUT_AT, written_at + FSO_IMAGE_RECORD_SIZE);
  fso_image_put32(b + FSO_IMAGE_TYPE_AT, fso->type);
  return FSO_IMAGE_RECORD_SIZE;
}

const void *fso_image_layout_head(const void *image, uint64_t delta, int sign, uint64_t extent) {
  uint64_t stored = fso_image_get64(static_cast<const unsigned char *>(image) + FSO_IMAGE_LAYOUT_AT);
  int ok = 1;
  void *head = offset_pointer_checked(reinterpret_cast<const void *>(stored), delta, sign, extent, &ok);
  return ok && head != nullptr ? head : nullptr;
}
