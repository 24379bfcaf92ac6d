// Outside bytes into the concept pattern engine's readers: the pattern
// data, the matching context and the concepts file. The first byte picks
// the reader; what a reader accepts is written out again and released.
#include <cstdint>
#include <cstdio>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "foundation/file_cookies.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  FILE *sink = std::fopen("/dev/null", "wb");
  switch (data[0] % 3) {
    case 0:
      if (tx_data *d = read_tx_data(stream)) {
        for (uint32_t i = 0; i < d->nb_patterns; ++i) {
          (void)get_pattern_name_from_id_tx_data(i, d);
          (void)get_full_pattern_name_from_id_tx_data(i, d);
        }
        if (sink) write_tx_data(sink, d);
        rm_tx_data(d, 0);
      }
      break;
    case 1:
      if (tx_context *c = read_tx_context(stream)) {
        (void)pattern_relation_tx_context(c, 0, 1, 2);
        if (sink) write_tx_context(sink, c);
        c->ref_count = 0;
        rm_tx_context(c, 0);
      }
      break;
    default:
      if (concepts *c = read_concepts(stream)) {
        concepts_context *copy = get_saved_concepts_context(c);
        rm_concepts_context(copy, 0);
        if (sink) write_concepts(sink, c);
        rm_concepts(c, 0);
      }
      break;
  }
  if (sink) p_fclose(sink);
  p_fclose(stream);
  return 0;
}
