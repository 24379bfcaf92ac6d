// Outside bytes as a compiled character map's memory image written to a
// file (positions from its start), relocated inside a window over the
// bytes. Whatever relocates rewrites words.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/images.h"
#include "fst_fuzz_support.h"
#include "grammar/gene_map/gene_map_fso.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0 || size > (1u << 20)) return 0;
  void *bytes = aligned_alloc(8, (size + 7) / 8 * 8);
  if (bytes == nullptr) return 0;
  memcpy(bytes, data, size);
  {
    am_relocation_window window(bytes, size);
    if (gene_map_fso *map = offset_pointers_gene_map_fso(bytes, am_bits(bytes), 1)) {
      d_string *out = init_d_string(10);
      for (const char *w : {"", "a", "abcabc", "\xff\x01"})
        for (int32_t keep : {0, 1}) apply_to_string_gene_map_fso(out, w, map, keep, nullptr);
      free_d_string(out);
      rm_gene_map_fso(map, -1);
    }
  }
  free(bytes);
  return 0;
}
