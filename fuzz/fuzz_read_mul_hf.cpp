// Outside bytes into the MUL_HF reader read_mul_hf, and the same bytes as a
// memory image relocated inside a window over them. Whatever is accepted is
// walked state by state through its FSOBJECT adapter, its labels searched
// for (the file form is also displayed, and unzipped when it comes from an
// acceptor) and released.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/images.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/mul_hf.h"
#include "fst_fuzz_support.h"

namespace {
void walk(FSOBJECT *fso) {
  void *cursor = fso->getTransX(fso);
  void *search = fso->getTransX(fso);
  uint32_t labels[64];
  std::vector<uint32_t> seen;
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    fso->stateType(fso, s);
    seen.clear();
    for (void *c = fso->firstTransX(fso, cursor, s); c != nullptr; c = fso->nextTransX(fso, c)) {
      if (fso->spaceDim(fso) <= 64) fso->labelsX(fso, labels, c);
      seen.push_back(fso->labelX(fso, c, 0));
    }
    // The label searches (the label index, the one-window scan) over the
    // band-0 labels the state has, and one it may not have.
    seen.push_back('a');
    for (uint32_t label : seen)
      for (void *c = fso->firstTransLetX(fso, search, s, label, 0); c != nullptr;
           c = fso->nextTransLetX(fso, c, label, 0)) {
      }
  }
  fso->freeTransX(fso, search);
  fso->freeTransX(fso, cursor);
}

// The bytes as an image: aligned on 8, the record's type word made MUL_HF's.
void as_image(const uint8_t *data, size_t size) {
  if (size < FSO_IMAGE_RECORD_SIZE) return;
  std::vector<uint64_t> words(size / 8 + 1);
  auto *image = reinterpret_cast<unsigned char *>(words.data());
  memcpy(image, data, size);
  fso_image_put32(image + FSO_IMAGE_TYPE_AT, FSO_TYPE_MUL_HF);
  uint64_t delta = 0;
  int sign = 0;
  am_delta_sign(image, fso_image_get64(image + FSO_IMAGE_ADDRESS_AT), &delta, &sign);
  am_relocation_window window(image, size);
  if (FSOBJECT *fso = offset_pointers_fsobject(image, delta, sign)) {
    walk(fso);
    rm_fsobject(fso);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  as_image(data, size);
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  if (MUL_HF *mul = read_mul_hf(stream)) {
    FSOBJECT *fso = mul_hf_to_fsobject(mul);
    walk(fso);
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
