// Outside bytes as mapping lines (learnt, compiled and checked against
// themselves) or as dictionary transducer lines, word/rewriting or aligned
// (the first byte chooses, and the block size).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/layouts/tr_l143.h"
#include "fst_fuzz_support.h"
#include "grammar/fso_algorithms/dictionary_transducers.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0 || size > 65536) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  FILE *sink = fopen("/dev/null", "wb");
  // The builders' progress goes to the standard error stream: away for the
  // call, so that libFuzzer's own reports stay readable.
  fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  const uint32_t block = 1 + (data[0] >> 2);
  switch (data[0] % 3) {
    case 0:
      if (gene_map *map = generalize_map_file(stream, '0')) {
        if (gene_map_fso *c = gene_map_to_gene_map_fso(map)) rm_gene_map_fso(c, 0);
        rewind(stream);
        if (sink) compare_with_map_file_gene_map(sink, stream, map);
        rm_gene_map(map, 0);
      }
      break;
    case 1:
      if (TR_L143 *tr = dictrans_tr_l143(stream, block, ',', static_cast<char>(data[0] & 0x80 ? '-' : 0)))
        rm_tr_l143(tr, 0);
      break;
    default:
      if (TR_L143 *tr = dictrans_aligned_tr_l143(stream, block, ':', ';',
                                                 data[0] & 0x80 ? TR_L143_OUT_INT : TR_L143_OUT_CHAR,
                                                 nullptr, nullptr))
        rm_tr_l143(tr, 0);
      break;
  }
  fflush(stderr);
  if (saved >= 0) dup2(saved, 2);
  if (saved >= 0) close(saved);
  if (null >= 0) close(null);
  if (sink) fclose(sink);
  p_fclose(stream);
  return 0;
}
