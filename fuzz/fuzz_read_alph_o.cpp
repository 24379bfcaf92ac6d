// Outside bytes into the alphabet block reader read_alph_o (and its two
// siblings): the version, the file cookie and each kind's body. Reports go
// to a hook that returns; an alphabet that is read is asked for numbers and
// texts, written out and released.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst_fuzz_support.h"

namespace {

void exercise(ALPH_O *alph) {
  d_string *text = init_d_string(16);
  uint32_t n = alph->nbStrings(alph);
  for (uint32_t i = 0; i < n && i < 64; ++i) {
    alph->getDString(alph, text, i);
    alph->inString(alph, text->buffer, nullptr);
  }
  free_d_string(text);
  FILE *sink = fopen("/dev/null", "wb");
  if (sink != nullptr) {
    write_alph_o(sink, alph);
    p_fclose(sink);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  ALPH_O *(*readers[])(FILE *) = {read_alph_o, fsz_read_alph_o, dt_read_alph_o};
  // The first byte picks the reader; the rest is the block.
  size_t which = size > 0 ? data[0] % 3 : 0;
  FILE *stream = fst_fuzz::stream_of(data + (size > 0), size - (size > 0));
  if (stream == nullptr) return 0;
  if (ALPH_O *alph = readers[which](stream)) {
    exercise(alph);
    rm_alph_o(alph, alph->owner_tag);
  }
  p_fclose(stream);
  return 0;
}
