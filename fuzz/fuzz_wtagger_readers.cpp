// Outside bytes into the word tagger's readers: the first byte picks the
// tagger stream or the text of weighted contexts. A tagger that is accepted
// tags a short text (when its dictionary has a tokenizer) and is written
// out; a tag automaton is built over a fresh alphabet.
#include <cstdint>

#include "foundation/file_cookies.h"
#include "fst/fsobject.h"
#include "fst_fuzz_support.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_build.h"
#include "morphology/wtagger_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  if (data[0] & 1) {
    if (FSOBJECT *aut = build_tag_automaton_wtagger(stream, nullptr)) rm_fsobject(aut);
    fclose(stream);
    return 0;
  }
  if (wtagger *t = read_wtagger(stream)) {
    if (get_tokenizer_o_wtagger(t) != nullptr) {
      tag_engine *e = init_tag_engine();
      tag_result *r = init_tag_result(t);
      if (e != nullptr && r != nullptr) {
        tag_string_wtagger(r, "The dogs bark. He walks 22 miles.", t, e);
        for (uint32_t i = 0; i < get_nb_words_tag_result(r); ++i) get_english_tag_tag_result(r, i);
      }
      rm_tag_result(r, 0);
      rm_tag_engine(e, 0);
    }
    if (FILE *sink = fopen("/dev/null", "wb")) {
      write_wtagger(sink, t);
      p_fclose(sink);
    }
    rm_wtagger(t, 0);
  }
  p_fclose(stream);
  return 0;
}
