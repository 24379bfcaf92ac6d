// Outside bytes into the dictionary readers (the record of versions 2 to
// 11 and the kind-dispatching body); what they accept answers every lookup
// and the compound analysis over the input's key, and is written out.
#include <cstdint>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst_fuzz_support.h"
#include "lexicon_fuzz_support.h"
#include "morphology/compound.h"
#include "morphology/mdic.h"
#include "morphology/mdic_def.h"
#include "morphology/mdic_o.h"

namespace {

void look_up(const mdic *md, const std::string &key) {
  d_string *out = init_d_string(16), *scratch = init_d_string(16), *parts = init_d_string(16);
  const char *w = key.c_str();
  lookup_word_mdic(out, w, md);
  lookup_normalizer_word_mdic(out, w, md, nullptr);
  get_single_root_mdic(out, w, md);
  get_can_mdic(out, w, md, ';', scratch);
  get_pps_mdic(out, w, md, ';', scratch);
  generate_with_pps_mdic(out, (key + ":N").c_str(), md, nullptr);
  isin_mdic(w, md);
  if (md->mdic_o_mode == 0) {
    lookup_word_nogermanic_mdic(out, w, md, 1);
    lookup_word_nogermanic_mdic_words_only(out, w, md, 1);
    char buffer[64];
    lookup_word_str_mdic(buffer, sizeof buffer, w, md);
    analyze_gcompound_mdic(parts, scratch, w, md, nullptr, 1);
    analyze_gcompound_internal_mdic(parts, scratch, w, md, nullptr, 1, 1, 1);
    analyze_gcompound_mdic_words_only(parts, scratch, w, md, nullptr, 0);
    istem_germanic_mdic(out, w, md, nullptr, nullptr);
    istem_2_germanic_mdic(out, w, md, nullptr, nullptr);
    lookup_g_word_mdic(out, w, md, nullptr);
  }
  free_d_string(out);
  free_d_string(scratch);
  free_d_string(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  lexicon_fuzz::split_input in = lexicon_fuzz::split(data, size);
  if (in.rest_size == 0) return 0;
  FILE *stream = fst_fuzz::stream_of(in.rest + 1, in.rest_size - 1);
  if (stream == nullptr) return 0;
  FILE *sink = fopen("/dev/null", "wb");
  if (in.rest[0] & 1) {
    if (mdic_o *o = fread_mdic_o(stream)) {
      mdic *md = init_mdic_def_mdic(reinterpret_cast<def_mdic *>(o));
      look_up(md, in.key);
      if (sink) fwrite_mdic_o(o, sink);
      rm_mdic(md, 0);
      free_mdic_o(o);
    }
  } else if (mdic *md = read_mdic(stream)) {
    look_up(md, in.key);
    if (sink) write_mdic(sink, md);
    rm_mdic(md, 0);
  }
  if (sink) p_fclose(sink);
  p_fclose(stream);
  return 0;
}
