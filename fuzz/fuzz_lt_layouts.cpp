// Outside bytes into the byte-packed transducers TR_LT113 and TR_LT114, the
// weighted list acceptor AT_LT12 and the compact acceptors AT_LT44 and
// AT_LT14 (any layout of the table reaches the readers). The first byte picks the way in: 0
// the generic reader (a layout code and the layout's body), anything else a
// memory image relocated inside a relocation window over the bytes that
// follow; 2 relocates it for a reader that goes only through the slots, so
// a packed transducer is not walked and only its slots are used. Whatever
// is accepted is walked, searched, applied (when walked) and released.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/images.h"
#include "fst/alph_o.h"
#include "fst/fso_image.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_lt12.h"
#include "fst/layouts/lt_checked.h"
#include "fst/layouts/tr_lt113.h"
#include "fst_fuzz_support.h"

namespace {

void exercise(FSOBJECT *fso, const uint8_t *data, size_t size, bool slots_only) {
  // A walk from state 0 over at most 4096 states.
  void *c = fso->getTransX(fso);
  std::vector<uint32_t> queue = fst_fuzz::initial_state(fso);
  for (size_t i = 0; i < queue.size() && i < 4096; ++i)
    for (void *p = fso->firstTransX(fso, c, queue[i]); p; p = fso->nextTransX(fso, p)) {
      fso->labelX(fso, p, 0);
      queue.push_back(fso->arrStateX(fso, p));
    }
  if (fso->firstTransLetX != nullptr && fso->nb_states > 0)
    for (uint32_t band = 0; band < fso->spaceDim(fso); ++band)
      for (void *p = fso->firstTransLetX(fso, c, 0, 'a', band); p; p = fso->nextTransLetX(fso, p, 'a', band)) {
      }
  fso->freeTransX(fso, c);
  // The bands' alphabets, kept by the object or made by the record.
  for (uint32_t band = 0; band <= fso->spaceDim(fso); ++band)
    if (ALPH_O *alph = fso->getAlph(fso, band); alph != nullptr && alph->nbStrings != nullptr)
      alph->nbStrings(alph);
  std::string text(reinterpret_cast<const char *>(data), size < 24 ? size : 24);
  if (fso->type == FSO_TYPE_TR_LT113 && !slots_only) {
    apply_tr_lt113_work *work = alloc_apply_tr_lt113(8, 32);
    char *outputs[8];
    for (int32_t mode : {1, 2})
      apply_tr_lt113_buff(outputs, text.c_str(), static_cast<const TR_LT113 *>(fso->fso_object), work, mode);
    free_apply_tr_lt113(work);
  } else if (fso->type == FSO_TYPE_AT_LT12) {
    const auto *aut = static_cast<const AT_LT12 *>(fso->fso_object);
    path_at_lt12 *path = init_path_at_lt12(4);
    int n = 0;
    for (uint32_t v = first_path_at_lt12(path, aut, 0, nullptr); v != AT_LT12_NONE && n < 1000;
         v = next_path_at_lt12(path, aut), ++n) {
    }
    free_path_at_lt12(path);
    uint32_t letter = 'q';
    if (fso->nb_states > 0) fso->addTrans(fso, 0, &letter, 0);
  }
  FILE *sink = fopen("/dev/null", "wb");
  if (sink != nullptr) {
    fso->write(fso, sink);
    p_fclose(sink);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  ++data;
  --size;
  FSOBJECT *fso = nullptr;
  std::vector<uint64_t> buffer;
  if (pick == 0) {
    FILE *stream = fst_fuzz::stream_of(data, size);
    if (stream == nullptr) return 0;
    fso = read_fsobject(stream);
    p_fclose(stream);
  } else {
    if (size < FSO_IMAGE_RECORD_SIZE) return 0;
    // Images lie at multiples of 8, as mapped files and image buffers do.
    buffer.resize((size + 7) / 8);
    auto *image = reinterpret_cast<unsigned char *>(buffer.data());
    memcpy(image, data, size);
    uint64_t delta;
    int sign;
    am_delta_sign(image, fso_image_get64(image + FSO_IMAGE_ADDRESS_AT), &delta, &sign);
    am_relocation_window window(image, size);
    if (pick == 2) {
      lt_slots_only_scope slots_only;
      fso = offset_pointers_fsobject(image, delta, sign);
    } else {
      fso = offset_pointers_fsobject(image, delta, sign);
    }
  }
  if (fso == nullptr) return 0;
  exercise(fso, data, size, pick == 2);
  rm_fsobject(fso);
  return 0;
}
