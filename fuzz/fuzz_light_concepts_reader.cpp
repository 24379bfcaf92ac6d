// Outside bytes into the light-concepts reader. An object it accepts
// extracts from a few texts with both match types (so every set, member
// and name it let through is read) and is written again.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "foundation/file_cookies.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  thesaurus_fuzz::quiet();
  FILE *stream = thesaurus_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  light_concepts *lc = read_light_concepts(stream);
  p_fclose(stream);
  if (lc == nullptr) return 0;
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  for (const char *text : thesaurus_fuzz::kTexts)
    for (int32_t flag : {0, 1}) extract_light_concepts(r, text, lc, e, flag);
  FILE *again = tmpfile();
  if (again != nullptr) {
    write_light_concepts(again, lc);
    p_fclose(again);
  }
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  rm_light_concepts(lc, 0);
  return 0;
}
