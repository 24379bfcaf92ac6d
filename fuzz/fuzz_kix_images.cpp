// Outside bytes as a memory image of an index (P.sidx) or of a term
// alphabet (P.salph), by the first byte: the readers check every stored
// address, count and offset against the mapping; what they accept answers
// its getters.
#include <cstdint>

#include "fuzz_scratch.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_docs.h"
#include "kix/kix_image.h"
#include "quiet_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size < 1 || !fuzz_scratch::write(data + 1, size - 1)) return 0;
  if (data[0] & 1) {
    if (kix_alph *a = get_mmap_kix_alph(fuzz_scratch::path().c_str())) {
      for (uint32_t i = 0; i < a->nb_ids && i < 4096; ++i) get_string_kix_alph(a, i);
      rm_kix_alph(a, 0);
    }
  } else if (kix *x = get_mmap_kix(fuzz_scratch::path().c_str())) {
    for (uint32_t t = 0; t < x->nb_terms && t < 4096; ++t) get_ft_kix(x, t);
    for (uint32_t v = 0; v < get_nb_vdocs_kix(x) && v < 4096; ++v) general_get_url_kix(x, v);
    rm_kix(x, 0);
  }
  fuzz_scratch::remove();
  return 0;
}
