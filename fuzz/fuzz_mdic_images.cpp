// Outside bytes as a memory image of a dictionary kind (as a loader maps
// it from a file): what the relocation accepts answers lookups of the
// input's key and is released on the client side.
#include <cstdint>
#include <cstring>

#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst_fuzz_support.h"
#include "lexicon_fuzz_support.h"
#include "morphology/mdic_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  lexicon_fuzz::split_input in = lexicon_fuzz::split(data, size);
  if (in.rest_size < 16 || in.rest_size > (1u << 20)) return 0;
  void *image = am_image_buffer(in.rest_size);
  if (image == nullptr) return 0;
  std::memcpy(image, in.rest, in.rest_size);
  {
    am_relocation_window window(image, in.rest_size);
    uint64_t delta;
    int sign;
    image_delta_mdic_o(image, &delta, &sign);
    if (mdic_o *o = offset_pointers_mdic_o(image, delta, sign)) {
      d_strings *roots = init_d_strings(4), *infos = init_d_strings(4);
      get_roots_mdic_o(roots, infos, in.key.c_str(), o);
      rm_d_strings(roots, 0);
      rm_d_strings(infos, 0);
      rm_client_shmem_mdic_o(o);
    }
  }
  kx_free(image);
  return 0;
}
