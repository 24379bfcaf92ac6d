// Outside bytes as a tagger object file: the kind code and the body of any
// kind (Arabic, Korean versions 1 and 2, Thai with its rule object, kr,
// default). A tagger that was accepted tags a short mixed text and looks
// for noun phrases into results of each kind, then is released. Reports go
// to a hook that records and returns, so every rejection path runs to its
// end.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fuzz_scratch.h"
#include "foundation/hooks.h"
#include "morphology/tagger_o.h"
#include "morphology/tagger_results.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  FILE *f = fuzz_scratch::stream(data, size);
  if (f == nullptr) return 0;
  tagger_o *tagger = fread_tagger_o(f);
  p_fclose(f);
  if (tagger == nullptr) return 0;
  for (int32_t kind : {TAGGER_RESULT_ARABIC, TAGGER_RESULT_KOREAN, TAGGER_RESULT_KR}) {
    tagger_result_o *result = init_tagger_result_o(kind);
    tag_string_tagger_o(result, "a b w 42, http://x.y \xED\x95\x9C. c", tagger);
    extract_np_string_tagger_o(result, "a b c. w w", tagger);
    free_tagger_result_o(result);
  }
  free_tagger_o(tagger);
  return 0;
}
