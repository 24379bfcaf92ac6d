// A finite-state object over an image file mapped into memory.
#include <sys/mman.h>

#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/fso_image.h"
#include "fst/fso_layouts.h"

FSOBJECT *get_mmap_fsobject(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unable to find %s.\n", path));
    return nullptr;
  }
  FSOBJECT *fso = nullptr;
  long length = -1;
  if (fseek(stream, 0, SEEK_END) == 0) length = ftell(stream);
  if (length > 0) {
    void *mapped = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fileno(stream), 0);
    if (mapped == MAP_FAILED) {
      pup_exeption(KX_LEVEL_ERROR, "mmap error.");
    } else if (static_cast<uint64_t>(length) < FSO_IMAGE_RECORD_SIZE) {
      munmap(mapped, static_cast<size_t>(length));
      pup_exeption(KX_LEVEL_ERROR, "mmap() load error\n");
    } else {
      const auto *image = static_cast<const unsigned char *>(mapped);
      const fso_layout_row *row = find_fso_layout(fso_image_get32(image + FSO_IMAGE_TYPE_AT));
      uint64_t delta;
      int sign;
      am_delta_sign(mapped, fso_image_get64(image + FSO_IMAGE_ADDRESS_AT), &delta, &sign);
      {
        am_relocation_window window(mapped, static_cast<uint64_t>(length));
        fso = offset_pointers_fsobject(mapped, delta, sign);
      }
      if (fso == nullptr) {
        munmap(mapped, static_cast<size_t>(length));
        // An unknown layout has been reported by the dispatch already.
        if (row != nullptr && row->relocate != nullptr) pup_exeption(KX_LEVEL_ERROR, "mmap() load error\n");
      }
    }
  }
  p_fclose(stream);
  return fso;
}
