// Arbitrary bytes tagged with the English tagger of the ready tree, as one
// run and sentence by sentence over its own word tokenizer, then concept
// matching on the result. Nothing may read outside the text or the tables.
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/hooks.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "tokenize/sentence_tkzo.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Tagger {
  hntagger *tagger = nullptr;
  hntagger_result *result = nullptr;
  hntagger_engine *engine = nullptr;
  sentence_tkzo *sentences = nullptr;
  Tagger() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    tagger = load_hntagger(QUV_BUILD_ROOT "/misc/zxine/en.utf8.std.hntagger");
    if (tagger == nullptr) return;
    result = init_hntagger_result(tagger);
    engine = init_hntagger_engine();
    sentences = build_sentence_tkzo(tagger->tokenizer);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Tagger t;
  if (t.tagger == nullptr) return 0;
  // The text ends at its first NUL byte, as the engine's texts do.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *c = text.c_str();
  match_concept_hntagger(t.result, c, t.tagger, t.engine, nullptr, nullptr);
  if (t.sentences != nullptr)
    match_concept_hntagger(t.result, c, t.tagger, t.engine, nullptr, t.sentences);
  tag_string_with_encoding_hntagger(t.result, c, t.tagger, t.engine, nullptr, nullptr, nullptr);
  return 0;
}
