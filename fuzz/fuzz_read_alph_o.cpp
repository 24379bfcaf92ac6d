// Outside bytes into the alphabet block reader read_alph_o (and its two
// siblings, and the block readers of the string dictionary, the four-byte
// alphabet and the alphabet set): the version, the file cookie and each
// kind's body. Reports go to a hook that returns; an alphabet that is read
// is asked for numbers and texts (and the operations on numbers its kind
// has), written out and released.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/alph_o.h"
#include "fst/alp4.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o_io.h"
#include "fst/alph_set.h"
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
  if (n > 0 && n < 100000000u) {
    if (alph->lcpO != nullptr) alph->lcpO(alph, n - 1, n / 2);
    if (alph->invAB != nullptr) alph->invAB(alph, n / 2, n - 1);
    if (alph->concatStrLet != nullptr) alph->concatStrLet(alph, n - 1, 'q');
  }
  if (alph->getSubAlph != nullptr) rm_alph_o(alph->getSubAlph(alph), 0);
  FILE *sink = fopen("/dev/null", "wb");
  if (sink != nullptr) {
    write_alph_o(sink, alph);
    p_fclose(sink);
  }
}

// A block reader's object, wrapped.
template <class T>
ALPH_O *wrap(T *inner, ALPH_O *(*adapter)(T *)) {
  return inner != nullptr ? adapter(inner) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  ALPH_O *(*readers[])(FILE *) = {
      read_alph_o, fsz_read_alph_o, dt_read_alph_o,
      [](FILE *s) { return wrap(read_alp_dic_d143(s), alp_dic_d143_to_alph_o); },
      [](FILE *s) { return wrap(read_alp4(s), alp4_to_alph_o); },
      [](FILE *s) { return wrap(read_partial_alph_set(nullptr, s), alph_set_to_alph_o); },
  };
  // The first byte picks the reader; the rest is the block.
  size_t which = size > 0 ? data[0] % 6 : 0;
  FILE *stream = fst_fuzz::stream_of(data + (size > 0), size - (size > 0));
  if (stream == nullptr) return 0;
  if (ALPH_O *alph = readers[which](stream)) {
    exercise(alph);
    rm_alph_o(alph, alph->owner_tag);
  }
  p_fclose(stream);
  return 0;
}
