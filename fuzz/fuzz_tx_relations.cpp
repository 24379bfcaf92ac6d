// Outside text as a relation file over a small fixed pattern set: the
// table keeps its size, and every pair the selection may ask answers a
// relation code.
#include <cstdint>
#include <cstdlib>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "foundation/hash_string.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static tx_data *patterns = [] {
    tx_data *d = init_tx_data();
    d->nb_patterns = 4;
    d->name_to_id = init_hash_string(16, 0);
    const char *names[] = {"PERSON", "LOCATION", "A_b", "ORG"};
    for (uint32_t i = 0; i < 4; ++i) add_elt_hash_string(d->name_to_id, names[i], i);
    return d;
  }();
  tx_context *c = init_tx_context();
  set_pattern_priority_from_text_tx_context(c, reinterpret_cast<const char *>(data), size,
                                            patterns);
  if (c->priority_count != 16) std::abort();
  for (uint32_t a = 0; a < 4; ++a)
    for (uint32_t b = 0; b < 4; ++b) {
      const int32_t code = pattern_relation_tx_context(c, a, b, 4);
      if (code < 0 || code > 5) std::abort();
    }
  rm_tx_context(c, 0);
  return 0;
}
