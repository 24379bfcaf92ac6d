// Outside bytes into the MUL_HF reader read_mul_hf. Whatever it accepts is
// walked state by state through its FSOBJECT adapter, displayed, unzipped
// when it comes from an acceptor, and released.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/mul_hf.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  if (MUL_HF *mul = read_mul_hf(stream)) {
    FSOBJECT *fso = mul_hf_to_fsobject(mul);
    void *cursor = fso->getTransX(fso);
    uint32_t labels[64];
    for (uint32_t s = 0; s < fso->nb_states; ++s) {
      fso->stateType(fso, s);
      for (void *c = fso->firstTransX(fso, cursor, s); c != nullptr; c = fso->nextTransX(fso, c))
        if (fso->spaceDim(fso) <= 64) fso->labelsX(fso, labels, c);
    }
    fso->freeTransX(fso, cursor);
    FILE *sink = fopen("/dev/null", "wb");
    if (sink != nullptr) {
      display_mul_hf(sink, mul, 0);
      write_mul_hf(sink, mul);
      p_fclose(sink);
    }
    int32_t type = 0;
    if (mul->source_type == MUL_HF_FROM_AT_L13)
      if (AT_L13 *aut = unzip_mul_hf(mul, &type)) free_at_l13(aut);
    rm_fsobject(fso);
  }
  p_fclose(stream);
  return 0;
}
