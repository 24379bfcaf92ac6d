// Arbitrary bytes tagged by the English word tagger the build makes: the
// result's words and tags, the units of large texts, and their
// substitution.
#include <cstdint>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst_fuzz_support.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"

namespace {

wtagger *shipped() {
  static wtagger *t = load_wtagger((std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.wtagger").c_str());
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  wtagger *t = shipped();
  if (t == nullptr || size > 4096) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  static tag_engine *e = init_tag_engine();
  tag_result *r = init_tag_result(t);
  tag_string_wtagger(r, text.c_str(), t, e);
  for (uint32_t i = 0; i < get_nb_words_tag_result(r); ++i) {
    get_tagname_tag_result(r, i);
    get_english_tag_tag_result(r, i);
  }
  rm_tag_result(r, 0);
  dl_tab *positions = init_dl_tab(16), *offsets = init_dl_tab(16);
  d_string *out = init_d_string(64);
  match_large_str_wtagger(positions, text.c_str(), t, size > 0 ? data[0] & 1 : 0);
  match_substitute_large_wtagger(positions, out, offsets, text.c_str(), t, size > 0 ? data[0] & 1 : 0);
  free_d_string(out);
  free_dl_tab(positions);
  free_dl_tab(offsets);
  return 0;
}
