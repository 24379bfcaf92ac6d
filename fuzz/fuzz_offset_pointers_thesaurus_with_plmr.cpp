// Outside bytes as the memory image of a thesaurus, relocated inside a
// relocation window over them (file form: base 0) into a region. Whatever
// is accepted answers a few look-ups; the region takes everything back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst_fuzz_support.h"
#include "thesaurus/thesaurus/thesaurus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  std::vector<uint64_t> words(size / 8 + 1);
  auto *image = reinterpret_cast<unsigned char *>(words.data());
  memcpy(image, data, size);
  plmr *region = am_image_region();
  thesaurus *t = nullptr;
  {
    am_relocation_window window(image, size);
    t = offset_pointers_thesaurus_with_plmr(image, am_bits(image), 1, region);
  }
  if (t != nullptr) {
    d_string *out = init_d_string(64);
    for (const char *word : {"car", "Car", "sea", "", "a"}) lookup_word_thesaurus(out, word, t);
    free_d_string(out);
    rm_thesaurus(t);
  }
  am_free_image_region(region);
  return 0;
}
