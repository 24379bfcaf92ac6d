// Outside bytes into the normaliser reader. A normaliser it accepts
// normalises and greps a few texts (so every automaton and tokenizer it let
// through is walked) and is written again.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "morphology/wtagger_engine.h"
#include "thesaurus/normalizer/normalizer.h"
#include "thesaurus_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  thesaurus_fuzz::quiet();
  FILE *stream = thesaurus_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  normalizer *n = read_normalizer(stream);
  p_fclose(stream);
  if (n == nullptr) return 0;
  tag_engine *e = init_tag_engine();
  d_string *out = init_d_string(64);
  dl_tab *pairs = init_dl_tab(16);
  for (const char *text : thesaurus_fuzz::kTexts) {
    normalize_str_normalizer(out, text, n, e);
    lgrep_str_normalizer(pairs, text, n, e);
  }
  FILE *again = tmpfile();
  if (again != nullptr) {
    write_normalizer(again, n);
    p_fclose(again);
  }
  free_dl_tab(pairs);
  free_d_string(out);
  rm_tag_engine(e, 0);
  rm_normalizer(n, 0);
  return 0;
}
