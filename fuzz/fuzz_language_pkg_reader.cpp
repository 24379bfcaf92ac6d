// Outside bytes into the language package readers (bodies of versions 2 to
// 6, and the bare tagger layout when the first byte is odd); a package they
// accept answers the equivalents, analyses and phrases of a word taken from
// the input and is written out again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst_fuzz_support.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_context.h"
#include "thesaurus/tlp/tlp_tagging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size < 2) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  language_pkg *p = (data[0] & 1) ? read_language_pkg_old(stream) : read_language_pkg(stream);
  p_fclose(stream);
  if (p == nullptr) return 0;
  const std::string word(reinterpret_cast<const char *>(data + 1), std::min<size_t>(size - 1, 12));
  const std::string text = word.substr(0, word.find('\0'));
  language_pkg_mem_engine *e = init_language_pkg_mem_engine(p);
  language_pkg_context *c = init_language_pkg_context();
  d_string *out = init_d_string(32);
  generate_morpho_equivalent_language_pkg(out, text.c_str(), c, p, e);
  char buffer[256];
  int32_t kinds[256];
  const int32_t requested[] = {3, 4, 1, 2, 5, 6, 7, 8, 9};
  morpho_analyze_tlp(buffer, sizeof buffer, text.c_str(), p, e);
  phrase_extract(buffer, sizeof buffer, kinds, text.c_str(), requested, 9, p, e);
  np_extract_language_pkg(buffer, sizeof buffer, text.c_str(), p, e);
  if (FILE *sink = fopen("/dev/null", "wb")) {
    write_language_pkg(sink, p);
    p_fclose(sink);
  }
  free_d_string(out);
  rm_language_pkg_context(c, 0);
  rm_language_pkg_mem_engine(e, p);
  rm_language_pkg(p, 0);
  return 0;
}
