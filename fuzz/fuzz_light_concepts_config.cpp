// Outside bytes as a light-concepts configuration text: every line parsed,
// the entries built (classifier values tokenized, expressions compiled) and
// the object run over a few texts.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "thesaurus_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  thesaurus_fuzz::quiet();
  // Bounded, so that one input does not compile thousands of expressions.
  if (size > 4096) return 0;
  char path[] = "/tmp/quv_fuzz_lc_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  FILE *f = fdopen(fd, "wb");
  if (f == nullptr) return 0;
  if (size > 0) fwrite(data, 1, size, f);
  p_fclose(f);
  light_concepts *lc = build_from_conf_light_concepts(path, thesaurus_fuzz::word_tokenizer());
  std::remove(path);
  if (lc == nullptr) return 0;
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  for (const char *text : thesaurus_fuzz::kTexts) extract_light_concepts(r, text, lc, e, 0);
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  rm_light_concepts(lc, 0);
  return 0;
}
