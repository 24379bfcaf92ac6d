// Arbitrary bytes as words: lookups, roots and compound analysis in the
// driver's dictionaries of the build (misc/zxine/LANG.utf8.AnaInfTagFas.mdic
// for de, en and fr); the first byte picks the dictionary, the rest is the
// word.
#include <cstdint>
#include <string>

#include "foundation/d_string.h"
#include "fst_fuzz_support.h"
#include "morphology/compound.h"
#include "morphology/mdic.h"

namespace {

mdic *dictionary(uint8_t pick) {
  static mdic *const dictionaries[3] = {
      load_mdic(QUV_BUILD_ROOT "/misc/zxine/de.utf8.AnaInfTagFas.mdic"),
      load_mdic(QUV_BUILD_ROOT "/misc/zxine/en.utf8.AnaInfTagFas.mdic"),
      load_mdic(QUV_BUILD_ROOT "/misc/zxine/fr.utf8.AnaInfTagFas.mdic")};
  return dictionaries[pick % 3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0 || size > 4096) return 0;
  mdic *md = dictionary(data[0]);
  if (md == nullptr) return 0;
  std::string word;
  for (size_t i = 1; i < size; ++i)
    if (data[i] != 0) word.push_back(static_cast<char>(data[i]));
  d_string *out = init_d_string(16), *parts = init_d_string(16), *analyses = init_d_string(16);
  const char *w = word.c_str();
  lookup_word_mdic(out, w, md);
  lookup_g_word_mdic(out, w, md, nullptr);
  get_single_root_mdic(out, w, md);
  analyze_gcompound_mdic(parts, analyses, w, md, nullptr, 1);
  analyze_gcompound_internal_mdic(parts, analyses, w, md, nullptr, 0, 1, 1);
  analyze_gcompound_mdic_words_only(parts, analyses, w, md, nullptr, 0);
  istem_germanic_mdic(out, w, md, nullptr, nullptr);
  istem_2_germanic_mdic(out, w, md, nullptr, nullptr);
  free_d_string(out);
  free_d_string(parts);
  free_d_string(analyses);
  return 0;
}
