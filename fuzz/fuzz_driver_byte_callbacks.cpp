// Outside bytes through the byte-tagger sentence callbacks, over the
// English tagger and dictionary of the ready tree, on a worker's arena (so
// no host is needed): KXsentence, then one of the KXStemTag family (as
// English or German), with the flag bits taken from the first byte.
// Nothing may read outside the text, and every term and stem must be as
// long as its node says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver_fuzz_support.h"

namespace {

struct Loaded : driver_fuzz::Engine {
  bool ok = false;
  Loaded() : Engine("english") { ok = load() && provider.stemTagSentence == KXsentence; }
};

void check(const termNode *first) {
  for (const termNode *n = first; n; n = n->next) {
    if (n->termLength < 0 || n->termLength > 256 || !n->term) std::abort();
    if (n->stem && static_cast<int32_t>(std::strlen(n->stem)) != n->stemLength) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Loaded engine;
  if (!engine.ok || size < 1) return 0;
  driver_fuzz::WorkerScope worker;
  const uint8_t pick = data[0];
  const uint32_t flags = ((pick & 1) ? PO_TAGGING : 0) | ((pick & 2) ? PO_STEMMING : 0) |
                         ((pick & 4) ? PO_SENTENCES : 0) | ((pick & 8) ? PO_RAWTAGS : 0) |
                         ((pick & 16) ? PO_ROLE_FILTER : 0);
  const char *text = reinterpret_cast<const char *>(data + 1);
  const int32_t length = static_cast<int32_t>(size - 1);
  check(KXsentence(text, length, "english", "UTF-8", flags));
  const char *language = (pick & 32) ? "german" : "english";
  switch ((pick >> 6) & 3) {
    case 0: check(KXStemTag(text, length, language, "UTF-8", flags)); break;
    case 1: check(KXnoStemTag(text, length, language, "UTF-8", flags)); break;
    default: check(KXnoStemNoTag(text, length, language, "UTF-8", flags)); break;
  }
  return 0;
}
