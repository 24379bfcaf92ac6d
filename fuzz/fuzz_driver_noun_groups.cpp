// Outside bytes through KXnounGroups with the shipped English rule file
// (groups, entities and their stems, by the flag bits of the first byte),
// over the English tagger, dictionary and case mapping of the ready tree,
// on a worker's arena (so no host is needed). Nothing may read outside the
// text; every node's offset must lie in the text it was found in and its
// term be as long as the node says, at most 256 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/oxle_groups.h"
#include "driver_fuzz_support.h"

namespace {

struct Loaded : driver_fuzz::Engine {
  std::string rules = QUV_BUILD_ROOT "/misc/zxine/en-oxle-ne.ox";
  bool ok = false;
  Loaded() : Engine("english", PO_NOUN_GROUPS | PO_ENTITIES) {
    provider.oxlePath = rules.data();
    ok = load() && KXloadOXLE(&provider) == 0 && provider.nounGroups;
  }
};

void check(const termNode *first, size_t length) {
  for (const termNode *n = first; n; n = n->next) {
    if (n->termLength < 0 || n->termLength > 256 || !n->term) std::abort();
    if (static_cast<int32_t>(std::strlen(n->term)) > n->termLength) std::abort();
    // An HTML document's offsets are in its plain text, which is shorter.
    if (n->offset < 0 || static_cast<size_t>(n->offset) >= length) std::abort();
    if (n->stem && n->stemLength > 256) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Loaded engine;
  if (!engine.ok || size < 1) return 0;
  driver_fuzz::WorkerScope worker;
  const uint8_t pick = data[0];
  uint32_t flags = 0;
  if (pick & 1) flags |= PO_NOUN_GROUPS;
  if (pick & 2) flags |= PO_ENTITIES;
  if (pick & 4) flags |= PO_STEMMING;
  const char *language = (pick & 8) ? "arabic" : "english";
  const char *text = reinterpret_cast<const char *>(data + 1);
  check(KXnounGroups(text, static_cast<int32_t>(size - 1), language, "UTF-8", flags), size - 1);
  return 0;
}
